/*
 * Finds the snap point near the cursor and keeps its marker drawn. UpdateCatchPt gathers the
 * segments near the cursor through the object grid, plus those of the objects being drawn. It then
 * tries node, crossing, line, orthogonal and workpiece points in that order, trying each only
 * while no earlier kind offered a candidate. The candidate nearest the cursor is shown. Markers
 * are drawn with an XOR pen, so drawing the same marker again erases it. m_CurPt records the
 * marker on screen, and a sentinel coordinate means none.
 */
#include "editor/catchpointmgr.h"

#include "editor/editorservices.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolmgr.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/sequentialpoint.h"

#include <cmath>

CCatchPointMgr g_CatchPointMgr;

namespace {

// The coordinate of "no snap point".
constexpr double kNoCatchPt = -10000.123456;

CCatchPoint NoCatchPt()
{
    CCatchPoint pt;
    pt.m_Pt = Dbxy(kNoCatchPt, kNoCatchPt);
    return pt;
}

} // namespace

CCatchPointMgr::CCatchPointMgr() : m_CurPt(NoCatchPt()) {}

bool CCatchPointMgr::HasCatchPt() const { return m_CurPt.m_Pt.x != kNoCatchPt; }

bool CCatchPointMgr::GetCatchPt(CPoint& pt) const
{
    if (!HasCatchPt())
        return false;
    pt = g_pGlobalDrawMgr->DbxyToLogicPt(m_CurPt.m_Pt);
    return true;
}

void CCatchPointMgr::ClearMarker(CDrawContext* pDC)
{
    if (!HasCatchPt())
        return;
    // Drawing the current marker again in XOR removes it from the screen before it is forgotten.
    DrawCatchMarker(m_CurPt, pDC);
    ForgetMarker();
}

// Unlike ClearMarker, this draws nothing: a marker on screen stays there.
void CCatchPointMgr::ForgetMarker() { m_CurPt = NoCatchPt(); }

void CCatchPointMgr::DrawCatchMarker(const CCatchPoint& pt, CDrawContext* pDC) const
{
    const DbRect box = DbRect::InitByCenter(pt.m_Pt.x, pt.m_Pt.y, g_pGlobalDrawMgr->GetMarkerSize());
    const CPen pen = g_pGlobalDrawMgr->GetCatchPen();
    // NODE gets a box and types from CROSS to WORKPIECE get a cross; any other type draws nothing.
    if (pt.m_Type == CCatchPoint::NODE)
        DrawDbRect(pDC, pen, box, true);
    else if (pt.m_Type >= CCatchPoint::CROSS && pt.m_Type <= CCatchPoint::WORKPIECE)
        DrawDbRectCross(pDC, pen, box);
}

void CCatchPointMgr::UpdateCatchPt(const Dbxy& basePt, const Dbxy& cursor, CDrawContext* pDC, bool bIncludeSel)
{
    m_PtVec.clear();
    m_LineVec.clear();
    const DbRect rect = g_pGlobalDrawMgr->GetPickRect2(cursor.x, cursor.y);
    CollectLines(rect, bIncludeSel);

    // Each kind only while no earlier kind has offered a point.
    if (g_pGlobalDrawMgr->IsCatchObjNode())
        CollectNodes(rect);
    if (m_PtVec.empty() && g_pGlobalDrawMgr->IsCatchCrossPoint())
        CollectCrossPts(rect);
    if (m_PtVec.empty() && g_pGlobalDrawMgr->IsCatchObjLine())
        CollectLinePts(rect);
    if (m_PtVec.empty() && g_pGlobalDrawMgr->IsCatchOrthoPoint())
        CollectOrthoPt(basePt, cursor, rect);
    if (m_PtVec.empty() && g_pGlobalDrawMgr->IsCatchCutTrack()
        && g_MouseToolMgr.GetCurToolId() == CMouseToolMgr::TOOL_MEASURE)
        CollectWorkpiece(rect);

    // FindNearest compares with a strict <, so on equal distances the earliest candidate wins.
    CCatchPoint nearest;
    if (!FindNearest(cursor, nearest)) {
        ClearMarker(pDC);
        return;
    }
    ShowCatchPt(nearest, pDC);
}

void CCatchPointMgr::CollectLines(const DbRect& rect, bool bIncludeSel)
{
    CObjList& drawing = g_ObjContainer.GetObjVec();
    m_ObjGrid.GetLinesInRect(drawing, m_LineVec, rect, bIncludeSel);
    CObjList& drawn = g_ObjContainer.GetTempObjList();
    // Nothing more is collected when selected objects are excluded or when the temporary list is
    // the drawing itself, which would repeat its segments.
    if (!bIncludeSel || &drawn == &drawing)
        return;
    // The objects being drawn, but the last one, which follows the cursor.
    const std::vector<Sptr<CObjBase>>& objs = drawn.GetObjVec();
    // Writing i + 1 < size avoids unsigned underflow on an empty list, and it skips the last
    // object.
    for (size_t i = 0; i + 1 < objs.size(); ++i)
        if (!objs[i].IsNull())
            objs[i]->GetLinesInRect(m_LineVec, rect, true);
}

void CCatchPointMgr::ShowCatchPt(const CCatchPoint& pt, CDrawContext* pDC)
{
    // Same point already shown: drawing it again in XOR would erase it.
    if (HasCatchPt() && pt.m_Pt == m_CurPt.m_Pt)
        return;
    // The old marker must be erased while m_CurPt still holds it, before it is overwritten.
    ClearMarker(pDC);
    DrawCatchMarker(pt, pDC);
    m_CurPt = pt;
}

void CCatchPointMgr::AddCandidate(const Dbxy& pt, int type)
{
    // Dropping non-finite points keeps NaN out of FindNearest, where every comparison with NaN is
    // false.
    if (!std::isfinite(pt.x) || !std::isfinite(pt.y))
        return;
    m_PtVec.push_back(CCatchPoint{pt, type});
}

bool CCatchPointMgr::FindNearest(const Dbxy& cursor, CCatchPoint& out) const
{
    bool bFound = false;
    double best = 0.0;
    for (const CCatchPoint& pt : m_PtVec) {
        const double dist = CalDistance(cursor, pt.m_Pt);
        if (!bFound || dist < best) {
            bFound = true;
            best = dist;
            out = pt;
        }
    }
    return bFound;
}

void CCatchPointMgr::CollectNodes(const DbRect& rect)
{
    for (const DbLine& line : m_LineVec)
        for (const CDataPoint* pPt : {&line.m_pt1, &line.m_pt2})
            if (pPt->IsNode() && IsPtInRect(pPt->GetPt(), rect))
                AddCandidate(pPt->GetPt(), CCatchPoint::NODE);
}

void CCatchPointMgr::CollectCrossPts(const DbRect& rect)
{
    const size_t cnt = m_LineVec.size();
    // Each pair is tested once (j > i), so the cost grows with the square of the collected
    // segments.
    for (size_t i = 0; i < cnt; ++i) {
        const Dbxy a1 = m_LineVec[i].m_pt1.GetPt();
        const Dbxy a2 = m_LineVec[i].m_pt2.GetPt();
        for (size_t j = i + 1; j < cnt; ++j) {
            // Pairs with a common point are skipped, so their shared point is not offered as a
            // crossing.
            if (m_LineVec[i].HasCommonPt(m_LineVec[j]))
                continue;
            const Dbxy b1 = m_LineVec[j].m_pt1.GetPt();
            const Dbxy b2 = m_LineVec[j].m_pt2.GetPt();
            if (!IsLineCross(a1, a2, b1, b2))
                continue;
            const Dbxy cross = GetLineCrossPt(a1, a2, b1, b2);
            if (IsPtInRect(cross, rect))
                AddCandidate(cross, CCatchPoint::CROSS);
        }
    }
}

void CCatchPointMgr::CollectLinePts(const DbRect& rect)
{
    for (const DbLine& line : m_LineVec) {
        const Dbxy p1 = line.m_pt1.GetPt();
        const Dbxy p2 = line.m_pt2.GetPt();
        // Only segments crossing the rect with both ends outside count; an end inside the rect is
        // left to the node kind.
        if (IsPtInRect(p1, rect) || IsPtInRect(p2, rect))
            continue;
        AddCandidate(GetLineRectCrossCenter(p1, p2, rect), CCatchPoint::CROSS);
    }
}

void CCatchPointMgr::CollectOrthoPt(const Dbxy& basePt, const Dbxy& cursor, const DbRect& rect)
{
    const DbSize size = rect.GetSize();
    // Example: with a 2 mm wide pick rect, basePt.x = 10 and cursor.x = 10.8 give |0.8| ≤ 1, so
    // the candidate is (10, cursor.y). The x test is tried first.
    if (std::fabs(cursor.x - basePt.x) <= size.w / 2.0)
        AddCandidate(Dbxy(basePt.x, cursor.y), CCatchPoint::ORTHO);
    else if (std::fabs(cursor.y - basePt.y) <= size.h / 2.0)
        AddCandidate(Dbxy(cursor.x, basePt.y), CCatchPoint::ORTHO);
}

void CCatchPointMgr::CollectWorkpiece(const DbRect& rect)
{
    std::vector<CCatchWorkpiece> workpieces;
    GetEditorServices().GetCatchWorkpieces(workpieces);
    const Dbxy center = rect.GetCenterPt();
    const CCatchWorkpiece* pNearest = nullptr;
    double best = 0.0;
    for (const CCatchWorkpiece& wp : workpieces) {
        const double dist = CalDistance(center, wp.m_BasePt);
        // A workpiece counts when the pick rect's centre is within its width of its base point.
        // The nearest wins, and the earlier one on ties.
        if (dist <= wp.m_Width && (!pNearest || dist < best)) {
            pNearest = &wp;
            best = dist;
        }
    }
    if (pNearest)
        AddCandidate(pNearest->m_BasePt, CCatchPoint::WORKPIECE);
}

void DrawDbRect(CDrawContext* pDC, const CPen& pen, const DbRect& rect, bool bXor)
{
    CSequentialPoint outline;
    outline.AddPt(CDataPoint(rect.left, rect.top));
    outline.AddPt(CDataPoint(rect.left, rect.bottom));
    outline.AddPt(CDataPoint(rect.right, rect.bottom));
    outline.AddPt(CDataPoint(rect.right, rect.top));
    outline.AddPt(CDataPoint(rect.left, rect.top));
    // oldRop is used only when bXor is set, to restore the previous mode after drawing.
    const int oldRop = bXor ? pDC->SetROP2(R2_XORPEN) : 0;
    outline.Draw(pDC, pen);
    if (bXor)
        pDC->SetROP2(oldRop);
}

void DrawRectByCorners(CDrawContext* pDC, const CPen& pen, double x1, double y1, double x2, double y2, bool bXor)
{
    // Arguments go in DbRect's order left, right, top, bottom: x1 and x2 become left and right, y1
    // and y2 become top and bottom.
    DrawDbRect(pDC, pen, DbRect(x1, x2, y1, y2), bXor);
}

void DrawDbRectCross(CDrawContext* pDC, const CPen& pen, const DbRect& rect)
{
    // The cross is always XOR-drawn, so the same call at the same place erases it.
    const int oldRop = pDC->SetROP2(R2_XORPEN);
    DrawDiagonalCross(pDC, pen, rect);
    pDC->SetROP2(oldRop);
}
