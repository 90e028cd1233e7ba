/*
 * Builds the work-command lines and keeps one replaceable function per motion service: the
 * auto-run query, the jog runner, the command-line runner, the serial-port probe and the
 * laser-switch query, all in a single function-local table. Each Run or query call goes to the
 * installed function when one is set and otherwise falls back to a default. The jog and
 * command-line defaults drive the motion card directly, the auto-run and laser queries answer
 * false and the probe answers true. ResetMotionHooks empties the table so the defaults hold again.
 */
#include "motion/motionhooks.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "motion/devicestate.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "motion/platformxy.h"
#include "platform/system/clock.h"

const char* const kCmdDeviceParReset = "CmdName[CMD_DEVICE_PAR_RESET]";

std::string CmdMotorToMachineOrigin(const std::string& motor)
{
    return "CmdName[CMD_MOTOR_TO_MACHINE_ORIGIN] Par1[" + motor + "]";
}

std::string CmdMotorToOffsetPos(const std::string& motor) { return "CmdName[CMD_MOTOR_TO_OFFSET_POS] Par1[" + motor + "]"; }

std::string CmdPlatformMove(const std::string& target) { return "CmdName[CMD_PLATFORM_MOVE] Par1[" + target + "]"; }

namespace {

constexpr int64_t kWaitMarginMs = 10000;  // beyond the travel time of a jog

// Waits as the wait-for-motors command does, bounded: 300 ms, then every 100 ms until the motor stands;
// then its coordinate is read back and the platform's observers are told.
void WaitMotorStop(CMotor* pMotor, double travelSeconds)
{
    MotionCard_PCI1245* pCard = g_pMotionCard;
    GetClock().SleepMs(300);
    // The deadline counts from after the first 300 ms sleep: a travel time of 2.5 s gives now +
    // 2500 + 10000 ms.
    int64_t deadline = GetClock().NowMs() + int64_t(travelSeconds * 1000) + kWaitMarginMs;
    while (!pCard->IsMotorStop(pMotor)) {
        // Past the deadline the axis is stopped before the throw, so a motor that never reads
        // stopped is not left running.
        if (GetClock().NowMs() > deadline) {
            pCard->StopAxis(pMotor);
            throw CExceptionMsg(pMotor->GetName() + "电机移动失败!");
        }
        GetClock().SleepMs(100);
    }
    std::optional<double> coord = pCard->GetAsixCoord(pMotor);
    // A stopped axis whose position cannot be read also counts as a failed move; the motor's kept
    // coordinate is left as it was.
    if (!coord)
        throw CExceptionMsg(pMotor->GetName() + "电机移动失败!");
    pMotor->SetCurCoord(*coord);
    if (g_pPlatformXY)
        g_pPlatformXY->Notify();
    GetClock().SleepMs(300);
}

void RunJogDirectly(const CMotorJog& jog)
{
    MotionCard_PCI1245* pCard = g_pMotionCard;
    // Without a card or a jog motor the jog is skipped silently, not reported as failed.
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
    // The wait is bounded by the travel time of the jog distance at the speed last loaded into the
    // axis.
    WaitMotorStop(jog.m_pMotor, pCard->GetTravelTime(jog.m_pMotor, jog.m_Dis));
}

void RunCmdLinesDirectly(const std::vector<std::string>& lines, bool bSingle)
{
    (void)bSingle;
    CDeviceState* pState = GetDeviceState();
    // Nothing runs for an empty list or when the device state refuses state 1; otherwise state 1
    // is held for the whole list and set back to 0 after it.
    if (lines.empty() || !pState->CheckState(1, false))
        return;
    pState->SetState(1);
    for (const std::string& line : lines) {
        // Only the parameter-reset line is known: the first other line is logged at level 1 and
        // ends the list, later lines do not run, and resets already done stay done.
        if (line != kCmdDeviceParReset) {
            GetLog().Log("no work command for the line: " + line, 1);
            break;
        }
        if (g_pMotionCard)
            g_pMotionCard->ResetAllAsixCoord();
        pState->SetInited(true);
    }
    pState->SetState(0);
}

struct CHooks {
    std::function<bool()> m_AutoRun;
    std::function<void(const CMotorJog&)> m_Jog;
    std::function<void(const std::vector<std::string>&, bool)> m_CmdLines;
    std::function<bool(int, int)> m_SerialProbe;
    std::function<bool()> m_LaserSwitch;
};

CHooks& Hooks()
{
    // A function-local static, built on first use by any setter or runner.
    static CHooks hooks;
    return hooks;
}

}  // namespace

void SetAutoRunQuery(std::function<bool()> query) { Hooks().m_AutoRun = std::move(query); }
// An unset query answers false, so the line never counts as running automatically by default.
bool IsAutoRun() { return Hooks().m_AutoRun && Hooks().m_AutoRun(); }

void SetJogRunner(std::function<void(const CMotorJog&)> runner) { Hooks().m_Jog = std::move(runner); }
void RunJog(const CMotorJog& jog)
{
    if (Hooks().m_Jog)
        Hooks().m_Jog(jog);
    else
        RunJogDirectly(jog);
}

void SetCmdLineRunner(std::function<void(const std::vector<std::string>&, bool)> runner)
{
    Hooks().m_CmdLines = std::move(runner);
}
void RunCmdLines(const std::vector<std::string>& lines, bool bSingle)
{
    if (Hooks().m_CmdLines)
        Hooks().m_CmdLines(lines, bSingle);
    else
        RunCmdLinesDirectly(lines, bSingle);
}

void SetSerialPortProbe(std::function<bool(int, int)> probe) { Hooks().m_SerialProbe = std::move(probe); }
// An unset probe answers true, so no port is refused by default.
bool ProbeSerialPort(int port, int baud) { return !Hooks().m_SerialProbe || Hooks().m_SerialProbe(port, baud); }

void SetLaserSwitchQuery(std::function<bool()> query) { Hooks().m_LaserSwitch = std::move(query); }
bool GetLaserSwitch() { return Hooks().m_LaserSwitch && Hooks().m_LaserSwitch(); }

// Assigning an empty table drops every installed function at once.
void ResetMotionHooks() { Hooks() = CHooks{}; }
