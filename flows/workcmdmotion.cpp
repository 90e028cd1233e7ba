#include "flows/workcmdmotion.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "motion/axiswait.h"
#include "motion/devicestate.h"
#include "motion/dlgplatformctrl.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "motion/platformxy.h"
#include "platform/system/clock.h"

#include <optional>
#include <vector>

namespace {

// Debug mode: the command only waits the log's command delay.
bool DebugWait()
{
    if (!GetLog().IsDebug())
        return false;
    GetClock().SleepMs(GetLog().GetDebugCmdDelay());
    return true;
}

bool IsCardUsed() { return g_pMotionCard && g_pMotionCard->IsUsed(); }

std::string MotorName(CMotor* pMotor) { return pMotor ? pMotor->GetName() : std::string(); }

// The axis's card position (mm); a position the card cannot give ends the run before anything moves.
double ReadCardCoord(CMotor* pMotor)
{
    std::optional<double> coord = g_pMotionCard->GetAsixCoord(pMotor);
    if (!coord) {
        GetLog().Log("[Error] " + MotorName(pMotor) + " position not readable");
        throw CExceptionMsg(MotorName(pMotor) + "电机移动失败!");
    }
    return *coord;
}

std::vector<CMotor*> FlaggedMotors(bool bX, bool bX2, bool bY, bool bZ)
{
    std::vector<CMotor*> motors;
    const std::pair<bool, const char*> flags[] = {{bX, "X"}, {bX2, "X2"}, {bY, "Y"}, {bZ, "Z"}};
    for (const auto& [bFlag, name] : flags)
        if (CMotor* pMotor = bFlag ? GetMotorByName(name) : nullptr)
            motors.push_back(pMotor);
    return motors;
}

// The one axis wait inside a run: a stop request or the exit ends the run as stopped; an axis short of its
// target or past its time limit fails the command. The run stops the axes its commands drove.
void WaitForAxes(const std::vector<CMotor*>& motors)
{
    CAxisWait wait(motors);
    wait.SetStopRequest(IsWorkStopRequested);
    switch (wait.Wait()) {
    case EAxisWaitEnd::Arrived:
        return;
    case EAxisWaitEnd::StopRequest:
    case EAxisWaitEnd::Exit:
        throw CWorkStop();
    case EAxisWaitEnd::Short:
    case EAxisWaitEnd::TimeLimit:
        throw CExceptionMsg(wait.GetFailText());
    }
}

// A limit homing that ended badly is reported once and leaves the machine not initialised.
void CheckHoming(CMotor* pMotor)
{
    if (pMotor->GetHomingState() != EHomingState::Failed)
        return;
    pMotor->SetHomingState(EHomingState::None);
    GetDeviceState()->SetInited(false);
    throw CExceptionMsg(pMotor->GetName() + "电机找原点失败!");
}

std::string JoinNames(bool bX, bool bX2, bool bY, bool bZ)
{
    return std::string(bX ? "X" : "") + (bX2 ? "X2" : "") + (bY ? "Y" : "") + (bZ ? "Z" : "");
}

}  // namespace

std::string CWorkCmdSetMotorSpeed::GetMotorNames() const { return JoinNames(m_bX, m_bX2, m_bY, m_bZ); }

std::string CWorkCmdWaitMotorStop::GetMotorNames() const { return JoinNames(m_bX, m_bX2, m_bY, m_bZ); }

CMotor* GetCurMotorX()
{
    return g_pMotionCard && g_pMotionCard->GetCurGpIdx() != 0 ? GetMotorByName("X2") : GetMotorByName("X");
}

bool CWorkCmdSetMotorSpeed::Execute()
{
    if (DebugWait() || !g_pMotionCard)
        return true;
    for (CMotor* pMotor : FlaggedMotors(m_bX, m_bX2, m_bY, m_bZ))
        g_pMotionCard->SetMotorSpeed(pMotor, m_SpeedIdx);
    return true;
}

void CWorkCmdSetMotorSpeed::WriteLog() { GetLog().Log("[WorkCmd][MotorSpeed]"); }

std::string CWorkCmdSetMotorSpeed::GetStepName() const { return "设置电机" + GetMotorNames() + "速度"; }

bool CWorkCmdMotorToMachineOrigin::Execute()
{
    if (DebugWait() || !IsCardUsed())
        return true;
    if (!m_pMotor)
        throw CExceptionMsg("电机找原点失败!");
    NoteWorkMotor(m_pMotor);
    ResumeWorkLaser();
    bool bHomed = false;
    try {
        bHomed = g_pMotionCard->MotorFindOrigin(m_pMotor, IsWorkStopRequested);
    } catch (const CExceptionMsg&) {
        GetDeviceState()->SetInited(false);
        throw;
    }
    if (!bHomed) {
        GetDeviceState()->SetInited(false);
        throw CWorkStop();
    }
    return true;
}

std::string CWorkCmdMotorToMachineOrigin::GetStepName() const { return "马达" + MotorName(m_pMotor) + "返回机械原点"; }

void CWorkCmdMotorToMachineOrigin::WriteLog()
{
    GetLog().Log("[WorkCmd][马达" + MotorName(m_pMotor) + "][返回机械原点]");
}

bool CWorkCmdMotorToOffsetPos::Execute()
{
    if (DebugWait() || !IsCardUsed() || !m_pMotor)
        return true;
    NoteWorkMotor(m_pMotor);
    const std::string failText = MotorName(m_pMotor) + "电机移动失败!";
    // A card that did not start moves nothing: the run must not go on as if the axis stood on its offset.
    if (!g_pMotionCard->IsStarted())
        throw CExceptionMsg(failText);
    // A limit homing only starts its axis: the move off the switch waits for its end, from where it stopped.
    WaitForAxes({m_pMotor});
    CheckHoming(m_pMotor);
    // A limit homing ends with the axis stopped by its switch, in the error state.
    if (m_pMotor->GetHomingState() == EHomingState::Homed)
        g_pMotionCard->ResetAllAsixErr();
    m_pMotor->SetCurCoord(ReadCardCoord(m_pMotor));
    ResumeWorkLaser();
    if (!m_pMotor->MoveRelative(m_pMotor->GetOriginOffsetDis()))
        throw CExceptionMsg(failText);
    WaitForAxes({m_pMotor});
    return true;
}

std::string CWorkCmdMotorToOffsetPos::GetStepName() const { return "马达" + MotorName(m_pMotor) + "移动到指定位置"; }

void CWorkCmdMotorToOffsetPos::WriteLog()
{
    GetLog().Log("[WorkCmd][马达" + MotorName(m_pMotor) + "][移动到指定位置]");
}

bool CWorkCmdMoveMotor::Execute()
{
    if (DebugWait() || !m_pMotor || !g_pMotionCard)
        return true;
    NoteWorkMotor(m_pMotor);
    ResumeWorkLaser();
    // Refused by the card (a running axis, no card in use): the run fails rather than going on from elsewhere.
    if (!m_pMotor->MoveTo(m_bRelative ? ReadCardCoord(m_pMotor) + m_MoveDis : m_MoveDis))
        throw CExceptionMsg(MotorName(m_pMotor) + "电机移动失败!");
    return true;
}

std::string CWorkCmdMoveMotor::GetStepName() const { return "马达" + MotorName(m_pMotor) + "移动"; }

std::string CWorkCmdMovePlatformXY::GetStepName() const { return "平台移动"; }

bool CWorkCmdMovePlatformXY::Execute()
{
    if (GetLog().IsDebug())
        GetClock().SleepMs(GetLog().GetDebugCmdDelay());
    if (!g_pPlatformXY)
        throw CExceptionMsg("异常，平台未初始化!");
    g_pPlatformXY->SetMoveType(m_MoveType);
    NoteWorkMotor(GetCurMotorX());
    NoteWorkMotor(GetMotorByName("Y"));
    ResumeWorkLaser();
    g_pPlatformXY->MovePtToPt(0, m_MovePt, m_TargetPt, 1);
    m_DelayAfter = g_pPlatformXY->GetMoveDelay();
    return true;
}

void CWorkCmdMovePlatformXY::WriteLog()
{
    const char* const prefix = "[WorkCmd][MovePlatformXY] ";
    GetLog().LogValues(prefix, "MovePt.x", "MovePt.y", m_MovePt.x, m_MovePt.y);
    GetLog().LogValues(prefix, "m_TargetPt.x", "m_TargetPt.y", m_TargetPt.x, m_TargetPt.y);
}

bool CWorkCmdWaitMotorStop::Execute()
{
    if (DebugWait() || !g_pMotionCard)
        return true;
    const std::vector<CMotor*> motors = FlaggedMotors(m_bX, m_bX2, m_bY, m_bZ);
    WaitForAxes(motors);
    if (g_pMotionCard->IsUsed() && g_pMotionCard->IsStarted())
        for (CMotor* pMotor : motors)
            pMotor->SetCurCoord(ReadCardCoord(pMotor));
    for (CMotor* pMotor : motors)
        CheckHoming(pMotor);
    if (g_pPlatformXY)
        g_pPlatformXY->Notify();
    GetClock().SleepMs(300);
    return true;
}

void CWorkCmdWaitMotorStop::WriteLog() { GetLog().Log("[WorkCmd][WaitMotorStop]"); }

std::string CWorkCmdWaitMotorStop::GetStepName() const { return "等待电机" + GetMotorNames() + "停止"; }

bool CWorkCmdResetAllMotorErr::Execute()
{
    if (DebugWait())
        return true;
    GetClock().SleepMs(500);
    GetPlatformCtrl()->PostResetAllAsixErr();
    GetClock().SleepMs(500);
    return true;
}

std::string CWorkCmdResetAllMotorErr::GetStepName() const { return "电机错误复位"; }

bool CWorkCmdDeviceParReset::Execute()
{
    if (g_pMotionCard)
        g_pMotionCard->ResetAllAsixCoord();
    GetDeviceState()->SetInited(true);
    return true;
}

void CWorkCmdDeviceParReset::WriteLog() { GetLog().Log("[WorkCmd][设备参数复位]"); }

std::string CWorkCmdDeviceParReset::GetStepName() const { return "设备参数复位"; }

CWorkCmd* PlatformSpeedCmd(int idx)
{
    auto* pCmd = new CWorkCmdSetMotorSpeed;
    pCmd->SetSpeedIdx(idx);
    bool bX2 = GetCurMotorX() != GetMotorByName("X");
    pCmd->SetMotorX(!bX2);
    pCmd->SetMotorX2(bX2);
    pCmd->SetMotorY(true);
    return pCmd;
}

CWorkCmdWaitMotorStop* PlatformWaitCmd()
{
    auto* pCmd = new CWorkCmdWaitMotorStop;
    bool bX2 = GetCurMotorX() != GetMotorByName("X");
    pCmd->SetWaitX(!bX2);
    pCmd->SetWaitX2(bX2);
    pCmd->SetWaitY(true);
    return pCmd;
}

CWorkCmd* PlatformMoveCmd(const Dbxy& pt, const Dbxy& target)
{
    auto* pCmd = new CWorkCmdMovePlatformXY;
    pCmd->SetPts(pt, target);
    return pCmd;
}
