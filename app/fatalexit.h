#pragma once
// A process that ends abnormally leaves no laser on: SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL, and
// std::terminate (an exception escaping a worker, among others), switch the card's laser output off
// (CCh365EmergencyOff: async-signal-safe, best effort), then the process ends as it would have: through the
// handler installed before (a sanitizer's report) or the signal's default action (a core dump).
// NOTE: a stack overflow's SIGSEGV reaches the handler only on a thread that has an alternate signal stack.

// At the start of main, after the sanitizers' own handlers; once.
void InstallFatalExitHandlers();
