#pragma once
// The calls a worker thread makes on the main thread and waits for, through a
// gate its owner closes before it waits for that thread.
//
// A window's workers hand view work to the main thread and wait until it is
// done. The window, going away on the main thread, must in turn wait for its
// workers, and must not turn the event loop while it does (an event served
// there may reach a window half destroyed, or delete a document a second
// time). So the owner closes its gate first: a call still waiting is released
// without running (it never runs afterwards), later calls return at once, and
// the worker, which sees the gate closed, ends soon after. The owner can then
// join it without serving a single event.
//
// A worker binds its owner's gate for the time it runs (Binding, or
// bound()); QBZTFoundItemsController::onMainThread and the alert controller
// send the blocking calls of a thread through the gate bound to it. A thread
// without a gate waits for the main thread as before.
#include <QMutex>
#include <QWaitCondition>

#include <functional>
#include <memory>

namespace ferrow {

class MainThreadGate : public std::enable_shared_from_this<MainThreadGate> {
public:
    static std::shared_ptr<MainThreadGate> create();

    // Runs fn on the main thread and waits until it has run: true. False
    // when the gate is or becomes closed first; fn then never runs. On the
    // main thread fn runs at once (true).
    bool call(std::function<void()> fn);
    // Main thread. Every waiting call returns false; nothing runs through the
    // gate afterwards.
    void close();
    bool isClosed() const;

    // The gate bound to the calling thread, or null.
    static std::shared_ptr<MainThreadGate> current();
    // Whether the calling thread's gate is closed (false without a gate).
    static bool currentIsClosed();
    // Binds a gate to the calling thread while the object lives.
    class Binding {
    public:
        explicit Binding(std::shared_ptr<MainThreadGate> gate);
        ~Binding();
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        std::shared_ptr<MainThreadGate> previous_;
    };
    // body, run with the gate bound to the thread that runs it.
    static std::function<void()> bound(std::shared_ptr<MainThreadGate> gate, std::function<void()> body);

    // Runs fn on the main thread and waits for it: through the calling
    // thread's gate when one is bound (false when it closed first), else as a
    // plain blocking call; at once on the main thread.
    static bool waitOnMain(std::function<void()> fn);

    // Tests: called on a worker just before it waits for the main thread
    // (a test holds the worker there to meet a race deterministically).
    static void setWaitHook(std::function<void()> hook);
    static void runWaitHook();

private:
    MainThreadGate() = default;

    mutable QMutex mutex_;
    QWaitCondition changed_;
    bool closed_ = false;
};

} // namespace ferrow
