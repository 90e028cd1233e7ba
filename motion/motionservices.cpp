#include "motion/motionservices.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "motion/axiswait.h"
#include "motion/devicestate.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "motion/platformxy.h"
#include "platform/system/clock.h"
#include "platform/system/servicesslot.h"

const char* const kCmdDeviceParReset = "CmdName[CMD_DEVICE_PAR_RESET]";

std::string CmdMotorToMachineOrigin(const std::string& motor)
{
    return "CmdName[CMD_MOTOR_TO_MACHINE_ORIGIN] Par1[" + motor + "]";
}

std::string CmdMotorToOffsetPos(const std::string& motor) { return "CmdName[CMD_MOTOR_TO_OFFSET_POS] Par1[" + motor + "]"; }

std::string CmdPlatformMove(const std::string& target) { return "CmdName[CMD_PLATFORM_MOVE] Par1[" + target + "]"; }

namespace {

// Waits for the jog's axis with the one axis wait, stopping it when it did not arrive; then its coordinate is
// read back and the platform's observers are told.
void WaitJogEnd(CMotor* pMotor)
{
    if (WaitOwnAxis(pMotor) != EAxisWaitEnd::Arrived)
        throw CExceptionMsg(pMotor->GetName() + "电机移动失败!");
    std::optional<double> coord = g_pMotionCard->GetAsixCoord(pMotor);
    if (!coord)
        throw CExceptionMsg(pMotor->GetName() + "电机移动失败!");
    pMotor->SetCurCoord(*coord);
    if (g_pPlatformXY)
        g_pPlatformXY->Notify();
    GetClock().SleepMs(300);
}

CServicesSlot<CMotionServices>& Slot()
{
    static CServicesSlot<CMotionServices> slot;
    return slot;
}

}  // namespace

void CMotionServices::RunJog(const CMotorJog& jog)
{
    MotionCard_PCI1245* pCard = g_pMotionCard;
    if (!pCard || !jog.m_pMotor)
        return;
    for (CMotor* pMotor : jog.m_SpeedMotors)
        if (pMotor)
            pCard->SetMotorSpeed(pMotor, jog.m_SpeedIdx);
    // A jog is relative to where the axis stands: without that position, or when the card refuses the
    // move, nothing moves.
    std::optional<double> from = pCard->GetAsixCoord(jog.m_pMotor);
    if (!from || !jog.m_pMotor->MoveTo(*from + jog.m_Dis))
        throw CExceptionMsg(jog.m_pMotor->GetName() + "电机移动失败!");
    WaitJogEnd(jog.m_pMotor);
}

bool CMotionServices::RunCmdLines(const std::vector<std::string>& lines, bool bSingle)
{
    (void)bSingle;
    if (lines.empty())
        return true;
    // A button that holds the working state for its action lends it to its run.
    const CWorkRunGuard run(EMachineAction::MoveAxis);
    if (!run)
        return false;
    bool bRan = true;
    for (const std::string& line : lines) {
        if (line != kCmdDeviceParReset) {
            GetLog().Log("no work command for the line: " + line, 1);
            bRan = false;
            break;
        }
        if (g_pMotionCard)
            g_pMotionCard->ResetAllAsixCoord();
        GetDeviceState()->SetInited(true);
    }
    return bRan;
}

void SetMotionServices(CMotionServices* pServices) { Slot().Install(pServices); }

CMotionServices& GetMotionServices() { return Slot().Get(); }

void RunJog(const CMotorJog& jog) { GetMotionServices().RunJog(jog); }

bool RunCmdLines(const std::vector<std::string>& lines, bool bSingle)
{
    return GetMotionServices().RunCmdLines(lines, bSingle);
}
