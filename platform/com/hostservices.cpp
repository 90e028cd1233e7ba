/*
 * Holds the process's host-services pointer and the per-thread stop note. GetHostServices returns
 * the installed object, or a built-in default while none is installed. CDefaultHostServices
 * answers with default buttons and reads MonotonicNs. CScriptedHostServices records each box and
 * plays back queued answers for tests.
 */
#include "platform/com/hostservices.h"

#include "platform/system/monotonic.h"

#include <utility>

namespace {
CDefaultHostServices g_DefaultHost;
std::atomic<CHostServices*> g_pHost{nullptr};
// One flag per thread; NoteJobStopped sets it and TakeJobStopped reads and clears it in one step.
thread_local bool t_bJobStopped = false;
}  // namespace

void NoteJobStopped() { t_bJobStopped = true; }

bool TakeJobStopped() { return std::exchange(t_bJobStopped, false); }

EMsgBoxAnswer CDefaultHostServices::MessageBox(const std::string&, const std::string&, EMsgBoxButtons buttons,
                                               EMsgBoxIcon)
{
    // YesNo boxes answer Yes and every other box answers Ok.
    return buttons == EMsgBoxButtons::YesNo ? EMsgBoxAnswer::Yes : EMsgBoxAnswer::Ok;
}

int64_t CDefaultHostServices::CounterNow() { return MonotonicNs(); }

EMsgBoxAnswer CScriptedHostServices::MessageBox(const std::string& text, const std::string& title,
                                                EMsgBoxButtons buttons, EMsgBoxIcon icon)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Boxes.push_back({text, title, buttons, icon});
    // Queued answers are used first, in the order they were queued; once they run out the default
    // button is used.
    EMsgBoxAnswer answer = buttons == EMsgBoxButtons::YesNo ? EMsgBoxAnswer::Yes : EMsgBoxAnswer::Ok;
    if (!m_Answers.empty()) {
        answer = m_Answers.front();
        m_Answers.pop_front();
    }
    return answer;
}

bool CScriptedHostServices::IsKeyDown(EHostKey key)
{
    return key == EHostKey::Shift ? m_bShift.load() : m_bSpace.load();
}

void CScriptedHostServices::PumpMessages()
{
    ++m_PumpCount;
    // The callback is copied under the lock and run outside it, so a pump that calls back into
    // this object does not deadlock on the non-recursive m_Mutex.
    std::function<void()> pump;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        pump = m_Pump;
    }
    if (pump)
        pump();
}

void CScriptedHostServices::QueueAnswer(EMsgBoxAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Answers.push_back(answer);
}

void CScriptedHostServices::SetKeyDown(EHostKey key, bool bDown)
{
    (key == EHostKey::Shift ? m_bShift : m_bSpace) = bDown;
}

void CScriptedHostServices::SetPump(std::function<void()> pump)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Pump = std::move(pump);
}

std::vector<CScriptedHostServices::CBox> CScriptedHostServices::Boxes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Boxes;
}

CHostServices& GetHostServices()
{
    // The pointer is read atomically, so an install from another thread is seen whole; null falls
    // back to the default.
    CHostServices* pHost = g_pHost.load();
    return pHost ? *pHost : g_DefaultHost;
}

void SetHostServices(CHostServices* pServices) { g_pHost = pServices; }
