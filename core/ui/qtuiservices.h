#pragma once
// The UI services on Qt. Boxes, file dialogs and log lines asked for on a worker thread are handed to the GUI
// thread: the worker blocks until the operator answered, except once the program is exiting, when boxes and
// dialogs return at once (Cancel) and waiting workers are released; only the modules' exit, which runs on the
// GUI thread, still shows its own. Log lines of every thread reach the log
// pane in the order they were logged. Make it on the GUI thread; it must outlive every thread that uses it.
#include "platform/system/uiservices.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

class CQtUiServices : public QObject, public CUiServices, public CLogListSink {
    Q_OBJECT
public:
    CQtUiServices();

    // An information box; error messages get the warning sign.
    void ShowMsg(const std::string& text) override;
    void ShowErrorMsg(const std::string& text) override;
    bool AskOkCancel(const std::string& text) override;
    bool GetOpenFilePath(const std::string& filter, std::string& path) override;
    // `path` on entry: the proposed file name (may be empty).
    bool GetSaveFilePath(const std::string& filter, const std::string& defaultExt, std::string& path) override;
    void PostToGui(std::function<void()> work) override;
    void RunOnGuiAndWait(std::function<void()> work) override;
    CLogListSink* GetLogList() override { return this; }
    // On the GUI thread: serves events until bDone, then joins; elsewhere the plain join. When the last window
    // closes meanwhile, or the application quits (a termination signal's request), the program is exiting: the
    // exit flag ends the run and its boxes answer at once (the waiters are released); the run is then awaited as
    // the exit awaits the work, at most CModuleMgr::kWorkEndTimeoutMs of the clock, then the join. A run that
    // has not ended by then does not hold the exit: the program's exit (StopModules) runs there at once, without
    // waiting again for the run's hold of the working state, which this thread holds; a run still working at
    // its end ends the process as a worker left ("work run"), and a run that ended during it lets the program go
    // on, its own StopModules then doing nothing.
    void WaitThreadEnd(std::thread& worker, const std::atomic<bool>& bDone) override;
    void RefreshView() override;
    void SetDocTitle(const std::string& title) override;
    // The main frame's close question (CMainFrame::ConfirmClose); true without a frame, false while exiting.
    bool ConfirmCloseDrawing() override;
    void UpdateDrawParPageIfCur(int page) override;

    // Any thread: the line goes to the main frame's log pane (dropped while there is none).
    void AddLogLine(const std::string& text, int maxLines) override;

    // The program is exiting: from now on boxes and dialogs return at once, and workers that still wait for
    // an answer are released with Cancel. GUI thread.
    void ReleaseWaiters();
    // The program ends with no one to answer (a termination signal): as ReleaseWaiters, and the exit's own
    // boxes return at once too (their texts are in the log). GUI thread.
    void StopAsking();
    // What a repaint request of the drawing view does (installed by the program; none: nothing). GUI thread.
    void SetViewRefresher(std::function<void()> refresh) { m_ViewRefresher = std::move(refresh); }

protected:
    enum EBoxKind { BOX_MSG, BOX_ERROR_MSG, BOX_OK_CANCEL };
    // Shows the box modally; GUI thread only. True for OK.
    virtual bool RunBox(EBoxKind kind, const std::string& text);

private:
    static constexpr int kRunEndLookMs = 10;
    static constexpr const char* kRunThreadName = "work run";

    // The exit began while the GUI thread waited for a run: see WaitThreadEnd.
    void ExitDuringRun(const std::atomic<bool>& bDone);
    // Runs `work` on the GUI thread and returns its result; a worker waits for it. The text is a result slot
    // that lives until both sides are done. False at once while exiting.
    bool RunOnGui(std::function<bool(std::string&)> work, std::string& text);
    // Runs `work` now on the GUI thread, or posts it there from a worker.
    void RunOrPost(std::function<void()> work);
    // Serves GUI events on the GUI thread until bDone or the program exits (EndRunForExit).
    void ServeEventsUntil(const std::atomic<bool>& bDone);
    // Sets the exit flag, which ends a worker's run, and releases the waiters.
    void EndRunForExit();
    bool IsGuiThread() const;
    bool IsExiting() const;
    void AddLogLineNow(const std::string& text, int maxLines);

    std::mutex m_Mutex;
    std::condition_variable m_Answered;
    std::atomic<bool> m_bReleased{false};
    bool m_bNoOneAnswers = false;  // GUI thread
    std::atomic<int> m_PendingLines{0};
    std::function<void()> m_ViewRefresher;
};
