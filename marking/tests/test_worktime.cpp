#include "marking/worktime.h"
#include "platform/system/clock.h"

#include <gtest/gtest.h>

namespace {

class WorkTimeTest : public ::testing::Test {
protected:
    WorkTimeTest() { SetClock(&m_Clock); }
    ~WorkTimeTest() override { SetClock(nullptr); }
    std::string Remain() const
    {
        std::string text;
        m_Time.GetRemainText(text);
        return text;
    }
    CVirtualClock m_Clock;
    CWorkTime m_Time;
};

TEST_F(WorkTimeTest, AStoppedCounterIsOver)
{
    EXPECT_TRUE(m_Time.IsCountdownOver());
    EXPECT_EQ(Remain(), "00:00:00");
}

TEST_F(WorkTimeTest, TheCountdownEndsAfterMoreWholeSecondsThanItsLength)
{
    m_Time.StartCountdown(3690);
    EXPECT_EQ(Remain(), "01:01:30");
    m_Clock.AdvanceMs(3690 * 1000 + 999);
    EXPECT_FALSE(m_Time.IsCountdownOver()) << "exactly the length has passed";
    EXPECT_EQ(Remain(), "00:00:00");
    m_Clock.AdvanceMs(1);
    EXPECT_TRUE(m_Time.IsCountdownOver());
    EXPECT_TRUE(m_Time.IsCountdownOver());
}

TEST_F(WorkTimeTest, RemainingTimeCountsDownInWholeSeconds)
{
    m_Time.StartCountdown(90);
    m_Clock.AdvanceMs(31500);
    EXPECT_EQ(Remain(), "00:00:59");
    m_Time.StartCountdown(30 * 60);
    EXPECT_EQ(Remain(), "00:30:00");
    m_Clock.AdvanceMs(100000000);
    EXPECT_EQ(Remain(), "00:00:00");
}

}  // namespace

namespace {

TEST_F(WorkTimeTest, TheStopwatchCountsClockMillisecondsFromItsStart)
{
    m_Clock.AdvanceMs(5000);
    m_Time.StartPrecise();
    EXPECT_EQ(m_Time.GetPreciseMs(), 0);
    m_Clock.SleepMs(1234);
    EXPECT_EQ(m_Time.GetPreciseMs(), 1234);
    m_Time.StartPrecise();
    m_Clock.SleepMs(7);
    EXPECT_EQ(m_Time.GetPreciseMs(), 7);
}

}  // namespace
