#pragma once
// The program's exit: the flag that worker loops end on, and the exit's own work. CModuleMgr::OnExitAll sets
// the flag, then runs the modules' OnExit inside a CAppExitScope on its own thread: that thread still logs,
// shows its messages and sends its exit frames; every other thread logs, shows and sends nothing more.
#include <atomic>

// Set once at exit; worker loops end on it.
extern std::atomic<bool> g_bAppExit;

// Marks the calling thread as the one running the modules' exit while the scope lives.
class CAppExitScope {
public:
    CAppExitScope();
    ~CAppExitScope();
    CAppExitScope(const CAppExitScope&) = delete;
    CAppExitScope& operator=(const CAppExitScope&) = delete;

private:
    bool m_bOuter;
};

// True on the thread that runs the modules' exit, while it runs it.
bool IsAppExitWork();
// True once the calling thread must log, show and send nothing more: the exit began and the thread is not
// running the modules' exit.
bool IsExitSilenced();
