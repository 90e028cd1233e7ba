#pragma once
// The work command: one step of a machine sequence (a move, a wait, a port switch, a marking job ...) with a
// delay before and after, run by the command runner (workcmdinvoker.h) in list order. The global list is
// what flows and command lines fill; it belongs to the run that holds the device's working state
// (motion/devicestate.h): only that run's thread writes it, and the runner executes a copy.
#include "core/sptr.h"

#include <string>
#include <vector>

class CMotor;

class CWorkCmd {
public:
    virtual ~CWorkCmd() = default;
    // The command's work; failures throw CExceptionMsg (a wait stopped by the operator throws CWorkStop).
    // The result is read by nobody.
    virtual bool Execute() = 0;
    // The command's one-line description in the log; the base writes nothing.
    virtual void WriteLog() {}
    // The step in the operator's words ("平台移动", "开激光"): the box of a run that failed names it. A kind
    // without words of its own gives its class name.
    virtual std::string GetStepName() const;

    // Runs the command: skipped at once (no delay, no log line) when bStop and the command may be skipped;
    // otherwise the delay before, the log line, Execute and the delay after (read after Execute, which may
    // set it). An exception of Execute leaves at once. Always true.
    bool Run(bool bStop);
    void SetDelayBefore(int ms) { m_DelayBefore = ms; }
    void SetDelayAfter(int ms) { m_DelayAfter = ms; }
    // The command also runs after a stop (the laser-off switches of the cutting flows).
    void SetNoSkip() { m_bSkipOnStop = false; }
    int GetDelayBefore() const { return m_DelayBefore; }
    int GetDelayAfter() const { return m_DelayAfter; }
    bool IsSkipOnStop() const { return m_bSkipOnStop; }

protected:
    int m_DelayBefore = 0;  // ms
    int m_DelayAfter = 0;   // ms
    bool m_bSkipOnStop = true;
};

// Thrown by a command that waits when the run was stopped during its wait; the runner ends the run as
// stopped without an error text.
class CWorkStop {};

using WorkCmdList = std::vector<Sptr<CWorkCmd>>;

// The global list. NOTE: write it only while holding the device's working state (CWorkRunGuard).
WorkCmdList& GetWorkCmdList();
// Wraps the new command (taking ownership) and appends it.
void AddWorkCmd(WorkCmdList& list, CWorkCmd* pCmd);

// Stop checks of commands that wait: true once the program exits, or when the run this thread executes
// was stopped (the operator's Shift is asked about here too). Outside a run only the exit counts.
bool IsWorkStopRequested();
// Called by a command that drives the motor's axis (a move, a homing, a platform move): the run or the caller's
// list this thread executes stops that axis when it is stopped or fails. Outside both nothing is noted.
void NoteWorkMotor(CMotor* pMotor);
// Called by the command that switched the laser output "激光": the run this thread executes keeps the state its
// commands gave the output. Outside a run nothing is noted.
void NoteWorkLaser(bool bOn);
// Called by a command right before it starts an axis: when a stop question of the run switched the output
// "激光" off and the run went on, the output comes on again here. Outside a run nothing happens.
void ResumeWorkLaser();
