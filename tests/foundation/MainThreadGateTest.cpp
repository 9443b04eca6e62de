// The gate a worker waits for the main thread through: a call runs on the
// main thread once and its caller gets its result; closed, the gate lets a
// waiting caller go at once and the call never runs, even when the event loop
// turns later; a call that closes the gate itself still finishes first.
// Quitting closes the gates of the job threads before it joins them.
#include "TestSupport.h"

#include "foundation/JobThreads.h"
#include "foundation/MainThreadGate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>
#include <semaphore>

using namespace ferrow;
using namespace ferrow::test;

namespace {

// A thread bound to the gate that makes one call through it.
struct Caller {
    Caller(std::shared_ptr<MainThreadGate> gate, std::function<void()> fn)
        : thread(QThread::create(MainThreadGate::bound(gate, [this, fn] {
              waiting.release();
              answer = MainThreadGate::current()->call(fn) ? 1 : 0;
          })))
    {
        thread->start();
        waiting.acquire();
    }
    ~Caller() { thread->wait(); }
    std::unique_ptr<QThread> thread;
    std::binary_semaphore waiting{0};
    std::atomic<int> answer{-1};
};

} // namespace

TEST(MainThreadGate, ACallRunsOnTheMainThreadAndAClosedGateLetsItsCallerGoWithoutIt)
{
    {
        auto gate = MainThreadGate::create();
        std::atomic<bool> onMain{false};
        Caller c(gate, [&] { onMain = QThread::currentThread() == QCoreApplication::instance()->thread(); });
        ASSERT_TRUE(waitUntil([&] { return c.answer.load() != -1; }));
        EXPECT_EQ(c.answer.load(), 1);
        EXPECT_TRUE(onMain.load());
    }
    {
        // Closed while the caller waits: it returns at once, the call never runs.
        auto gate = MainThreadGate::create();
        std::atomic<bool> ran{false};
        auto c = std::make_unique<Caller>(gate, [&] { ran = true; });
        {
            HangGuard guard("a caller waiting at a closed gate");
            gate->close();
            c->thread->wait();
        }
        EXPECT_EQ(c->answer.load(), 0);
        c.reset();
        QCoreApplication::processEvents();
        EXPECT_FALSE(ran.load());
        // A later call does not wait at all.
        Caller late(gate, [&] { ran = true; });
        late.thread->wait();
        EXPECT_EQ(late.answer.load(), 0);
        QCoreApplication::processEvents();
        EXPECT_FALSE(ran.load());
    }
    {
        // The call closes the gate itself: it finishes, its caller sees it done.
        auto gate = MainThreadGate::create();
        Caller c(gate, [&] { gate->close(); });
        ASSERT_TRUE(waitUntil([&] { return c.answer.load() != -1; }));
        EXPECT_EQ(c.answer.load(), 1);
    }
    {
        // Without a gate nothing is bound; on the main thread a call runs at once.
        EXPECT_FALSE(MainThreadGate::current());
        EXPECT_FALSE(MainThreadGate::currentIsClosed());
        bool ran = false;
        EXPECT_TRUE(MainThreadGate::create()->call([&] { ran = true; }));
        EXPECT_TRUE(ran);
    }
}

// A job asks the user something (its worker waits for the main thread) when
// the program quits: joining the job threads lets it go instead of waiting for
// an answer that the main thread, joining, can never give.
TEST(MainThreadGate, QuittingJoinsAJobWaitingForTheMainThread)
{
    auto gate = MainThreadGate::create();
    std::atomic<bool> asked{false};
    Caller c(gate, [&] { asked = true; });
    RegisterJobThread(c.thread.get(), gate);
    {
        HangGuard guard("joining the job threads");
        JoinJobThreads();
    }
    EXPECT_EQ(c.answer.load(), 0);
    EXPECT_EQ(RunningJobThreads(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked.load());
}
