#pragma once
// What the motion modules need of the layers above them (the serial port of the marking layer, the galvo
// setting, the work commands and the line program). Each layer installs its part at start-up; until then
// the defaults below hold, which run the motion modules on their own.
#include <functional>
#include <string>
#include <vector>

class CMotor;

// One jog as a command list: a speed command for the listed motors, a relative move of one motor by a
// distance (mm) from its card position, and a wait until that motor stands still.
struct CMotorJog {
    std::vector<CMotor*> m_SpeedMotors;
    int m_SpeedIdx = 1;
    CMotor* m_pMotor = nullptr;
    double m_Dis = 0;
};

// True while the twin-track line runs automatically. Default: never.
void SetAutoRunQuery(std::function<bool()> query);
bool IsAutoRun();

// Runs a jog list on the calling thread; a CExceptionMsg of a command reaches the caller. Default: the
// commands run directly, the wait bounded by the move's travel time plus 10 s.
void SetJogRunner(std::function<void(const CMotorJog&)> runner);
void RunJog(const CMotorJog& jog);

// Runs command lines ("CmdName[...] Par1[...]") as one run of the command runner; bSingle: each line as
// one single command, one after the other. Default: only "CmdName[CMD_DEVICE_PAR_RESET]" is known (zero
// the axes, mark the machine initialised); any other line is logged as an error and the run ends.
void SetCmdLineRunner(std::function<void(const std::vector<std::string>&, bool bSingle)> runner);
void RunCmdLines(const std::vector<std::string>& lines, bool bSingle = false);

// True when serial port `port` can be opened at `baud` (and closes it again). Default: true (no serial
// layer to ask).
void SetSerialPortProbe(std::function<bool(int port, int baud)> probe);
bool ProbeSerialPort(int port, int baud);

// The galvo setting "laser output inverted". Default: false.
void SetLaserSwitchQuery(std::function<bool()> query);
bool GetLaserSwitch();

// Restores every default (tests).
void ResetMotionHooks();

// The work-command lines the motion modules run.
extern const char* const kCmdDeviceParReset;  // "CmdName[CMD_DEVICE_PAR_RESET]"
// "CmdName[CMD_MOTOR_TO_MACHINE_ORIGIN] Par1[<motor>]" and "CmdName[CMD_MOTOR_TO_OFFSET_POS] Par1[<motor>]".
std::string CmdMotorToMachineOrigin(const std::string& motor);
std::string CmdMotorToOffsetPos(const std::string& motor);
// "CmdName[CMD_PLATFORM_MOVE] Par1[<target>]" with TO_WORK_PT or TO_ORIGIN.
std::string CmdPlatformMove(const std::string& target);
