/*
 * Turns SIGTERM, SIGINT and SIGHUP into single bytes on a non-blocking pipe, whose read end a
 * socket notifier watches on the GUI thread. The watch drains the pipe and, when a request is
 * there, logs it, stops the UI's questions and exits the event loops. InstallExitRequest must run
 * before a CExitRequestWatch is made, or the watch finds no pipe and follows nothing.
 */
#include "app/exitrequest.h"

#include "core/logmgr.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

int g_RequestPipe[2] = {-1, -1};

void NoteExitRequest(int sig)
{
    // The handler's write may change errno under the interrupted code, so errno is saved here and
    // put back afterwards.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(sig);
    // A full pipe holds requests enough: this one may be dropped.
    [[maybe_unused]] const ssize_t written = write(g_RequestPipe[1], &number, 1);
    errno = savedErrno;
}

// Reads the requests that came, without waiting: the last one's signal number, 0 when none came.
int TakeExitRequest()
{
    int last = 0;
    unsigned char number = 0;
    while (read(g_RequestPipe[0], &number, 1) == 1)
        last = number;
    return last;
}

}  // namespace

void InstallExitRequest()
{
    // A second call, or a failing pipe2, installs nothing, so the three signals then keep their
    // default action.
    if (g_RequestPipe[0] >= 0 || pipe2(g_RequestPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = NoteExitRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

CExitRequestWatch::CExitRequestWatch(CQtUiServices& ui) : m_Ui(ui)
{
    if (g_RequestPipe[0] < 0)
        return;
    m_Notifier.emplace(g_RequestPipe[0], QSocketNotifier::Read);
    QObject::connect(&*m_Notifier, &QSocketNotifier::activated, [this] { TakeRequest(); });
}

void CExitRequestWatch::TakeRequest()
{
    const int sig = TakeExitRequest();
    if (sig == 0)
        return;
    m_bTaken = true;
    GetLog().Log(std::string("Exit: signal SIG") + sigabbrev_np(sig), 0);
    m_Ui.StopAsking();
    QCoreApplication::exit(0);
}
