#include "app/fatalexit.h"

#include "platform/ch365/emergencyoff.h"

#include <signal.h>

#include <cstdlib>
#include <exception>

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

struct sigaction g_Previous[NSIG];
std::terminate_handler g_pPreviousTerminate = nullptr;

void OnFatalSignal(int sig, siginfo_t* pInfo, void*)
{
    CCh365EmergencyOff::SwitchOff();
    sigaction(sig, &g_Previous[sig], nullptr);
    // A fault happens again when its instruction runs again, now under the previous action; a signal that was
    // sent (kill, raise, abort) is sent again, and comes once this handler has returned.
    if (pInfo->si_code <= 0)
        raise(sig);
}

[[noreturn]] void OnTerminate()
{
    CCh365EmergencyOff::SwitchOff();
    if (g_pPreviousTerminate)
        g_pPreviousTerminate();
    std::abort();
}

}  // namespace

void InstallFatalExitHandlers()
{
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (const int sig : kFatalSignals)
        sigaction(sig, &action, &g_Previous[sig]);
    g_pPreviousTerminate = std::set_terminate(OnTerminate);
}
