#include "app/programservices.h"

#include "editor/mousetoolmgr.h"
#include "editor/simulatetrace.h"
#include "flows/commonflowmgr.h"
#include "flows/workcmdinvoker.h"
#include "flows/workcmdmotion.h"
#include "marking/markareamgr.h"
#include "marking/markparmgr.h"
#include "motion/devicestate.h"
#include "motion/motor.h"
#include "motion/pcich365mgr.h"
#include "objects/commandmodifi.h"
#include "objects/fonttype.h"
#include "objects/globaldrawmgr.h"
#include "objects/objfill.h"
#include "production/program_qm_zq.h"

namespace {

CProgramCoreServices g_CoreServices;
CProgramObjectsServices g_ObjectsServices;
CProgramEditorServices g_EditorServices;
CProgramMarkingServices g_MarkingServices;
CProgramMotionServices g_MotionServices;
CProgramFlowsServices g_FlowsServices;

}  // namespace

int CProgramCoreServices::CirclePtCnt(double radius)
{
    return g_pGlobalDrawMgr ? g_pGlobalDrawMgr->GetCirclePtCnt(radius) : CCoreServices::CirclePtCnt(radius);
}

void CProgramCoreServices::OnStartDone() { GetFontTypeMgr().CreatFontTypes(); }

COLORREF CProgramObjectsServices::GetPenColor(int idx) { return g_pMarkParMgr->GetPenColor(idx); }

int CProgramObjectsServices::GetCurPenIdx() { return g_pMarkParMgr->GetCurIdx(); }

void CProgramObjectsServices::OnDrawStart() { g_MouseToolMgr.OnDrawStart(); }

void CProgramObjectsServices::TraceStep() { g_pSimulateTrace->DelayStep(); }

void CProgramObjectsServices::CreateFill(const CFillPar& par, const DbRect& box,
                                         const std::vector<std::vector<Dbxy>>& outlines,
                                         std::vector<CSequentialPoint>& fillLines)
{
    ObjFillGenerator(par, box, outlines, fillLines);
}

bool CProgramObjectsServices::RecordCircleEdit(CObjCircle& circle, double oldRadius, int oldEdgeCnt,
                                               double newRadius, int newEdgeCnt)
{
    return ::RecordCircleEdit(circle, oldRadius, oldEdgeCnt, newRadius, newEdgeCnt);
}

bool CProgramObjectsServices::IsObjDrawSuppressed() { return g_pMarkAreaMgr->IsShowWorkData(); }

void CProgramEditorServices::PickMarkArea(const Dbxy& pt) { g_pMarkAreaMgr->SelectAreaByPt(pt); }

bool CProgramMarkingServices::IsPciCardInit() { return g_pPciCh365Mgr->IsInit(); }

int CProgramMarkingServices::GetPciOutPortState(bool bFirstBank) { return g_pPciCh365Mgr->GetOutPortState(bFirstBank); }

Dbxy CProgramMarkingServices::GetAdjustOffset() { return g_pCommonFlowMgr->GetAdjustOffset(); }

Dbxy CProgramMarkingServices::GetOffsetWorkPt() { return g_pCommonFlowMgr->GetOffsetWorkPt(); }

bool CProgramMarkingServices::IsStretchDataToRealSize() { return g_pCommonFlowMgr->IsStretchDataToRealSize(); }

void CProgramMarkingServices::SetCollectSpecialObj(bool b) { g_pCommonFlowMgr->SetSpecialMode(b); }

std::optional<int> CProgramMarkingServices::GetCutSpeed() { return g_pCommonFlowMgr->GetCutSpeed(); }

bool CProgramMarkingServices::GetFocusZCoord(double& coord)
{
    CMotor* pZ = GetMotorByName("Z");
    if (!pZ)
        return false;
    coord = pZ->GetCurCoord();
    return true;
}

void CProgramMarkingServices::AddFocusZMove(double target)
{
    CWorkRunGuard guard;
    if (!guard)
        return;
    auto* pMove = new CWorkCmdMoveMotor(GetMotorByName("Z"), target);
    pMove->SetRelative(false);
    AddWorkCmd(GetWorkCmdList(), pMove);
}

void CProgramMotionServices::RunJog(const CMotorJog& jog)
{
    CWorkRunGuard guard;
    if (!guard || !jog.m_pMotor)
        return;
    auto named = [](const std::vector<CMotor*>& motors, const char* name) {
        for (CMotor* pMotor : motors)
            if (pMotor && pMotor->GetName() == name)
                return true;
        return false;
    };
    WorkCmdList list;
    auto* pSpeed = new CWorkCmdSetMotorSpeed;
    pSpeed->SetSpeedIdx(jog.m_SpeedIdx);
    pSpeed->SetMotorX(named(jog.m_SpeedMotors, "X"));
    pSpeed->SetMotorX2(named(jog.m_SpeedMotors, "X2"));
    pSpeed->SetMotorY(named(jog.m_SpeedMotors, "Y"));
    pSpeed->SetMotorZ(named(jog.m_SpeedMotors, "Z"));
    AddWorkCmd(list, pSpeed);
    AddWorkCmd(list, new CWorkCmdMoveMotor(jog.m_pMotor, jog.m_Dis));
    auto* pWait = new CWorkCmdWaitMotorStop;
    pWait->SetWaitX(named({jog.m_pMotor}, "X"));
    pWait->SetWaitX2(named({jog.m_pMotor}, "X2"));
    pWait->SetWaitY(named({jog.m_pMotor}, "Y"));
    pWait->SetWaitZ(named({jog.m_pMotor}, "Z"));
    AddWorkCmd(list, pWait);
    CWorkCmdInvoker().ExcuteCmdList(list);
}

void CProgramMotionServices::RunCmdLines(const std::vector<std::string>& lines, bool bSingle)
{
    if (!bSingle) {
        CWorkCmdInvoker().ExcuteCmdLines(lines);
        return;
    }
    for (const std::string& line : lines) {
        CWorkCmdInvoker invoker;
        invoker.ExcuteCmdLines({line});
        if (invoker.IsStop())
            return;
    }
}

int CProgramMarkingServices::GetCurTrack()
{
    const int track = g_pProgram_QM_ZQ->GetCurTrack();
    return track == 0 ? 1 : track;
}

bool CProgramMotionServices::IsAutoRun() { return g_pProgram_QM_ZQ->IsAutoRun(); }

void InstallProgramServices()
{
    SetCoreServices(&g_CoreServices);
    SetObjectsServices(&g_ObjectsServices);
    SetEditorServices(&g_EditorServices);
    SetMarkingServices(&g_MarkingServices);
    SetMotionServices(&g_MotionServices);
    SetFlowsServices(&g_FlowsServices);
}
