#include "marking/worktime.h"

#include "platform/system/clock.h"

#include <cstdio>

void CWorkTime::StartCountdown(double seconds)
{
    m_CountdownSeconds = seconds;
    m_StartMs = GetClock().NowMs();
    m_bRunning = true;
}

int64_t CWorkTime::ElapsedSeconds() const { return (GetClock().NowMs() - m_StartMs) / 1000; }

bool CWorkTime::IsCountdownOver()
{
    if (!m_bRunning)
        return true;
    if (static_cast<double>(ElapsedSeconds()) <= m_CountdownSeconds)
        return false;
    m_bRunning = false;
    return true;
}

void CWorkTime::GetRemainText(std::string& out) const
{
    const double left = m_CountdownSeconds - static_cast<double>(ElapsedSeconds());
    const long long seconds = left > 0.0 ? static_cast<long long>(left) : 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    out = buf;
}

void CWorkTime::StartPrecise() { m_PreciseStartMs = GetClock().NowMs(); }

int64_t CWorkTime::GetPreciseMs() const { return GetClock().NowMs() - m_PreciseStartMs; }
