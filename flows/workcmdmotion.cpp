#include "flows/workcmdmotion.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "motion/devicestate.h"
#include "motion/dlgplatformctrl.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "motion/platformxy.h"
#include "platform/system/clock.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr int64_t kWaitMarginMs = 10000;  // bound of a wait for an axis whose move was not recorded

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

// The axis stands and no homing of it runs; past its bound the axis is stopped and the move fails.
bool IsMotorAtRest(CMotor* pMotor, int64_t waitStart)
{
    MotionCard_PCI1245& card = *g_pMotionCard;
    if (card.IsMotorStop(pMotor) && pMotor->GetHomingState() != EHomingState::Running)
        return true;
    if (GetClock().NowMs() > std::max(card.GetMoveDeadline(pMotor), waitStart + kWaitMarginMs)) {
        card.StopAxis(pMotor);
        throw CExceptionMsg(pMotor->GetName() + "电机移动失败!");
    }
    return false;
}

void WaitMotorsAtRest(const std::vector<CMotor*>& motors)
{
    const int64_t waitStart = GetClock().NowMs();
    for (;;) {
        bool bAll = true;
        for (CMotor* pMotor : motors)
            bAll = IsMotorAtRest(pMotor, waitStart) && bAll;
        if (bAll)
            return;
        if (IsWorkStopRequested()) {
            for (CMotor* pMotor : motors)
                g_pMotionCard->StopAxis(pMotor);
            throw CWorkStop();
        }
        GetClock().SleepMs(100);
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

bool CWorkCmdMotorToMachineOrigin::Execute()
{
    if (DebugWait() || !IsCardUsed())
        return true;
    if (!m_pMotor)
        throw CExceptionMsg("电机找原点失败!");
    try {
        if (!g_pMotionCard->MotorFindOrigin(m_pMotor))
            throw CExceptionMsg(m_pMotor->GetName() + "电机找原点失败!");
    } catch (const CExceptionMsg&) {
        GetDeviceState()->SetInited(false);
        throw;
    }
    return true;
}

void CWorkCmdMotorToMachineOrigin::WriteLog()
{
    GetLog().Log("[WorkCmd][马达" + MotorName(m_pMotor) + "][返回机械原点]");
}

bool CWorkCmdMotorToOffsetPos::Execute()
{
    if (DebugWait() || !IsCardUsed() || !m_pMotor)
        return true;
    if (!g_pMotionCard->IsStarted()) {
        m_pMotor->MoveRelative(m_pMotor->GetOriginOffsetDis());
        return true;
    }
    // A limit homing only starts its axis: the move off the switch waits for its end, from where it stopped.
    WaitMotorsAtRest({m_pMotor});
    CheckHoming(m_pMotor);
    // A limit homing ends with the axis stopped by its switch, in the error state.
    if (m_pMotor->GetHomingState() == EHomingState::Homed)
        g_pMotionCard->ResetAllAsixErr();
    m_pMotor->SetCurCoord(ReadCardCoord(m_pMotor));
    m_pMotor->MoveRelative(m_pMotor->GetOriginOffsetDis());
    GetClock().SleepMs(300);  // as the wait command: the axis-state thread has seen the move start
    WaitMotorsAtRest({m_pMotor});
    return true;
}

void CWorkCmdMotorToOffsetPos::WriteLog()
{
    GetLog().Log("[WorkCmd][马达" + MotorName(m_pMotor) + "][移动到指定位置]");
}

bool CWorkCmdMoveMotor::Execute()
{
    if (DebugWait() || !m_pMotor || !g_pMotionCard)
        return true;
    m_pMotor->MoveTo(m_bRelative ? ReadCardCoord(m_pMotor) + m_MoveDis : m_MoveDis);
    return true;
}

bool CWorkCmdMovePlatformXY::Execute()
{
    if (GetLog().IsDebug())
        GetClock().SleepMs(GetLog().GetDebugCmdDelay());
    if (!g_pPlatformXY)
        throw CExceptionMsg("异常，平台未初始化!");
    g_pPlatformXY->SetMoveType(m_MoveType);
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
    GetClock().SleepMs(300);
    if (g_pMotionCard->IsUsed() && g_pMotionCard->IsStarted()) {
        WaitMotorsAtRest(motors);
        for (CMotor* pMotor : motors)
            pMotor->SetCurCoord(ReadCardCoord(pMotor));
    }
    for (CMotor* pMotor : motors)
        CheckHoming(pMotor);
    if (g_pPlatformXY)
        g_pPlatformXY->Notify();
    GetClock().SleepMs(300);
    return true;
}

void CWorkCmdWaitMotorStop::WriteLog() { GetLog().Log("[WorkCmd][WaitMotorStop]"); }

bool CWorkCmdResetAllMotorErr::Execute()
{
    if (DebugWait())
        return true;
    GetClock().SleepMs(500);
    GetPlatformCtrl()->PostResetAllAsixErr();
    GetClock().SleepMs(500);
    return true;
}

bool CWorkCmdDeviceParReset::Execute()
{
    if (g_pMotionCard)
        g_pMotionCard->ResetAllAsixCoord();
    GetDeviceState()->SetInited(true);
    return true;
}

void CWorkCmdDeviceParReset::WriteLog() { GetLog().Log("[WorkCmd][设备参数复位]"); }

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

CWorkCmd* PlatformWaitCmd()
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
