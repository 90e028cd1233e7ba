/*
 * Hands the lower layers callbacks into the work flows: the cut speed from the common flows, the
 * mark work services, a focus hook on motor Z, and the runners for jogs and command lines. Jogs
 * and Z moves first take a CWorkRunGuard and do nothing while it is refused; command lines run
 * through CWorkCmdInvoker directly.
 */
#include "app/flowswiring.h"

#include "flows/commonflowmgr.h"
#include "flows/flowmarkworkservices.h"
#include "flows/workcmdinvoker.h"
#include "flows/workcmdmotion.h"
#include "marking/laser.h"
#include "marking/pcimark.h"
#include "motion/devicestate.h"
#include "motion/motionhooks.h"
#include "motion/motor.h"

namespace {

CFlowMarkWorkServices& FlowMarkWorkServices()
{
    // Function-local static, made on the first call and kept to the program's end, so the address
    // handed to SetMarkWorkServices stays valid.
    static CFlowMarkWorkServices services;
    return services;
}

// A jog as a short list on the calling thread, holding the working state: speed, relative move, the bounded
// wait for standstill. A refused jog does nothing.
void RunJogList(const CMotorJog& jog)
{
    CWorkRunGuard guard;
    if (!guard || !jog.m_pMotor)
        return;
    WorkCmdList list;
    auto* pSpeed = new CWorkCmdSetMotorSpeed;
    pSpeed->SetSpeedIdx(jog.m_SpeedIdx);
    // True when a motor of that name is among the jog's speed motors; null entries are skipped.
    auto flag = [&](const char* name) {
        for (CMotor* pMotor : jog.m_SpeedMotors)
            if (pMotor && pMotor->GetName() == name)
                return true;
        return false;
    };
    pSpeed->SetMotorX(flag("X"));
    pSpeed->SetMotorX2(flag("X2"));
    pSpeed->SetMotorY(flag("Y"));
    pSpeed->SetMotorZ(flag("Z"));
    AddWorkCmd(list, pSpeed);
    AddWorkCmd(list, new CWorkCmdMoveMotor(jog.m_pMotor, jog.m_Dis));
    auto* pWait = new CWorkCmdWaitMotorStop;
    // Only the jogged motor is waited for: a jog of Y, for example, sets SetWaitY alone.
    const std::string name = jog.m_pMotor->GetName();
    pWait->SetWaitX(name == "X");
    pWait->SetWaitX2(name == "X2");
    pWait->SetWaitY(name == "Y");
    pWait->SetWaitZ(name == "Z");
    AddWorkCmd(list, pWait);
    CWorkCmdInvoker().ExcuteCmdList(list);
}

// bSingle: each line its own run, the next only after the last ended normally.
void RunLines(const std::vector<std::string>& lines, bool bSingle)
{
    if (!bSingle) {
        CWorkCmdInvoker().ExcuteCmdLines(lines);
        return;
    }
    for (const std::string& line : lines) {
        CWorkCmdInvoker invoker;
        invoker.ExcuteCmdLines({line});
        // A stopped run ends the loop, so later lines are not run.
        if (invoker.IsStop())
            return;
    }
}

bool GetZCoord(double& coord)
{
    CMotor* pZ = GetMotorByName("Z");
    if (!pZ)
        return false;
    coord = pZ->GetCurCoord();
    return true;
}

void AddZMove(double target)
{
    CWorkRunGuard guard;
    if (!guard)
        return;
    // An absolute move to target, only appended to the global command list rather than run here.
    auto* pMove = new CWorkCmdMoveMotor(GetMotorByName("Z"), target);
    pMove->SetRelative(false);
    AddWorkCmd(GetWorkCmdList(), pMove);
}

}  // namespace

void InstallFlowsWiring()
{
    SetCutSpeedFunc([] { return g_pCommonFlowMgr->GetCutSpeed(); });
    SetMarkWorkServices(&FlowMarkWorkServices());
    SetFocusHook({GetZCoord, AddZMove});
    SetJogRunner(RunJogList);
    SetCmdLineRunner(RunLines);
}
