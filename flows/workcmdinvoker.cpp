#include "flows/workcmdinvoker.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "core/subject.h"
#include "core/tipmsg.h"
#include "flows/workcmdfactory.h"
#include "flows/workcmdport.h"
#include "motion/axiswait.h"
#include "motion/devicestate.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "motion/pcich365mgr.h"
#include "platform/system/keystate.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace {

std::atomic<CObserver*> g_pRunObserver{nullptr};

// The runner whose list this thread executes, for the stop checks of waiting commands.
thread_local CWorkCmdInvoker* t_pRunner = nullptr;

class CRunnerScope {
public:
    explicit CRunnerScope(CWorkCmdInvoker* pRunner) : m_pPrev(t_pRunner) { t_pRunner = pRunner; }
    ~CRunnerScope() { t_pRunner = m_pPrev; }

private:
    CWorkCmdInvoker* m_pPrev;
};

// Where the commands on this thread note the motors they drive: the run's or the caller's list's record.
thread_local std::vector<CMotor*>* t_pDriven = nullptr;

// Makes `motors` the record while it lives; a list run inside a run hands its motors on to the run.
class CDrivenScope {
public:
    explicit CDrivenScope(std::vector<CMotor*>& motors) : m_pPrev(t_pDriven), m_Motors(motors)
    {
        t_pDriven = &motors;
    }
    ~CDrivenScope()
    {
        t_pDriven = m_pPrev;
        for (CMotor* pMotor : m_Motors)
            NoteWorkMotor(pMotor);
    }
    CDrivenScope(const CDrivenScope&) = delete;
    CDrivenScope& operator=(const CDrivenScope&) = delete;

private:
    std::vector<CMotor*>* m_pPrev;
    std::vector<CMotor*>& m_Motors;
};

// Stops the axes, then waits (bounded) until they stand still; a later wait on one of them does not take it
// as short of the target its stopped move had.
void StopMotors(const std::vector<CMotor*>& motors)
{
    if (motors.empty() || !g_pMotionCard || !g_pMotionCard->IsStarted())
        return;
    for (CMotor* pMotor : motors)
        g_pMotionCard->StopAxis(pMotor);
    CAxisWait wait(motors);
    wait.SetStandstillOnly();
    if (wait.Wait() == EAxisWaitEnd::TimeLimit)
        GetLog().Log(wait.GetFailedMotor()->GetName() + " does not stand still after its stop", 1);
    for (CMotor* pMotor : motors)
        g_pMotionCard->ForgetMoveTarget(pMotor);
}

// Marks the held working state as executing for one run: the starter waits, its buttons are refused.
class CExecutingScope {
public:
    CExecutingScope() { GetDeviceState()->SetExecuting(true); }
    ~CExecutingScope() { GetDeviceState()->SetExecuting(false); }
};

void NotifyRunObserver()
{
    if (CObserver* pObserver = g_pRunObserver.load())
        pObserver->Update();
}

}  // namespace

void SetWorkRunObserver(CObserver* pObserver) { g_pRunObserver = pObserver; }

bool IsWorkStopRequested()
{
    if (g_bAppExit)
        return true;
    CWorkCmdInvoker* pRunner = t_pRunner;
    if (!pRunner)
        return false;
    if (IsShiftDown() && !pRunner->IsStop())
        pRunner->RequestStopByOperator();
    return pRunner->IsStop();
}

void NoteWorkMotor(CMotor* pMotor)
{
    std::vector<CMotor*>* pDriven = t_pDriven;
    if (pDriven && pMotor && std::find(pDriven->begin(), pDriven->end(), pMotor) == pDriven->end())
        pDriven->push_back(pMotor);
}

void NoteWorkLaser(bool bOn)
{
    if (CWorkCmdInvoker* pRunner = t_pRunner)
        pRunner->NoteLaser(bOn);
}

void ResumeWorkLaser()
{
    if (CWorkCmdInvoker* pRunner = t_pRunner)
        pRunner->ResumeLaser();
}

void CWorkCmdInvoker::RequestStopByOperator()
{
    if (m_bStop)
        return;
    // The platform may come to rest while the question is open: the beam must not stand on one spot meanwhile.
    const bool bLaserWasOn = m_bLaserOn;
    if (bLaserWasOn)
        SwitchLaser(false);
    if (CTipMsg().AskOkCancel("停止执行?")) {
        GetLog().Log("func : ExcuteAllCmd---->停止执行");
        m_bStop = true;
        m_bLaserToResume = false;
    } else {
        m_bLaserToResume = m_bLaserToResume || bLaserWasOn;
    }
}

void CWorkCmdInvoker::NoteLaser(bool bOn)
{
    m_bLaserOn = bOn;
    m_bLaserToResume = false;
}

void CWorkCmdInvoker::ResumeLaser()
{
    if (m_bLaserToResume && !m_bStop)
        SwitchLaser(true);
}

void CWorkCmdInvoker::SwitchLaser(bool bOn)
{
    try {
        CWorkCmdPciPortSwitch(kLaserPortName, bOn).Run(false);
    } catch (const CExceptionMsg& e) {
        GetLog().Log("Func : ExcuteAllCmd---->" + e.GetMsg(), 1);
    }
}

void CWorkCmdInvoker::StopOnExit()
{
    if (g_bAppExit)
        m_bStop = true;
}

void CWorkCmdInvoker::ExcuteAllCmd() { Excute(false); }

void CWorkCmdInvoker::RunList(const WorkCmdList& list)
{
    CRunnerScope scope(this);
    std::vector<CMotor*> drivenMotors;
    CDrivenScope driven(drivenMotors);
    GetLog().Log("func : ExcuteAllCmd ---------->Start");
    m_bStop = false;
    m_bLaserOn = false;
    m_bLaserToResume = false;
    std::string error;
    for (size_t i = 0; i < list.size(); ++i) {
        if (IsShiftDown() && !m_bStop)
            RequestStopByOperator();
        StopOnExit();
        if (RunOne(*list[i], i + 1, error))
            NotifyRunObserver();
    }
    // A run that the exit met while its last command worked is not a complete run either.
    StopOnExit();
    if (m_bStop)
        EndStoppedRun(drivenMotors);
    if (!error.empty())
        CTipMsg().ShowMsg(error);
    GetLog().Log("func : ExcuteAllCmd ---------->End");
}

bool CWorkCmdInvoker::RunOne(CWorkCmd& cmd, size_t place, std::string& error)
{
    std::string text;
    try {
        cmd.Run(m_bStop);
        return true;
    } catch (const CExceptionMsg& e) {
        text = e.GetMsg();
    } catch (const CWorkStop&) {
        m_bStop = true;
        return false;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "未知异常";
    }
    // An engine's error text says only what went wrong ("Overflow"); the operator also learns which command.
    error = "第 " + std::to_string(place) + " 条命令(" + cmd.GetStepName() + ")执行失败: " + text;
    GetLog().Log("Func : ExcuteAllCmd---->" + text, 1);
    m_bStop = true;
    return false;
}

// A stopped or failed run leaves no laser on and none of its axes running.
void CWorkCmdInvoker::EndStoppedRun(const std::vector<CMotor*>& drivenMotors)
{
    if (g_pPciCh365Mgr && g_pPciCh365Mgr->IsInit())
        g_pPciCh365Mgr->CloseLaserPort();
    StopMotors(drivenMotors);
}

void CWorkCmdInvoker::Excute(bool bThread)
{
    CWorkRunGuard guard(EMachineAction::MoveAxis);
    if (!guard) {
        m_bStop = true;
        return;
    }
    CExecutingScope executing;
    m_RunList = GetWorkCmdList();
    if (bThread) {
        std::atomic<bool> bDone{false};
        std::thread worker = StartClockThread([this, &bDone] {
            ExcuteThread(this);
            bDone = true;
        });
        GetUiServices().WaitThreadEnd(worker, bDone);
    } else {
        RunList(m_RunList);
    }
    m_RunList.clear();
    GetWorkCmdList().clear();
}

unsigned CWorkCmdInvoker::ExcuteThread(void* pParam)
{
    auto* pRunner = static_cast<CWorkCmdInvoker*>(pParam);
    pRunner->RunList(pRunner->m_RunList);
    return 0;
}

void CWorkCmdInvoker::ExcuteCmd(CWorkCmd* pCmd)
{
    Sptr<CWorkCmd> cmd(pCmd);
    CWorkRunGuard guard(EMachineAction::MoveAxis);
    if (!guard) {
        m_bStop = true;
        return;
    }
    WorkCmdList& list = GetWorkCmdList();
    list.clear();
    list.push_back(cmd);
    Excute(true);
}

void CWorkCmdInvoker::ExcuteCmdList(WorkCmdList& list)
{
    std::vector<CMotor*> driven;
    CDrivenScope scope(driven);
    try {
        for (const Sptr<CWorkCmd>& pCmd : WorkCmdList(list))
            pCmd->Run(false);
    } catch (...) {
        StopMotors(driven);
        throw;
    }
}

void CWorkCmdInvoker::ExcuteCmdLines(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    CWorkRunGuard guard(EMachineAction::MoveAxis);
    if (!guard) {
        m_bStop = true;
        return;
    }
    if (!BuildCmdList(lines)) {
        m_bStop = true;
        return;
    }
    Excute(true);
}

bool CWorkCmdInvoker::BuildCmdList(const std::vector<std::string>& lines)
{
    WorkCmdList& list = GetWorkCmdList();
    list.clear();
    CWorkCmdFactory factory;
    for (const std::string& line : lines) {
        try {
            factory.CreateCmd(line);
        } catch (const CExceptionMsg& e) {
            CTipMsg().ShowMsg(e.GetMsg(), true);
            list.clear();
            return false;
        }
    }
    return true;
}
