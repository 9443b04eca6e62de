/*
 * Drives folder rows and scan lists through real widgets, with simulated mouse and drag events,
 * and compares model contents, exclusions, notifications and drawn pixels. A small helper opens
 * one row's browser on a fixture folder; a fixture class launches the whole program for the tests
 * that need complete lists. Notifications and animations may finish later, so tests drain the
 * event loop or wait for a condition before they look at results. Hooks for launching, revealing,
 * front-process state and animation speed are shared by the whole process, so whoever replaces one
 * puts it back at the end.
 */
#include "AppTestSupport.h"
#include "actions/AESendEvent.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTLocationController.h"
#include "app/QBZTLocationFileSystem.h"
#include "app/QBZTLocationTreeModel.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTScanLocation.h"
#include "app/QBZTSearchPanel.h"
#include "app/RowAnimation.h"
#include "app/ui/QBZTLocationOutlineView.h"
#include "app/ui/QBZTScanListScroll.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/GlobalState.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/QBVolumeUtilities.h"
#include "platform/Identifiers.h"
#include "platform/MountTable.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QToolButton>

using namespace ferrow;
using ferrow::test::launchFreshApp;
using ferrow::test::drain;
using ferrow::test::TempTree;
using ferrow::test::waitUntil;

namespace {

// A folder row with its widget, the box open on a fixture folder.
struct OpenRow {
    // Members are destroyed in reverse order: the host goes first and takes its child widget with
    // it, then the owner. The widget is therefore gone before the owner is.
    QObject owner;
    QBZTLocationController* row = nullptr;
    std::unique_ptr<QWidget> host;
    QBZTScanLocationWidget* widget = nullptr;

    explicit OpenRow(const QString& path)
    {
        row = QBZTLocationController::initWithDict({{"path", path}, {"name", QFileInfo(path).fileName()}}, nullptr,
                                                   &owner);
        // Set before the box opens, because the progress notifications of the listing are sent
        // under this id.
        row->scanLocation()->setWindowIdString("5150");
        row->setTriangleEnabled(true);
        row->setLocationCheckValue(true, false);
        host = std::make_unique<QWidget>();
        host->resize(260, 400);
        // The widget is a child of the host, which deletes it. It is made before the triangle is
        // opened, so it sees the box open.
        widget = new QBZTScanLocationWidget(row->scanLocation(), host.get());
        row->scanLocation()->triangleAction(true);
        // Gives the view the height of the row plus the open box, so that the browser has room to
        // lay out rows that can be clicked.
        row->scanLocation()->setFrameSize(QSize(260, QBZTScanLocation::kBigHeight + QBZTLocationController::kBoxHeight));
        host->show();
        drain();
    }
    QBZTLocationOutlineView* outline() const { return widget->outline(); }
    // Reads the top level through the view's model and not from the row's tree, so it also shows
    // whether the model has followed a change.
    QStringList names() const
    {
        QStringList out;
        auto* m = outline()->model();
        for (int i = 0; i < m->rowCount(); ++i)
            out << m->index(i, 0).data().toString();
        return out;
    }
    // The point is in viewport coordinates and depends on where the row is now, so it has to be
    // asked for again after rows have come or gone.
    QPoint buttonOf(int row) const { return outline()->excludeRectOf(outline()->model()->index(row, 0)).center(); }
};

TEST(FolderRowsWidget, OpenAndCloseTheBrowser)
{
    TempTree t;
    const QString loc = t.folder("loc");
    t.folder("loc/a");
    t.file("loc/b.txt");
    QStringList progress;
    int opened = 0, closed = 0;
    QObject ctx;
    // The observers are in place before the row is built, since the box is opened inside the
    // helper's constructor.
    NotificationCenter::local().addObserver(&ctx, "progressForGenericJob", "5150", [&](const Notification& n) {
        progress << (n.userInfo.value("start").toBool() ? "YES" : "NO");
    });
    NotificationCenter::local().addObserver(&ctx, "TriangleDidOpenNotification", {},
                                            [&](const Notification&) { ++opened; });
    NotificationCenter::local().addObserver(&ctx, "TriangleDidCloseNotification", {},
                                            [&](const Notification&) { ++closed; });
    OpenRow r(loc);
    EXPECT_EQ(opened, 1);
    // One listing reports its start and its end, once each and in that order.
    EXPECT_EQ(progress, (QStringList{"YES", "NO"}));
    ASSERT_TRUE(r.row->rootItem());
    EXPECT_EQ(r.names(), (QStringList{"a", "b.txt"}));
    // Attached once the tree is filled; from here on a wrong model signal, such as one sent while
    // the tree is taken down, aborts the test.
    QAbstractItemModelTester tester(r.outline()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Closing: the tree goes when the box has closed.
    r.row->scanLocation()->triangleAction(false);
    // Called by hand in place of waiting for the animation. The close notification, the removal of
    // the root and the emptied model are all checked after it.
    r.row->boxAnimationDidEnd();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(r.row->rootItem(), nullptr);
    EXPECT_EQ(r.outline()->model()->rowCount(), 0);
}

TEST(FolderRowsWidget, ExcludeButtonTracksLikeAButton)
{
    TempTree t;
    const QString loc = t.folder("loc");
    for (int i = 0; i < 9; ++i)
        t.folder(QStringLiteral("loc/d%1").arg(i));
    OpenRow r(loc);
    ASSERT_EQ(r.names().size(), 9);
    // Item views receive their mouse events on the viewport, so events sent to the outline itself
    // would not do.
    QWidget* vp = r.outline()->viewport();
    // Pressed, dragged out, released: nothing.
    QTest::mousePress(vp, Qt::LeftButton, {}, r.buttonOf(1));
    EXPECT_TRUE(r.outline()->excludeIsSelected());
    // Built by hand to state that the left button is held during the move, as in a drag. The
    // height stays that of row 1, so leaving the button sideways is the one thing that changes.
    QMouseEvent out(QEvent::MouseMove, QPointF(200, r.buttonOf(1).y()), vp->mapToGlobal(QPointF(200, r.buttonOf(1).y())),
                    Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &out);
    EXPECT_FALSE(r.outline()->excludeIsSelected());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(200, r.buttonOf(1).y()));
    EXPECT_TRUE(r.row->excludedItems().isEmpty());
    // Back in before the release: excluded.
    QTest::mousePress(vp, Qt::LeftButton, {}, r.buttonOf(1));
    // The same event is sent again: out and back within one press must still count as a click on
    // the button.
    QApplication::sendEvent(vp, &out);
    QMouseEvent back(QEvent::MouseMove, QPointF(r.buttonOf(1)), vp->mapToGlobal(QPointF(r.buttonOf(1))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(vp, &back);
    EXPECT_TRUE(r.outline()->excludeIsSelected());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, r.buttonOf(1));
    EXPECT_EQ(r.row->excludedItems(), QStringList{loc + "/d1"});
    EXPECT_EQ(r.names().size(), 8);    // d0 d2 d3 ... d8

    // Rows 2 and 5 selected: row 5's button excludes 5 and 2; row 7's only 7.
    auto select = [&](std::initializer_list<int> rows) {
        r.outline()->clearSelection();
        for (int i : rows)
            r.outline()->selectionModel()->select(r.outline()->model()->index(i, 0), QItemSelectionModel::Select);
    };
    // Row numbers shift as folders are excluded, so the names are kept: row 2 is d3, row 5 is d6
    // and row 7 is d8.
    const QStringList before = r.names();    // d0 d2 d3 d4 d5 d6 d7 d8
    select({2, 5});
    // Row 7 is outside the selection, so d8 alone is excluded and the two selected rows stay
    // selected.
    QTest::mouseClick(vp, Qt::LeftButton, {}, r.buttonOf(7));
    EXPECT_TRUE(r.row->excludedItems().contains(loc + "/" + before[7]));
    EXPECT_FALSE(r.row->excludedItems().contains(loc + "/" + before[2]));
    EXPECT_EQ(r.outline()->selectionModel()->selectedIndexes().size(), 2);
    // Row 7 was the last one, so its removal moved nothing and row 5 is still d6. Being selected,
    // it takes d3 along.
    QTest::mouseClick(vp, Qt::LeftButton, {}, r.buttonOf(5));
    EXPECT_TRUE(r.row->excludedItems().contains(loc + "/" + before[5]));
    EXPECT_TRUE(r.row->excludedItems().contains(loc + "/" + before[2]));
    EXPECT_TRUE(r.outline()->selectionModel()->selectedIndexes().isEmpty());
    // Eight rows less one for the first click and two for the second leave five.
    EXPECT_EQ(r.names().size(), 5);
    // The pop-up shows with exclusions.
    EXPECT_TRUE(r.widget->excludedPopup()->isVisible());
    // Restore all: the browser is rebuilt with every item.
    r.row->restoreExcludedAction({}, true);
    // All nine folders are back, including d1 from the first part of the test.
    EXPECT_EQ(r.names().size(), 9);
    EXPECT_FALSE(r.widget->excludedPopup()->isVisible());
}

TEST(FolderRowsWidget, CollapseAndExpandListAnew)
{
    TempTree t;
    const QString loc = t.folder("loc");
    // Asks for the file by its path below the location; "sub" is needed as a folder that holds
    // exactly one item.
    t.file("loc/sub/one");
    OpenRow r(loc);
    QAbstractItemModelTester tester(r.outline()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A plain index is enough here because "sub" keeps its place: the test changes what is beneath
    // it and not the top level.
    const QModelIndex sub = r.outline()->model()->index(0, 0);
    r.outline()->expand(sub);
    drain();
    EXPECT_EQ(r.outline()->model()->rowCount(sub), 1);
    t.file("loc/sub/two");
    r.outline()->collapse(sub);
    drain();
    // Collapsing drops the children from the model. That is what lets the next expansion find
    // "two", which was added in between.
    EXPECT_EQ(r.outline()->model()->rowCount(sub), 0);
    r.outline()->expand(sub);
    drain();
    EXPECT_EQ(r.outline()->model()->rowCount(sub), 2);
    // A file is not expandable.
    EXPECT_FALSE(r.outline()->model()->hasChildren(r.outline()->model()->index(0, 0, sub)));
    // Dragging rows carries only folders.
    std::unique_ptr<QMimeData> data(r.outline()->model()->mimeData({sub, r.outline()->model()->index(0, 0, sub)}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls().size(), 1);
}

TEST(FolderRowsWidget, InvisibleItemsOnlyWhenShown)
{
    TempTree t;
    const QString loc = t.folder("loc");
    t.file("loc/.hidden");
    t.file("loc/seen");
    OpenRow r(loc);
    EXPECT_EQ(r.names(), QStringList{"seen"});
    // The open browser has to list again at once; the test neither closes nor reopens the box.
    r.row->checksAction(1, true);
    EXPECT_EQ(r.names(), (QStringList{".hidden", "seen"}));
    // The hidden file sorts first, so it is row 0, and it carries a mark by which the view can
    // draw it differently.
    EXPECT_TRUE(r.outline()->model()->index(0, 0).data(QBZTLocationTreeModel::IsInvisibleRole).toBool());
}

// Each row shows its item's own icon (the desktop theme's icon for its kind,
// a symbolic link badged), not one icon for every folder and one for every
// file.
TEST(FolderRowsWidget, BrowserRowsShowTheirItemsOwnIcons)
{
    TempTree t;
    const QString loc = t.folder("loc");
    t.folder("loc/a folder");
    const QString text = t.file("loc/b notes.txt", "x");
    // The link points at the text file next to it, so the two share a kind and the badge is what
    // can tell their icons apart.
    ASSERT_TRUE(QFile::link(text, loc + "/c link"));
    t.file("loc/d picture.png", "x");
    OpenRow r(loc);
    ASSERT_EQ(r.names(), (QStringList{"a folder", "b notes.txt", "c link", "d picture.png"}));
    auto* model = r.outline()->model();
    const QSize size(QBZTLocationTreeModel::kIconSize, QBZTLocationTreeModel::kIconSize);
    QList<QImage> icons;
    for (int i = 0; i < model->rowCount(); ++i) {
        const QModelIndex index = model->index(i, 0);
        SCOPED_TRACE(index.data().toString().toStdString());
        const QImage icon = index.data(Qt::DecorationRole).value<QImage>();
        ASSERT_FALSE(icon.isNull());
        // Compares with an icon asked for directly by path and size, so the model must pass on
        // both correctly.
        EXPECT_EQ(icon, QBDocumentKinds::iconOfItem(index.data(QBZTLocationTreeModel::PathRole).toString(), {}, size));
        icons << icon;
    }
    EXPECT_NE(icons[0], icons[1]);    // folder, file
    EXPECT_NE(icons[1], icons[2]);    // the link has its badge

    // The rows draw those icons.
    r.outline()->clearSelection();
    r.outline()->setCurrentIndex(QModelIndex());
    drain();
    // Both images are brought to a format without alpha so that their colour values can be
    // compared directly.
    const QImage shot = r.outline()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < model->rowCount(); ++i) {
        SCOPED_TRACE(i);
        const QRect button = r.outline()->excludeRectOf(model->index(i, 0));
        const QRect cell = r.outline()->visualRect(model->index(i, 0));
        // The icon starts four past the button's right(), which is its last column, so three
        // columns lie free between them. It is centred in the height of the cell.
        const QRect placed(button.right() + 4, cell.y() + (cell.height() - size.height()) / 2, size.width(),
                           size.height());
        QImage expected(size, QImage::Format_RGB32);
        // The sample is taken two columns left of the icon, inside that free gap, and so gives the
        // bare background of the row. Drawing the icon over it reproduces translucent edges as
        // they should appear on screen.
        expected.fill(shot.pixelColor(placed.x() - 2, placed.center().y()));
        QPainter p(&expected);
        p.drawImage(0, 0, icons[i]);
        // Painting has to end before the image is read.
        p.end();
        const QImage drawn = shot.copy(placed);
        // Keeps the largest difference of any colour channel over the whole icon. Up to 2 is
        // allowed for rounding when translucent pixels are blended.
        int worst = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QColor a = drawn.pixelColor(x, y), b = expected.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
            }
        EXPECT_LE(worst, 2);
    }
}

// With priorities shown, a location's title too long for the room before the
// priority label is parted from it by the divider text; a title that fits
// has none.
TEST(FolderRowsWidget, PriorityDividerShowsWhenTheTitleRunsUpToTheLabel)
{
    TempTree t;
    // The short and the long title are each tried in both row sizes, since the room before the
    // label is worked out for the layout in use.
    const struct {
        const char* name;
        bool small;
        bool divider;
    } cases[] = {
        {"Docs", false, false},
        {"Docs", true, false},
        {"Scanned letters of the family archive", false, true},
        {"Scanned letters of the family archive", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.small ? ", small" : ", big"));
        QObject owner;
        auto* row = QBZTLocationController::initWithDict({{"path", t.folder(c.name)}, {"name", c.name}}, nullptr, &owner);
        ASSERT_TRUE(row);
        row->setLocationCheckValue(true, false);
        // The size is chosen before the widget is made, so the widget takes its height from the
        // finished frame.
        row->changeViewInSmallSize(c.small, false);
        QWidget host;
        host.resize(QBZTScanLocation::kRowWidth, 200);
        auto* widget = new QBZTScanLocationWidget(row->scanLocation(), &host);
        widget->resize(QBZTScanLocation::kRowWidth, row->scanLocation()->frame().height());
        row->scanLocation()->managePriorityVisibility(true, 2);
        // A child counts as visible only when its parents are shown, so the checks on the divider
        // need the host on screen.
        host.show();
        drain();
        QBZTPriorityView* pv = row->scanLocation()->priorityView();
        ASSERT_TRUE(pv);
        // Found by its object name, which must therefore stay as it is in the widget.
        auto* divider = widget->findChild<QLabel*>("priorityDivideTxt");
        ASSERT_TRUE(divider);
        // The view's own state and the label on screen are checked separately: the first could be
        // right without the widget following it.
        EXPECT_EQ(pv->divideTxtHidden(), !c.divider);
        EXPECT_EQ(divider->isVisible(), c.divider);
        // The text is set in all four cases; a divider that is not wanted is hidden, not emptied.
        EXPECT_FALSE(divider->text().isEmpty());
        EXPECT_EQ(divider->geometry(), pv->priorityDivideTxtFrame());
        // Left of the priority label.
        EXPECT_LT(divider->x(), pv->priorityTxtFrame().x());
        // Priorities off: the strip goes, divider and all.
        row->scanLocation()->managePriorityVisibility(false, 0);
        drain();
        EXPECT_FALSE(divider->isVisible());
    }
}

TEST(FolderRowsWidget, SmallThenBigRestoresTheHeight)
{
    TempTree t;
    QObject owner;
    auto* row = QBZTLocationController::initWithDict({{"path", t.folder("x")}}, nullptr, &owner);
    // The height as built is kept because going back to big must restore this very value. Going
    // small returns the small height and sets the frame to it.
    const int h = row->scanLocation()->frame().height();
    EXPECT_EQ(row->changeViewInSmallSize(true, false), QBZTScanLocation::kSmallHeight);
    EXPECT_EQ(row->scanLocation()->frame().height(), QBZTScanLocation::kSmallHeight);
    EXPECT_EQ(row->scanLocation()->locImageFrame().width(), QBZTScanLocation::kSmallIcon);
    EXPECT_EQ(row->changeViewInSmallSize(false, false), h);
    EXPECT_EQ(row->scanLocation()->frame().height(), h);
    EXPECT_EQ(row->scanLocation()->locImageFrame().width(), QBZTScanLocation::kBigIcon);
}

// Runs each test against a freshly launched program, with animations shortened to a fiftieth so
// that waiting for them costs little.
class DropOnList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed launch ends the set-up as a fatal failure, and the test body is then not run.
        ASSERT_TRUE(launchFreshApp(app_));
        RowAnimation::setTimeScale(0.02);
    }
    void TearDown() override
    {
        RowAnimation::setTimeScale(1.0);
        // The program goes before the global state is reset, so its destructors still find that
        // state in place.
        app_.reset();
        ResetGlobalStateForTests();
    }
    std::unique_ptr<QBFerrowApp> app_;
};

TEST_F(DropOnList, FoldersAmongFilesBecomeRowsInEveryList)
{
    TempTree t;
    // A made-up mount table with one root volume keeps the lists independent of the machine the
    // test runs on. It is declared before the lists, which hold a pointer to the utilities built
    // from it, and so outlives them.
    const QList<MountEntry> table = parseMountInfo("1 0 8:97 / / rw - ext4 /dev/sdz1 rw\n");
    QBVolumeUtilities volumes(table, t.at("none"), t.at("none"));
    QBZTScanListCntrl one("6001"), two("6002");
    for (QBZTScanListCntrl* l : {&one, &two}) {
        // The volumes are handed over before the list wakes up and starts to fill itself.
        l->setVolumeUtilities(&volumes);
        l->awakeFromNib();
        l->installSummaryNotification();
        // Waits until the list is idle and has its volume row; counting sooner would give a
        // baseline that still changes.
        ASSERT_TRUE(waitUntil([l] { return !l->isWorking() && !l->locationViewsArray().isEmpty(); }));
    }
    drain();
    const qsizetype before = one.locationViewsArray().size();
    // Just the first list gets a scroll view. The second has none, so a new row there shows that
    // the drop is announced to every list and not handled by the widget alone.
    QBZTScanListScroll scroll(&one);
    scroll.resize(260, 300);
    scroll.show();
    const QString file = t.file("a.txt", "x"), dir = t.folder("dropped");

    auto dragWith = [&](const QList<QUrl>& urls) {
        auto* data = new QMimeData;
        data->setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(scroll.viewport(), &enter);
        const bool accepted = enter.isAccepted();
        // Read between entering and dropping, because the drop itself takes the highlight away.
        const bool highlighted = scroll.drop().highlighted();
        // A drop is sent only after an accepted enter, which is the order a real drag follows.
        if (accepted) {
            QDropEvent drop(QPointF(50, 50), Qt::CopyAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(scroll.viewport(), &drop);
        }
        // The events merely point at the data, so it is deleted after the last of them has been
        // handled.
        delete data;
        return std::make_pair(accepted, highlighted);
    };
    auto files = dragWith({QUrl::fromLocalFile(file)});
    EXPECT_FALSE(files.first);
    EXPECT_FALSE(files.second);
    auto mixed = dragWith({QUrl::fromLocalFile(file), QUrl::fromLocalFile(dir)});
    EXPECT_TRUE(mixed.first);
    EXPECT_TRUE(mixed.second);
    EXPECT_FALSE(scroll.drop().highlighted());
    // The announcement has to be delivered first; only then are there row animations to wait for.
    drain();
    one.waitUntilAnimationIsTerminated();
    two.waitUntilAnimationIsTerminated();
    for (QBZTScanListCntrl* l : {&one, &two}) {
        // Two items were dropped but the count grows by one: the file is passed over and the
        // folder becomes the last row.
        EXPECT_EQ(l->locationViewsArray().size(), before + 1);
        EXPECT_EQ(l->locationViewsArray().last()->path(), dir);
    }
    // The new row has its widget.
    EXPECT_NE(scroll.widgetForRow(one.locationViewsArray().last()), nullptr);
}

// The list is drawn in the location colour inside a dark grey frame; a drag
// that can be dropped puts a white dashed outline over it.
TEST_F(DropOnList, ListDrawsItsColourInAGreyFrameAndADropOutlineInWhite)
{
    TempTree t;
    const QString dir = t.folder("dropped");
    // The list view is drawn without a controller, so no rows cover the colours that are sampled.
    QBZTScanListScroll scroll(nullptr);
    scroll.resize(260, 300);
    scroll.show();
    scroll.activateWindow();
    // Grabs are compared once the window is active, as a change of focus in between could alter
    // how it is drawn.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scroll));
    // Counts pure white pixels in a band of five rows just below the top edge, leaving out both
    // corners. The outline is dashed, so the test asks for more than 40 of the 900 pixels and not
    // for a full line.
    auto whiteOnTopEdge = [](const QImage& img) {
        int n = 0;
        for (int y = 3; y <= 7; ++y)
            for (int x = 20; x < 200; ++x)
                n += img.pixelColor(x, y) == QColor(Qt::white);
        return n;
    };
    QImage img = scroll.grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(61, 61, 61));
    // At a width of 260 the last column is 259, so this samples the right side of the frame.
    EXPECT_EQ(img.pixelColor(259, 150), QColor(61, 61, 61));
    EXPECT_EQ(img.pixelColor(130, 150).rgb(), locationForegroundColor(true).rgb());
    EXPECT_EQ(whiteOnTopEdge(img), 0);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(scroll.viewport(), &enter);
    // The highlight reaches the screen with the next repaint, so events are drained before the
    // second grab.
    drain();
    img = scroll.grab().toImage();
    EXPECT_GT(whiteOnTopEdge(img), 40);
    EXPECT_NE(img.pixelColor(130, 150).rgb(), locationForegroundColor(true).rgb());    // tinted
    QDragLeaveEvent leave;
    QApplication::sendEvent(scroll.viewport(), &leave);
    drain();
    EXPECT_EQ(whiteOnTopEdge(scroll.grab().toImage()), 0);
}

// A drag that leaves the list, and one dropped on it, give the search window
// back its active state while this program is in front; while another
// program is, they leave that state alone.
TEST_F(DropOnList, LeavingOrDroppingMarksTheSearchWindowActiveOnlyWhileInFront)
{
    TempTree t;
    const QString dir = t.folder("dropped");
    QBZTScanListScroll scroll(nullptr);
    scroll.resize(260, 300);
    scroll.show();
    scroll.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scroll));
    // The cases in front use the real query, so they prove something only if this program really
    // is in front.
    ASSERT_TRUE(IsThisTheFrontProcess());

    enum class End { Leave, Drop };
    const struct {
        const char* name;
        bool inFront;
        End end;
    } cases[] = {
        {"leave in front", true, End::Leave},
        {"drop in front", true, End::Drop},
        {"leave behind another program", false, End::Leave},
        {"drop behind another program", false, End::Drop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In front for real; behind another program through the stand-in
        // (the offscreen display cannot take the focus away).
        QBZTScanListDrop::setFrontProcessQuery(c.inFront ? std::function<bool()>() : [] { return false; });
        // Starts each case from inactive, so a true value at the end can have come only from the
        // leave or the drop.
        SetSearchWindowIsActive(false);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dir)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(scroll.viewport(), &enter);
        // The drag is accepted and highlighted in all four cases: whether the program is in front
        // has no bearing on that.
        ASSERT_TRUE(scroll.drop().highlighted());
        if (c.end == End::Leave) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(scroll.viewport(), &leave);
        } else {
            QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(scroll.viewport(), &drop);
            EXPECT_TRUE(drop.isAccepted());
        }
        EXPECT_FALSE(scroll.drop().highlighted());
        EXPECT_EQ(SearchWindowIsActive(), c.inFront);
    }
    // The query is shared by the whole class and would otherwise carry over into later tests.
    QBZTScanListDrop::setFrontProcessQuery(nullptr);
}

} // namespace

namespace {

TEST(FolderRowsWidget, SmartFolderBrowserComesFromItsQuery)
{
    TempTree t;
    t.file("scope/a.txt", "x");
    t.file("scope/b.jpg", "x");
    t.file("scope/c.txt", "x");
    const QString saved = t.at("Texts.savedSearch");
    // Writes a saved search that looks for names ending in ".txt" inside the scope folder. The
    // scope also holds a ".jpg", which the query has to leave out.
    ASSERT_TRUE(plist::writeFile(saved, QVariantMap{{"RawQueryDict",
                                                     QVariantMap{{"RawQuery", "kMDItemFSName == \"*.txt\""},
                                                                 {"SearchScopes", QVariantList{t.at("scope")}}}}}));
    QObject owner;
    auto* row = QBZTLocationController::initWithDict(
        {{"path", saved}, {"name", "Texts.savedSearch"}, {"isSmartFolder", true}}, nullptr, &owner);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name(), QStringLiteral("Texts"));
    // Without a triangle the box cannot be opened as for an ordinary folder, so the test calls
    // reloadList itself to run the query.
    EXPECT_FALSE(row->scanLocation()->hasTriangle());
    int updates = 0;
    QObject ctx;
    // Results are announced under the row's own registered id, and the same number is repeated in
    // the notification as its root.
    NotificationCenter::local().addObserver(&ctx, "updateQueryResult", ObjectRegistry::idString(row),
                                            [&](const Notification& n) {
                                                EXPECT_EQ(n.userInfo.value("root").toInt(), ObjectRegistry::idOf(row));
                                                ++updates;
                                            });
    row->reloadList();
    // The query may finish after reloadList has returned, so the test waits for both children and
    // for at least one announcement.
    ASSERT_TRUE(waitUntil([&] { return row->rootItem() && row->rootItem()->childCount() == 2 && updates > 0; }));
    QStringList names;
    for (int i = 0; i < row->rootItem()->childCount(); ++i)
        names << row->rootItem()->childAtIndex(i)->nodeData().name;
    EXPECT_EQ(names, (QStringList{"a.txt", "c.txt"}));
    // The entry of a smart folder: no sizes.
    row->setLocationCheckValue(true, false);
    const QVariantMap e = row->locationToSearch(true);
    EXPECT_TRUE(e.value("isSmartFolder").toBool());
    EXPECT_EQ(e.value("totSize").toLongLong(), 0);
}

TEST(FolderRowsWidget, MenusOpenRevealAndAddThroughTheirServices)
{
    TempTree t;
    const QString loc = t.folder("loc");
    QList<QStringList> launched;
    QList<QStringList> revealed;
    // Records each command instead of starting a program. Returning true tells the caller that the
    // launch succeeded.
    AESendEvent::setLauncher([&](const QString& program, const QStringList& args) {
        launched << (QStringList{program} + args);
        return true;
    });
    AESendEvent::setRevealer([&](const QStringList& uris) {
        revealed << uris;
        return true;
    });
    QObject owner;
    auto* row = QBZTLocationController::initWithDict({{"path", loc}}, nullptr, &owner);
    // On the row's own menu this item reveals the location itself, passed as a file URI and not as
    // a bare path.
    row->contextualMenuAction(1);
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed.at(0), QStringList{QUrl::fromLocalFile(loc).toString()});
    // A name with spaces and a semicolon must reach the launcher as one argument, unsplit and
    // unquoted, just as it is on disk.
    const QString odd = t.file("loc/a b; rm -rf x");
    t.file("loc/c");
    row->listContextualMenuAction(4, {odd, loc + "/c"});
    // Opening two items starts the program twice, once for each.
    ASSERT_EQ(launched.size(), 2);
    EXPECT_EQ(launched.at(0), (QStringList{"xdg-open", odd}));
    QStringList added;
    QObject ctx;
    NotificationCenter::distributed().addObserver(&ctx, "addNewLocationItems", ids::kApplication,
                                                  [&](const Notification& n) {
                                                      added = n.userInfo.value("itemsArray").toStringList();
                                                  });
    // Adding goes through the same notification as a drop on the list, so the result is read after
    // the event loop has been drained.
    row->listContextualMenuAction(2, {loc + "/c"});
    drain();
    EXPECT_EQ(added, QStringList{loc + "/c"});
    // No file manager: the folder holding the item is opened.
    AESendEvent::setRevealer([](const QStringList&) { return false; });
    // With revealing refused, the path falls back from "loc/c" to its folder, and that is what the
    // launcher is given.
    row->listContextualMenuAction(3, {loc + "/c"});
    EXPECT_EQ(launched.last(), (QStringList{"xdg-open", loc}));
    // The recording functions refer to locals of this test, so they are removed before those go
    // out of scope.
    AESendEvent::setLauncher({});
    AESendEvent::setRevealer({});
}

} // namespace

TEST_F(DropOnList, RubberBandFromTheEmptyAreaSelectsRows)
{
    TempTree t;
    const QString vol = t.folder("vol");
    // Two mounts, the root and a temporary folder, give the list two volume rows for the band to
    // cover.
    const QList<MountEntry> table =
        parseMountInfo("1 0 8:97 / / rw - ext4 /dev/sdz1 rw\n2 1 8:98 / " + vol.toUtf8() + " rw - ext4 /dev/sdz2 rw\n");
    QBVolumeUtilities volumes(table, t.at("none"), t.at("none"));
    QBZTScanListCntrl list("6101");
    list.setVolumeUtilities(&volumes);
    // Leaves 15 of the scroll view's width of 260 free beside the rows.
    list.setListWidth(245);
    list.awakeFromNib();
    list.installSummaryNotification();
    // Both volume rows have to be there before the scroll view is built and the rows are selected
    // by position.
    ASSERT_TRUE(waitUntil([&] { return !list.isWorking() && list.locationViewsArray().size() >= 2; }));
    drain();
    QBZTScanListScroll scroll(&list);
    scroll.resize(260, 400);
    scroll.show();
    drain();
    QStringList rects;
    int touched = 0;
    QObject ctx;
    NotificationCenter::local().addObserver(&ctx, "SelectByRect", "6101", [&](const Notification& n) {
        rects << n.userInfo.value("rubberRect").toString();
    });
    NotificationCenter::distributed().addObserver(&ctx, "locationItemDidTouched", "6101",
                                                  [&](const Notification&) { ++touched; });
    QWidget* vp = scroll.viewport();
    // Near the lower end of a view 400 high, below the two rows: a press on a row would not start
    // a band.
    const QPoint from(200, 380);
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, from);
    drain();
    EXPECT_TRUE(rects.isEmpty());    // a click alone
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    // Ends beyond the top left corner, so the band is held at 2, 2 and stretches over the whole
    // list from the bottom up.
    QMouseEvent move(QEvent::MouseMove, QPointF(-20, -20), vp->mapToGlobal(QPointF(-20, -20)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(-20, -20));
    drain();
    ASSERT_FALSE(rects.isEmpty());
    // Just the origin is compared, since the size depends on the layout of the list.
    EXPECT_TRUE(rects.last().startsWith("{{2, 2}"));
    EXPECT_TRUE(list.locationViewsArray().at(0)->isSelected());
    EXPECT_TRUE(list.locationViewsArray().at(1)->isSelected());
    // At least one report of touched rows is required; how many are sent is left open.
    EXPECT_GE(touched, 1);
}
