// The basic mode's widgets on the offscreen display: the tiles under the
// mouse, the keys, the job buttons, the boxes and the inactive look.
#include "BasicModeSupport.h"
#include "TestSupport.h"

#include "foundation/WindowActiveSource.h"
#include "foundation/ui/WindowDelegate.h"
#include "guided/QBCViewTracker.h"
#include "guided/QBZTBasicJobsView.h"
#include "guided/QBZTBasicModeContrl.h"
#include "guided/ui/QBCollectionView.h"
#include "guided/ui/QBZTBasicJobChoiceView.h"
#include "guided/ui/QBZTBasicModeView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace ferrow;
using namespace ferrow::test;

namespace {

// Replaces the real activation state of the offscreen window, so a test switches between the
// active and inactive look by setting one bool.
class ActiveSource : public WindowActiveSource {
public:
    bool windowIsActive() const override { return active; }
    bool active = true;
};

// Builds a real controller and its main view over recording objects, then drives the tiles with
// hand-made mouse events. If an assertion in SetUp() fails, GoogleTest skips the test body but
// still runs TearDown(), so TearDown() has to cope with a null view.
class BasicModeWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QBZTBasicJobsView::setJobsResourcePath(QString());
        // The tracker's shared state is static and outlives a test. It is cleared before and after
        // each one, so that a button left down in one test cannot affect the next.
        QBCViewTracker::resetShared();
        // Has to come before the controller is made: the cast below succeeds only if view()
        // already returns a QBZTBasicMainView.
        InstallBasicModeViews();
        searchWindow_.list = &list_;
        controller_.reset(QBZTBasicModeContrl::initWithDelegate(&searchWindow_, &window_, QRect(0, 0, 660, 520)));
        ASSERT_TRUE(controller_);
        view_ = qobject_cast<QBZTBasicMainView*>(controller_->mainBasicView()->view());
        ASSERT_TRUE(view_);
        // Set before show(), so that even the first paint asks active_ and not the real window.
        setWindowDelegate(view_, &active_);
        view_->show();
        // Tile rectangles are read by the tests in pixels, so the window must be on screen and
        // laid out first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_));
        jobs_ = controller_->jobsBasicView();
        tiles_ = view_->findChild<QBCollectionView*>("jobsCollectionView");
        ASSERT_TRUE(tiles_);
    }
    void TearDown() override
    {
        // The delegate is taken off while the view still exists, as resetting the controller may
        // destroy the view.
        if (view_)
            setWindowDelegate(view_, nullptr);
        controller_.reset();
        QBZTBasicModeContrl::setViewBuilder(nullptr);
        QBCViewTracker::resetShared();
    }

    // Delivers the event to the viewport synchronously, so the tracker can be checked on the very
    // next line. "button" is the one that changed and "buttons" are those still held afterwards: a
    // left press passes left for both, a left release passes left and then none.
    void mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QWidget* vp = tiles_->viewport();
        QMouseEvent e(type, at, vp->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
    // A move changes no button, hence NoButton first; "down" marks the move as a drag with the
    // left button held.
    void moveTo(const QPoint& at, bool down = false)
    {
        mouse(QEvent::MouseMove, at, Qt::NoButton, down ? Qt::LeftButton : Qt::NoButton);
    }
    // The centre of a tile's icon and name, in viewport coordinates, which is what mouse()
    // expects.
    QPoint trackingCenter(int row) const { return tiles_->trackingRect(tiles_->model()->index(row, 0)).center(); }

    // The objects handed to the controller by raw pointer are declared before it, so they are
    // destroyed after it.
    QObject window_;
    StandInSearchWindow searchWindow_;
    RecordingLocationsList list_;
    ActiveSource active_;
    std::unique_ptr<QBZTBasicModeContrl> controller_;
    QPointer<QBZTBasicMainView> view_;
    QBZTBasicJobsView* jobs_ = nullptr;
    QBCollectionView* tiles_ = nullptr;
};

} // namespace

TEST_F(BasicModeWidgetTest, ATileHighlightsAFifthOfASecondAfterTheMouseEntersItsIconAndName)
{
    ASSERT_EQ(tiles_->model()->rowCount(), 10);
    QBCViewTracker* tracker = tiles_->tracker();
    // Started before the move, so the measured time covers the whole delay. The check below allows
    // 10 ms less than the delay for timer rounding.
    QElapsedTimer clock;
    clock.start();
    moveTo(trackingCenter(2));
    // The move only starts the delay; a highlight at this point would mean it was skipped.
    EXPECT_EQ(tracker->highlightedRow(), -1);
    ASSERT_TRUE(waitUntil([&] { return tracker->highlightedRow() == 2; }, 2000));
    EXPECT_GE(clock.elapsed(), QBCViewTracker::kHighlightDelayMs - 10);
    EXPECT_FALSE(tracker->pressedLook());

    // Beside the name, still inside the tile's cell: no highlight, and a click there opens nothing.
    const QRect tile = tiles_->visualRect(tiles_->model()->index(2, 0));
    const QRect area = tiles_->trackingRect(tiles_->model()->index(2, 0));
    // Makes sure the point beside the name misses the tracked area. If the area ends at 80, the
    // tile must end past 90, so the point at tile.right() - 4 lies beyond 86.
    ASSERT_LT(area.right() + 10, tile.right());
    const QPoint beside(tile.right() - 4, tile.center().y());
    const QPoint below(area.center().x(), tile.bottom() - 1);
    ASSERT_LT(area.bottom(), below.y());
    for (const QPoint& p : {beside, below}) {
        moveTo(p);
        EXPECT_EQ(tracker->highlightedRow(), -1);
        // Waits longer than the delay, so a highlight that was wrongly scheduled would have
        // appeared by the second check.
        QTest::qWait(QBCViewTracker::kHighlightDelayMs + 50);
        EXPECT_EQ(tracker->highlightedRow(), -1);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        // Still on the home page, so neither the press nor the release was taken as a click on the
        // tile.
        EXPECT_EQ(jobs_->currJumpTag(), QBZTBasicJobsView::kHomeTag);
    }
}

TEST_F(BasicModeWidgetTest, APressedTileKeepsItsLookOnlyOverItselfAndOpensOnlyOnAReleaseInside)
{
    QBCViewTracker* tracker = tiles_->tracker();
    const QPoint first = trackingCenter(0);
    moveTo(first);
    // The press follows the move directly, before the hover delay can pass, so the highlight seen
    // next comes from the press.
    mouse(QEvent::MouseButtonPress, first, Qt::LeftButton, Qt::LeftButton);
    // A press shows the pressed look at once.
    EXPECT_EQ(tracker->highlightedRow(), 0);
    EXPECT_TRUE(tracker->pressedLook());

    // Dragged onto another tile: nothing highlights there.
    moveTo(trackingCenter(1), true);
    EXPECT_EQ(tracker->highlightedRow(), -1);
    QTest::qWait(QBCViewTracker::kHighlightDelayMs + 80);
    EXPECT_EQ(tracker->highlightedRow(), -1);
    // Back over the pressed tile: its pressed look returns.
    moveTo(first, true);
    ASSERT_TRUE(waitUntil([&] { return tracker->highlightedRow() == 0; }, 2000));
    EXPECT_TRUE(tracker->pressedLook());
    // Released outside: no collection opens.
    moveTo(trackingCenter(1), true);
    mouse(QEvent::MouseButtonRelease, trackingCenter(1), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(jobs_->currJumpTag(), QBZTBasicJobsView::kHomeTag);
    // A release outside the tile must still end the press, or every later move would count as a
    // drag.
    EXPECT_FALSE(QBCViewTracker::sharedMouseDown());

    // Pressed and released inside: the tile's collection opens.
    const QPoint fourth = trackingCenter(3);
    moveTo(fourth);
    mouse(QEvent::MouseButtonPress, fourth, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, fourth, Qt::LeftButton, Qt::NoButton);
    // Rows count from 0 and collection tags from 1, so row 3 opens collection 4.
    EXPECT_EQ(jobs_->currJumpTag(), 4);
    auto* iPhoto = view_->jobsWidget()->choiceView(4);
    ASSERT_TRUE(iPhoto);
    EXPECT_TRUE(iPhoto->isVisible());
    EXPECT_FALSE(tiles_->isVisible());
}

TEST_F(BasicModeWidgetTest, ArrowKeysButtonsAndThePopUpWalkTheCollections)
{
    auto* back = view_->findChild<QToolButton*>("navBack");
    auto* forward = view_->findChild<QToolButton*>("navForward");
    auto* jump = view_->findChild<QComboBox*>("jumpPopup");
    ASSERT_TRUE(back && forward && jump);
    EXPECT_FALSE(back->isEnabled());
    // Ten collections and the home page.
    EXPECT_EQ(jump->count(), 11);
    EXPECT_EQ(jump->currentData().toInt(), QBZTBasicJobsView::kHomeTag);

    // The keys go to the main view itself, so it has to handle the arrows without the tiles having
    // the focus.
    QTest::keyClick(view_, Qt::Key_Right);
    EXPECT_EQ(jobs_->currJumpTag(), 1);
    EXPECT_EQ(jump->currentData().toInt(), 1);
    EXPECT_TRUE(back->isEnabled());
    QTest::keyClick(view_, Qt::Key_Left);
    EXPECT_EQ(jobs_->currJumpTag(), QBZTBasicJobsView::kHomeTag);
    // Going left from collection 1 leaves it ahead in the walk, so forward has one place to go.
    // Once that step is taken nothing lies ahead and the button goes off again.
    EXPECT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(jobs_->currJumpTag(), 1);
    EXPECT_FALSE(forward->isEnabled());

    jump->setCurrentIndex(jump->findData(9));
    // setCurrentIndex() does not emit activated(), which QComboBox sends only for a user's choice,
    // so the test emits it itself.
    emit jump->activated(jump->currentIndex());
    EXPECT_EQ(jobs_->currJumpTag(), 9);
    EXPECT_TRUE(view_->jobsWidget()->choiceView(9)->isVisible());
}

TEST_F(BasicModeWidgetTest, AJobButtonChoosesTheJobTheWindowWillSearchWith)
{
    jobs_->showJobCollectionWithIndex(1, false);
    auto* job = view_->findChild<QRadioButton*>("job3");
    ASSERT_TRUE(job);
    // On its round indicator: a radio button takes clicks on its indicator and text only.
    const QPoint indicator(8, job->height() / 2);
    QTest::mouseClick(job, Qt::LeftButton, {}, indicator);
    EXPECT_TRUE(job->isChecked());
    EXPECT_EQ(jobs_->selectedJobTag(), 3);
    const auto criteria = controller_->basicModeChosenJobCriteria();
    ASSERT_TRUE(criteria.has_value());
    EXPECT_TRUE(criteria->value("isContent").toBool());
    auto* info = view_->findChild<QLabel*>("choiceInfoFld");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->text().contains(controller_->searchDescription()));
    EXPECT_TRUE(controller_->searchDescription().endsWith(job->text()));
    // The job's locations went to the window's locations list.
    ASSERT_FALSE(list_.calls.isEmpty());
    EXPECT_EQ(list_.calls.first().what, "setListToScan");

    // Another collection's job unticks the first one.
    jobs_->showJobCollectionWithIndex(10, false);
    // Qt unticks radio buttons by itself only among those of one parent, so buttons under
    // different parents depend on the jobs view to keep a single choice.
    QTest::mouseClick(view_->findChild<QRadioButton*>("job101"), Qt::LeftButton, {}, indicator);
    EXPECT_FALSE(job->isChecked());
    EXPECT_TRUE(controller_->basicModeChosenJobCriteria()->value("isEmptyFile").toBool());

    // The dead-songs box alone, in the iTunes collection.
    controller_->resetJobs();
    jobs_->showJobCollectionWithIndex(7, false);
    auto* songs = view_->findChild<QCheckBox*>("iTunesOptionCheck");
    ASSERT_TRUE(songs);
    ASSERT_TRUE(songs->isEnabled());
    QTest::mouseClick(songs, Qt::LeftButton, {}, indicator);
    EXPECT_TRUE(songs->isChecked());
    const auto dead = controller_->basicModeChosenJobCriteria();
    ASSERT_TRUE(dead.has_value());
    EXPECT_TRUE(dead->value("songOptionsStruct").toMap().value("isReportDeads").toBool());
}

TEST_F(BasicModeWidgetTest, DisabledLibrariesDisableTheirButtons)
{
    list_.iTunes = false;
    list_.mail = false;
    // Changing the flags alone tells the view nothing; this call makes it ask the list again.
    jobs_->appSupportChangedAvailability();
    EXPECT_FALSE(view_->findChild<QRadioButton*>("job57")->isEnabled());
    EXPECT_FALSE(view_->findChild<QCheckBox*>("iTunesOptionCheck")->isEnabled());
    EXPECT_FALSE(view_->findChild<QRadioButton*>("job74")->isEnabled());
    // A neighbour of job74 that stays enabled shows that single buttons are switched off, not the
    // whole collection.
    EXPECT_TRUE(view_->findChild<QRadioButton*>("job73")->isEnabled());
    EXPECT_TRUE(view_->findChild<QCheckBox*>("iPhotoOptionCheck")->isEnabled());
}

TEST_F(BasicModeWidgetTest, BoxesAreRoundedByHowManyACollectionHas)
{
    struct Expect {
        int collection;
        QList<std::pair<bool, bool>> rounding;   // {top, bottom} per box
    };
    // The first box rounds its top and the last its bottom, so a lone box rounds both and a middle
    // one neither: three boxes give top, none, bottom.
    const Expect cases[] = {
        {1, {{true, false}, {false, true}}},
        {10, {{true, true}}},
        {4, {{true, false}, {false, false}, {false, true}}},
    };
    for (const Expect& c : cases) {
        QBZTBasicJobChoiceView* v = view_->jobsWidget()->choiceView(c.collection);
        EXPECT_EQ(v->panesCount(), c.rounding.size());
        const auto boxes = v->boxGeometries();
        // Fatal, because the loop below indexes both lists by the same number.
        ASSERT_EQ(boxes.size(), c.rounding.size()) << c.collection;
        for (int i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].topRounded, c.rounding[i].first) << c.collection << " box " << i;
            EXPECT_EQ(boxes[i].bottomRounded, c.rounding[i].second) << c.collection << " box " << i;
            // The box holds its last control, the title strip sits at its top.
            EXPECT_EQ(boxes[i].title.top(), boxes[i].box.top());
        }
        // The duplicate box and its strip start 1 above its title; the strip
        // ends 3 below it.
        const QRectF t = v->dupTitleFld()->geometry();
        // With a title at y 20 and 17 high, the strip starts at 19 and is 21 high, so it ends at
        // 40, which is 3 below the title's end at 37.
        EXPECT_EQ(boxes[0].title, QRectF(t.x(), t.y() - 1, t.width(), t.height() + 4)) << c.collection;
        EXPECT_EQ(boxes[0].box.top(), t.y() - 1) << c.collection;
        // Every control fits in the collection's height.
        for (QWidget* w : v->findChildren<QWidget*>())
            EXPECT_LE(w->geometry().bottom(), QBZTBasicJobsView::collectionViewHeight(c.collection))
                << w->objectName().toStdString();
    }
}

TEST_F(BasicModeWidgetTest, AnInactiveWindowDrawsFlatGreyCellsAndGreyHeaders)
{
    QBZTBasicJobsWidget* jobsWidget = view_->jobsWidget();
    // visualRect() is in viewport coordinates while the grabbed image is in those of the jobs
    // widget, so the cell is moved over before sampling.
    const QRect cell = tiles_->visualRect(tiles_->model()->index(0, 0))
                           .translated(tiles_->viewport()->mapTo(jobsWidget, QPoint(0, 0)));
    const QRect header = jobsWidget->findChild<QWidget*>("searchTypesTxt")->geometry();
    // grab() renders the widget anew on each call, so no repaint has to be awaited after the
    // active flag changes.
    auto sample = [&] {
        const QImage image = jobsWidget->grab().toImage();
        return std::make_pair(image.pixelColor(cell.x() + 6, cell.y() + 2),
                              image.pixelColor(header.right() - 6, header.center().y()));
    };
    const auto [activeCell, activeHeader] = sample();
    // Active: the white bevel inside the cell, a blue header.
    EXPECT_GT(activeCell.red(), 240);
    EXPECT_GT(activeHeader.blue(), activeHeader.red() + 10);
    active_.active = false;
    const auto [inactiveCell, inactiveHeader] = sample();
    EXPECT_NEAR(inactiveCell.red(), 230, 2);
    // Equal red and blue is the test for grey; a tinted colour would differ between the two.
    EXPECT_EQ(inactiveCell.red(), inactiveCell.blue());
    EXPECT_EQ(inactiveHeader.red(), inactiveHeader.blue());
}
