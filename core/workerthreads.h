#pragma once
// Worker threads of the modules. A module starts its long-running threads here rather than keeping a bare
// std::thread, so that the program's exit can join them all with a deadline before any module is destroyed.
// A worker loop must end when it sees g_bAppExit.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CWorkerThreads {
public:
    CWorkerThreads() = default;
    CWorkerThreads(const CWorkerThreads&) = delete;
    CWorkerThreads& operator=(const CWorkerThreads&) = delete;
    // Detaches threads that were never joined, so that process end does not abort.
    ~CWorkerThreads();

    // Runs `work` on a new thread registered under `name`; any thread may start one. The thread takes part in
    // an installed shared virtual clock from its start. Threads that have finished are joined and dropped here,
    // so that a module starting many short threads keeps only the running ones.
    void Start(const std::string& name, std::function<void()> work);
    // Joins every registered thread. A thread still running `timeoutMs` after the call (measured on the
    // clock) is detached and reported with an "[Error]" line on stderr, because the log has stopped by then.
    // Returns the names of those threads; the registry is empty afterwards.
    std::vector<std::string> JoinAll(int64_t timeoutMs);
    size_t GetCount() const;

private:
    struct CEntry {
        std::string m_Name;
        std::thread m_Thread;
        std::shared_ptr<std::atomic<bool>> m_pDone;
    };

    // Joins the finished threads (their work has returned) and moves them out of the registry.
    void ReapFinished(std::vector<CEntry>& finished);

    mutable std::mutex m_Mutex;
    std::vector<CEntry> m_Entries;
};

CWorkerThreads& GetWorkerThreads();
