#pragma once
// What the logic asks of the window system: message boxes, file dialogs, work posted to the GUI thread and
// the log pane. The Qt program installs its implementation; tests install a scripted one. The installed
// object must be thread-safe: worker threads raise messages too.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Receiver of log lines for the log pane; AddLogLine may be called from any thread.
class CLogListSink {
public:
    virtual ~CLogListSink() = default;
    virtual void AddLogLine(const std::string& text, int maxLines) = 0;
};

class CUiServices {
public:
    virtual ~CUiServices() = default;
    // Modal box with the text and OK; returns when the operator closed it.
    virtual void ShowMsg(const std::string& text) = 0;
    // The same for a text that reports an error (shown with the warning sign where the box has one).
    virtual void ShowErrorMsg(const std::string& text) { ShowMsg(text); }
    // Modal box with OK and Cancel; true for OK.
    virtual bool AskOkCancel(const std::string& text) = 0;
    // File dialogs; `filter` is "name (*.ext)". False when cancelled.
    virtual bool GetOpenFilePath(const std::string& filter, std::string& path) = 0;
    virtual bool GetSaveFilePath(const std::string& filter, const std::string& defaultExt, std::string& path) = 0;
    // Runs `work` later on the GUI thread (at once when there is no GUI).
    virtual void PostToGui(std::function<void()> work) = 0;
    // Runs `work` on the GUI thread and returns once it has run: at once when called there, and inline where
    // there is no GUI loop (the default). NOTE: the GUI thread must not be waiting for the caller meanwhile;
    // once the program exits the GUI implementation returns without running it.
    virtual void RunOnGuiAndWait(std::function<void()> work) { work(); }
    // The log pane, or null when there is none.
    virtual CLogListSink* GetLogList() { return nullptr; }
    // Waits until the worker has set bDone, then joins it. The GUI implementation keeps serving window
    // events on the GUI thread meanwhile (boxes the worker raises are answered, panes repaint); the default
    // joins at once, without holding back a shared virtual clock.
    virtual void WaitThreadEnd(std::thread& worker, const std::atomic<bool>& bDone);

    // The drawing view and the main frame; without a window these do nothing.
    // Repaints the active drawing view.
    virtual void RefreshView() {}
    // Shows the text as the title of the active document.
    virtual void SetDocTitle(const std::string& title) { (void)title; }
    // Before the drawing is replaced by another file: the main frame's question before it closes a changed
    // drawing (save, discard or cancel). True when the drawing may go.
    virtual bool ConfirmCloseDrawing() { return true; }
    // Rebuilds the drawing-property pane's page `page` when that page is the one shown.
    virtual void UpdateDrawParPageIfCur(int page) { (void)page; }
};

// Answers from a script: tests queue the answers; unscripted questions answer Cancel and unscripted
// file dialogs are cancelled. Every text shown is kept.
class CScriptedUiServices : public CUiServices {
public:
    void ShowMsg(const std::string& text) override;
    bool AskOkCancel(const std::string& text) override;
    bool GetOpenFilePath(const std::string& filter, std::string& path) override;
    bool GetSaveFilePath(const std::string& filter, const std::string& defaultExt, std::string& path) override;
    void PostToGui(std::function<void()> work) override { work(); }

    void QueueAnswer(bool bOk);
    void QueueFilePath(const std::string& path);  // empty: the dialog is cancelled
    std::vector<std::string> Messages() const;
    std::vector<std::string> Questions() const;
    void Clear();

private:
    mutable std::mutex m_Mutex;
    std::deque<bool> m_Answers;
    std::deque<std::string> m_FilePaths;
    std::vector<std::string> m_Messages;
    std::vector<std::string> m_Questions;
};

CUiServices& GetUiServices();
// Installs the services (null restores the headless default); the object must outlive its use.
void SetUiServices(CUiServices* pServices);
