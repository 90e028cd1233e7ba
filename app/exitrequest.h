#pragma once
// SIGTERM, SIGINT and SIGHUP (a session's end or kill, Ctrl+C in the program's terminal, the terminal closed)
// ask the program to end. Their handler only notes the request: the signal's number goes as one byte into a
// pipe (async-signal-safe). The window's event loop watches the pipe's read end (CExitRequestWatch) and the
// program's exit runs on the GUI thread as after the window's close, asking nothing; a headless run goes on to
// its stop.
#include "core/ui/qtuiservices.h"

#include <QSocketNotifier>

#include <optional>

// Installs the handler, with SA_RESTART (a call that the signal interrupts on another thread goes on). At the
// start of main, before any thread starts. Without a pipe the signals keep their default action.
void InstallExitRequest();

// While it lives, the GUI thread takes the requests in any of its event loops: a line "Exit: signal SIG<name>",
// then no one answers any more (CQtUiServices::StopAsking: open boxes answer Cancel, and the exit's own boxes
// return at once, so that no box holds the exit) and every event loop of the thread ends (a pane's run's wait
// among them, CQtUiServices::WaitThreadEnd). The window is not closed, so its close question is not asked. Make
// it on the GUI thread before the program's start: a request taken in a box of the start ends the start's
// loops, and the main loop, which would begin afresh, is then not to be entered (IsTaken).
class CExitRequestWatch {
public:
    explicit CExitRequestWatch(CQtUiServices& ui);
    bool IsTaken() const { return m_bTaken; }

private:
    void TakeRequest();

    CQtUiServices& m_Ui;
    std::optional<QSocketNotifier> m_Notifier;
    bool m_bTaken = false;
};
