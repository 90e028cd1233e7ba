/*
 * Implements the scripted services that tests use, the choice between the installed services and a
 * headless scripted default, and the default thread wait.
 */
#include "platform/system/uiservices.h"

#include "platform/system/sharedclock.h"

#include <atomic>

namespace {
// The default when nothing is installed; its unscripted questions answer false and its dialogs are
// cancelled.
CScriptedUiServices g_HeadlessUi;
std::atomic<CUiServices*> g_pUi{nullptr};
}  // namespace

void CScriptedUiServices::ShowMsg(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Messages.push_back(text);
}

bool CScriptedUiServices::AskOkCancel(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Questions.push_back(text);
    // An unscripted question is still recorded before it answers false.
    if (m_Answers.empty())
        return false;
    bool bOk = m_Answers.front();
    m_Answers.pop_front();
    return bOk;
}

bool CScriptedUiServices::GetOpenFilePath(const std::string&, std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_FilePaths.empty())
        return false;
    path = m_FilePaths.front();
    m_FilePaths.pop_front();
    // A queued empty path counts as a cancelled dialog; `path` is still overwritten with it.
    return !path.empty();
}

bool CScriptedUiServices::GetSaveFilePath(const std::string& filter, const std::string&, std::string& path)
{
    // Save dialogs take from the same queue as open dialogs, in call order.
    return GetOpenFilePath(filter, path);
}

void CScriptedUiServices::QueueAnswer(bool bOk)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Answers.push_back(bOk);
}

void CScriptedUiServices::QueueFilePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_FilePaths.push_back(path);
}

std::vector<std::string> CScriptedUiServices::Messages() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Messages;
}

std::vector<std::string> CScriptedUiServices::Questions() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Questions;
}

void CScriptedUiServices::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Answers.clear();
    m_FilePaths.clear();
    m_Messages.clear();
    m_Questions.clear();
}

CUiServices& GetUiServices()
{
    CUiServices* p = g_pUi.load();
    return p ? *p : g_HeadlessUi;
}

void SetUiServices(CUiServices* pServices) { g_pUi.store(pServices); }

void CUiServices::WaitThreadEnd(std::thread& worker, const std::atomic<bool>& bDone)
{
    (void)bDone;
    JoinOnClock(worker);
}
