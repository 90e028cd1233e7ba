/*
 * Keeps one state per CSharedVirtualClock behind a mutex, with an entry per taking-part thread:
 * running, away, or asleep until a wake time. Each step that can leave no thread running (a sleep,
 * a wait scope, a join, a thread's end) ends in AdvanceIfAllAsleep, which jumps the time and
 * notifies the due sleepers' own condition variables. A thread_local record holds weak pointers to
 * the states a thread joined, so the thread's end removes it from each clock still alive.
 */
#include "platform/system/sharedclock.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Both markers lie below any wake time: the time starts at 0 and never falls, and a wake time is
// the time plus a positive amount.
constexpr int64_t kRunning = std::numeric_limits<int64_t>::min();
constexpr int64_t kAway = std::numeric_limits<int64_t>::min() + 1;  // blocked outside the clock
}  // namespace

struct CSharedVirtualClock::CState {
    struct CThreadEntry {
        int64_t m_Wake = kRunning;  // kRunning, kAway, or the time the thread sleeps until
        std::condition_variable* m_pWake = nullptr;  // the thread's own, so that only it is woken
    };

    std::mutex m_Mutex;
    int64_t m_NowMs = 0;
    std::map<std::thread::id, CThreadEntry> m_Threads;
    int m_Starting = 0;  // threads started that have not taken their place yet; they count as running
    std::multimap<std::thread::id, std::thread::id> m_Joins;  // a taking-part thread -> a thread joining it

    // With every thread asleep (or away), moves the time to the earliest wake-up and wakes those threads.
    void AdvanceIfAllAsleep()
    {
        // A started thread that has not registered yet may be about to run, so the time must not
        // move.
        if (m_Starting > 0)
            return;
        int64_t earliest = std::numeric_limits<int64_t>::max();
        for (auto& [id, entry] : m_Threads) {
            if (entry.m_Wake == kRunning)
                return;
            if (entry.m_Wake != kAway)
                earliest = std::min(earliest, entry.m_Wake);
        }
        // With every thread away and none asleep there is no wake time to jump to, so the time
        // stays.
        if (earliest == std::numeric_limits<int64_t>::max())
            return;
        // Example: now 10, A asleep until 50, B until 30, C away: the time becomes 30, B turns
        // running and is notified, and A keeps waiting.
        m_NowMs = std::max(m_NowMs, earliest);
        for (auto& [id, entry] : m_Threads)
            if (entry.m_Wake != kAway && entry.m_Wake <= m_NowMs) {
                entry.m_Wake = kRunning;
                // The calling thread is not notified: it holds the mutex and checks its wait
                // predicate before it blocks.
                if (entry.m_pWake && id != std::this_thread::get_id())
                    entry.m_pWake->notify_one();
            }
    }

    // A thread's end: the threads that join it take their part again before the time can move.
    void Leave(std::thread::id id)
    {
        std::lock_guard lock(m_Mutex);
        // Joiners turn running before the ended thread's entry goes, so the advance below cannot
        // move the time while a joiner still has to run again.
        for (auto [join, end] = m_Joins.equal_range(id); join != end; ++join)
            m_Threads[join->second].m_Wake = kRunning;
        m_Threads.erase(id);
        AdvanceIfAllAsleep();
    }
};

namespace {

// Ends a thread's part in every shared clock it slept on when the thread ends.
struct CThreadParts {
    std::condition_variable m_Wake;
    std::vector<std::weak_ptr<CSharedVirtualClock::CState>> m_States;
    ~CThreadParts()
    {
        for (auto& weak : m_States)
            if (auto state = weak.lock())
                state->Leave(std::this_thread::get_id());
    }
};
thread_local CThreadParts t_Parts;

void Join(const std::shared_ptr<CSharedVirtualClock::CState>& state)
{
    for (auto& weak : t_Parts.m_States)
        if (weak.lock() == state)
            return;
    t_Parts.m_States.push_back(state);
}

}  // namespace

CSharedVirtualClock::CSharedVirtualClock() : m_pState(std::make_shared<CState>())
{
    // The making thread counts as running until its first sleep, so the time cannot move before
    // it.
    m_pState->m_Threads[std::this_thread::get_id()] = {kRunning, &t_Parts.m_Wake};
    Join(m_pState);
}

CSharedVirtualClock::~CSharedVirtualClock() = default;

int64_t CSharedVirtualClock::NowMs()
{
    std::lock_guard lock(m_pState->m_Mutex);
    return m_pState->m_NowMs;
}

void CSharedVirtualClock::SleepMs(int64_t ms)
{
    CState& s = *m_pState;
    Join(m_pState);
    std::unique_lock lock(s.m_Mutex);
    CState::CThreadEntry& entry = s.m_Threads[std::this_thread::get_id()];
    entry.m_pWake = &t_Parts.m_Wake;
    // A zero or negative sleep passes no time and does not yield to other threads.
    if (ms <= 0) {
        entry.m_Wake = kRunning;
        return;
    }
    int64_t until = s.m_NowMs + ms;
    entry.m_Wake = until;
    s.AdvanceIfAllAsleep();
    // The predicate is checked first, so a wake-up made by the advance just above returns without
    // blocking.
    t_Parts.m_Wake.wait(lock, [&] { return s.m_NowMs >= until; });
    s.m_Threads[std::this_thread::get_id()].m_Wake = kRunning;
}

std::tm CSharedVirtualClock::LocalTime()
{
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mday = 1;
    return tm;
}

CClockWaitScope::CClockWaitScope()
{
    auto* pClock = dynamic_cast<CSharedVirtualClock*>(&GetClock());
    if (!pClock)
        return;
    m_pState = pClock->m_pState;
    Join(m_pState);
    std::lock_guard lock(m_pState->m_Mutex);
    auto& entry = m_pState->m_Threads[std::this_thread::get_id()];
    // Away has no wake time: the clock advances without this thread, at once if it was the last
    // one running.
    entry.m_Wake = kAway;
    entry.m_pWake = &t_Parts.m_Wake;
    m_pState->AdvanceIfAllAsleep();
}

CClockWaitScope::~CClockWaitScope()
{
    if (!m_pState)
        return;
    std::lock_guard lock(m_pState->m_Mutex);
    m_pState->m_Threads[std::this_thread::get_id()].m_Wake = kRunning;
}

std::thread StartClockThread(std::function<void()> body)
{
    auto* pClock = dynamic_cast<CSharedVirtualClock*>(&GetClock());
    if (!pClock)
        return std::thread(std::move(body));
    std::shared_ptr<CSharedVirtualClock::CState> state = pClock->m_pState;
    {
        std::lock_guard lock(state->m_Mutex);
        // Counted under the mutex before the thread exists, so the clock cannot advance in the gap
        // before the new thread registers.
        ++state->m_Starting;
    }
    return std::thread([state, body = std::move(body)] {
        Join(state);
        {
            std::lock_guard lock(state->m_Mutex);
            --state->m_Starting;
            state->m_Threads[std::this_thread::get_id()] = {kRunning, &t_Parts.m_Wake};
        }
        body();
    });
}

void JoinOnClock(std::thread& worker)
{
    auto* pClock = dynamic_cast<CSharedVirtualClock*>(&GetClock());
    if (!pClock || !worker.joinable()) {
        if (worker.joinable())
            worker.join();
        return;
    }
    std::shared_ptr<CSharedVirtualClock::CState> state = pClock->m_pState;
    const std::thread::id joined = worker.get_id(), self = std::this_thread::get_id();
    Join(state);
    {
        std::lock_guard lock(state->m_Mutex);
        auto& entry = state->m_Threads[self];
        entry.m_Wake = kAway;
        entry.m_pWake = &t_Parts.m_Wake;
        // Leave of the worker sets this thread running the moment the worker ends. A worker that
        // never took part has no record of this state and calls no Leave, so this thread stays
        // away until the join returns.
        state->m_Joins.emplace(joined, self);
        state->AdvanceIfAllAsleep();
    }
    worker.join();
    std::lock_guard lock(state->m_Mutex);
    // Several threads may join the same worker; only this thread's pair is removed.
    for (auto [join, end] = state->m_Joins.equal_range(joined); join != end; ++join) {
        if (join->second == self) {
            state->m_Joins.erase(join);
            break;
        }
    }
    state->m_Threads[self].m_Wake = kRunning;
}
