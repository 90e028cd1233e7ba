#include "platform/system/clock.h"
#include "core/logmgr.h"
#include "core/workerthreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

TEST(WorkerThreads, ExitJoinsLoopsThatEndOnTheExitFlag)
{
    CWorkerThreads threads;
    std::atomic<int> ended{0};
    for (int i = 0; i < 3; ++i) {
        threads.Start("loop" + std::to_string(i), [&ended] {
            while (!g_bAppExit)
                std::this_thread::yield();
            ++ended;
        });
    }
    EXPECT_EQ(3u, threads.GetCount());
    g_bAppExit = true;
    // Real clock: the deadline is far off and JoinAll returns as soon as every loop has ended.
    EXPECT_TRUE(threads.JoinAll(60000).empty());
    g_bAppExit = false;
    EXPECT_EQ(3, ended.load());
    EXPECT_EQ(0u, threads.GetCount());
}

TEST(WorkerThreads, ThreadStillRunningAtTheDeadlineIsDetachedAndNamed)
{
    CVirtualClock clock;
    SetClock(&clock);
    CWorkerThreads threads;
    auto pRelease = std::make_shared<std::promise<void>>();
    std::shared_future<void> release = pRelease->get_future().share();
    threads.Start("轴状态", [release] { release.wait(); });

    std::vector<std::string> stragglers = threads.JoinAll(2000);
    SetClock(nullptr);

    ASSERT_EQ(std::vector<std::string>{"轴状态"}, stragglers);
    EXPECT_GE(clock.NowMs(), 2000);
    EXPECT_EQ(0u, threads.GetCount());
    pRelease->set_value();
}

}  // namespace

namespace {

// Work that ends (one thread a job) does not pile up: the ended threads are joined and dropped at the next
// start, the running ones stay.
TEST(WorkerThreads, EndedThreadsAreReapedAtTheNextStart)
{
    CWorkerThreads threads;
    std::atomic<int> ended{0};
    for (int i = 0; i < 20; ++i)
        threads.Start("job" + std::to_string(i), [&ended] { ++ended; });
    while (ended.load() < 20 || threads.Reap() != 0)
        std::this_thread::yield();
    EXPECT_EQ(0u, threads.GetCount());

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    threads.Start("running", [released] { released.wait(); });
    threads.Start("quick", [&ended] { ++ended; });
    while (threads.Reap() != 1)
        std::this_thread::yield();
    EXPECT_EQ(1u, threads.GetCount());
    release.set_value();
    EXPECT_TRUE(threads.JoinAll(60000).empty());
}

}  // namespace

namespace {

// A registered thread that starts another once the exit's join has begun (a track's step watcher starting a
// step): the join refuses it, so no thread outlives the join unjoined.
TEST(WorkerThreads, JoinRefusesThreadsStartedOnceItBegan)
{
    CWorkerThreads threads;
    std::atomic<bool> bRegistered{false};
    auto pLateRan = std::make_shared<std::atomic<bool>>(false);
    threads.Start("watcher", [&threads, &bRegistered, pLateRan] {
        while (!bRegistered || threads.GetCount() != 0)  // until the join has taken the registry
            std::this_thread::yield();
        threads.Start("late step", [pLateRan] { *pLateRan = true; });
    });
    bRegistered = true;
    EXPECT_TRUE(threads.JoinAll(60000).empty());
    EXPECT_EQ(0u, threads.GetCount());
    EXPECT_FALSE(*pLateRan);
}

}  // namespace
