// The marking and cutting flows of the common-flow module.
#include "flows/commonflowmgr.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "core/tipmsg.h"
#include "flows/flowsservices.h"
#include "flows/workcmdinvoker.h"
#include "flows/workcmdmotion.h"
#include "flows/workcmdport.h"
#include "flows/workcmdwork.h"
#include "marking/laser.h"
#include "marking/markareamgr.h"
#include "marking/markingservices.h"
#include "motion/devicestate.h"
#include "motion/motor.h"

namespace {

const char* BoolText(bool b) { return b ? "TRUE" : "FALSE"; }

// The laser coordinate, or the zero point when no laser object exists.
Dbxy LaserCoord() { return g_pLaser ? g_pLaser->GetLaserCoord() : Dbxy(); }

}  // namespace

// Runs its own short list at once: speed 1, then a move that puts the first area's real base point
// under the laser, with 500 ms after it. With no areas it returns before running anything, even
// the speed command. The area lock covers only the building of the list.
void CCommonFlowMgr::MoveToFirstArea()
{
    GetLog().Log("Fuc---->MoveToFirstArea");
    WorkCmdList list;
    AddWorkCmd(list, PlatformSpeedCmd(1));
    {
        auto lock = g_pMarkAreaMgr->LockAreas();
        if (g_pMarkAreaMgr->GetAreaVec().empty())
            return;
        CWorkCmd* pMove = PlatformMoveCmd(g_pMarkAreaMgr->GetAreaVec().front().GetRealBasePt(), LaserCoord());
        pMove->SetDelayAfter(500);
        AddWorkCmd(list, pMove);
    }
    CWorkCmdInvoker().ExcuteCmdList(list);
}

// Only areas with work data get move, wait and mark, all under the area lock; skipped areas still
// advance i, so each mark command's index stays the area's position in the vector.
void CCommonFlowMgr::AddAreaMarkCmds(WorkCmdList& list, bool bSel)
{
    const Dbxy laser = LaserCoord();
    auto lock = g_pMarkAreaMgr->LockAreas();
    const std::vector<CMarkArea>& areas = g_pMarkAreaMgr->GetAreaVec();
    for (size_t i = 0; i < areas.size(); ++i) {
        if (!areas[i].HasWorkData())
            continue;
        AddWorkCmd(list, PlatformMoveCmd(areas[i].GetRealBasePt(), laser));
        AddWorkCmd(list, PlatformWaitCmd());
        auto* pMark = new CWorkCmdMarkArea(int(i));
        pMark->SetOnlySel(bSel);
        AddWorkCmd(list, pMark);
    }
}

// Positions at the first area in a separate run, collects, then builds the main run in the global
// list. A refused gate, a move exception, no collected data or a stop gives false; only a
// completed non-selection run adds a finished work.
bool CCommonFlowMgr::MultipleAreaMark(CProduct* pProduct, bool bSel)
{
    GetLog().Log(std::string("Fuc---->MultipleAreaMark : bSel = ") + BoolText(bSel));
    CWorkRunGuard guard(EMachineAction::SwitchLaser);
    if (!guard)
        return false;
    try {
        MoveToFirstArea();
    } catch (const CExceptionMsg& e) {
        CTipMsg().ShowMsg(e.GetMsg(), true);
        return false;
    }
    g_pMarkAreaMgr->CollectWorkData(bSel, pProduct);
    if (!g_pMarkAreaMgr->HasWorkData())
        return false;
    CFlowsServices& services = GetFlowsServices();
    const bool bLast = services.IsLastProduct(pProduct);
    // Due only on the last product once a positive limit is reached, e.g. limit 3 and count 3;
    // then the closing light-off commands are left out.
    const bool bHomingDue = m_FindOriginTimes > 0 && m_FindOriginCnt >= m_FindOriginTimes && bLast;
    GetMarkingServices().ClearViewedState();
    WorkCmdList& list = GetWorkCmdList();
    list.clear();
    AddWorkCmd(list, new CWorkCmdWorkStart);
    AddLightCmds(list, true);
    if (m_bSetLightState)
        AddWorkCmd(list, new CWorkCmdPciPortSwitch("绿灯", true));
    AddWorkCmd(list, PlatformWaitCmd());
    AddWorkCmd(list, PlatformSpeedCmd(2));
    AddAreaMarkCmds(list, bSel);
    AddWorkCmd(list, new CWorkCmdWorkEnd);
    if (bLast && !bHomingDue)
        AddLightCmds(list, false);
    CWorkCmdInvoker invoker;
    invoker.Excute(true);
    if (invoker.IsStop())
        return false;
    if (!bSel)
        services.AddWorkTimes(pProduct);
    return true;
}

// Marks the drawing through a temporary 100 x 100 area at the origin with no product: repeatCnt
// runs of one mark command, its data repeated copyCnt times. A stop ends the remaining runs with
// false; a repeatCnt of zero or less returns true without marking.
bool CCommonFlowMgr::NormalMarkByPciCard(bool bSel, int copyCnt, int repeatCnt)
{
    GetLog().Log(std::string("Fuc---->NormalMarkByPciCard : bSel = ") + BoolText(bSel));
    CWorkRunGuard guard(EMachineAction::SwitchLaser);
    if (!guard)
        return false;
    CMarkArea area({0, 0}, DbSize(100, 100));
    // The workpieces an earlier mark collected are collected again: each press marks the drawing.
    GetMarkingServices().ResetObjCollectState(false);
    // Every polyline is traced copyCnt times in memory: the copies belong to the collect budget.
    const bool bInBudget = area.CollectWorkData(bSel, nullptr) &&
                           RepeatedPtCnt(area.GetWorkData(), copyCnt) + RepeatedPtCnt(area.GetWorkData2(), 1) <=
                               kMaxCollectPtCnt;
    // A failed collection is reported as over the budget too.
    if (!bInBudget) {
        CTipMsg().ShowMsg("加工数据(含次数复制)超过 " + std::to_string(kMaxCollectPtCnt) + " 点, 未加工", true);
        return false;
    }
    if (!area.HasWorkData()) {
        GetLog().Log("Error---->Not Have Wrok Data");
        return false;
    }
    for (int i = 0; i < repeatCnt; ++i) {
        WorkCmdList& list = GetWorkCmdList();
        list.clear();
        auto* pMark = new CWorkCmdMarkArea(&area);
        pMark->RepeatWorkData(copyCnt);
        AddWorkCmd(list, pMark);
        CWorkCmdInvoker invoker;
        invoker.Excute(true);
        if (invoker.IsStop())
            return false;
    }
    return true;
}

// Uses the axis-move gate, not the laser one, and cuts every polyline of every area in one run
// built under the area lock; false for a refused gate, no data or a stop.
bool CCommonFlowMgr::CutShapeByPlatform(CProduct* pProduct, bool bSel)
{
    GetLog().Log(std::string("Fuc---->CutShapeByPlatform : bSel = ") + BoolText(bSel));
    CWorkRunGuard guard(EMachineAction::MoveAxis);
    if (!guard)
        return false;
    g_pMarkAreaMgr->CollectWorkData(bSel, pProduct);
    if (!g_pMarkAreaMgr->HasWorkData())
        return false;
    WorkCmdList& list = GetWorkCmdList();
    list.clear();
    const Dbxy laser = LaserCoord();
    {
        auto lock = g_pMarkAreaMgr->LockAreas();
        for (CMarkArea& area : g_pMarkAreaMgr->GetAreaVec())
            for (const std::vector<Dbxy>& line : area.GetWorkData())
                AddCutLineCmds(list, line, laser, m_bUseLaser);
    }
    CWorkCmdInvoker invoker;
    invoker.Excute(true);
    return !invoker.IsStop();
}

// Per vertex: move, wait; the laser goes on only once the first vertex is reached, and the final
// off is marked not to be skipped on a stop. Example with the laser: three vertices give Move,
// Wait, On, Move, Wait, Move, Wait, Off; an empty line gives only Off.
void AddCutLineCmds(WorkCmdList& list, const std::vector<Dbxy>& line, const Dbxy& laser, bool bUseLaser)
{
    for (size_t i = 0; i < line.size(); ++i) {
        AddWorkCmd(list, PlatformMoveCmd(line[i], laser));
        AddWorkCmd(list, PlatformWaitCmd());
        if (bUseLaser && i == 0)
            AddWorkCmd(list, new CWorkCmdPciPortSwitch(kLaserPortName, true));
    }
    if (!bUseLaser)
        return;
    auto* pOff = new CWorkCmdPciPortSwitch(kLaserPortName, false);
    pOff->SetNoSkip();
    AddWorkCmd(list, pOff);
}
