#pragma once
// Worker threads of long jobs (moves, trashing, restores, burning, deleting
// library records) register here, so quitting can wait for them: a job reads
// ApplicationTerminatedNow(), finishes the item in hand and ends; the
// application joins it before the process exits. A thread is dropped from the
// list when it is destroyed.
#include <QThread>

namespace ferrow {

void RegisterJobThread(QThread* thread);
// Number of registered threads still running.
int RunningJobThreads();
// Waits until every registered thread has finished.
void JoinJobThreads();

} // namespace ferrow
