#pragma once
// A place in a worker where a test can step in (hold the worker at a race,
// count a call): set from the test's thread, run from the worker's. Empty
// in the program, where running it costs one locked copy.
#include <QMutex>
#include <QMutexLocker>

#include <functional>

namespace ferrow {

class TestHook {
public:
    void set(std::function<void()> hook)
    {
        QMutexLocker lock(&mutex_);
        hook_ = std::move(hook);
    }

    void run()
    {
        std::function<void()> hook;
        {
            QMutexLocker lock(&mutex_);
            hook = hook_;
        }
        if (hook)
            hook();
    }

private:
    QMutex mutex_;
    std::function<void()> hook_;
};

} // namespace ferrow
