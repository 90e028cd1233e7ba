/*
 * Registers the delay as a property and pauses once per drawn point. Holding Shift during a pause
 * offers to end the simulation.
 */
#include "editor/simulatetrace.h"

#include "platform/system/clock.h"
#include "platform/system/keystate.h"
#include "core/propertie.h"
#include "core/tipmsg.h"

CSimulateTrace* g_pSimulateTrace = new CSimulateTrace;

CPropertyGridProperty* CSimulateTrace::CreatePropertyGroup()
{
    auto* pGroup = new CPropertyGridProperty("轨迹模拟");
    AddParam(pGroup, g_DrawPropertieMap, this, "Simulate", "m_Delay", m_Delay, "模拟延时",
             "延时越短，模拟速度越快(单位: 毫秒)", 3);
    return pGroup;
}

void CSimulateTrace::DelayStep()
{
    if (!m_bSimulate)
        return;
    // Confirming clears the flag, so every later DelayStep returns at once; cancelling goes on to
    // the normal pause.
    if (IsShiftDown() && CTipMsg().AskOkCancel("结束?")) {
        m_bSimulate = false;
        return;
    }
    // A delay of 0 or less skips the sleep.
    if (m_Delay > 0)
        GetClock().SleepMs(m_Delay);
}
