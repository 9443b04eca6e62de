// The image browser without a display: cell geometry and colours, the sort
// pop-up, the group table, the view switch, the check-button press and the
// thumbnails read on workers.
#include "ResultsSupport.h"

#include "engine/SearchRecords.h"
#include "results/ImageBrowserCells.h"
#include "results/QBZTFoundItem.h"
#include "results/QBZTImageBrowserState.h"
#include "results/ThumbnailCache.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QThread>

#include "platform/PathBytes.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdio>

using namespace ferrow;

namespace {

FoundItemPtr itemInGroup(const QString& path, quint32 group)
{
    TreeToCheck n;
    n.item.ref.setPath(path);
    n.item.setOriginalName(QFileInfo(path).fileName());
    n.groupNumber = group;
    return QBZTFoundItem::itemWithTreeNode(n, group + 1);
}

} // namespace

TEST(ImageBrowserCells, GroupAndLabelColours)
{
    ColorComponents c{0.5, 0.5, 0.5, 0};
    darkColorForGroups(1, c, true);
    EXPECT_EQ(c, (ColorComponents{0.84, 0.88, 0.90, 0.9}));
    lightColorForGroups(2, c, false);
    EXPECT_EQ(c, (ColorComponents{1.0, 1.0, 1.0, 0.9}));
    c = {0.93, 0.93, 0.93, 1};
    darkColorForGroups(0, c, true); // no stripe: the caller's colour, alpha 0.9
    EXPECT_EQ(c, (ColorComponents{0.93, 0.93, 0.93, 0.9}));
    lightColorForLabel(4, c);
    EXPECT_EQ(c, (ColorComponents{0.492, 0.648, 0.996, 1.0}));
    darkColorForLabel(7, c);
    EXPECT_EQ(c, (ColorComponents{0.093, 0.093, 0.093, 1.0}));
    c = {0.1, 0.2, 0.3, 0};
    darkColorForLabel(-1, c);
    EXPECT_EQ(c, (ColorComponents{0.1, 0.2, 0.3, 1.0}));
}

TEST(ImageBrowserCells, ChipRectangleAndCheckButtonImages)
{
    EXPECT_EQ(LocationChipRect(3, 70), QRectF(1, 31, 8, 20));
    EXPECT_EQ(LocationChipRect(0, 78), QRectF(1, 35, 8, 20));
    EXPECT_EQ(LocationChipRect(0, 120), QRectF(1, 35, 8, 62));
    EXPECT_TRUE(LocationChipRect(-1, 120).isNull());
    EXPECT_TRUE(LocationChipRect(8, 120).isNull());

    EXPECT_EQ(CheckButtonImageName(true, true), "checkBtn_checked_pressed.png");
    EXPECT_EQ(CheckButtonImageName(true, false), "checkBtn_checked.png");
    EXPECT_EQ(CheckButtonImageName(false, true), "checkBtn_pressed.png");
    EXPECT_EQ(CheckButtonImageName(false, false), "checkBtn_normal.png");
}

TEST(ImageBrowserCells, FramesKeepAspectAndTextLimits)
{
    const CellFrames f = CellFramesFor(QSizeF(120, 110), false);
    EXPECT_EQ(f.imageContainer, QRectF(0, 15, 120, 95));
    EXPECT_EQ(f.title.x(), 7);
    EXPECT_EQ(f.title.y(), 11);
    EXPECT_EQ(CellFramesFor(QSizeF(120, 110), true).title.y(), 9);
    EXPECT_EQ(f.subtitle.y(), -8);
    // A wide photo fills the width, centred vertically; a tall one the
    // height; both then 8 points further inside.
    const QRectF wide = ImageFrameIn(f.imageContainer, QSizeF(400, 200));
    EXPECT_EQ(wide, QRectF(16, 44, 88, 36));
    const QRectF tall = ImageFrameIn(f.imageContainer, QSizeF(100, 400));
    EXPECT_EQ(tall.height(), 79 - 16);
    EXPECT_EQ(tall.width(), 20 - 16);
    EXPECT_TRUE(ImageFrameIn(f.imageContainer, QSizeF(0, 10)).isNull());
    EXPECT_TRUE(ImageFrameIn(QRectF(0, 0, 10, 10), QSizeF(10, 10)).isNull());
    // The name line: a name wider than its room gets a tool tip.
    EXPECT_TRUE(NameNeedsToolTip(200, f, 14));
    EXPECT_FALSE(NameNeedsToolTip(50, f, 14));
    EXPECT_EQ(FlipToTop(QRectF(1, 31, 8, 20), 70), QRectF(1, 19, 8, 20));
}

TEST(ImageBrowserCells, BackgroundIconAndGroupColourCache)
{
    EXPECT_EQ(BackgroundIconScale(QSizeF(128, 128), QSizeF(800, 600)), 1.0);
    EXPECT_DOUBLE_EQ(BackgroundIconScale(QSizeF(128, 128), QSizeF(300, 79)), 79.0 / 158);
    EXPECT_EQ(BackgroundIconScale(QSizeF(512, 512), QSizeF(600, 20)), 0.2); // never below a fifth
    // The pattern stays anchored to the top: scrolling one tile down gives the
    // same first row.
    EXPECT_DOUBLE_EQ(PatternFirstRowY(0, 300, 1000, 64), PatternFirstRowY(64, 300, 1000, 64));

    LastGroupColor cache;
    int asked = 0;
    for (qint32 g : {1, 1, 1, 2, 2, 1})
        cache.colorFor(g, [&] { return short(++asked); });
    EXPECT_EQ(cache.lookups(), 3);
}

TEST(BrowserSortMenu, HiddenKeysBySearchKind)
{
    QBZTBrowserSortMenu menu;
    menu.setup(false, true, true);
    EXPECT_TRUE(menu.itemWithTag(0)->hidden);
    EXPECT_FALSE(menu.itemWithTag(1)->hidden);
    menu.setup(true, false, true);
    EXPECT_FALSE(menu.itemWithTag(0)->hidden);
    EXPECT_TRUE(menu.itemWithTag(1)->hidden);
    menu.setup(true, true, false);
    EXPECT_TRUE(menu.itemWithTag(2)->hidden);
    EXPECT_EQ(menu.itemWithTag(3)->descriptor.key, "Name");
    ASSERT_NE(menu.itemWithTag(100), nullptr);
    ASSERT_NE(menu.itemWithTag(101), nullptr);
}

TEST(BrowserSortMenu, DirectionReversesFirstKeyOnlyAndKeysMoveToFront)
{
    QBZTBrowserSortMenu menu;
    menu.setup(true, true, true);
    const QBZTSortDescriptor name = menu.itemWithTag(3)->descriptor;
    const QBZTSortDescriptor size = menu.itemWithTag(6)->descriptor;
    QBZTSortDescriptors order{name, size};
    ASSERT_TRUE(name.ascending);
    ASSERT_TRUE(menu.sortPopupAction(101, order));
    ASSERT_EQ(order.size(), 2);
    EXPECT_FALSE(order[0].ascending);
    EXPECT_EQ(order[0].key, "Name");
    EXPECT_EQ(order[1], size);
    // The key's item now represents the reversed descriptor, and is marked.
    EXPECT_FALSE(menu.itemWithTag(3)->descriptor.ascending);
    EXPECT_TRUE(menu.itemWithTag(3)->on);
    EXPECT_TRUE(menu.itemWithTag(101)->on);
    EXPECT_FALSE(menu.itemWithTag(100)->on);

    // Choosing a key already in the order moves it to the front once.
    ASSERT_TRUE(menu.sortPopupAction(6, order));
    ASSERT_EQ(order.size(), 2);
    EXPECT_EQ(order[0], size);
    EXPECT_EQ(order[1].key, "Name");
    // An unknown descriptor marks nothing.
    QBZTSortDescriptor odd;
    odd.key = QStringLiteral("NoSuchKey");
    EXPECT_FALSE(menu.selectMenuItemWithRepresentedObject(odd, true).has_value());
    EXPECT_TRUE(menu.itemWithTag(6)->on);
}

TEST(BrowserGroups, TableRangesLieWithinItemsAndStripesAlternate)
{
    FoundItemList items;
    for (quint32 g : {3u, 3u, 5u, 5u, 5u, 9u, 3u})
        items.push_back(itemInGroup(QStringLiteral("/x/%1").arg(items.size()), g));
    const QList<GroupIBInfo> table = BuildGroupTable(items);
    EXPECT_EQ(table, (QList<GroupIBInfo>{{3, 2}, {5, 3}, {9, 1}, {3, 1}}));
    EXPECT_TRUE(GroupRangesFit(table, qsizetype(items.size())));
    // A table kept from a longer content does not fit a shorter one: the
    // table is rebuilt after each display.
    items.resize(4);
    EXPECT_FALSE(GroupRangesFit(table, qsizetype(items.size())));
    EXPECT_TRUE(GroupRangesFit(BuildGroupTable(items), qsizetype(items.size())));
    EXPECT_EQ(GroupRanges(table).at(2), (QPair<qsizetype, qsizetype>{5, 1}));
    EXPECT_EQ(StripeValues(items), (QList<short>{1, 1, 2, 2}));
    EXPECT_TRUE(BuildGroupTable({}).isEmpty());
}

TEST(BrowserViewSwitch, StoresOnlyOnChangeAndSwapsAfterDisplay)
{
    bool showsBrowser = true;
    int stores = 0, reloads = 0;
    QList<bool> shown;
    QBZTViewSwitch s;
    s.readShowsBrowser = [&] { return showsBrowser; };
    s.storeShowsBrowser = [&](bool on) { showsBrowser = on; ++stores; };
    s.reload = [&](bool) { ++reloads; };
    s.showContainer = [&](bool b) { shown << b; };
    bool jobRuns = false;
    s.canSwitch = [&] { return !jobRuns; };

    EXPECT_FALSE(s.switchViewAction(2)); // already the browser
    EXPECT_EQ(stores, 0);
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(s.switchViewAction(1));
    EXPECT_TRUE(s.isSwitchingView());
    EXPECT_TRUE(s.isSwitchingViewToList());
    EXPECT_FALSE(s.switchViewAction(2)); // a switch under way
    s.displayDidEnd();
    EXPECT_EQ(shown, QList<bool>{false});
    EXPECT_EQ(stores, 1);
    jobRuns = true;
    EXPECT_FALSE(s.switchViewAction(2));
    EXPECT_FALSE(showsBrowser);
}

TEST(BrowserCheckButton, TogglesOnlyWhenReleasedInside)
{
    CheckButtonPress p;
    const QRectF button(10, 100, 80, 14);
    p.mouseDown(4, button);
    EXPECT_TRUE(p.isInsideCheckBtn());
    EXPECT_TRUE(p.mouseDragged(QPointF(200, 200)));
    EXPECT_FALSE(p.isInsideCheckBtn());
    EXPECT_EQ(p.mouseUp(QPointF(200, 200)), -1); // dragged out: nothing
    p.mouseDown(4, button);
    EXPECT_EQ(p.mouseUp(QPointF(20, 105)), 4);
    // A press on a thumbnail (no button) never toggles.
    p.mouseDown(-1, {});
    EXPECT_FALSE(p.mouseDragged(QPointF(20, 105)));
    EXPECT_EQ(p.mouseUp(QPointF(20, 105)), -1);
}

TEST(Thumbnails, ReadOnWorkersCachedByPathSizeAndTime)
{
    test::TempTree t;
    QImage big(1600, 900, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    const QString jpg = t.at("photo.jpg");
    ASSERT_TRUE(big.save(jpg, "JPEG"));
    QImage small(40, 80, QImage::Format_ARGB32);
    small.fill(Qt::red);
    const QString png = t.at("caf\xc3\xa9 small.png");
    ASSERT_TRUE(small.save(png, "PNG"));
    const QString junk = t.file("notes.jpg", "not an image at all");
    // A name that is not UTF-8 (kept bytes) is read by its real name.
    const QString raw = t.path() + QLatin1Char('/') + decodePath(QByteArray("pic\xe9.png"));
    ASSERT_TRUE(QFile::copy(png, t.at("tmp.png")));
    ASSERT_EQ(::rename(SystemPath(t.at("tmp.png")).c_str(), SystemPath(raw).c_str()), 0);

    ThumbnailCache cache;
    QSignalSpy ready(&cache, &ThumbnailCache::thumbnailReady);
    const QSize box(128, 128);
    for (const QString& p : {jpg, png, junk, raw})
        EXPECT_TRUE(cache.request(p, box).isNull()); // never decoded here
    ASSERT_TRUE(cache.waitForDone());
    EXPECT_EQ(ready.count(), 4);
    EXPECT_FALSE(cache.readerThreads().contains(quintptr(QThread::currentThreadId())));
    EXPECT_EQ(cache.readsDone(), 4);

    const QImage a = cache.request(jpg, box);
    EXPECT_EQ(a.size(), QSize(128, 72));
    EXPECT_EQ(cache.request(png, box).size(), QSize(40, 80)); // never enlarged
    EXPECT_EQ(cache.request(raw, box).size(), QSize(40, 80));
    EXPECT_TRUE(cache.request(junk, box).isNull());
    EXPECT_TRUE(cache.failed(junk, box));
    EXPECT_EQ(cache.readsDone(), 4); // answered from the cache

    // Another size, or a new modification time, reads again.
    EXPECT_TRUE(cache.request(jpg, QSize(64, 64)).isNull());
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, SystemPath(png).c_str(), times, 0), 0);
    EXPECT_TRUE(cache.request(png, box).isNull());
    ASSERT_TRUE(cache.waitForDone());
    EXPECT_EQ(cache.readsDone(), 6);
    EXPECT_EQ(cache.request(jpg, QSize(64, 64)).size(), QSize(64, 36));
    // A vanished file answers nothing and queues nothing.
    EXPECT_TRUE(cache.request(t.at("gone.png"), box).isNull());
    EXPECT_TRUE(cache.waitForDone());
}
