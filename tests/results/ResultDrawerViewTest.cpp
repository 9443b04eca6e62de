// The drawer's widgets over its logic: the result window's Info item opens
// the dock, a refused rename puts the name back in the field, the Open With
// submenu swaps its items for their remove items while Alt is held, and the
// Quick Look window follows the drawer.
#include "ResultsSupport.h"

#include "platform/StringTable.h"
#include "results/QBZTResultDrawer.h"
#include "results/ResultPreferences.h"
#include "results/ui/QBZTPreviewController.h"
#include "results/ui/QBZTResultDrawerView.h"
#include "results/ui/QBZTResultWindow.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::results;

namespace {

FoundItemPtr viewItemAt(const QString& path)
{
    TreeToCheck n;
    n.item.ref = FileRef::fromPath(path);
    n.item.setOriginalName(QFileInfo(path).fileName());
    n.item.dataSize = quint64(QFileInfo(path).size());
    return QBZTFoundItem::itemWithTreeNode(n, 1);
}

} // namespace

TEST(ResultDrawerView, InfoItemOpensTheDockOfTheWindow)
{
    PublishedPreferences prefs;
    QBZTResultWindow window;
    window.show();
    ASSERT_NE(window.drawerView(), nullptr);
    EXPECT_FALSE(window.drawerView()->isVisible());
    auto* info = window.findChild<QToolButton*>(QStringLiteral("toolbarItem11"));
    ASSERT_NE(info, nullptr);
    info->setEnabled(true);   // the toolbar works while the window is active
    info->click();
    EXPECT_TRUE(window.drawerView()->isVisible());
    EXPECT_TRUE(resultprefs::dictionary(QStringLiteral("Result Drawer Settings")).value(QStringLiteral("Is Open")).toBool());
    info->click();
    EXPECT_FALSE(window.drawerView()->isVisible());
}

TEST(ResultDrawerView, RefusedRenameRestoresTheField)
{
    PublishedPreferences prefs;
    RecordingPresenter alerts;
    TempTree t;
    const QString a = t.file(QStringLiteral("a.txt"), "A");
    t.file(QStringLiteral("b.txt"), "B");
    QBZTResultDrawer drawer;
    QBZTResultDrawerView view(&drawer);
    view.show();
    drawer.setOpen(true);
    drawer.showExtraInfoForItem({viewItemAt(a)}, {}, nullptr);
    EXPECT_EQ(view.nameField()->text(), QStringLiteral("a.txt"));
    view.nameField()->setText(QStringLiteral("b.txt"));
    view.nameField()->setModified(true);
    emit view.nameField()->editingFinished();
    EXPECT_EQ(view.nameField()->text(), QStringLiteral("a.txt"));
    EXPECT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(a));
}

TEST(ResultDrawerView, QuickLookWindowFollowsTheDrawer)
{
    PublishedPreferences prefs;
    TempTree t;
    const QString a = t.file(QStringLiteral("note.txt"), "hello");
    QBZTResultDrawer drawer;
    QBZTQuickLookWindow ql(&drawer, nullptr);
    drawer.showExtraInfoForItem({viewItemAt(a)}, {}, nullptr);
    drawer.quickLookAction();
    EXPECT_TRUE(ql.isVisible());
    EXPECT_EQ(ql.windowTitle(), QStringLiteral("note.txt"));
    // Another application becomes active: asleep; the window returns with the result window.
    drawer.applicationDidDeactivate();
    EXPECT_FALSE(ql.isVisible());
    drawer.windowDidBecomeKey();
    EXPECT_TRUE(ql.isVisible());
    drawer.quickLookAction();
    EXPECT_FALSE(ql.isVisible());
}

TEST(ResultDrawerView, OpenWithMenuShowsRemoveItemsWhileAltIsHeld)
{
    PublishedPreferences prefs;
    XdgDesktop desk;
    TempTree& t = desk.t;
    t.file(QStringLiteral("config/mimeapps.list"), "[Default Applications]\ntext/plain=ed.desktop;\n");
    const auto entry = [&](const QString& id, const QString& name) {
        return desk.entry(id, name, QStringLiteral("true %f"), QStringLiteral("text/plain;"));
    };
    entry(QStringLiteral("ed.desktop"), QStringLiteral("Ed"));
    const QString more = entry(QStringLiteral("more.desktop"), QStringLiteral("More"));
    const QString doc = t.file(QStringLiteral("doc.txt"), "text");
    ASSERT_TRUE(QBZTOpenWithMenu::sharedControl().addApplication(more, doc));

    QBZTOpenWithQMenu menu([doc] { return doc; });
    menu.rebuild();
    const auto visibleTitles = [&] {
        QStringList out;
        for (QAction* a : menu.actions())
            if (a->isVisible())
                out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    const QString add = tr_(QStringLiteral("Add"));
    const QString remove = tr_(QStringLiteral("Remove_String")) + QStringLiteral("More...");
    EXPECT_EQ(visibleTitles(), (QStringList{QStringLiteral("Ed (default)"), QStringLiteral("-"), QStringLiteral("More"),
                                            QStringLiteral("-"), add}));
    menu.setAlternatesShown(true);
    EXPECT_EQ(visibleTitles(), (QStringList{QStringLiteral("Ed (default)"), QStringLiteral("-"), remove,
                                            QStringLiteral("-"), add}));
}

namespace {

// A short PCM WAV file: 0.2 s of silence, 8 kHz mono 8-bit.
QByteArray silentWav()
{
    const quint32 samples = 1600;
    QByteArray b;
    const auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF)); };
    const auto u16 = [&](quint16 v) { b.append(char(v & 0xFF)); b.append(char(v >> 8)); };
    b.append("RIFF");
    u32(36 + samples);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    b.append("data");
    u32(samples);
    b.append(QByteArray(int(samples), char(0x80)));
    return b;
}

} // namespace

TEST(ResultDrawerView, SoundsGoToTheMediaViewAndABadFileShowsTheIcon)
{
    PublishedPreferences prefs;
    TempTree t;
    const QString wav = t.file(QStringLiteral("quiet.wav"), silentWav());
    const QString bad = t.file(QStringLiteral("broken.mp3"), QByteArray(4000, '\x01'));
    QBZTResultDrawer drawer;
    drawer.setOpen(true);
    drawer.showExtraInfoForItem({viewItemAt(wav)}, {}, nullptr);
    ASSERT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Media);
    EXPECT_EQ(drawer.preview().mediaPath, wav);
    EXPECT_FALSE(drawer.preview().image.isNull());   // the icon stands by

    QBZTPreviewMedia media;
    drawer.showExtraInfoForItem({viewItemAt(bad)}, {}, nullptr);
    ASSERT_EQ(drawer.preview().kind, QBZTPreviewState::Kind::Media);
    media.showMedia(drawer.preview(), drawer.facts(), true);
#ifdef FERROW_HAVE_MULTIMEDIA
    // No backend plays it: the player goes and the icon stays.
    EXPECT_TRUE(waitUntil([&] { return !media.hasPlayer(); }, 5000));
#endif
    media.stop();
    EXPECT_FALSE(media.hasPlayer());
}
