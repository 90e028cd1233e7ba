/*
 * Keeps a mutex-guarded registry of named worker threads, each paired with a done flag that its
 * lambda sets after the work returns. Start and Reap join and drop the entries whose flag is set.
 * JoinAll takes the whole registry out under the lock and sets m_bJoining so that Start refuses
 * new threads. It then polls each flag against one deadline on the clock, joining the finished
 * threads and detaching the rest.
 */
#include "core/workerthreads.h"

#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"

namespace {
constexpr int64_t kPollMs = 10;
}

CWorkerThreads::~CWorkerThreads()
{
    for (CEntry& entry : m_Entries) {
        if (entry.m_Thread.joinable())
            entry.m_Thread.detach();
    }
}

bool CWorkerThreads::Start(const std::string& name, std::function<void()> work)
{
    // Started under the lock, so that a join beginning meanwhile finds the thread registered.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_bJoining)
        return false;
    ReapLocked();
    // Shared by the entry and the thread's lambda, so the flag outlives whichever is destroyed
    // first. It is set only after the work returns, so a join on a set flag waits only for the
    // thread's last steps.
    auto pDone = std::make_shared<std::atomic<bool>>(false);
    std::thread thread = StartClockThread([pDone, work = std::move(work)] {
        work();
        *pDone = true;
    });
    m_Entries.push_back({name, std::move(thread), pDone});
    return true;
}

size_t CWorkerThreads::Reap()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ReapLocked();
    return m_Entries.size();
}

void CWorkerThreads::ReapLocked()
{
    std::erase_if(m_Entries, [](CEntry& entry) {
        if (!*entry.m_pDone)
            return false;
        entry.m_Thread.join();  // its work has returned: the thread is ending
        return true;
    });
}

std::vector<std::string> CWorkerThreads::JoinAll(int64_t timeoutMs)
{
    std::vector<CEntry> entries;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bJoining = true;
        entries.swap(m_Entries);
    }
    CClock& clock = GetClock();
    // One deadline for all entries. With timeoutMs 500 and a first thread that needs 400 ms, the
    // others share the remaining 100 ms, not 500 each.
    const int64_t deadline = clock.NowMs() + timeoutMs;
    std::vector<std::string> stragglers;
    for (CEntry& entry : entries) {
        while (!*entry.m_pDone && clock.NowMs() < deadline)
            clock.SleepMs(kPollMs);
        if (*entry.m_pDone) {
            entry.m_Thread.join();
            continue;
        }
        // Detached so that destroying `entries` on return does not meet a joinable std::thread,
        // which would terminate the process.
        entry.m_Thread.detach();
        stragglers.push_back(entry.m_Name);
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bJoining = false;
    return stragglers;
}

size_t CWorkerThreads::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries.size();
}

CWorkerThreads& GetWorkerThreads()
{
    static CWorkerThreads s_Threads;
    return s_Threads;
}
