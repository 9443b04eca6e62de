#pragma once
// A thread that is waited for when its holder goes, so that a helper thread
// of a search never outlives the search's records.
#include <QThread>

#include <memory>

namespace ferrow {

class JoiningThread {
public:
    JoiningThread() = default;
    JoiningThread(const JoiningThread&) = delete;
    JoiningThread& operator=(const JoiningThread&) = delete;
    ~JoiningThread() { wait(); }

    // Starts fn on a new thread with the given stack size (after waiting for
    // the previous one).
    template <typename Fn>
    void start(Fn&& fn, uint stackSize, const QString& name)
    {
        wait();
        thread_.reset(QThread::create(std::forward<Fn>(fn)));
        thread_->setObjectName(name);
        thread_->setStackSize(stackSize);
        thread_->start();
    }
    void wait()
    {
        if (thread_ && thread_.get() != QThread::currentThread())
            thread_->wait();
    }
    bool isRunning() const { return thread_ && thread_->isRunning(); }
    QThread* get() const { return thread_.get(); }

private:
    std::unique_ptr<QThread> thread_;
};

} // namespace ferrow
