#pragma once
// The command runner, made on the stack by whoever runs commands. A run executes a copy of the global list
// (workcmd.h) in order, on the calling thread or on a runner thread that its starter joins while the GUI
// keeps being served (CUiServices::WaitThreadEnd). Every run holds the device's working state: a run that
// cannot take it is refused ("error : 设备工作中") and counts as stopped.
//
// Within a run: a held Shift asks "停止执行?" before each command and in the commands' waits (OK stops, Cancel
// goes on); the laser output "激光" that the run's commands left on goes off before the question, and a run
// that goes on switches it on again right before its next move (ResumeWorkLaser); the program's
// exit stops the run the same way, and a run that was working when the exit began ends stopped; a command's
// exception (CExceptionMsg or any other) is logged at once and puts the run into the stopped mode, in which
// only the never-skipped commands still run; the last error is shown after the list with the failed command's
// place in the run and its step in words ("第 2 条命令(振镜标刻)执行失败: Overflow"). A stopped or
// failed run ends with the laser output off and the axes its commands drove (NoteWorkMotor) stopped and, bounded,
// standing still; no other axis is touched. Every run ends with the global list emptied, so no command that
// borrows its builder's objects outlives the run.
#include "flows/workcmd.h"

#include <atomic>
#include <string>
#include <vector>

class CObserver;

class CWorkCmdInvoker {
public:
    virtual ~CWorkCmdInvoker() = default;

    // Runs the global list on the calling thread, holding the working state (taken or borrowed).
    void ExcuteAllCmd();
    // bThread false: ExcuteAllCmd here; true: on a runner thread, returning when it has ended.
    void Excute(bool bThread);
    // Runner-thread entry; pParam is the runner.
    static unsigned ExcuteThread(void* pParam);
    // One command as a whole work on a runner thread; refused while another run holds the working state.
    void ExcuteCmd(CWorkCmd* pCmd);
    // Runs the caller's own list on the calling thread: no stop question, no state change, no logging; an
    // exception of a command reaches the caller, once the axes the list drove are stopped, and the later
    // commands do not run. The caller holds the working state (a jog takes it, a flow already holds it).
    void ExcuteCmdList(WorkCmdList& list);
    // Command lines (workcmdfactory.h) as one run on a runner thread: nothing for an empty vector or while
    // another run holds the working state; a line that fails to build shows its error and nothing runs.
    void ExcuteCmdLines(const std::vector<std::string>& lines);
    // Clears the global list and builds it from the lines; false after a line failed to build (its error
    // shown, the list then emptied). The caller holds the working state.
    bool BuildCmdList(const std::vector<std::string>& lines);
    // The last run was stopped, failed or refused.
    bool IsStop() const { return m_bStop; }
    // The operator's Shift during a run: asks "停止执行?" once, the output "激光" off meanwhile; OK stops the run.
    // Runner thread.
    void RequestStopByOperator();
    // The run's commands switched the output "激光" (NoteWorkLaser). Runner thread.
    void NoteLaser(bool bOn);
    // The output "激光" on again when a stop question switched it off and the run went on (ResumeWorkLaser).
    // Runner thread.
    void ResumeLaser();

private:
    // Runs the list under the run protocol on the calling thread.
    void RunList(const WorkCmdList& list);
    // Puts the run into the stopped mode once the program's exit has begun.
    void StopOnExit();
    // Runs the command at `place` (1 for the first) of the run; false when it threw (the error kept, the run
    // stopped).
    bool RunOne(CWorkCmd& cmd, size_t place, std::string& error);
    // Closes the laser port and stops the motors the run's commands drove.
    void EndStoppedRun(const std::vector<CMotor*>& drivenMotors);
    // Switches the output "激光" as the run's port command does; a failure is logged.
    static void SwitchLaser(bool bOn);

    std::atomic<bool> m_bStop{false};
    bool m_bLaserOn = false;        // the run's commands left the output "激光" on
    bool m_bLaserToResume = false;  // a stop question switched it off and the run went on
    WorkCmdList m_RunList;
};

// The observer told after each completed command (the device-control pane's refresh); null: none. Not
// owned; may be called from the runner thread.
void SetWorkRunObserver(CObserver* pObserver);
