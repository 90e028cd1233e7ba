#pragma once
// A virtual clock for several threads. Every thread that sleeps on it takes part: a sleep blocks until the
// clock reaches its wake-up time, and the time jumps to the earliest wake-up as soon as every taking-part
// thread sleeps. A run of threads that only wait on each other through the clock is thus replayed in no
// wall time and in the same order each time. A taking-part thread that blocks on something other than the
// clock (joining a thread, a lock held long) wraps that block in a CClockWaitScope, else the clock would
// wait for it. The thread that makes the clock takes part from the start, threads started with
// StartClockThread from their start, other threads from their first sleep; each until it ends.
#include "platform/system/clock.h"

#include <functional>
#include <memory>
#include <thread>

class CSharedVirtualClock : public CClock {
public:
    CSharedVirtualClock();
    ~CSharedVirtualClock() override;
    CSharedVirtualClock(const CSharedVirtualClock&) = delete;
    CSharedVirtualClock& operator=(const CSharedVirtualClock&) = delete;

    int64_t NowMs() override;
    void SleepMs(int64_t ms) override;
    std::tm LocalTime() override;

    struct CState;

private:
    friend class CClockWaitScope;
    friend std::thread StartClockThread(std::function<void()> body);
    friend void JoinOnClock(std::thread& worker);
    std::shared_ptr<CState> m_pState;
};

// While it lives, the calling thread does not hold back the installed shared virtual clock (no effect on
// other clocks).
class CClockWaitScope {
public:
    CClockWaitScope();
    ~CClockWaitScope();
    CClockWaitScope(const CClockWaitScope&) = delete;
    CClockWaitScope& operator=(const CClockWaitScope&) = delete;

private:
    std::shared_ptr<CSharedVirtualClock::CState> m_pState;
};

// Joins `worker`; with the shared virtual clock installed the calling thread does not hold the clock back while
// the worker runs, and takes its part again the moment the worker, if it takes part, leaves the clock at its end:
// no time passes between the worker's end and the join's return, however late the joining thread runs again.
void JoinOnClock(std::thread& worker);

// Starts a thread that takes part in the installed shared virtual clock from its first instruction (so the
// clock cannot run ahead before its first sleep); with any other clock a plain thread. It hands back the
// std::thread rather than registering it with the worker threads (core/workerthreads.h): the platform sits
// below the core, and its users own the thread (the motion card's poll loop is joined when the card stops).
std::thread StartClockThread(std::function<void()> body);
