// The image browser and the path bars in a result window over a real search
// of painted photos: thumbnails made on workers, the model under a tester,
// check-button clicks, the view switch and the breadcrumb's segments.
#include "ResultsSupport.h"

#include "platform/PathBytes.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultDrawer.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBResultIKBrowser.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTPathBar.h"
#include "results/ui/QBZTResultViews.h"
#include "results/ui/QBZTResultWindow.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QThread>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::results;

namespace {

// Runs a real search over six painted pictures and shows its result in a real window, so the
// thumbnails, the list, the drawer and the path bars are checked against the same rows. SetUp
// returns once the rows are in and the list's job has ended; the tests then drive the window
// through view switches and synthetic mouse and key events. The list's own selection is compared
// straight after a click, while the drawer follows later and is waited for. The views and browser
// pointers are borrowed from the window and are valid only until TearDown resets it.
class ImageBrowserWindow : public ::testing::Test {
protected:
    // The steps build on each other: the pictures must be on disk before the search runs, and the
    // tester must watch the model before the result fills it.
    void SetUp() override
    {
        // Three pictures, each copied once: three duplicate groups.
        for (int n = 0; n < 3; ++n) {
            // Widths of 600, 800 and 1000 pixels with hues 0, 100 and 200 make the pictures differ
            // from one another, so each matches only its own copy.
            QImage img(600 + 200 * n, 400, QImage::Format_RGB32);
            img.fill(QColor::fromHsv(n * 100, 200, 200));
            // p1 is a PNG and the other two are JPEGs; QImage::save picks the format from this
            // extension.
            const QString a = tree.at(QStringLiteral("Photos/p%1.%2").arg(n).arg(n == 1 ? "png" : "jpg"));
            // QImage::save does not create folders, so the parent has to exist first.
            QDir().mkpath(QFileInfo(a).path());
            ASSERT_TRUE(img.save(a));
            QDir().mkpath(tree.at("Copies"));
            // A byte-for-byte copy is what makes the pair equal in content; saving the image a
            // second time would test the encoder as well.
            ASSERT_TRUE(QFile::copy(a, tree.at("Copies/" + QFileInfo(a).fileName())));
        }
        search = std::make_unique<SearchRun>(QStringList{tree.path()}, sameContentCriteria());
        w = std::make_unique<QBZTResultWindow>();
        // Attached while the model is still empty of this result, so the filling is checked too.
        // Fatal mode ends the process at the first breach of the model rules, which points at the
        // change that caused it.
        tester = std::make_unique<QAbstractItemModelTester>(w->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        w->resize(900, 600);
        w->show();
        // A copy of the result, so the extra option does not alter what the search run holds.
        QVariantMap result = search->result();
        result.insert("doNotBringToFront", true);
        w->panel().showResult(result);
        // Six rows are three pictures plus three copies. The row count alone is not enough,
        // because the list's job may still be running when the rows are there.
        ASSERT_TRUE(waitUntil([&] {
            return w->model()->rowCount() == 6 && w->panel().resultList()->jobDidTerminate();
        }, 20000));
        views = w->resultViews();
        browser = views->browser();
    }
    void TearDown() override
    {
        // Both settings are made before close(), so they are in force while the window handles it.
        w->panel().setShowWindowTerminated(true);
        prefs.prefs().setObject(false, "Ask Close Window");
        w->close();
        // Resetting here destroys the window before the tester; left to the members' reverse
        // order, the tester would go first.
        w.reset();
    }
    // Declared first and so destroyed last: the window and the search live entirely within these
    // published preferences.
    PublishedPreferences prefs;
    TempTree tree;
    std::unique_ptr<SearchRun> search;
    std::unique_ptr<QBZTResultWindow> w;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QBZTResultViews* views = nullptr;
    QBResultIKBrowser* browser = nullptr;
};

} // namespace

TEST_F(ImageBrowserWindow, ThumbnailsAreMadeOnWorkersAndGroupsFitTheItems)
{
    // The browser is shown by default ("Show Result by QuickLook View").
    ASSERT_TRUE(views->showsBrowser());
    // repaint() paints before it returns, so the thumbnails that the paint asks for are requested
    // by the time waitForDone is called; update() would only schedule the painting.
    browser->viewport()->repaint();
    ASSERT_TRUE(browser->thumbnails().waitForDone());
    EXPECT_EQ(browser->thumbnails().cachedCount(), 6);
    // Without this check the next one would pass on an empty list of threads.
    EXPECT_FALSE(browser->thumbnails().readerThreads().isEmpty());
    EXPECT_FALSE(browser->thumbnails().readerThreads().contains(quintptr(QThread::currentThreadId())));
    // Read after waitForDone, so a late worker cannot raise the count between the two comparisons.
    const int reads = browser->thumbnails().readsDone();
    browser->viewport()->repaint(); // painting again reads nothing
    EXPECT_EQ(browser->thumbnails().readsDone(), reads);

    // Sorted by group: three runs of two, every range within the items.
    EXPECT_TRUE(browser->sortIsByGroup());
    // Six items in pairs give three groups.
    EXPECT_EQ(browser->groupTable().size(), 3);
    EXPECT_TRUE(GroupRangesFit(browser->groupTable(), w->model()->rowCount()));
    // A new content (sorted by name) rebuilds the table.
    views->sortPopupAction(3);
    ASSERT_TRUE(w->panel().resultList()->waitForSort());
    // The sort and the end of the list's job are two separate conditions; the rows are compared
    // only after both.
    ASSERT_TRUE(waitUntil([&] { return w->panel().resultList()->jobDidTerminate(); }));
    EXPECT_EQ(views->iBrowserSDescriptors().first().key, "Name");
    EXPECT_FALSE(browser->sortIsByGroup());
    // Groups are runs of neighbouring rows, which an order by name does not promise, so the table
    // is emptied.
    EXPECT_TRUE(browser->groupTable().isEmpty());
    // Five neighbour pairs are compared for six rows. Equal names are allowed because a picture
    // and its copy share one, as with p0.jpg in Photos and in Copies.
    for (int r = 1; r < w->model()->rowCount(); ++r)
        EXPECT_LE(w->model()->itemAtRow(r - 1)->name().compare(w->model()->itemAtRow(r)->name()), 0);
    views->sortPopupAction(0);
    ASSERT_TRUE(w->panel().resultList()->waitForSort());
    // The browser takes up the new order after the sort itself, so its own state is waited for
    // before the table is read.
    ASSERT_TRUE(waitUntil([&] { return browser->sortIsByGroup(); }));
    EXPECT_TRUE(GroupRangesFit(browser->groupTable(), w->model()->rowCount()));
}

TEST_F(ImageBrowserWindow, CheckButtonTogglesOnlyWhenReleasedInsideAndThumbnailsSelect)
{
    ASSERT_TRUE(views->showsBrowser());
    QWidget* vp = browser->viewport();
    const FoundItemPtr item = w->model()->itemAtRow(1);
    ASSERT_FALSE(item->userFlag());
    // Taken from the layout at run time, so the click still lands if the cell size changes.
    const QPoint button = browser->checkButtonRect(1).center().toPoint();
    // Checks that the point belongs to cell 1; otherwise a missed click could look like a button
    // that ignores clicks.
    ASSERT_EQ(browser->indexOfCellAtPoint(button), 1);

    QTest::mouseClick(vp, Qt::LeftButton, {}, button);
    EXPECT_TRUE(item->userFlag());
    EXPECT_EQ(browser->selectionCount(), 0); // the button does not select

    // Pressed, dragged out, released outside: nothing.
    QTest::mousePress(vp, Qt::LeftButton, {}, button);
    // Built by hand to describe a drag as Qt does: no button caused the event, but the left one is
    // held. The point lies 60 pixels below the button's centre.
    QMouseEvent move(QEvent::MouseMove, QPointF(button + QPoint(0, 60)), vp->mapToGlobal(QPointF(button + QPoint(0, 60))),
                     Qt::NoButton, Qt::LeftButton, {});
    // sendEvent delivers at once, so the pressed state can be read on the next line, and the event
    // may live on the stack.
    QCoreApplication::sendEvent(vp, &move);
    EXPECT_FALSE(browser->isPressedInside(1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, button + QPoint(0, 60));
    // The flag is still on from the first click, so an unwanted toggle would show here as false.
    EXPECT_TRUE(item->userFlag());

    // A click on the picture selects and never toggles.
    const QRect cell = browser->visualRect(w->model()->index(1, browser->modelColumn()));
    // The point is measured from the top of the cell, on the picture and away from the check
    // button.
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(cell.center().x(), cell.top() + 30));
    EXPECT_TRUE(item->userFlag());
    EXPECT_EQ(browser->indexOfselectedItem(), 1);
    // The browser's path bar shows the selected item's path (breadcrumb).
    EXPECT_EQ(views->shownPath(), item->path());
    EXPECT_EQ(views->browserPathBar()->breadcrumbTexts().last(), item->name());
}

TEST_F(ImageBrowserWindow, SwitchingKeepsTheListAliveAtItsFrame)
{
    ASSERT_TRUE(views->showsBrowser());
    // Set to true beforehand, so the false read further down can only come from the switch to the
    // list.
    prefs.prefs().setObject(true, "Show Result by QuickLook View");
    views->switchViewAction(2); // already shown: nothing changes
    EXPECT_TRUE(views->showsBrowser());
    views->switchViewAction(1);
    ASSERT_FALSE(views->showsBrowser());
    EXPECT_FALSE(prefs.prefs().boolForKey("Show Result by QuickLook View"));
    // Lets the pending layout run, so the frame kept for the later comparison is the settled one.
    QCoreApplication::processEvents();
    const QRect frame = views->listHorizontalSplit()->geometry();
    // A QPointer becomes null when its widget is deleted, which is how the check after switching
    // back shows that the list survived.
    QPointer<QWidget> list = w->listView();
    views->switchViewAction(2);
    EXPECT_TRUE(views->showsBrowser());
    EXPECT_TRUE(prefs.prefs().boolForKey("Show Result by QuickLook View"));
    ASSERT_TRUE(list); // kept alive while out of sight
    views->switchViewAction(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(views->listHorizontalSplit()->geometry(), frame);

    // The list's path bar: the table face, then the breadcrumb at 23 points.
    w->listView()->selectRows({0});
    const QString path = w->model()->itemAtRow(0)->path();
    // The path bar follows the selection with a delay, so its shown path is waited for before its
    // rows are compared.
    ASSERT_TRUE(waitUntil([&] { return views->shownPath() == path; }));
    QBZTPathBar* bar = views->listPathBar();
    // QSplitter shares out its real height in proportion to these numbers, so they act as weights
    // and not as exact pixels. This pair leaves the lower pane tall enough for the table.
    views->listHorizontalSplit()->setSizes({400, 120});
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->table()->isVisible());
    EXPECT_EQ(bar->table()->count(), bar->pathList().rows().size());
    // The rows run from the volume down to the item, so the last one carries the item's name.
    EXPECT_EQ(bar->table()->item(bar->table()->count() - 1)->text(), w->model()->itemAtRow(0)->name());
    // A lower pane this small falls under the 23-point limit, where the bar changes to its
    // breadcrumb.
    views->listHorizontalSplit()->setSizes({500, 20});
    QCoreApplication::processEvents();
    EXPECT_LE(bar->height(), 23);
    EXPECT_TRUE(bar->breadcrumb()->isVisible());
    EXPECT_FALSE(bar->table()->isVisible());
}

TEST(PathBarWidget, BreadcrumbOfADeepPathAndANonUtf8Name)
{
    // Only the folders d0 to d11 are created. The file with the undecodable name is not, so the
    // breadcrumb is built from the path text alone.
    TempTree t;
    QString deep = t.path();
    for (int i = 0; i < 12; ++i)
        deep += QStringLiteral("/d%1").arg(i);
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString raw = deep + QLatin1Char('/') + decodePath(QByteArray("\xff\xfe photo.jpg"));
    QBZTPathList list;
    list.setPathBtnForView(false);
    // The bar works on the list through a pointer, so the list is declared first and outlives it.
    QBZTPathBar bar(&list);
    bar.resize(800, 22);
    bar.showPath(raw);
    const QStringList texts = bar.breadcrumbTexts();
    // Twelve folders and the file make 13; the folders above the temporary tree may add more, so
    // this is a lower bound.
    ASSERT_GE(texts.size(), 13);
    EXPECT_EQ(texts.at(texts.size() - 2), QStringLiteral("d11"));
    EXPECT_EQ(texts.last(), QStringLiteral("\uFFFD\uFFFD photo.jpg"));
    EXPECT_EQ(list.currPath(), raw); // the real name is kept
}

TEST_F(ImageBrowserWindow, ThumbnailsAndListShareOneSelection)
{
    ASSERT_TRUE(views->showsBrowser());
    QBZTResultList* list = w->panel().resultList();
    QBZTResultDrawer* drawer = w->resultDrawer();
    const QString statusBefore = w->itemsInfoField()->toolTip();
    // Asks for the cell's rectangle at each click, since the layout may have changed since the
    // last one.
    const auto clickThumbnail = [&](int row, Qt::KeyboardModifiers mods) {
        const QRect cell = browser->visualRect(w->model()->index(row, browser->modelColumn()));
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, mods, QPoint(cell.center().x(), cell.top() + 30));
    };

    // A thumbnail chosen: the drawer, the status line and Quick Look follow.
    clickThumbnail(2, {});
    // Rows count from 0: the variables second and fourth hold the items at rows 2 and 4, which are
    // the third and fifth thumbnails.
    const FoundItemPtr second = w->model()->itemAtRow(2);
    EXPECT_EQ(list->selectedItems(), FoundItemList{second});
    ASSERT_TRUE(waitUntil([&] { return drawer->currItems() == FoundItemList{second}; }));
    // Comparing with the text from before the click rules out a status line that was already equal
    // by chance.
    EXPECT_NE(w->itemsInfoField()->toolTip(), statusBefore);
    EXPECT_EQ(w->itemsInfoField()->toolTip(), list->statusLine());
    drawer->quickLookAction();
    EXPECT_EQ(drawer->previewItemAtIndex(drawer->indexOfCurrentURL()), second);
    drawer->quickLookAction();

    // A second one added: two items everywhere.
    clickThumbnail(4, Qt::ControlModifier);
    const FoundItemPtr fourth = w->model()->itemAtRow(4);
    // Lists the items in row order, which here is also the order of the clicks.
    const FoundItemList both{second, fourth};
    ASSERT_TRUE(waitUntil([&] { return drawer->currItems().size() == 2; }));
    EXPECT_EQ(list->selectedItems(), both);
    EXPECT_EQ(browser->selectedItems(), both);
    EXPECT_EQ(browser->selectionCount(), 2);

    // Switching to the list leaves the thumbnails' selection behind: the
    // list comes with nothing selected. A row chosen there is the
    // thumbnails' selection until the view is switched again.
    views->switchViewAction(1);
    ASSERT_FALSE(views->showsBrowser());
    EXPECT_TRUE(w->listView()->selectedRows().empty());
    EXPECT_TRUE(list->selectedItems().empty());
    const QRect row0 = w->listView()->visualRect(w->model()->index(0, 0));
    QTest::mouseClick(w->listView()->viewport(), Qt::LeftButton, {}, row0.center());
    const FoundItemPtr first = w->model()->itemAtRow(0);
    ASSERT_TRUE(waitUntil([&] { return drawer->currItems() == FoundItemList{first}; }));
    // The thumbnails are out of sight here but still report the row chosen in the list, because
    // both views read one selection.
    EXPECT_EQ(browser->selectedItems(), FoundItemList{first});
    views->switchViewAction(2);
    ASSERT_TRUE(views->showsBrowser());
    EXPECT_TRUE(browser->selectedItems().empty());
    EXPECT_EQ(browser->selectionCount(), 0);

    // While the list sorts, a click on a thumbnail changes nothing, as in
    // the list.
    list->setCanSelect(false);
    clickThumbnail(3, {});
    EXPECT_TRUE(list->selectedItems().empty());
    list->setCanSelect(true);
    // The same click as before, now with selecting allowed. It shows that the earlier one did
    // reach a thumbnail and was refused.
    clickThumbnail(3, {});
    EXPECT_EQ(list->selectedItems(), FoundItemList{w->model()->itemAtRow(3)});
}

TEST_F(ImageBrowserWindow, TheSpaceBarInTheListTogglesQuickLookWhileTheFlagColumnIsInstalled)
{
    QBZTResultDrawer* drawer = w->resultDrawer();
    views->switchViewAction(1);
    ASSERT_FALSE(views->showsBrowser());
    QBZTFoundListOutlineView* list = w->listView();
    const QRect row0 = list->visualRect(w->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row0.center());
    list->setFocus();
    // Focus is granted by the window system and may arrive later, so the key is sent only once the
    // list has it.
    ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
    // Quick Look shows the drawer's current item, so the drawer must have caught up with the click
    // before Space is pressed.
    ASSERT_TRUE(waitUntil([&] { return drawer->currItems() == FoundItemList{w->model()->itemAtRow(0)}; }));
    ASSERT_FALSE(drawer->quickLookShown());

    // The order matters: the first pass opens Quick Look and closes it again, so the second starts
    // hidden and would reveal a Space that still opens it without the flag column.
    for (const bool flagColumn : {true, false}) {
        list->setFlagColumnIsInstalled(flagColumn);
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_EQ(drawer->quickLookShown(), flagColumn) << "flag column " << flagColumn;
        if (drawer->quickLookShown()) {
            EXPECT_EQ(drawer->previewItemAtIndex(drawer->indexOfCurrentURL()), w->model()->itemAtRow(0));
            QTest::keyClick(list, Qt::Key_Space);
            EXPECT_FALSE(drawer->quickLookShown());
        }
    }
}
