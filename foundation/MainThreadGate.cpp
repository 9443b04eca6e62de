#include "MainThreadGate.h"
#include "TestHook.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace ferrow {

namespace {

thread_local std::shared_ptr<MainThreadGate> tCurrent;

TestHook gWaitHook;

bool onMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// One call on its way: whether it has started on the main thread and ended.
struct Pending {
    bool running = false;
    bool done = false;
};

} // namespace

std::shared_ptr<MainThreadGate> MainThreadGate::create()
{
    return std::shared_ptr<MainThreadGate>(new MainThreadGate);
}

bool MainThreadGate::call(std::function<void()> fn)
{
    if (onMainThread()) {
        fn();
        return true;
    }
    auto pending = std::make_shared<Pending>();
    {
        QMutexLocker lock(&mutex_);
        if (closed_)
            return false;
    }
    runWaitHook();
    std::shared_ptr<MainThreadGate> self = shared_from_this();
    // The gate is closed on the main thread and the call runs there: it runs
    // whole before the close, or not at all.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, pending, fn = std::move(fn)] {
            {
                QMutexLocker lock(&self->mutex_);
                if (self->closed_)
                    return;
                pending->running = true;
            }
            fn();
            QMutexLocker lock(&self->mutex_);
            pending->done = true;
            self->changed_.wakeAll();
        },
        Qt::QueuedConnection);
    QMutexLocker lock(&mutex_);
    // A call already running finishes even if it closes the gate itself: its
    // caller's data is in use until it returns.
    while (!pending->done && !(closed_ && !pending->running))
        changed_.wait(&mutex_);
    return pending->done;
}

void MainThreadGate::close()
{
    QMutexLocker lock(&mutex_);
    closed_ = true;
    changed_.wakeAll();
}

bool MainThreadGate::isClosed() const
{
    QMutexLocker lock(&mutex_);
    return closed_;
}

bool MainThreadGate::waitOnMain(std::function<void()> fn)
{
    if (onMainThread()) {
        fn();
        return true;
    }
    if (std::shared_ptr<MainThreadGate> gate = current())
        return gate->call(std::move(fn));
    runWaitHook();
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::BlockingQueuedConnection);
    return true;
}

std::shared_ptr<MainThreadGate> MainThreadGate::current()
{
    return tCurrent;
}

bool MainThreadGate::currentIsClosed()
{
    return tCurrent && tCurrent->isClosed();
}

MainThreadGate::Binding::Binding(std::shared_ptr<MainThreadGate> gate)
    : previous_(std::exchange(tCurrent, std::move(gate)))
{
}

MainThreadGate::Binding::~Binding()
{
    tCurrent = std::move(previous_);
}

std::function<void()> MainThreadGate::bound(std::shared_ptr<MainThreadGate> gate, std::function<void()> body)
{
    return [gate = std::move(gate), body = std::move(body)] {
        Binding binding(gate);
        body();
    };
}

void MainThreadGate::setWaitHook(std::function<void()> hook)
{
    gWaitHook.set(std::move(hook));
}

void MainThreadGate::runWaitHook()
{
    gWaitHook.run();
}

} // namespace ferrow
