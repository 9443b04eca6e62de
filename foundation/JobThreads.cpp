#include "JobThreads.h"

#include <QList>
#include <QMutex>
#include <QPointer>

namespace ferrow {

namespace {
QMutex mutex;
QList<QPointer<QThread>>& threads()
{
    static QList<QPointer<QThread>> t;
    return t;
}
QList<QPointer<QThread>> snapshot()
{
    QMutexLocker lock(&mutex);
    threads().removeAll(QPointer<QThread>());
    return threads();
}
} // namespace

void RegisterJobThread(QThread* thread)
{
    if (!thread)
        return;
    QMutexLocker lock(&mutex);
    threads().append(thread);
}

int RunningJobThreads()
{
    int n = 0;
    for (const QPointer<QThread>& t : snapshot())
        if (t && t->isRunning())
            ++n;
    return n;
}

void JoinJobThreads()
{
    for (const QPointer<QThread>& t : snapshot())
        if (t && t != QThread::currentThread())
            t->wait();
}

} // namespace ferrow
