// The progress sheet of a worker's job: shown once the job has lasted its
// delay, and a Stop made before then is kept.
#include "results/QBZTJobProgress.h"

#include <gtest/gtest.h>

using namespace ferrow;

TEST(JobProgressTest, TheSheetAppearsAfterItsDelayUnlessTheJobWasStoppedBefore)
{
    struct Case {
        const char* what;
        bool stopFirst;
        bool shown;
    };
    for (const Case& c : {Case{"running", false, true}, Case{"stopped before its sheet", true, false}}) {
        SCOPED_TRACE(c.what);
        QBZTJobProgress progress;
        QBZTJobProgress::Job job;
        job.delayMs = 0;
        job.ended = [] { return false; };
        progress.start(job);
        if (c.stopFirst)
            progress.progress()->stopAction();
        progress.updateProgressStatus();
        EXPECT_EQ(progress.panelShown(), c.shown);
        EXPECT_EQ(progress.wasStopped(), c.stopFirst);
    }
}
