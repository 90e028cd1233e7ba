/*
 * Handlers of the platform control panel: jogging XY and Z, moving to origin, work point or a
 * typed point, homing Z, setting origin, focus and product point, resetting axis errors and
 * restarting servos. Most handlers need the factory right (level 3), then either ask the machine
 * gate or hold the work state with CWorkRunGuard for the rest of the handler, before the card is
 * touched. The position display refreshes through a timer host: Update arms at most one 200 ms
 * timer, and OnTimer clears that flag and reads the positions.
 */
#include "motion/dlgplatformctrl.h"

#include "core/authoritymgr.h"
#include "core/exceptionmsg.h"
#include "core/geometry.h"
#include "core/numbertext.h"
#include "core/propertie.h"
#include "core/tipmsg.h"
#include "motion/devicestate.h"
#include "motion/machinegate.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motionservices.h"
#include "motion/motor.h"
#include "motion/platformxy.h"
#include "platform/system/clock.h"

#include <cmath>
#include <string>

namespace {

// Compared against the step's magnitude, so a too large negative step is refused as well.
constexpr double kMaxZStep = 10.0;  // mm

// Without an authority manager there is no right.
bool HasFactoryRight(bool bShowMsg) { return g_pAuthorityMgr && g_pAuthorityMgr->HasRight(3, bShowMsg); }

// Values IsZero treats as zero are shown as exactly 0.
double ZeroIfTiny(double v) { return IsZero(v) ? 0.0 : v; }

// A step is a distance along the arrow pressed: a negative one would move against it.
bool IsStepDistance(double step, const char* caption)
{
    // Zero is refused as well as negative values.
    if (step > 0)
        return true;
    ShowInvalidParMsg(caption);
    return false;
}

}  // namespace

DlgPlatformCtrl* GetPlatformCtrl()
{
    // One panel, created on the first call.
    static DlgPlatformCtrl panel;
    return &panel;
}

void DlgPlatformCtrl::Update()
{
    // Only the first Update before the timer fires arms it. Example: three Updates within 200 ms
    // give one refresh.
    if (m_pTimerHost && !m_bRefreshArmed.exchange(true))
        m_pTimerHost->ArmTimer(kRefreshTimer, 200);
}

void DlgPlatformCtrl::PostResetAllAsixErr()
{
    // Without a timer host the reset runs at once on the calling thread.
    if (m_pTimerHost)
        m_pTimerHost->ArmTimer(kResetErrTimer, 50);
    else if (g_pMotionCard)
        g_pMotionCard->ResetAllAsixErr();
}

void DlgPlatformCtrl::OnTimer(int id)
{
    if (id == kRefreshTimer) {
        // Cleared before reading, so an Update during the refresh arms a new timer.
        m_bRefreshArmed = false;
        ShowCurPos();
    } else if (id == kResetErrTimer && g_pMotionCard) {
        g_pMotionCard->ResetAllAsixErr();
    }
}

void DlgPlatformCtrl::ShowCurPos()
{
    // A position that cannot be read leaves the last one shown (the card logged why).
    if (std::optional<Dbxy> pos = g_pPlatformXY ? g_pPlatformXY->GetCurPos() : std::nullopt) {
        m_ShowX = ZeroIfTiny(pos->x);
        m_ShowY = ZeroIfTiny(pos->y);
    }
    if (g_pMotorZ) {
        m_ShowZ = ZeroIfTiny(g_pMotorZ->GetCurCoord());
        // The focus distance is shown without rounding tiny values to 0.
        m_ShowFocus = g_pMotorZ->GetDisToOriginOffset();
    }
    // The panel's view redraws itself from the new values.
    if (m_OnShow)
        m_OnShow();
}

// The gate is asked only when the right is granted.
bool DlgPlatformCtrl::CheckCanAct(EMachineAction action) { return HasFactoryRight(true) && CMachineGate::Allow(action); }

void DlgPlatformCtrl::OnArrow(int direction)
{
    if (IsStepDistance(m_XYStep, kXYStepCaption) && g_pPlatformXY)
        g_pPlatformXY->ManualMove(m_bDistanceMode, m_XYStep, direction);
}

void DlgPlatformCtrl::JogZ(bool bUp)
{
    if (!HasFactoryRight(true))
        return;
    // The magnitude check comes first: 12 shows the limit message, while -5 passes it and is
    // refused by IsStepDistance.
    if (std::fabs(m_ZStep) > kMaxZStep) {
        CTipMsg().ShowMsg("Z 轴每次最多移动" + FormatLf(kMaxZStep) + "(mm)！");
        return;
    }
    if (!IsStepDistance(m_ZStep, kZStepCaption))
        return;
    if (!CMachineGate::AllowQuietInAutoRun(EMachineAction::MoveAxis) || !g_pMotorZ)
        return;
    CMotorJog jog;
    jog.m_SpeedMotors = {g_pMotorZ};
    jog.m_SpeedIdx = 1;
    jog.m_pMotor = g_pMotorZ;
    // Up moves by +m_ZStep, down by -m_ZStep.
    jog.m_Dis = bUp ? m_ZStep : -m_ZStep;
    try {
        RunJog(jog);
    } catch (const CExceptionMsg& e) {
        // The error is shown and Notify below still runs, so observers see where Z stopped.
        CTipMsg().ShowMsg(e.GetMsg(), true);
    }
    g_pMotorZ->Notify();
}

void DlgPlatformCtrl::OnZeroCoord()
{
    if (!HasFactoryRight(true))
        return;
    // Held before the question, so no other run can start while the operator decides; on refusal
    // or cancel the guard frees the state when it leaves scope.
    const CWorkRunGuard work(EMachineAction::InitDevice);
    if (!work || !CTipMsg().AskOkCancel("平台坐标归零?"))
        return;
    RunCmdLines({kCmdDeviceParReset});
}

void DlgPlatformCtrl::ServoRestart()
{
    if (g_pMotionCard) {
        // Servos off, 500 ms pause, on; the initialised flag is cleared even without a card.
        g_pMotionCard->SetSvOn(false);
        GetClock().SleepMs(500);
        g_pMotionCard->SetSvOn(true);
    }
    GetDeviceState()->SetInited(false);
}

void DlgPlatformCtrl::OnResetAllErr()
{
    if (!HasFactoryRight(true))
        return;
    const CWorkRunGuard work(EMachineAction::MoveAxis);
    if (!work || !CTipMsg().AskOkCancel("重置所有轴错误?"))
        return;
    if (g_pMotionCard)
        g_pMotionCard->ResetAllAsixErr();
    // After the reset the servos are restarted, which also clears the initialised flag.
    ServoRestart();
}

void DlgPlatformCtrl::OnX2(bool bChecked)
{
    if (!HasFactoryRight(true))
        return;
    const CWorkRunGuard work(EMachineAction::MoveAxis);
    if (!work || !g_pMotionCard)
        return;
    // Checked selects group index 1, unchecked 0; IsX2Current reads any non-zero index as checked.
    g_pMotionCard->SetCurGpIdx(bChecked ? 1 : 0);
}

bool DlgPlatformCtrl::IsX2Current() const { return g_pMotionCard && g_pMotionCard->GetCurGpIdx() != 0; }

void DlgPlatformCtrl::OnMoveToOrigin()
{
    if (CheckCanAct(EMachineAction::MoveAxis) && g_pPlatformXY)
        g_pPlatformXY->MoveToOrigin();
}

void DlgPlatformCtrl::OnMoveToWorkPt()
{
    if (CheckCanAct(EMachineAction::MoveAxis) && g_pPlatformXY)
        g_pPlatformXY->MoveToWorkPt();
}

void DlgPlatformCtrl::OnInitPlatform()
{
    if (!HasFactoryRight(true))
        return;
    const CWorkRunGuard work(EMachineAction::InitDevice);
    if (work && g_pPlatformXY)
        g_pPlatformXY->InitPlatform(true);
}

void DlgPlatformCtrl::OnSetPlatformOrigin()
{
    if (!HasFactoryRight(true))
        return;
    const CWorkRunGuard work(EMachineAction::InitDevice);
    if (!work || !CTipMsg().AskOkCancel("设置当前位置为平台原点\n 重启软件后生效"))
        return;
    // Both axes home first (X then Y), then go to their offsets (Y then X).
    RunCmdLines({CmdMotorToMachineOrigin("X"), CmdMotorToMachineOrigin("Y"), CmdMotorToOffsetPos("Y"),
                 CmdMotorToOffsetPos("X")},
                true);
    g_DevicePropertieMap.SaveAll();
}

bool DlgPlatformCtrl::HomeZAndMoveToOffset()
{
    // Returns what RunCmdLines reports for the homing and offset lines.
    return RunCmdLines({CmdMotorToMachineOrigin("Z"), CmdMotorToOffsetPos("Z")}, true);
}

void DlgPlatformCtrl::OnSetZFocus()
{
    if (!HasFactoryRight(true))
        return;
    const CWorkRunGuard work(EMachineAction::InitDevice);
    if (!work || !CTipMsg().AskOkCancel("设置当前点为Z 轴的焦点?") || !g_pMotorZ)
        return;
    // With a used card, Z must have been initialised here first; its current distance then becomes
    // the origin offset.
    if (g_pMotionCard && g_pMotionCard->IsUsed()) {
        if (!m_bZInited) {
            CTipMsg().ShowMsg("请先初始化Z 轴");
            return;
        }
        g_pMotorZ->SetOriginOffsetDis(g_pMotorZ->GetDisToOriginOffset());
    } else {
        // The result is not checked here, unlike in OnInitZ.
        HomeZAndMoveToOffset();
        if (g_pPlatformXY)
            g_pPlatformXY->Notify();
    }
    g_DevicePropertieMap.SaveAll();
}

void DlgPlatformCtrl::OnReadZOriginPulse()
{
    if (!HasFactoryRight(true))
        return;
    const CWorkRunGuard work(EMachineAction::InitDevice);
    if (!work || !CTipMsg().AskOkCancel("测试Z 轴脉冲个数?"))
        return;
    HomeZAndMoveToOffset();
    g_DevicePropertieMap.SaveAll();
    if (g_pPlatformXY)
        g_pPlatformXY->Notify();
}

void DlgPlatformCtrl::OnInitZ()
{
    if (!HasFactoryRight(true))
        return;
    const CWorkRunGuard work(EMachineAction::InitDevice);
    if (!work || !CTipMsg().AskOkCancel("初始化Z 轴?"))
        return;
    // Z's position is known only after a homing and a move to its offset that both ended.
    m_bZInited = HomeZAndMoveToOffset();
    if (g_pPlatformXY)
        g_pPlatformXY->Notify();
}

void DlgPlatformCtrl::OnMoveToPoint()
{
    if (!CheckCanAct(EMachineAction::MoveAxis) || !g_pPlatformXY)
        return;
    try {
        g_pPlatformXY->MoveToPoint({0, 0}, {m_TargetX, m_TargetY});
    } catch (const CExceptionMsg& e) {
        CTipMsg().ShowMsg(e.GetMsg(), true);
    }
}

void DlgPlatformCtrl::OnSetProductPt()
{
    if (!HasFactoryRight(true))
        return;
    // The point is read after the question: no track moves the gantry meanwhile.
    const CWorkRunGuard work(EMachineAction::MoveAxis);
    if (!work || !g_pPlatformXY)
        return;
    // Stored and then saved with every device property.
    g_pPlatformXY->SetCurPosAsProductPt();
    g_DevicePropertieMap.SaveAll();
}

void DlgPlatformCtrl::OnSevon()
{
    if (!HasFactoryRight(true))
        return;
    const CWorkRunGuard work(EMachineAction::MoveAxis);
    // Restarted only while the work state is held.
    if (work)
        ServoRestart();
}

void DlgPlatformCtrl::OnCalibrateSpeed() { HasFactoryRight(true); }
