/*
 * Keeps a locked list of worker threads and their gates, so that quitting can release and then
 * join them.
 */
#include "JobThreads.h"

#include <QList>
#include <QMutex>
#include <QPointer>

namespace ferrow {

namespace {
struct JobThread {
    QPointer<QThread> thread;
    std::shared_ptr<MainThreadGate> gate;
};
QMutex mutex;
QList<JobThread>& threads()
{
    static QList<JobThread> t;
    return t;
}
QList<JobThread> snapshot()
{
    QMutexLocker lock(&mutex);
    // Entries of destroyed threads are dropped here, and the returned copy lets callers work
    // without the lock.
    threads().removeIf([](const JobThread& j) { return j.thread.isNull(); });
    return threads();
}
} // namespace

void RegisterJobThread(QThread* thread, std::shared_ptr<MainThreadGate> gate)
{
    if (!thread)
        return;
    QMutexLocker lock(&mutex);
    threads().append({thread, std::move(gate)});
}

int RunningJobThreads()
{
    int n = 0;
    for (const JobThread& j : snapshot())
        if (j.thread && j.thread->isRunning())
            ++n;
    return n;
}

void JoinJobThreads()
{
    const QList<JobThread> all = snapshot();
    // Every gate closes before the first wait; otherwise a worker waiting for the main thread
    // would block the join forever.
    for (const JobThread& j : all)
        if (j.gate && j.thread && j.thread->isRunning())
            j.gate->close();
    for (const JobThread& j : all)
        if (j.thread && j.thread != QThread::currentThread())
            j.thread->wait();
}

} // namespace ferrow
