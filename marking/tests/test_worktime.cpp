/*
 * Tests CWorkTime with a CVirtualClock installed through SetClock, so time moves only when a test
 * advances or sets that clock. They cover the countdown and its remaining-time text, the
 * stopwatch's elapsed text and how it drops whole days, the date and time texts, the saved last
 * time, and the millisecond timer.
 */
#include "core/tests/localtime.h"
#include "marking/worktime.h"
#include "platform/system/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

class WorkTimeTest : public ::testing::Test {
protected:
    // The virtual clock is installed for each test and removed afterwards by passing null to
    // SetClock.
    WorkTimeTest() { SetClock(&m_Clock); }
    ~WorkTimeTest() override { SetClock(nullptr); }
    // Wraps the out-parameter of GetRemainText so tests can compare it directly.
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
    // 3690 s is 1 h 1 min 30 s. After 3690.999 s the countdown is not over, because only whole
    // seconds count. One more millisecond makes 3691 s, which is more than the length.
    m_Clock.AdvanceMs(3690 * 1000 + 999);
    EXPECT_FALSE(m_Time.IsCountdownOver()) << "exactly the length has passed";
    EXPECT_EQ(Remain(), "00:00:00");
    m_Clock.AdvanceMs(1);
    EXPECT_TRUE(m_Time.IsCountdownOver());
    // Asking again does not reset the state: the countdown stays over.
    EXPECT_TRUE(m_Time.IsCountdownOver());
}

TEST_F(WorkTimeTest, RemainingTimeCountsDownInWholeSeconds)
{
    m_Time.StartCountdown(90);
    // 31.5 s counts as 31 whole seconds, and 90 - 31 leaves 59.
    m_Clock.AdvanceMs(31500);
    EXPECT_EQ(Remain(), "00:00:59");
    // Starting again replaces the running countdown.
    m_Time.StartCountdown(30 * 60);
    EXPECT_EQ(Remain(), "00:30:00");
    // Past the end, the remaining time stays at zero instead of going negative.
    m_Clock.AdvanceMs(100000000);
    EXPECT_EQ(Remain(), "00:00:00");
}

TEST_F(WorkTimeTest, AStopWatchThatDoesNotRunShowsZero)
{
    EXPECT_EQ(m_Time.GetElapsedText(), "00:00:00");
    // The stopwatch uses the local time set with SetLocalTime, while the countdown and the precise
    // timer follow AdvanceMs and SleepMs.
    m_Clock.SetLocalTime(LocalAt(2024, 5, 9, 8, 0, 0));
    m_Time.Start();
    m_Clock.SetLocalTime(LocalAt(2024, 5, 9, 8, 1, 5));
    EXPECT_EQ(m_Time.GetElapsedText(), "00:01:05");
    m_Time.Stop();
    // After Stop the elapsed text goes back to zero.
    EXPECT_EQ(m_Time.GetElapsedText(), "00:00:00");
}

TEST_F(WorkTimeTest, ElapsedTimeDropsWholeDays)
{
    // 25 h 3 min 4 s gives "01:03:04": the whole day is dropped.
    EXPECT_EQ(CWorkTime::SpanToText(25 * 3600 + 3 * 60 + 4), "01:03:04");
    EXPECT_EQ(CWorkTime::SpanToText(0), "00:00:00");
    EXPECT_EQ(CWorkTime::SpanToText(23 * 3600 + 59 * 60 + 59), "23:59:59");
}

TEST_F(WorkTimeTest, ElapsedTimeRunsAcrossMidnight)
{
    m_Clock.SetLocalTime(LocalAt(2024, 5, 9, 23, 59, 50));
    m_Time.Start();
    m_Clock.SetLocalTime(LocalAt(2024, 5, 10, 0, 0, 5));
    // 23:59:50 to 00:00:05 the next day is 15 s.
    EXPECT_EQ(m_Time.GetElapsedText(), "00:00:15");
}

TEST_F(WorkTimeTest, DateAndTimeTextsHaveTwoDigitFields)
{
    m_Clock.SetLocalTime(LocalAt(2024, 5, 9, 7, 3, 9));
    EXPECT_EQ(CWorkTime::GetDateText("_"), "2024_05_09");
    EXPECT_EQ(CWorkTime::GetDateText("/"), "2024/05/09");
    EXPECT_EQ(CWorkTime::GetTimeText(":"), "07:03:09");
    m_Clock.SetLocalTime(LocalAt(2024, 12, 31, 23, 59, 58));
    EXPECT_EQ(CWorkTime::GetDateText("_"), "2024_12_31");
    EXPECT_EQ(CWorkTime::GetTimeText(":"), "23:59:58");
}

TEST_F(WorkTimeTest, TheLastTimeTextKeepsTheElapsedTime)
{
    // Before anything is saved, the text is only the prefix.
    EXPECT_EQ(m_Time.GetLastTimeText(), "上次时间:");
    m_Clock.SetLocalTime(LocalAt(2024, 5, 9, 8, 0, 0));
    m_Time.Start();
    m_Clock.SetLocalTime(LocalAt(2024, 5, 9, 8, 2, 30));
    m_Time.SaveLastTime();
    m_Clock.SetLocalTime(LocalAt(2024, 5, 9, 9, 0, 0));
    // The saved 2:30 stays the same even though the clock has moved on.
    EXPECT_EQ(m_Time.GetLastTimeText(), "上次时间:00:02:30");
}

TEST_F(WorkTimeTest, ThePreciseTimerCountsMilliseconds)
{
    // Time that passes before StartPrecise is not counted.
    m_Clock.AdvanceMs(5000);
    m_Time.StartPrecise();
    m_Clock.AdvanceMs(1234);
    EXPECT_EQ(m_Time.GetPreciseMs(), 1234);
}

TEST_F(WorkTimeTest, TheStopwatchCountsClockMillisecondsFromItsStart)
{
    m_Clock.AdvanceMs(5000);
    m_Time.StartPrecise();
    EXPECT_EQ(m_Time.GetPreciseMs(), 0);
    m_Clock.SleepMs(1234);
    EXPECT_EQ(m_Time.GetPreciseMs(), 1234);
    // A second StartPrecise restarts the count from zero.
    m_Time.StartPrecise();
    m_Clock.SleepMs(7);
    EXPECT_EQ(m_Time.GetPreciseMs(), 7);
}

}  // namespace
