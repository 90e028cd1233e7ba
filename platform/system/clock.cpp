/*
 * Implements a real clock on the steady clock and the system's local time, and a virtual clock
 * whose sleeps only move its counters. An atomic pointer picks the one the program uses. WaitUntil
 * polls a condition on whichever clock is installed, so on the virtual clock its waits end without
 * real time passing.
 */
#include "platform/system/clock.h"

#include <chrono>
#include <thread>

namespace {
CRealClock g_RealClock;
std::atomic<CClock*> g_pClock{nullptr};
}  // namespace

int64_t CRealClock::NowMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the wall clock is set, which keeps NowMs from going
    // back.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CRealClock::SleepMs(int64_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::tm CRealClock::LocalTime()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's tm, not a buffer shared between threads.
    localtime_r(&t, &tm);
    return tm;
}

void CVirtualClock::SleepMs(int64_t ms)
{
    // A zero or negative sleep never moves the time back.
    if (ms <= 0)
        return;
    // The counters are atomics and need no mutex; the mutex guards only m_Local.
    m_NowMs += ms;
    m_SleptMs += ms;
}

std::tm CVirtualClock::LocalTime()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Local;
}

void CVirtualClock::SetLocalTime(const std::tm& tm)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Local = tm;
}

CClock& GetClock()
{
    CClock* p = g_pClock.load();
    return p ? *p : g_RealClock;
}

void SetClock(CClock* pClock) { g_pClock.store(pClock); }

bool WaitUntil(const std::function<bool()>& done, int64_t lookMs, int64_t maxMs)
{
    CClock& clock = GetClock();
    const int64_t end = clock.NowMs() + maxMs;
    // done is checked before the deadline, so a condition that is already true gives true even
    // when maxMs is 0. On the virtual clock each sleep advances the time by lookMs, so the loop
    // ends after about maxMs / lookMs looks.
    while (!done()) {
        if (clock.NowMs() >= end)
            return false;
        clock.SleepMs(lookMs);
    }
    return true;
}
