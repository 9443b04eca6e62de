// The priorities of a search's threads: the walking workers' when they take
// a job, the search thread's when it first waits for a free worker; a
// refused priority only beeps.
#include "TestSupport.h"
#include "WholeSearch.h"

#include "engine/ThreadPriority.h"

#include <gtest/gtest.h>

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace ferrow;
using namespace ferrow::test;

namespace {

// Records the priority each thread asks. The walking workers are held at
// their first request until the search thread asks its own, which it does
// only when both workers are busy with a folder queued for each: the
// search is then known to have waited for a free worker.
class PriorityRecorder {
public:
    explicit PriorityRecorder(bool grant) : grant_(grant)
    {
        setThreadPrioritySetter([this](double p) { return ask(p); });
    }
    ~PriorityRecorder() { setThreadPrioritySetter({}); }

    std::map<QString, std::set<double>> asked() const
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    bool workersWereReleasedBySearch() const
    {
        std::lock_guard lock(mutex_);
        return !timedOut_;
    }

private:
    bool ask(double p)
    {
        const QString thread = QThread::currentThread()->objectName();
        std::unique_lock lock(mutex_);
        asked_[thread].insert(p);
        if (thread == QLatin1String("search")) {
            searchAsked_ = true;
            changed_.notify_all();
        } else if (!searchAsked_
                   && !changed_.wait_for(lock, std::chrono::seconds(10), [this] { return searchAsked_; })) {
            timedOut_ = true;
        }
        return grant_;
    }

    const bool grant_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool searchAsked_ = false;
    bool timedOut_ = false;
    std::map<QString, std::set<double>> asked_;
};

} // namespace

TEST(SearchPriority, WorkersAndTheWaitingSearchThreadAskThePrioritiesOfTheirKindOfSearch)
{
    // Six folders at the top: two for the workers, one queued for each, and
    // one more that the search thread holds until a worker is free.
    TempTree tree;
    for (int i = 0; i < 6; ++i) {
        tree.file(QStringLiteral("f%1/a").arg(i), "same");
        tree.file(QStringLiteral("f%1/b").arg(i), "same");
        tree.folder(QStringLiteral("f%1/empty").arg(i));
    }
    const QVariantMap emptyFolders{
        {"isFolder", true},
        {"folderStruct", QVariantMap{{"whichItem", 1}, {"excludeCustomIcon", false}, {"neastedEmptied", false}}}};
    struct Case {
        const char* what;
        QVariantMap criteria;
        double workers, search;
    };
    const std::vector<Case> cases{
        {"duplicates", whole::sameContent(), 0.6, 0.6},
        {"matching items", emptyFolders, 1.0, 0.4},
    };
    for (const Case& k : cases) {
        for (bool grant : {true, false}) {
            PriorityRecorder recorder(grant);
            const int beepsBefore = engineBeepCount();
            const whole::Outcome out = whole::runSearch({tree.path()}, k.criteria, tree.path());
            ASSERT_TRUE(out.finished) << k.what;
            EXPECT_TRUE(recorder.workersWereReleasedBySearch()) << k.what;
            const auto asked = recorder.asked();
            EXPECT_EQ(asked.count("walk 1") ? asked.at("walk 1") : std::set<double>{}, std::set<double>{k.workers})
                << k.what;
            EXPECT_EQ(asked.count("walk 2") ? asked.at("walk 2") : std::set<double>{}, std::set<double>{k.workers})
                << k.what;
            EXPECT_EQ(asked.count("search") ? asked.at("search") : std::set<double>{}, std::set<double>{k.search})
                << k.what;
            // A refusal changes nothing but the beeps: the same items are found.
            if (grant)
                EXPECT_EQ(engineBeepCount(), beepsBefore) << k.what;
            else
                EXPECT_GE(engineBeepCount(), beepsBefore + 3) << k.what;
            EXPECT_FALSE(out.found.isEmpty()) << k.what;
        }
    }
}

TEST(SearchPriority, APriorityIsTheThreadsNiceValueAboveTheProcesss)
{
    struct Case {
        double priority;
        int increment;
    };
    const std::vector<Case> cases{{1.0, 0}, {0.6, 4}, {0.5, 5}, {0.4, 6}, {0.0, 10}, {-1.0, 10}, {2.0, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(niceIncrementForPriority(k.priority), k.increment) << k.priority;

    // On a thread of its own, as the search's threads are: lowering is
    // always granted, and reaches that thread only.
    errno = 0;
    const int base = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
    ASSERT_FALSE(base == -1 && errno != 0);
    int atSixTenths = 100, atFourTenths = 100;
    bool granted = false;
    std::thread([&] {
        granted = setCurrentThreadPriority(0.6);
        atSixTenths = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
        granted = granted && setCurrentThreadPriority(0.4);
        atFourTenths = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
    }).join();
    EXPECT_TRUE(granted);
    EXPECT_EQ(atSixTenths, std::min(19, base + 4));
    EXPECT_EQ(atFourTenths, std::min(19, base + 6));
    EXPECT_EQ(::getpriority(PRIO_PROCESS, id_t(::gettid())), base);
}
