#pragma once
// Worker threads of the modules. A module starts its threads here, long-running ones and work that ends
// (a sleep timer, a run), rather than keeping a bare std::thread, so that the program's exit can join them
// all with a deadline before any module is destroyed. A thread that has ended is joined and dropped at the
// next start, so threads started one per job do not pile up. A worker loop must end when it sees g_bAppExit.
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

    // Runs `work` on a new thread registered under `name`, after reaping the ended ones; any thread may
    // start one. The thread takes part in an installed shared virtual clock from its start.
    // NOTE: while JoinAll runs, nothing is started (the work never runs) and the result is false.
    bool Start(const std::string& name, std::function<void()> work);
    // Joins and drops the threads whose work has ended; returns how many stay registered.
    size_t Reap();
    // Joins every registered thread. A thread still running `timeoutMs` after the call (measured on the
    // clock) is detached; returns the names of those threads, and the registry is empty afterwards. A thread
    // that one of them starts meanwhile is refused, so none is left behind unjoined.
    std::vector<std::string> JoinAll(int64_t timeoutMs);
    size_t GetCount() const;

private:
    struct CEntry {
        std::string m_Name;
        std::thread m_Thread;
        std::shared_ptr<std::atomic<bool>> m_pDone;
    };

    void ReapLocked();

    mutable std::mutex m_Mutex;
    std::vector<CEntry> m_Entries;
    bool m_bJoining = false;
};

CWorkerThreads& GetWorkerThreads();
