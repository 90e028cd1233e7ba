/*
 * Work commands that mark an area, catch a camera mark, show a message, and start or end the
 * device modules. Marking copies the area's two work lists under the mark-area lock and releases
 * the lock while the scan engine marks. It then locks again to move the selection to that area and
 * passes the area's rectangle to the viewed-component update. RepeatPolylines and RepeatedPtCnt
 * follow one repeat rule, so the count the second predicts matches what the first builds.
 */
#include "flows/workcmdwork.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "core/tipmsg.h"
#include "flows/commonflowmgr.h"
#include "flows/flowsservices.h"
#include "marking/markareamgr.h"
#include "marking/markingservices.h"
#include "marking/pcimark.h"
#include "marking/worktime.h"
#include "motion/camera.h"
#include "platform/system/clock.h"

#include <algorithm>
#include <cstdio>

namespace {

// Whole seconds become hours:minutes:seconds, with hours not wrapped; 3725 gives "01:02:05".
std::string SpanText(int64_t seconds)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", (long long)(seconds / 3600), (long long)(seconds / 60 % 60),
                  (long long)(seconds % 60));
    return buf;
}

// A polyline whose end lies within IsZero's tolerance of its start counts as closed.
bool SamePt(const Dbxy& a, const Dbxy& b) { return IsZero(a.x - b.x) && IsZero(a.y - b.y); }

}  // namespace

void RepeatPolylines(std::vector<std::vector<Dbxy>>& data, int count)
{
    if (count < 2)
        return;
    for (std::vector<Dbxy>& line : data) {
        if (line.size() < 2)
            continue;
        const bool bClosed = SamePt(line.front(), line.back());
        // Each repeat drops its first point, because that point equals the one the line already
        // ends on. Open A,B,C with count 3: back B,A then forward B,C gives A,B,C,B,A,B,C. Closed
        // A,B,C,A with count 2 gives A,B,C,A,B,C,A.
        std::vector<Dbxy> forward(line.begin() + 1, line.end());
        std::vector<Dbxy> back(line.rbegin() + 1, line.rend());
        for (int pass = 1; pass < count; ++pass) {
            const std::vector<Dbxy>& next = bClosed || pass % 2 == 0 ? forward : back;
            line.insert(line.end(), next.begin(), next.end());
        }
    }
}

size_t RepeatedPtCnt(const std::vector<std::vector<Dbxy>>& data, int count)
{
    const size_t passes = count < 2 ? 1 : size_t(count);
    size_t cnt = 0;
    for (const std::vector<Dbxy>& line : data)
        cnt += line.size() < 2 ? line.size() : line.size() + (passes - 1) * (line.size() - 1);
    return cnt;
}

bool CWorkCmdMarkArea::Execute()
{
    PolylineList listA, listB;
    DbRect rect;
    {
        auto lock = g_pMarkAreaMgr->LockAreas();
        std::vector<CMarkArea>& areas = g_pMarkAreaMgr->GetAreaVec();
        if (!m_pOwnArea && (m_AreaIdx < 0 || m_AreaIdx >= int(areas.size())))
            throw CExceptionMsg("加工区域不存在");
        CMarkArea& area = m_pOwnArea ? *m_pOwnArea : areas[m_AreaIdx];
        // The lists are copied, so the lock is held only for the copy and not while marking runs.
        listA = area.GetWorkData();
        listB = area.GetWorkData2();
        rect = area.GetRect();
    }
    // Only the first list is repeated; the second goes to the marker as stored.
    RepeatPolylines(listA, m_RepeatCnt);
    if (!GetLog().IsDebug())
        MarkData(listA, listB);
    {
        // The area list may have shrunk during marking, so the index is checked again. An area
        // that is gone is simply not selected.
        auto lock = g_pMarkAreaMgr->LockAreas();
        g_pMarkAreaMgr->ClearAllSel();
        std::vector<CMarkArea>& areas = g_pMarkAreaMgr->GetAreaVec();
        if (m_pOwnArea)
            m_pOwnArea->SetSel(true);
        else if (m_AreaIdx < int(areas.size()))
            areas[m_AreaIdx].SetSel(true);
    }
    GetMarkingServices().CollectViewedRect(rect, m_bOnlySel);
    return true;
}

void CWorkCmdMarkArea::MarkData(const PolylineList& listA, const PolylineList& listB)
{
    // Two durations are logged: whole-second wall time as text, and the stopwatch's precise
    // milliseconds.
    const int64_t startSeconds = GetClock().NowMs() / 1000;
    CWorkTime stopwatch;
    stopwatch.StartPrecise();
    // The cycle count comes from the common flow manager, or 1 without one. A false result is
    // treated as a stop.
    const bool bMarked = CPciMark().StartMarkPci(listA, listB, g_pCommonFlowMgr ? g_pCommonFlowMgr->GetCycleCnt() : 1);
    GetLog().Log(SpanText(GetClock().NowMs() / 1000 - startSeconds));
    GetLog().Log("[ExactSpanTime] = [" + std::to_string(stopwatch.GetPreciseMs()) + "]");
    // The operator stopped the job: the area is not marked whole, and the run ends stopped.
    if (!bMarked)
        throw CWorkStop();
}

void CWorkCmdMarkArea::WriteLog() { GetLog().Log("[WorkCmd][MarkArea]"); }

std::string CWorkCmdMarkArea::GetStepName() const { return "振镜标刻"; }

bool CWorkCmdCameraCatch::Execute()
{
    Dbxy pt;
    // Without a camera, the command fails the same way as a missed mark.
    if (m_pCamera && m_pCamera->CatchMarkPt(pt)) {
        if (m_pProduct) {
            if (m_bMark3)
                GetFlowsServices().SetRealMarkPt3(m_pProduct, pt);
            else
                GetFlowsServices().SetRealMarkPt(m_pProduct, pt);
        }
        if (m_pPtVec)
            m_pPtVec->push_back(pt);
        return true;
    }
    if (m_bAlarm)
        GetFlowsServices().SetTrack1Alarm(true);
    throw CExceptionMsg("定位点抓取失败!");
}

void CWorkCmdCameraCatch::WriteLog() { GetLog().Log("[WorkCmd][Camera 抓取mark]"); }

std::string CWorkCmdCameraCatch::GetStepName() const { return "相机抓取定位点"; }

bool CWorkCmdMsg::Execute()
{
    CTipMsg().ShowMsg(m_Msg);
    return true;
}

void CWorkCmdMsg::WriteLog() { GetLog().Log("[WorkCmd]" + m_Msg); }

std::string CWorkCmdMsg::GetStepName() const { return "提示信息"; }

bool CWorkCmdWorkStart::Execute()
{
    g_ModuleDeviceMgr.OnWorkStartAll();
    return true;
}

void CWorkCmdWorkStart::WriteLog() { GetLog().Log("[WorkCmd]CWorkCmdWorkStart"); }

std::string CWorkCmdWorkStart::GetStepName() const { return "加工开始"; }

bool CWorkCmdWorkEnd::Execute()
{
    g_ModuleDeviceMgr.OnWorkEndAll();
    return true;
}

void CWorkCmdWorkEnd::WriteLog() { GetLog().Log("[WorkCmd]CWorkCmdWorkEnd"); }

std::string CWorkCmdWorkEnd::GetStepName() const { return "加工结束"; }
