#include "motion/machinegate.h"

#include "core/tipmsg.h"
#include "motion/devicestate.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motionservices.h"

#include <iterator>

namespace {

// The guards a kind passes and the words of its refusals.
struct CGuards {
    const char* m_pAction;
    bool m_bAutoRun, m_bUnloader, m_bWorking, m_bGantry;
};

// In the order of EMachineAction.
const CGuards kGuards[] = {
    {"初始化设备", true, true, true, true},    // InitDevice
    {"移动电机", true, true, true, true},      // MoveAxis
    {"开关激光", true, true, true, true},      // SwitchLaser
    {"修改加工数据", true, false, true, true}, // ChangeWork
    {"", false, false, true, false},           // ChangeSettings
};
static_assert(std::size(kGuards) == static_cast<size_t>(EMachineAction::ChangeSettings) + 1);

bool IsUnloaderOnTrack(CMotionServices& line)
{
    return line.IsCheckUnloadState() && !(g_pMotionCard && g_pMotionCard->IsUnloaderSafe());
}

bool Show(const CGateAnswer& answer, bool bQuietInAutoRun)
{
    if (answer.IsYes())
        return true;
    if (!(bQuietInAutoRun && answer.m_Refusal == EGateRefusal::AutoRun))
        CTipMsg().ShowMsg(answer.m_Msg, answer.m_Refusal == EGateRefusal::Working);
    return false;
}

}  // namespace

CGateAnswer CMachineGate::Ask(EMachineAction action)
{
    const CGuards& guards = kGuards[static_cast<size_t>(action)];
    const std::string refused = std::string(",不能") + guards.m_pAction + "!";
    CMotionServices& line = GetMotionServices();
    if (guards.m_bAutoRun && line.IsAutoRun())
        return {EGateRefusal::AutoRun, "自动运行中" + refused};
    if (guards.m_bUnloader && IsUnloaderOnTrack(line))
        return {EGateRefusal::Unloader, "下料机在轨道上" + refused};
    if (guards.m_bWorking && GetDeviceState()->GetState() == 1)
        return {EGateRefusal::Working, "error : 设备工作中"};
    if (guards.m_bGantry) {
        if (const int holder = line.GetGantryHolder())
            return {EGateRefusal::Gantry, "轨道" + std::to_string(holder) + "占用平台" + refused};
    }
    return {};
}

bool CMachineGate::Allow(EMachineAction action) { return Show(Ask(action), false); }

bool CMachineGate::AllowQuietInAutoRun(EMachineAction action) { return Show(Ask(action), true); }
