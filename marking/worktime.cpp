/*
 * Implements the work-time counter: a stop-watch on local wall-clock seconds, a millisecond timer
 * and a countdown on the program clock's milliseconds, and text helpers for spans, dates and
 * times. The stop-watch start, the running flag and the precise start are atomics, and the
 * last-time text sits behind m_TextMutex; the countdown fields are plain members. The rest of the
 * program uses the global instance g_WorkTime.
 */
#include "marking/worktime.h"

#include "core/numbertext.h"
#include "platform/system/clock.h"

#include <cstdio>
#include <ctime>

CWorkTime g_WorkTime;

namespace {

// Seconds of the local wall clock, counted as if it were UTC: differences are the local clock's.
int64_t WallSeconds()
{
    std::tm tm = GetClock().LocalTime();
    return static_cast<int64_t>(timegm(&tm));
}

}  // namespace

// Atomics and the mutex cannot be copied, so copying goes member by member through operator=.
CWorkTime::CWorkTime(const CWorkTime& other) { *this = other; }

CWorkTime& CWorkTime::operator=(const CWorkTime& other)
{
    if (this == &other)
        return *this;
    m_bRunning = other.m_bRunning.load();
    m_StartSec = other.m_StartSec.load();
    m_PreciseStartMs = other.m_PreciseStartMs.load();
    m_StartMs = other.m_StartMs;
    m_bCountdown = other.m_bCountdown;
    m_CountdownSeconds = other.m_CountdownSeconds;
    // The other object's text is taken under its own mutex before this one is locked, so the two
    // mutexes are never held at once.
    const std::string text = other.GetLastTimeText();
    std::lock_guard<std::mutex> lock(m_TextMutex);
    m_LastTimeText = text;
    return *this;
}

void CWorkTime::Start()
{
    m_StartSec = WallSeconds();
    m_bRunning = true;
}

void CWorkTime::Stop() { m_bRunning = false; }

void CWorkTime::GetElapsedText(std::string& out) const
{
    out = m_bRunning.load() ? SpanToText(WallSeconds() - m_StartSec.load()) : "00:00:00";
}

std::string CWorkTime::GetElapsedText() const
{
    std::string text;
    GetElapsedText(text);
    return text;
}

std::string CWorkTime::SpanToText(int64_t seconds)
{
    // Whole days are dropped: 90061 s (25 h 1 min 1 s) gives "01:01:01".
    const long hours = static_cast<long>(seconds / 3600 % 24);
    const long minutes = static_cast<long>(seconds / 60 % 60);
    return IntToTwoDigitStr(hours) + ":" + IntToTwoDigitStr(minutes) + ":" +
           IntToTwoDigitStr(static_cast<long>(seconds % 60));
}

std::string CWorkTime::GetDateText(const std::string& separator)
{
    const std::tm tm = GetClock().LocalTime();
    return IntToStr(tm.tm_year + 1900) + separator + IntToTwoDigitStr(tm.tm_mon + 1) + separator +
           IntToTwoDigitStr(tm.tm_mday);
}

std::string CWorkTime::GetTimeText(const std::string& separator)
{
    const std::tm tm = GetClock().LocalTime();
    return IntToTwoDigitStr(tm.tm_hour) + separator + IntToTwoDigitStr(tm.tm_min) + separator +
           IntToTwoDigitStr(tm.tm_sec);
}

void CWorkTime::SaveLastTime()
{
    const std::string text = "上次时间:" + GetElapsedText();
    std::lock_guard<std::mutex> lock(m_TextMutex);
    m_LastTimeText = text;
}

std::string CWorkTime::GetLastTimeText() const
{
    std::lock_guard<std::mutex> lock(m_TextMutex);
    return m_LastTimeText;
}

void CWorkTime::StartPrecise() { m_PreciseStartMs = GetClock().NowMs(); }

int64_t CWorkTime::GetPreciseMs() const { return GetClock().NowMs() - m_PreciseStartMs.load(); }

void CWorkTime::StartCountdown(double seconds)
{
    m_CountdownSeconds = seconds;
    m_StartMs = GetClock().NowMs();
    m_bCountdown = true;
}

// Integer division: 5999 ms counts as 5 s.
int64_t CWorkTime::ElapsedSeconds() const { return (GetClock().NowMs() - m_StartMs) / 1000; }

bool CWorkTime::IsCountdownOver()
{
    if (!m_bCountdown)
        return true;
    // A 5 s countdown is not over at 5 elapsed seconds, only at 6. The flag then clears, so later
    // calls return true at once.
    if (static_cast<double>(ElapsedSeconds()) <= m_CountdownSeconds)
        return false;
    m_bCountdown = false;
    return true;
}

void CWorkTime::GetRemainText(std::string& out) const
{
    const double left = m_CountdownSeconds - static_cast<double>(ElapsedSeconds());
    // Fractions are cut off and an overrun shows as zero: 3725.7 s left gives "01:02:05".
    const long long seconds = left > 0.0 ? static_cast<long long>(left) : 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    out = buf;
}
