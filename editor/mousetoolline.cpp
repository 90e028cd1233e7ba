/*
 * Implements the line and polyline tools. Each taken point becomes the start of a new zero-length
 * pending segment. Mouse moves stretch that segment to the cursor and show its length and angle,
 * and typed values fix where it ends. Finish removes the pending segment and commits the rest; the
 * polyline variant first merges the finished segments into one polyline.
 */
#include "editor/mousetoolline.h"

#include "core/logmgr.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolhost.h"
#include "objects/objpline.h"

#include <cmath>

namespace {

const char* const kFirstPrompt = "_line 指定第一点";
const char* const kNextPrompt = "_line 指定线段的[长度] [角度]";
const char* const kMoveMsg = "线段[长度] [角度]";

// The objects this file puts into the list all come from AddPoint and PrepareCommit, and both are
// CObjPline.
CObjPline* GetSegment(CObjBase* pObj) { return static_cast<CObjPline*>(pObj); }

} // namespace

CMouseToolLine::CMouseToolLine() { StartPrompt(kFirstPrompt); }

void CMouseToolLine::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    AddPoint(g_pGlobalDrawMgr->LogicPtToDbxy(point));
}

void CMouseToolLine::OnLButtonUp(unsigned, CPoint, CDrawContext*) {}

void CMouseToolLine::OnRButtonDown(unsigned, CPoint, CDrawContext* pDC)
{
    EraseLastObj(pDC);
    Finish();
}

void CMouseToolLine::OnEscape() { Finish(); }

void CMouseToolLine::OnMouseMove(unsigned, CPoint point, CDrawContext* pDC)
{
    // Before the first point there is no pending segment to stretch.
    if (IsIdle() || m_ObjList.IsEmpty())
        return;
    const Dbxy down = GetDownPt();
    const Dbxy cursor = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    // The pending segment is rebuilt from the down point, where it starts, to the cursor.
    RedrawLastObj(pDC, [&] { GetSegment(m_ObjList.GetLastObj())->CreatLine(down.x, down.y, cursor.x, cursor.y); });
    m_Length = CalDistance(down, cursor);
    m_Angle = CalLineAngle(down, cursor);
    Host().ClearCmdMsg();
    Host().SetCmdMsg(kMoveMsg, FormatValue(m_Length), FormatValue(m_Angle));
}

bool CMouseToolLine::OnCmdLineInput(const std::string& text)
{
    if (GetStep() != 1 || m_ObjList.IsEmpty())
        return false;
    double length = 0.0;
    // The angle defaults to the one last shown, so "10" alone ends the segment 10 mm along the
    // direction the cursor last gave.
    double angle = m_Angle;
    const int cnt = ParseInputValue(text, &length, &angle);
    // Also rejects a NaN length, because !(length > 0.0) is true for NaN.
    if (cnt == 0 || !(length > 0.0) || !std::isfinite(length) || !std::isfinite(angle))
        return false;
    m_Length = length;
    m_Angle = angle;
    const Dbxy down = GetDownPt();
    const Dbxy end = GetPolarPt(down.x, down.y, length, AngleToRadian(angle));
    // The pending segment ends at the typed point, and AddPoint starts the next one there, so
    // consecutive segments meet end to end.
    GetSegment(m_ObjList.GetLastObj())->CreatLine(down.x, down.y, end.x, end.y);
    AddPoint(end);
    Host().RefreshView();
    return true;
}

void CMouseToolLine::AddPoint(const Dbxy& pt)
{
    CObjPline* pSegment = new CObjPline;
    // Zero length until mouse moves stretch it.
    pSegment->CreatLine(pt.x, pt.y, pt.x, pt.y);
    AddObj(pSegment);
    // The first point moves to step 1 and logs its coordinates; later points log the length and
    // angle of the segment they finish.
    if (IsIdle()) {
        GetLog().LogDetail(kFirstPrompt, FormatValue(pt.x), FormatValue(pt.y));
        NextStep();
    } else {
        GetLog().LogDetail(kNextPrompt, FormatValue(m_Length), FormatValue(m_Angle));
    }
    Host().ClearCmdLine();
    Host().SetCmdPrompt(kNextPrompt);
    // The new pending segment's start; OnMouseMove and typed input measure from it.
    SetDownPt(pt);
}

void CMouseToolLine::Finish()
{
    // The pending segment is the last object; it is removed so it is not committed.
    m_ObjList.DelLastObj();
    PrepareCommit();
    CommitObjs();
    Host().ClearCmdLine();
    SetStep(kStepFinished);
    EndOperation();
}

void CMouseToolPline::PrepareCommit()
{
    if (m_ObjList.IsEmpty())
        return;
    const std::vector<Sptr<CObjBase>>& segments = m_ObjList.GetObjVec();
    CObjPline* pJoined = new CObjPline;
    // The first segment gives two nodes and each later segment adds its last point: segments A→B,
    // B→C and C→D give A, B, C, D. This works because each segment starts where the previous one
    // ended.
    pJoined->CreatLine(segments.front()->GetFirstPt().x, segments.front()->GetFirstPt().y,
                       segments.front()->GetLastPt().x, segments.front()->GetLastPt().y);
    for (size_t i = 1; i < segments.size(); ++i)
        pJoined->AddPt(CDataPoint(segments[i]->GetLastPt(), true));
    pJoined->UpdateCatchPts();
    // Only the joined polyline is left to commit.
    m_ObjList.Clear();
    AddObj(pJoined);
}
