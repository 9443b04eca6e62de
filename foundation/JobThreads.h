#pragma once
// Worker threads of long jobs (moves, trashing, restores, burning, deleting
// library records) register here, so quitting can wait for them: a job reads
// ApplicationTerminatedNow(), finishes the item in hand and ends; the
// application joins it before the process exits. A thread is dropped from the
// list when it is destroyed.
#include "MainThreadGate.h"

#include <QThread>

#include <memory>

namespace ferrow {

// gate: the one the thread's waits for the main thread pass through, if any.
void RegisterJobThread(QThread* thread, std::shared_ptr<MainThreadGate> gate = {});
// Number of registered threads still running.
int RunningJobThreads();
// Waits until every registered thread has finished, without the event loop:
// the gates of the threads still running are closed first, so a job waiting
// for the main thread (a question, a progress text) is let go unanswered.
void JoinJobThreads();

} // namespace ferrow
