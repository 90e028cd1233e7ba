/*
 * Implements the service interfaces through which the core, objects, editor, marking, motion,
 * flows and production libraries reach the modules above them. Each method forwards to a global
 * manager such as g_pObjComponentMgr, g_pProductMgr, g_pCommonFlowMgr or g_pProgram_QM_ZQ. One
 * static instance of each class, plus the engine host, lives in this file, and
 * InstallProgramServices hands their addresses out, so they stay valid for the whole run. Methods
 * that take a CProduct* mostly tolerate null by doing nothing, returning false or passing a point
 * through unchanged. Work that moves the machine or changes the work first takes a CWorkRunGuard
 * and gives up when it is refused.
 */
#include "app/programservices.h"

#include "core/appstart.h"
#include "core/enginehostservices.h"
#include "editor/mousetoolmgr.h"
#include "editor/simulatetrace.h"
#include "flows/commonflowmgr.h"
#include "flows/workcmdinvoker.h"
#include "flows/workcmdmotion.h"
#include "marking/markareamgr.h"
#include "marking/markparmgr.h"
#include "motion/devicestate.h"
#include "motion/machinegate.h"
#include "motion/motor.h"
#include "motion/pcich365mgr.h"
#include "objects/commandmodifi.h"
#include "objects/fonttype.h"
#include "objects/globaldrawmgr.h"
#include "objects/objfill.h"
#include "production/objcomponentmgr.h"
#include "production/product.h"
#include "production/productmgr.h"
#include "production/program_qm_zq.h"
#include "production/programcutmgr.h"
#include "production/track.h"
#include "production/workrecordmgr.h"
#include "production/dlgcutdevicectrl.h"
#include "production/dlgkt_zq_flow.h"
#include "platform/ch365/latchshadows.h"
#include "platform/system/clock.h"

namespace {

constexpr int kWorkEndLookMs = 10;  // the exit's look at the running work

// Statics of this file, so the pointers given to the Set...Services calls below never dangle.
CProgramCoreServices g_CoreServices;
CProgramObjectsServices g_ObjectsServices;
CProgramEditorServices g_EditorServices;
CProgramMarkingServices g_MarkingServices;
CProgramMotionServices g_MotionServices;
CProgramFlowsServices g_FlowsServices;
CProgramProductionServices g_ProductionServices;
CEngineHostServices g_EngineHost;

}  // namespace

int CProgramCoreServices::CirclePtCnt(double radius)
{
    // When g_pGlobalDrawMgr is null, the base class's count is used instead of the display
    // settings.
    return g_pGlobalDrawMgr ? g_pGlobalDrawMgr->GetCirclePtCnt(radius) : CCoreServices::CirclePtCnt(radius);
}

void CProgramCoreServices::OnStartDone() { GetFontTypeMgr().CreatFontTypes(); }

bool CProgramCoreServices::WaitWorkEnd(int64_t timeoutMs)
{
    return WaitUntil(
        [] {
            // Work has ended when the device is out of the working state, or holds it for this
            // very thread, and no track's step runs (working track 0). Without the thread check, a
            // caller that itself holds the state would wait on itself until the timeout.
            const CDeviceState& state = *GetDeviceState();
            return (state.GetState() != 1 || state.IsTakenByThisThread()) && g_pProgram_QM_ZQ->GetWorkingTrack() == 0;
        },
        kWorkEndLookMs, timeoutMs);
}

void CProgramCoreServices::HoldLaserOffToProcessEnd()
{
    // Taken once and never given back: a worker's next card access waits until the process has ended. A worker
    // hung inside a card call keeps it: the process then ends without it.
    static const CCh365CardLock s_HeldToTheEnd(kDeviceLockTimeoutMs);
    g_pPciCh365Mgr->SwitchLaserOffAtExit(s_HeldToTheEnd.IsHeld());
}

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
    // The leading :: calls the free function of that name; without it the call would be this
    // member and would recurse.
    return ::RecordCircleEdit(circle, oldRadius, oldEdgeCnt, newRadius, newEdgeCnt);
}

// Objects are kept from drawing while the mark areas show their work data.
bool CProgramObjectsServices::IsObjDrawSuppressed() { return g_pMarkAreaMgr->IsShowWorkData(); }

void CProgramObjectsServices::SelectAllWorkpieces() { g_pObjComponentMgr->SelectAll(); }

void CProgramObjectsServices::UnselectAllWorkpieces() { g_pObjComponentMgr->UnselectAll(); }

void CProgramObjectsServices::InvertWorkpieceSelection() { g_pObjComponentMgr->InvertSelection(); }

bool CProgramObjectsServices::SelectWorkpiecesInRect(const DbRect& rect)
{
    return g_pObjComponentMgr->SelectObjInRect(rect);
}

void CProgramObjectsServices::OnDrawingFileOpened(const std::string& name, bool bDxf)
{
    g_pProgramCutMgr->SetProgramName(name);
    if (bDxf)
        g_pWorkRecordMgr->SetProductType(name);
}

bool CProgramObjectsServices::RunWorkChange(const std::function<void()>& change)
{
    // A refused guard returns false without running change; otherwise the guard holds the state as
    // a work change while change runs.
    const CWorkRunGuard work(EMachineAction::ChangeWork);
    if (!work)
        return false;
    change();
    return true;
}

void CProgramEditorServices::PickMarkArea(const Dbxy& pt) { g_pMarkAreaMgr->SelectAreaByPt(pt); }

void CProgramEditorServices::GetCatchWorkpieces(std::vector<CCatchWorkpiece>& out)
{
    // Appends to out without clearing it; each workpiece gives its base point and its width.
    for (const CObjComponent& component : g_pObjComponentMgr->GetComponentVec())
        out.push_back(CCatchWorkpiece{component.GetBasePt(), component.GetSize().w});
}

bool CProgramMarkingServices::HasComponent() { return g_pObjComponentMgr->HasObj(); }

bool CProgramMarkingServices::HasObjInRect(const DbRect& rect) { return g_pObjComponentMgr->HasObjInRect(rect); }

bool CProgramMarkingServices::CollectWorkData(const DbRect& rect, PolylineList& data, bool bOnlySel, size_t& ptBudget)
{
    // GetFlowsCollectPar adds the flows' collect settings; ptBudget goes on by reference, so the
    // manager can lower it.
    return g_pObjComponentMgr->CollectWorkData(rect, data, bOnlySel, GetFlowsCollectPar(), ptBudget);
}

void CProgramMarkingServices::ResetObjCollectState(bool bCollected) { g_pObjComponentMgr->ResetObjCollectState(bCollected); }

DbRect CProgramMarkingServices::CollectViewedRect(const DbRect& rect, bool bOnlySel)
{
    return g_pObjComponentMgr->CollectViewedRect(rect, bOnlySel);
}

void CProgramMarkingServices::ClearViewedState() { g_pObjComponentMgr->ClearViewedState(); }

DbRect CProgramMarkingServices::GetAllObjRect() { return g_pObjComponentMgr->GetAllObjRect(); }

void CProgramMarkingServices::CreateMarkAreaByObj() { g_pObjComponentMgr->CreateMarkAreaByObj(g_pMarkAreaMgr); }

void CProgramMarkingServices::DrawComponent(CDrawContext* pDC, const CObjComponent& component)
{
    component.Draw(pDC, g_pObjComponentMgr->GetLook());
}

Dbxy CProgramMarkingServices::TheoryPtToRealPt(CProduct* pProduct, const Dbxy& pt)
{
    // Without a product the theory point is returned unchanged.
    return pProduct ? pProduct->TheoryPtToRealPt(pt) : pt;
}

void CProgramMarkingServices::StretchData(CProduct* pProduct, PolylineList& data)
{
    if (pProduct)
        pProduct->StretchData(data);
}

void CProgramMarkingServices::TheoryDataToRealData(CProduct* pProduct, PolylineList& data, const Dbxy& offset)
{
    // With a product, the product converts the data; without one, the base class's conversion runs
    // on the null product.
    if (pProduct)
        pProduct->TheoryDataToRealData(data, offset);
    else
        CMarkingServices::TheoryDataToRealData(pProduct, data, offset);
}

void CProgramMarkingServices::TheoryDataToRealData(CProduct* pProduct, const PolylineList& src, PolylineList& dst,
                                                   const Dbxy& offset)
{
    // The same split for the copying form: src stays as it is and the result goes to dst.
    if (pProduct)
        pProduct->TheoryDataToRealData(src, dst, offset);
    else
        CMarkingServices::TheoryDataToRealData(pProduct, src, dst, offset);
}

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
    // coord stays untouched when there is no motor Z, and false tells the caller so.
    coord = pZ->GetCurCoord();
    return true;
}

void CProgramMarkingServices::AddFocusZMove(double target)
{
    // A MoveAxis guard: refused while another run holds the state. The move is absolute and only
    // appended to the global command list, to run with that list.
    CWorkRunGuard guard(EMachineAction::MoveAxis);
    if (!guard)
        return;
    auto* pMove = new CWorkCmdMoveMotor(GetMotorByName("Z"), target);
    pMove->SetRelative(false);
    AddWorkCmd(GetWorkCmdList(), pMove);
}

void CProgramMotionServices::RunJog(const CMotorJog& jog)
{
    CWorkRunGuard guard(EMachineAction::MoveAxis);
    // A refused guard or a null motor leaves the jog undone.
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
    // named on a one-element list sets only the jogged motor's wait flag: a jog of X2, for
    // example, sets SetWaitX2 alone.
    pWait->SetWaitX(named({jog.m_pMotor}, "X"));
    pWait->SetWaitX2(named({jog.m_pMotor}, "X2"));
    pWait->SetWaitY(named({jog.m_pMotor}, "Y"));
    pWait->SetWaitZ(named({jog.m_pMotor}, "Z"));
    AddWorkCmd(list, pWait);
    // Runs on the calling thread while the guard still holds the working state.
    CWorkCmdInvoker().ExcuteCmdList(list);
}

bool CProgramMotionServices::RunCmdLines(const std::vector<std::string>& lines, bool bSingle)
{
    if (!bSingle) {
        CWorkCmdInvoker invoker;
        invoker.ExcuteCmdLines(lines);
        // True when the single run ended normally, that is, when the invoker was not stopped.
        return !invoker.IsStop();
    }
    // A fresh invoker for each line, so a stop is seen before the next line starts; an empty list
    // returns true.
    for (const std::string& line : lines) {
        CWorkCmdInvoker invoker;
        invoker.ExcuteCmdLines({line});
        if (invoker.IsStop())
            return false;
    }
    return true;
}

int CProgramFlowsServices::GetProductCnt() { return g_pProductMgr->GetProductCnt(); }

CProduct* CProgramFlowsServices::GetProduct(int idx)
{
    // Null for any index HasProduct rejects, so callers must check the pointer.
    return g_pProductMgr->HasProduct(idx) ? &g_pProductMgr->GetProduct(idx) : nullptr;
}

bool CProgramFlowsServices::IsProductSel(CProduct* pProduct) { return pProduct && pProduct->IsUsed(); }

void CProgramFlowsServices::SetCurProductIdx(int idx) { g_pProductMgr->SetCurProductIdx(idx); }

// A null product counts as the last one, so a loop over products ends on it.
bool CProgramFlowsServices::IsLastProduct(CProduct* pProduct) { return !pProduct || pProduct->IsLast(); }

void CProgramFlowsServices::AddWorkTimes(CProduct* pProduct)
{
    (void)pProduct;
    // The product is not used: work times are counted on the product manager as a whole.
    g_pProductMgr->AddWorkTimes();
}

int CProgramFlowsServices::GetFocalAdjustCnt() { return g_pProductMgr->GetFocalAdjustCnt(); }

double CProgramFlowsServices::GetFocalAdjustDis() { return g_pProductMgr->GetFocalAdjustDis(); }

bool CProgramFlowsServices::GetMarkPts(Dbxy& mark1, Dbxy& mark2)
{
    return g_pObjComponentMgr->GetMarkPt(mark1, mark2);
}

bool CProgramFlowsServices::GetMark3Pt(Dbxy& pt) { return g_pObjComponentMgr->GetMark3Pt(pt); }

void CProgramFlowsServices::SetTheoryMarkPt(CProduct* p, const Dbxy& mark1, const Dbxy& mark2)
{
    if (p)
        p->SetTheoryMarkPt(mark1, mark2);
}

void CProgramFlowsServices::GetTheoryMarkPt(CProduct* p, Dbxy& mark1, Dbxy& mark2)
{
    if (p)
        p->GetTheoryMarkPt(mark1, mark2);
}

bool CProgramFlowsServices::HasRealMarkPt1(CProduct* p) { return p && p->HasRealMarkPt1(); }

bool CProgramFlowsServices::HasRealMarkPt2(CProduct* p) { return p && p->HasRealMarkPt2(); }

void CProgramFlowsServices::SetRealMarkPt(CProduct* p, const Dbxy& pt)
{
    if (!p)
        return;
    // The correction settings are gathered afresh on each call from the common flows, the products
    // and the workpieces, so a change to any of them applies to the next mark.
    CCorrectionPar par;
    par.m_RotateAdjust = g_pCommonFlowMgr->GetRotateAdjust();
    par.m_bStretch = g_pCommonFlowMgr->IsStretchDataToRealSize();
    par.m_MaxMarkDisDiff = g_pProductMgr->GetMaxMarkDisDiff();
    par.m_EnabledBox = g_pObjComponentMgr->GetEnabledBox();
    p->SetRealMarkPt(pt, par);
}

void CProgramFlowsServices::SetRealMarkPt3(CProduct* p, const Dbxy& pt)
{
    if (p)
        p->SetRealMarkPt3(pt);
}

void CProgramFlowsServices::ClearRealMarkPt(CProduct* p)
{
    if (p)
        p->ClearRealMarkPt();
}

void CProgramFlowsServices::ClearOffset(CProduct* p)
{
    if (p)
        p->ClearOffset();
}

void CProgramFlowsServices::SetHasMark3(CProduct* p, bool b)
{
    if (p)
        p->SetHasMark3(b);
}

void CProgramFlowsServices::SetTheoryMark3Pt(CProduct* p, const Dbxy& pt)
{
    if (p)
        p->SetTheoryMark3Pt(pt);
}

bool CProgramFlowsServices::TakeFirstSelObjPt(CProduct* pProduct, Dbxy& pt)
{
    if (!g_pObjComponentMgr->TakeFirstSelPt(pt))
        return false;
    // The selected point comes in theory coordinates; with a product it becomes a real point,
    // without one it stays as taken.
    if (pProduct)
        pt = pProduct->TheoryPtToRealPt(pt);
    return true;
}

int CProgramMarkingServices::GetCurTrack()
{
    const int track = g_pProgram_QM_ZQ->GetCurTrack();
    // Track 0 means no track has cut yet and is reported as track 1; any other track is returned
    // as it is, so 0 gives 1 and 2 gives 2.
    return track == 0 ? 1 : track;
}

bool CProgramMarkingServices::MayChangeWork() { return CMachineGate::Allow(EMachineAction::ChangeWork); }

bool CProgramMotionServices::IsAutoRun() { return g_pProgram_QM_ZQ->IsAutoRun(); }

// Read from the global g_CurWorkTrack, not from g_pProgram_QM_ZQ like the other line states.
int CProgramMotionServices::GetGantryHolder() { return g_CurWorkTrack; }

int CProgramMotionServices::GetWorkingTrack() { return g_pProgram_QM_ZQ->GetWorkingTrack(); }

bool CProgramMotionServices::IsCheckUnloadState() { return g_pProgram_QM_ZQ->IsCheckUnloadState(); }

// The flows and the production services both reach the same g_Track1 alarm.
void CProgramFlowsServices::SetTrack1Alarm(bool bOn) { g_Track1.SetAlarm(bOn); }

void CProgramProductionServices::LoadDevicePanelPar() { GetCutDeviceCtrl()->LoadPar(); }

void CProgramProductionServices::UpdateDevicePanel() { GetCutDeviceCtrl()->Update(); }

Dbxy CProgramProductionServices::GetTrack2Offset() { return g_pProgram_QM_ZQ->GetTrack2Offset(); }

void CProgramProductionServices::SetTrack1Alarm(bool bOn) { g_Track1.SetAlarm(bOn); }

void InstallProgramServices()
{
    // Each setter receives the address of this file's static instance; all of them are installed
    // before any module starts.
    SetCoreServices(&g_CoreServices);
    SetObjectsServices(&g_ObjectsServices);
    SetEditorServices(&g_EditorServices);
    SetMarkingServices(&g_MarkingServices);
    SetMotionServices(&g_MotionServices);
    SetFlowsServices(&g_FlowsServices);
    SetProductionServices(&g_ProductionServices);
    SetHostServices(&g_EngineHost);
    // The device-control panel refreshes after every command of a run; a track's reader unchecks the line-flow
    // panel's cycle-stop box when a cycle stop ended the track's run.
    SetWorkRunObserver(GetCutDeviceCtrl());
    // The lambda looks the panel up through GetKT_ZQ_Flow on each call, not once at install time.
    SetUncheckTrackBoxFunc([](int track) { GetKT_ZQ_Flow()->UncheckTrackBox(track); });
}
