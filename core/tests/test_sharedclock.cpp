#include "platform/system/sharedclock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class CInstalledClock {
public:
    CInstalledClock() { SetClock(&m_Clock); }
    ~CInstalledClock() { SetClock(nullptr); }
    CSharedVirtualClock m_Clock;
};

TEST(SharedVirtualClock, ThreadsWakeInTimeOrderAndTimeJumpsWhenAllSleep)
{
    CInstalledClock c;
    std::mutex m;
    std::vector<std::string> order;
    auto worker = [&](const char* name, int period, int times) {
        for (int i = 0; i < times; ++i) {
            GetClock().SleepMs(period);
            std::lock_guard lock(m);
            order.push_back(std::string(name) + "@" + std::to_string(GetClock().NowMs()));
        }
    };
    std::thread a = StartClockThread([&] { worker("a", 30, 3); });
    std::thread b = StartClockThread([&] { worker("b", 50, 2); });
    GetClock().SleepMs(200);  // the main thread takes part: nothing moves while it runs
    {
        CClockWaitScope away;
        a.join();
        b.join();
    }
    EXPECT_EQ(GetClock().NowMs(), 200);
    const std::vector<std::string> expected = {"a@30", "b@50", "a@60", "a@90", "b@100"};
    EXPECT_EQ(order, expected);
}

TEST(SharedVirtualClock, TimeStandsWhileATakingPartThreadRuns)
{
    CInstalledClock c;
    std::atomic<bool> woke{false};
    std::thread t([&] {
        GetClock().SleepMs(10);
        woke = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(woke.load());  // the main thread has not slept yet
    EXPECT_EQ(GetClock().NowMs(), 0);
    {
        CClockWaitScope away;
        t.join();
    }
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(GetClock().NowMs(), 10);
}

TEST(SharedVirtualClock, AnEndedThreadNoLongerHoldsTheClock)
{
    CInstalledClock c;
    std::thread t([] { GetClock().SleepMs(5); });
    {
        CClockWaitScope away;
        t.join();
    }
    GetClock().SleepMs(7);
    EXPECT_EQ(GetClock().NowMs(), 12);
}

// A thread joining a worker takes its part again the moment the worker ends: a third thread's wake-up a second
// later does not come first, however late the joining thread runs again.
TEST(SharedVirtualClock, AJoinTakesItsPartBackTheMomentTheJoinedThreadEnds)
{
    CInstalledClock c;
    std::atomic<bool> bStop{false};
    std::thread sleeper = StartClockThread([&] {
        while (!bStop)
            GetClock().SleepMs(1000);
    });
    std::thread worker = StartClockThread([] { GetClock().SleepMs(10); });
    JoinOnClock(worker);
    EXPECT_EQ(GetClock().NowMs(), 10);
    bStop = true;
    JoinOnClock(sleeper);
}

}  // namespace
