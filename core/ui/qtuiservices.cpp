/*
 * Hands work from worker threads to the GUI thread for boxes, file dialogs, view and title updates
 * and log lines. RunOnGui does most of the work. On the GUI thread it calls the work directly.
 * From a worker it queues a lambda on this object's thread and blocks on m_Answered until the
 * lambda marks the shared request done, or until ReleaseWaiters sets m_bReleased. The request's
 * text travels both ways and is touched only under m_Mutex. Once the exit begins (ReleaseWaiters,
 * StopAsking, EndRunForExit), waiters and later requests return false, and WaitThreadEnd keeps GUI
 * events served while the GUI thread waits for a run.
 */
#include "core/ui/qtuiservices.h"

#include "core/appexit.h"
#include "core/appstart.h"
#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "core/ui/childfrm.h"
#include "core/ui/dorvilaserdoc.h"
#include "core/ui/mainfrm.h"
#include "core/ui/outputwnd.h"
#include "core/ui/propertieswnd.h"
#include "platform/system/clock.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// Shared by the waiting worker and the queued lambda through shared_ptr, so it lives until
// whichever side finishes last, including a worker released before the lambda ran.
struct CGuiRequest {
    bool m_bDone = false;
    bool m_bResult = false;
    std::string m_Text;
};

}  // namespace

CQtUiServices::CQtUiServices() = default;

// The GUI thread is the thread this QObject lives on.
bool CQtUiServices::IsGuiThread() const { return QThread::currentThread() == thread(); }

bool CQtUiServices::IsExiting() const { return g_bAppExit || m_bReleased; }

bool CQtUiServices::RunOnGui(std::function<bool(std::string&)> work, std::string& text)
{
    // The modules' exit runs on the GUI thread after the window's loop: its own messages are still shown, unless
    // no one is there to answer them.
    if (IsGuiThread() && IsAppExitWork() && !m_bNoOneAnswers)
        return work(text);
    if (IsExiting())
        return false;
    // Not exiting and already on the GUI thread: queuing and then waiting here would block the
    // very thread that must run the work, so it runs directly.
    if (IsGuiThread())
        return work(text);
    auto pRequest = std::make_shared<CGuiRequest>();
    pRequest->m_Text = text;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Checked under the lock. A release before this point is seen here, and a release after it
        // is seen by the wait's predicate below.
        if (m_bReleased)
            return false;
    }
    QMetaObject::invokeMethod(
        this,
        [this, pRequest, work = std::move(work)] {
            // The work edits a local copy, so the user's callback never runs with the mutex held.
            std::string slot;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                slot = pRequest->m_Text;
            }
            // The exit may have begun while the call sat in the queue; then the work is skipped
            // and the answer is false.
            bool bResult = !IsExiting() && work(slot);
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                pRequest->m_bDone = true;
                pRequest->m_bResult = bResult;
                pRequest->m_Text = slot;
            }
            m_Answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(m_Mutex);
    // A released worker returns false without the answer; the lambda may still run later and write
    // into the request it keeps alive.
    m_Answered.wait(lock, [&] { return pRequest->m_bDone || m_bReleased; });
    if (!pRequest->m_bDone)
        return false;
    text = pRequest->m_Text;
    return pRequest->m_bResult;
}

void CQtUiServices::ReleaseWaiters()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Set under the mutex so a worker between its check and its wait cannot miss the
        // notification.
        m_bReleased = true;
    }
    m_Answered.notify_all();
}

void CQtUiServices::StopAsking()
{
    m_bNoOneAnswers = true;
    ReleaseWaiters();
}

bool CQtUiServices::RunBox(EBoxKind kind, const std::string& text)
{
    // BOX_MSG gets the information icon and the other two the warning icon. Only BOX_OK_CANCEL has
    // a Cancel button, so only it can return false from a finished exec.
    QMessageBox box(kind == BOX_MSG ? QMessageBox::Information : QMessageBox::Warning, "DorviLaser",
                    QString::fromStdString(text),
                    kind == BOX_OK_CANCEL ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, GetMainFrame());
    return box.exec() == QMessageBox::Ok;
}

void CQtUiServices::ShowMsg(const std::string& text)
{
    std::string slot = text;
    RunOnGui([this](std::string& t) { return RunBox(BOX_MSG, t); }, slot);
}

void CQtUiServices::ShowErrorMsg(const std::string& text)
{
    std::string slot = text;
    RunOnGui([this](std::string& t) { return RunBox(BOX_ERROR_MSG, t); }, slot);
}

bool CQtUiServices::AskOkCancel(const std::string& text)
{
    std::string slot = text;
    return RunOnGui([this](std::string& t) { return RunBox(BOX_OK_CANCEL, t); }, slot);
}

bool CQtUiServices::GetOpenFilePath(const std::string& filter, std::string& path)
{
    return RunOnGui(
        [filter](std::string& p) {
            // The path slot enters as the dialog's start location and leaves as the chosen file.
            // An empty name means no file was chosen, which gives false.
            QString file = QFileDialog::getOpenFileName(GetMainFrame(), QString(), QString::fromStdString(p),
                                                        QString::fromStdString(filter));
            p = file.toStdString();
            return !file.isEmpty();
        },
        path);
}

bool CQtUiServices::GetSaveFilePath(const std::string& filter, const std::string& defaultExt, std::string& path)
{
    return RunOnGui(
        [filter, defaultExt](std::string& p) {
            QFileDialog dlg(GetMainFrame(), QString(), QString::fromStdString(p), QString::fromStdString(filter));
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setDefaultSuffix(QString::fromStdString(defaultExt));
            // Rejected or nothing selected: the slot keeps the proposed name and the result is
            // false.
            if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
                return false;
            p = dlg.selectedFiles().front().toStdString();
            return true;
        },
        path);
}

void CQtUiServices::PostToGui(std::function<void()> work)
{
    // Queued even when called on the GUI thread, so the work runs from the event loop after the
    // caller returns, never nested inside it.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void CQtUiServices::RunOnGuiAndWait(std::function<void()> work)
{
    std::string unused;
    // The work's result is ignored; while exiting the work is not run at all.
    RunOnGui(
        [work = std::move(work)](std::string&) {
            work();
            return true;
        },
        unused);
}

void CQtUiServices::WaitThreadEnd(std::thread& worker, const std::atomic<bool>& bDone)
{
    // Only the GUI thread must keep serving events, since the worker may be blocked in RunOnGui
    // waiting for it. Another thread goes straight to the join.
    if (IsGuiThread() && !bDone) {
        ServeEventsUntil(bDone);
        // Still not done after the loop: it ended through the exit (EndRunForExit), not through
        // bDone.
        if (!bDone)
            ExitDuringRun(bDone);
    }
    CUiServices::WaitThreadEnd(worker, bDone);
}

void CQtUiServices::ExitDuringRun(const std::atomic<bool>& bDone)
{
    // WaitUntil is given the run's end as its condition, with kRunEndLookMs and
    // CModuleMgr::kWorkEndTimeoutMs; a true result leaves the rest to the plain join.
    if (WaitUntil([&bDone] { return bDone.load(); }, kRunEndLookMs, CModuleMgr::kWorkEndTimeoutMs))
        return;
    // The run has not ended in the exit's wait for the work: the exit goes on here, under the run (whose hold of
    // the working state it does not wait for again), and a run that has not ended by its end is a worker left.
    StopModules();
    // Checked again after StopModules: a run that ended during it lets the program go on.
    if (!bDone)
        EndWithWorkersLeft({kRunThreadName});
}

void CQtUiServices::ServeEventsUntil(const std::atomic<bool>& bDone)
{
    // A nested loop, so boxes the worker asks for meanwhile are answered while this thread waits.
    QEventLoop loop;
    QTimer poll;
    // bDone has no signal to connect to, so it is polled every 10 ms.
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (bDone)
            loop.quit();
    });
    // The last window closed: the application quits, and no box the worker raises from now on would be served.
    QObject::connect(qGuiApp, &QGuiApplication::lastWindowClosed, &loop, [this, &loop] {
        // Closing the last window means the exit only when it also quits the application.
        if (QGuiApplication::quitOnLastWindowClosed()) {
            EndRunForExit();
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    // The loop also ends before bDone when the application quits otherwise.
    if (!bDone)
        EndRunForExit();
}

void CQtUiServices::EndRunForExit()
{
    // The global flag is what ends the worker's run; the release answers any box the run is still
    // waiting on.
    g_bAppExit = true;
    ReleaseWaiters();
}

void CQtUiServices::RunOrPost(std::function<void()> work)
{
    // On the GUI thread the work runs at once inside the caller; from a worker it is posted and
    // the caller does not wait.
    if (IsGuiThread())
        work();
    else
        PostToGui(std::move(work));
}

void CQtUiServices::RefreshView()
{
    RunOrPost([this] {
        // No refresher installed: the repaint request does nothing.
        if (m_ViewRefresher)
            m_ViewRefresher();
    });
}

void CQtUiServices::SetDocTitle(const std::string& title)
{
    RunOrPost([title] {
        // Without a main frame or a child frame the title is dropped.
        if (CMainFrame* pFrame = GetMainFrame(); pFrame && pFrame->GetChildFrame()) {
            pFrame->GetChildFrame()->GetDocument()->SetTitle(title);
            pFrame->GetChildFrame()->UpdateTitle();
        }
    });
}

bool CQtUiServices::ConfirmCloseDrawing()
{
    std::string unused;
    // While exiting, RunOnGui returns false, so the close is not confirmed.
    return RunOnGui(
        [](std::string&) {
            CMainFrame* pFrame = GetMainFrame();
            return !pFrame || pFrame->ConfirmClose();
        },
        unused);
}

void CQtUiServices::UpdateDrawParPageIfCur(int page)
{
    RunOrPost([page] {
        if (CMainFrame* pFrame = GetMainFrame(); pFrame && pFrame->GetDrawParPane())
            pFrame->GetDrawParPane()->UpdateIfCurPage(page);
    });
}

// The log calls this under its own lock, so the calls come in log order. Lines of the GUI thread are added at
// once unless lines of workers are still on their way, which they must not overtake.
void CQtUiServices::AddLogLine(const std::string& text, int maxLines)
{
    // m_PendingLines counts lines queued but not yet added. While any are pending, a GUI-thread
    // line is queued behind them. Example: a worker logs A (pending 1), then the GUI thread logs
    // B; B is queued after A instead of appearing first.
    if (IsGuiThread() && m_PendingLines == 0) {
        AddLogLineNow(text, maxLines);
        return;
    }
    ++m_PendingLines;
    QMetaObject::invokeMethod(
        this,
        [this, text, maxLines] {
            // Queued lines run in posting order on the GUI thread, each lowering the count as it
            // is added.
            --m_PendingLines;
            AddLogLineNow(text, maxLines);
        },
        Qt::QueuedConnection);
}

void CQtUiServices::AddLogLineNow(const std::string& text, int maxLines)
{
    // With no main frame the line is dropped.
    if (CMainFrame* pFrame = GetMainFrame())
        pFrame->GetOutputWnd()->AddLogLine(text, maxLines);
}
