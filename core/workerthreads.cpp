#include "core/workerthreads.h"

#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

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

void CWorkerThreads::Start(const std::string& name, std::function<void()> work)
{
    auto pDone = std::make_shared<std::atomic<bool>>(false);
    std::thread thread = StartClockThread([pDone, work = std::move(work)] {
        work();
        *pDone = true;
    });
    std::vector<CEntry> finished;
    std::lock_guard<std::mutex> lock(m_Mutex);
    ReapFinished(finished);
    m_Entries.push_back({name, std::move(thread), pDone});
}

void CWorkerThreads::ReapFinished(std::vector<CEntry>& finished)
{
    auto done = [](const CEntry& entry) { return entry.m_pDone->load(); };
    auto first = std::stable_partition(m_Entries.begin(), m_Entries.end(), [&](const CEntry& e) { return !done(e); });
    std::move(first, m_Entries.end(), std::back_inserter(finished));
    m_Entries.erase(first, m_Entries.end());
    for (CEntry& entry : finished)
        entry.m_Thread.join();
}

std::vector<std::string> CWorkerThreads::JoinAll(int64_t timeoutMs)
{
    std::vector<CEntry> entries;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        entries.swap(m_Entries);
    }
    CClock& clock = GetClock();
    const int64_t deadline = clock.NowMs() + timeoutMs;
    std::vector<std::string> stragglers;
    for (CEntry& entry : entries) {
        while (!*entry.m_pDone && clock.NowMs() < deadline)
            clock.SleepMs(kPollMs);
        if (*entry.m_pDone) {
            entry.m_Thread.join();
            continue;
        }
        entry.m_Thread.detach();
        stragglers.push_back(entry.m_Name);
        std::fprintf(stderr, "[Error]工作线程未在退出时限内结束: %s\n", entry.m_Name.c_str());
    }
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
