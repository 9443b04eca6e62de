// The progress of a search: when the sheet shows, what it shows, Stop.
#include "TestSupport.h"

#include "engine/QBZTSearchProgress.h"
#include "app/ui/QBZTSearchProgressSheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QWidget>

using namespace ferrow;

namespace {

// Time moves only when a test adds seconds to clock, and each test calls updateProgressStatus
// itself instead of waiting for the timer, so the delay before the sheet shows is checked without
// sleeping.
class SearchProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads the member at each call, so a later change to clock is seen without
        // setting it again.
        progress.setClock([this] { return clock; });
    }
    double clock = 1000.0;
    // Declared before progress, which takes its address: members are destroyed in reverse order,
    // so the window outlives it.
    QObject window;
    QBZTSearchProgress progress{&window};
};

TEST_F(SearchProgressTest, ShortSearchNeverShowsTheSheetYetTheTimerStops)
{
    int shows = 0;
    QObject::connect(&progress, &QBZTSearchProgress::showRequested, [&](QObject*) { ++shows; });
    progress.prepareToSearch();
    EXPECT_TRUE(progress.timerRunning());
    EXPECT_EQ(progress.itemsToCheckText(), "0");
    clock += 0.3;
    progress.updateProgressStatus();
    progress.setIsSearching(false);
    // Now 0.6 s have passed since the start, enough to show the sheet of a running search; the
    // cleared searching flag must prevail.
    clock += 0.3;
    progress.updateProgressStatus();
    EXPECT_EQ(shows, 0);
    EXPECT_FALSE(progress.panelAlreadyShown());
    EXPECT_FALSE(progress.timerRunning());
}

TEST_F(SearchProgressTest, StopBeforeHalfASecondKeepsTheSheetHidden)
{
    progress.prepareToSearch();
    EXPECT_FALSE(progress.wasStopped());
    progress.stopAction();
    EXPECT_TRUE(progress.wasStopped());
    // Well past the delay, with the searching flag never cleared: the stop alone must keep the
    // sheet hidden.
    clock += 2;
    progress.updateProgressStatus();
    EXPECT_FALSE(progress.panelAlreadyShown());
    // A new search starts with a fresh stop flag.
    progress.prepareToSearch();
    EXPECT_FALSE(progress.wasStopped());
}

TEST_F(SearchProgressTest, LongSearchShowsCountsOnceEachAndTheElapsedTime)
{
    QList<QObject*> shows;
    int ends = 0;
    QObject::connect(&progress, &QBZTSearchProgress::showRequested, [&](QObject* w) { shows << w; });
    QObject::connect(&progress, &QBZTSearchProgress::endRequested, [&] { ++ends; });
    progress.prepareToSearch();
    clock += 0.6;
    progress.setItemsToCheckCount(1234);
    progress.setCheckedCount(10);
    progress.updateProgressStatus();
    ASSERT_EQ(shows.size(), 1);
    EXPECT_EQ(shows.at(0), &window);
    // One update for each count set, 1234 and 10; the found count, not set yet, adds none.
    EXPECT_EQ(progress.countFieldUpdates(), 2);
    EXPECT_FALSE(progress.itemsToCheckText().isEmpty());
    // Only a change from the starting "0" is required; how 1234 is written is left open.
    EXPECT_NE(progress.itemsToCheckText(), "0");
    // The same values again change nothing.
    progress.setCheckedCount(10);
    clock += 1.0;
    progress.updateProgressStatus();
    EXPECT_EQ(progress.countFieldUpdates(), 2);
    EXPECT_FALSE(progress.elapsedText().isEmpty());
    // Set before the search ends, so the one closing update must both write the last count and
    // request the end.
    progress.setFoundCount(3);
    progress.setIsSearching(false);
    progress.updateProgressStatus();
    EXPECT_EQ(progress.foundText(), "3");
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(progress.timerRunning());
}

TEST_F(SearchProgressTest, LocationWithoutNameClearsTheField)
{
    progress.setLocationName({{"name", "Photos"}, {"path", "/tmp"}});
    EXPECT_EQ(progress.locationText(), "Photos");
    progress.setLocationName({{"path", "/tmp"}});
    EXPECT_EQ(progress.locationText(), "");
    // Stricter than the comparison above: an empty but non-null name would fail here.
    EXPECT_TRUE(progress.locationName().isNull());
}

TEST_F(SearchProgressTest, SheetFollowsTheLogicAndItsStopButtonStops)
{
    QWidget host;
    QBZTSearchProgress p(&host);
    double t = 50;
    p.setClock([&] { return t; });
    // Created after p, so it is destroyed first, while the logic it was given still exists.
    QBZTSearchProgressSheet sheet(&p);
    EXPECT_EQ(p.stopBtn(), sheet.stopBtn());
    p.prepareToSearch();
    p.setLocationName({{"name", "Music"}, {"path", QString()}});
    t += 1;
    p.setItemsToCheckCount(7);
    p.updateProgressStatus();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.itemsToCheckFld()->text(), p.itemsToCheckText());
    EXPECT_EQ(sheet.locationFld()->text(), "Music");
    EXPECT_FALSE(sheet.grab().isNull());
    // click() emits its signal at once, so the flag can be read without running an event loop.
    sheet.stopBtn()->click();
    EXPECT_TRUE(p.wasStopped());
    // Stop only has to raise the flag; the test ends the search itself, and the next update closes
    // the sheet.
    p.setIsSearching(false);
    p.updateProgressStatus();
    EXPECT_FALSE(sheet.isVisible());
}

} // namespace
