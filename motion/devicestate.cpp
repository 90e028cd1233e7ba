/*
 * Holds the machine work state, with its owner thread and track, and the scope guard that borrows
 * or takes it through the machine gate.
 */
#include "motion/devicestate.h"

#include "core/logmgr.h"

CDeviceState g_DeviceState;

CDeviceState* GetDeviceState() { return &g_DeviceState; }

bool CDeviceState::CheckState(int state, bool bEqual)
{
    // Example: CheckState(1, false) is true only while the state is not 1.
    bool bOk = bEqual ? state == m_State : state != m_State;
    if (!bOk)
        GetLog().Log("error : 设备" + GetStateText());
    return bOk;
}

std::string CDeviceState::GetStateText() const
{
    if (!m_bInited)
        return "未初始化";
    switch (m_State.load()) {
    case 0: return "待机中";
    case 1: return "工作中";
    // State values other than 0 and 1 give empty text.
    default: return "";
    }
}

bool CDeviceState::TryStartWork()
{
    int idle = 0;
    // Only a 0 can become 1; a failed compare leaves the state as it was.
    if (!m_State.compare_exchange_strong(idle, 1)) {
        GetLog().Log("error : 设备工作中");
        return false;
    }
    m_Owner = std::this_thread::get_id();
    m_OwnerTrack = CMachineGate::GetActingTrack();
    m_bExecuting = false;
    return true;
}

void CDeviceState::EndWork()
{
    m_Owner = std::thread::id();
    m_OwnerTrack = 0;
    m_bExecuting = false;
    // The state is freed last: cleared earlier, a new taker's owner and track could be wiped by
    // the stores above.
    m_State = 0;
}

bool CDeviceState::IsWorkOwner() const { return IsTakenByThisThread() && !m_bExecuting; }

bool CDeviceState::IsTakenByThisThread() const
{
    return m_State == 1 && m_Owner.load() == std::this_thread::get_id();
}

CWorkRunGuard::CWorkRunGuard(EMachineAction kind, EInitNeed need, ERefusalShow show)
{
    // Borrowing sets m_bHeld alone, so the destructor leaves the state to its taker.
    if (GetDeviceState()->IsWorkOwner()) {
        m_bHeld = true;
        return;
    }
    m_bTaken = m_bHeld = CMachineGate::AllowAndStartWork(kind, need, show);
}

CWorkRunGuard::~CWorkRunGuard()
{
    // Only the guard that took the state gives it back.
    if (m_bTaken)
        CMachineGate::EndWork();
}
