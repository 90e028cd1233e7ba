#include "platform/system/clock.h"
#include "core/logmgr.h"
#include "core/workerthreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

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

TEST(WorkerThreads, ThreadStillRunningAtTheDeadlineIsDetachedAndReported)
{
    CVirtualClock clock;
    SetClock(&clock);
    CWorkerThreads threads;
    auto pRelease = std::make_shared<std::promise<void>>();
    std::shared_future<void> release = pRelease->get_future().share();
    threads.Start("轴状态", [release] { release.wait(); });

    testing::internal::CaptureStderr();
    std::vector<std::string> stragglers = threads.JoinAll(2000);
    std::string err = testing::internal::GetCapturedStderr();
    SetClock(nullptr);

    ASSERT_EQ(std::vector<std::string>{"轴状态"}, stragglers);
    EXPECT_NE(std::string::npos, err.find("[Error]")) << err;
    EXPECT_NE(std::string::npos, err.find("轴状态")) << err;
    EXPECT_GE(clock.NowMs(), 2000);
    EXPECT_EQ(0u, threads.GetCount());
    pRelease->set_value();
}

}  // namespace

namespace {

TEST(WorkerThreads, FinishedThreadsAreReapedWhenTheNextStarts)
{
    CWorkerThreads threads;
    std::atomic<int> ran{0};
    for (int i = 0; i < 200; ++i) {
        threads.Start("step", [&ran] { ++ran; });
        // Wait for this short thread's work to return before starting the next.
        while (ran.load() <= i)
            std::this_thread::yield();
    }
    // Each Start reaps every thread whose work had returned: only the newest few stay registered, not 200.
    EXPECT_LT(threads.GetCount(), 20u);
    EXPECT_TRUE(threads.JoinAll(60000).empty());
    EXPECT_EQ(200, ran.load());
}

}  // namespace
