#pragma once
// The worker thread of a move, trash or undo job: it runs the job's body with
// a stack deep enough for the recursive walks of large folder trees.
#include <QThread>

#include <functional>

namespace ferrow {

class WorkerThread : public QThread {
public:
    static constexpr int kStackSize = 80 * 1024 * 1024;

    explicit WorkerThread(std::function<void()> body)
        : body_(std::move(body))
    {
        setStackSize(kStackSize);
    }

protected:
    void run() override { body_(); }

private:
    std::function<void()> body_;
};

} // namespace ferrow
