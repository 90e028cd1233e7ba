#include "motion/devicestate.h"

#include "core/logmgr.h"
#include "core/tipmsg.h"

CDeviceState g_DeviceState;

CDeviceState* GetDeviceState() { return &g_DeviceState; }

bool CDeviceState::CheckState(int state, bool bEqual)
{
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
    default: return "";
    }
}

bool CDeviceState::CheckInited()
{
    if (!m_bInited)
        CTipMsg().ShowMsg("error : 设备未初始化");
    return m_bInited;
}
