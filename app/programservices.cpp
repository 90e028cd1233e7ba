#include "app/programservices.h"

#include "editor/mousetoolmgr.h"
#include "editor/simulatetrace.h"
#include "marking/markareamgr.h"
#include "marking/markparmgr.h"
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
}
