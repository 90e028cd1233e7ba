#pragma once
// What the motion modules need of the layers above them (the work commands and the line program's state). The
// program installs its implementation before the modules start; until then (and in tests) the defaults
// hold, which run the motion modules on their own.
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

class CMotionServices {
public:
    virtual ~CMotionServices() = default;

    // True while the twin-track line runs automatically. Default: never.
    virtual bool IsAutoRun() { return false; }
    // The track that holds the gantry claim (camera, XY platform, galvo); 0 while it is free. Default: free.
    virtual int GetGantryHolder() { return 0; }
    // A track whose step function runs (it may move its conveyor axis); 0 while none does. Default: none.
    virtual int GetWorkingTrack() { return 0; }
    // True when the unloader's protection input is tested before the machine moves. Default: tested.
    virtual bool IsCheckUnloadState() { return true; }
    // Runs a jog list on the calling thread; a CExceptionMsg of a command reaches the caller. Default: the
    // commands run directly, with the one axis wait (motion/axiswait.h); a jog that does not arrive is stopped.
    virtual void RunJog(const CMotorJog& jog);
    // Runs command lines ("CmdName[...] Par1[...]") as one run of the command runner; bSingle: each line as
    // one single command, one after the other, until one is stopped or fails. True when every line ran to its
    // end; false when a run was refused, stopped or failed. Default: one run that holds the working state as
    // a move (CWorkRunGuard); only "CmdName[CMD_DEVICE_PAR_RESET]" is known (zero the axes, mark the machine
    // initialised); any other line is logged as an error and the run ends.
    virtual bool RunCmdLines(const std::vector<std::string>& lines, bool bSingle);
};

// Not owned; nullptr restores the defaults.
void SetMotionServices(CMotionServices* pServices);
CMotionServices& GetMotionServices();

void RunJog(const CMotorJog& jog);
bool RunCmdLines(const std::vector<std::string>& lines, bool bSingle = false);

// The work-command lines the motion modules run.
extern const char* const kCmdDeviceParReset;  // "CmdName[CMD_DEVICE_PAR_RESET]"
// "CmdName[CMD_MOTOR_TO_MACHINE_ORIGIN] Par1[<motor>]" and "CmdName[CMD_MOTOR_TO_OFFSET_POS] Par1[<motor>]".
std::string CmdMotorToMachineOrigin(const std::string& motor);
std::string CmdMotorToOffsetPos(const std::string& motor);
// "CmdName[CMD_PLATFORM_MOVE] Par1[<target>]" with TO_WORK_PT or TO_ORIGIN.
std::string CmdPlatformMove(const std::string& target);
