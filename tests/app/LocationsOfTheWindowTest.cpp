// The locations list of a real search window, driven as a person does: the
// remove segment, and the jobs of the basic mode.
#include "AppTestSupport.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTLocationController.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTScanLocation.h"
#include "app/QBZTSearchPanel.h"
#include "app/RowAnimation.h"
#include "foundation/GlobalState.h"
#include "guided/QBZTBasicJobsView.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/NotificationCenter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace ferrow;
using ferrow::test::drain;
using ferrow::test::launchFreshApp;
using ferrow::test::TempTree;
using ferrow::test::waitUntil;

namespace {

// Opens one document in a freshly launched app for each test. The panel and list pointers are
// borrowed from that document and are not deleted here, so a test must not use them once TearDown
// has closed the documents.
class LocationsOfTheWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(launchFreshApp(app_));
        // The scale is set through a static call and outlives the fixture, which is why TearDown
        // puts 1.0 back.
        RowAnimation::setTimeScale(0.02);
        QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents"));
        QBZTController* doc = DocumentController::shared().newDocument();
        drain();
        panel = doc->searchPanel();
        ASSERT_TRUE(panel);
        list = panel->scanList();
        ASSERT_TRUE(list);
        // The list fills by itself after the document opens. Both conditions are needed, since an
        // idle list may simply not have started filling.
        ASSERT_TRUE(waitUntil([&] { return !list->isWorking() && !list->locationViewsArray().isEmpty(); }));
    }
    void TearDown() override
    {
        // Documents close while the application object still exists, and the global state is reset
        // last.
        RowAnimation::setTimeScale(1.0);
        DocumentController::shared().closeAll();
        app_.reset();
        ResetGlobalStateForTests();
    }
    // Adds a folder of the temporary tree and finds its row by path once the animation has ended.
    // Returns null when no row has that path, so callers assert the result.
    QBZTLocationController* addFolder(const QString& name)
    {
        const QString path = tree.folder(name);
        EXPECT_TRUE(list->addChosenLocation(path));
        list->waitUntilAnimationIsTerminated();
        for (QBZTLocationController* r : list->folderRows())
            if (r->path() == path)
                return r;
        return nullptr;
    }

    std::unique_ptr<QBFerrowApp> app_;
    TempTree tree;
    QBZTSearchPanel* panel = nullptr;
    QBZTScanListCntrl* list = nullptr;
};

} // namespace

TEST_F(LocationsOfTheWindow, TheRemoveSegmentIsOffWhenTheRemovalEnds)
{
    QBZTLocationController* row = addFolder(QStringLiteral("Old photos"));
    ASSERT_TRUE(row);
    row->setIsSelected(true);
    // The selection is set in code, so the touch notification is posted by hand under this
    // window's id, and drained before the segment is read.
    NotificationCenter::distributed().post(QStringLiteral("locationItemDidTouched"), panel->windowIdString());
    drain();
    ASSERT_TRUE(panel->locationsSegmentEnabled(1));
    // The numbers differ: the enabled state is read at index 1, while the action removes the
    // selected rows when given 2.
    panel->locationsAction(2);
    list->waitUntilAnimationIsTerminated();
    drain();
    EXPECT_FALSE(list->thereAreSelected());
    EXPECT_FALSE(panel->locationsSegmentEnabled(1));
}

TEST_F(LocationsOfTheWindow, ChoosingABasicJobUnticksEveryRowFirst)
{
    QBZTLocationController* row = addFolder(QStringLiteral("Mine"));
    ASSERT_TRUE(row);
    // The row is ticked beforehand, so finding it unticked at the end shows that the job cleared
    // it.
    row->setLocationCheckValue(true, false);
    ASSERT_TRUE(row->scanLocation()->locCheck());
    ASSERT_TRUE(panel->isBasicMode());
    QBZTBasicJobsView* jobs = panel->mainBasicCntrl()->jobsBasicView();
    ASSERT_TRUE(jobs);
    // "Duplicate images" brings its own locations.
    jobs->matrixesAction(1);
    drain();
    EXPECT_EQ(jobs->selectedJobTag(), 1);
    EXPECT_FALSE(row->scanLocation()->locCheck());
}
