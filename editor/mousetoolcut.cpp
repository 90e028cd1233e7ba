/*
 * Trim tool. A click picks an object and the segment of it under the pick square, then finds where
 * other segments of the drawing cross that segment. It removes the part of the object between the
 * two crossings, or a crossing and a segment end, that enclose the click. The object is replaced
 * by up to two polylines, the points before the cut and those after it. These are recorded as one
 * cut command holding the old object and the pieces. The click's place on the segment is taken
 * from where the segment meets the pick square, so a square covering an end is refused.
 */
#include "editor/mousetoolcut.h"

#include "objects/commanddrawing.h"
#include "objects/commandstack.h"
#include "editor/mousetoolhost.h"
#include "objects/objcontainer.h"
#include "objects/objpline.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBoxMargin = 0.01;  // mm, added across an axis-parallel segment
constexpr double kLineTol = 1e-8;    // mm^2, collinearity as the segment tests of the geometry see it

// Both ends of (a, b) lie on the line through p1 and p2: no single crossing point.
bool IsOnLineOf(const Dbxy& p1, const Dbxy& p2, const Dbxy& a, const Dbxy& b)
{
    return std::fabs(CrossProduct(p1, p2, a)) < kLineTol && std::fabs(CrossProduct(p1, p2, b)) < kLineTol;
}

} // namespace

void CMouseToolCut::OnLButtonDown(unsigned, CPoint point, CDrawContext*) { TrimAt(GetPickRect(point)); }

bool CMouseToolCut::TrimAt(const DbRect& pickRect)
{
    const Sptr<CObjBase> obj = g_ObjContainer.GetObjInRect(pickRect);
    if (obj.IsNull())
        return false;
    Dbxy p1;
    Dbxy p2;
    if (!GetPickedSegment(*obj, pickRect, p1, p2))
        return false;
    // Near an end the square crosses the segment once and the click's place on it is unknown.
    if (IsPtInRect(p1, pickRect) || IsPtInRect(p2, pickRect))
        return false;
    const DbRect segBox = GetSegmentBox(p1, p2);
    const std::vector<Dbxy> crossPts = GetCrossPts(p1, p2, segBox);
    // A trim needs at least one crossing; the segment's ends alone do not bound a cut.
    if (crossPts.empty())
        return false;
    Dbxy c1;
    Dbxy c2;
    if (!FindCutPts(p1, p2, pickRect, crossPts, c1, c2))
        return false;
    CObjList pieces;
    if (!SplitObj(p1, p2, *obj, c1, c2, pieces))
        return false;
    CommitTrim(obj, pieces);
    Host().RefreshView();
    return true;
}

bool CMouseToolCut::GetPickedSegment(const CObjBase& obj, const DbRect& pickRect, Dbxy& p1, Dbxy& p2)
{
    std::vector<DbLine> lines;
    obj.GetLinesInRect(lines, pickRect, true);
    if (lines.empty())
        return false;
    p1 = lines.front().m_pt1.GetPt();
    p2 = lines.front().m_pt2.GetPt();
    return !(p1 == p2);
}

DbRect CMouseToolCut::GetSegmentBox(const Dbxy& p1, const Dbxy& p2)
{
    DbRect box(std::min(p1.x, p2.x), std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::min(p1.y, p2.y));
    // Axis-parallel segments get a margin so that their box is not flat: (0, 5) to (10, 5) gives x
    // 0..10 and y 4.99..5.01.
    if (IsEqual(p1.x, p2.x)) {
        box.left -= kBoxMargin;
        box.right += kBoxMargin;
    }
    if (IsEqual(p1.y, p2.y)) {
        box.bottom -= kBoxMargin;
        box.top += kBoxMargin;
    }
    return box;
}

std::vector<Dbxy> CMouseToolCut::GetCrossPts(const Dbxy& p1, const Dbxy& p2, const DbRect& segBox)
{
    std::vector<DbLine> lines;
    g_ObjContainer.GetLinesInRect(lines, segBox, false);
    std::vector<Dbxy> pts;
    for (const DbLine& line : lines) {
        const Dbxy a = line.m_pt1.GetPt();
        const Dbxy b = line.m_pt2.GetPt();
        // Degenerate, collinear and non-crossing segments are skipped; crossings outside the
        // segment's box are dropped next.
        if (a == b || IsOnLineOf(p1, p2, a, b) || !IsLineCross(p1, p2, a, b))
            continue;
        const Dbxy pt = GetLineCrossPt(p1, p2, a, b);
        if (IsPtInRect(pt, segBox))
            pts.push_back(pt);
    }
    return pts;
}

bool CMouseToolCut::FindCutPts(const Dbxy& p1, const Dbxy& p2, const DbRect& pickRect, std::vector<Dbxy> pts,
                               Dbxy& c1, Dbxy& c2)
{
    // m stands for the click's place on the segment.
    const Dbxy m = GetLineRectCrossCenter(p1, p2, pickRect);
    pts.push_back(m);
    pts.push_back(p1);
    pts.push_back(p2);
    // Along the segment, from the larger x (from the larger y on a vertical segment).
    const bool bVertical = IsEqual(p1.x, p2.x);
    // Example: segment (0, 5) to (10, 5), crossings at x 3 and 7, click at x 5: the order is 10,
    // 7, 5, 3, 0, giving c1 at 7 and c2 at 3.
    std::stable_sort(pts.begin(), pts.end(),
                     [bVertical](const Dbxy& a, const Dbxy& b) { return bVertical ? a.y > b.y : a.x > b.x; });
    const auto it = std::find(pts.begin(), pts.end(), m);
    // With m at either end of the order it has only one neighbour, so no cut is bounded.
    if (it == pts.begin() || it + 1 >= pts.end())
        return false;
    c1 = *(it - 1);
    c2 = *(it + 1);
    return !(c1 == c2);
}

bool CMouseToolCut::SplitObj(const Dbxy& p1, const Dbxy& p2, const CObjBase& obj, const Dbxy& c1, const Dbxy& c2,
                             CObjList& pieces)
{
    const CSequentialPoint& pts = obj.GetPtList();
    const int n = pts.GetCount();
    int k = 0;
    // Finds the first point pair equal to the picked segment in either direction.
    while (k + 1 < n && !IsSameSegment(pts[k].GetPt(), pts[k + 1].GetPt(), p1, p2))
        ++k;
    if (k + 1 >= n)
        return false;
    const Dbxy a = pts[k].GetPt();
    Dbxy nearPt;
    Dbxy farPt;
    // nearPt is the cut point nearer to point k, which ends the first piece; farPt starts the
    // second.
    OrderCutPts(c1, c2, a, nearPt, farPt);
    // Points 0..k, then the near cut point; none when the cut starts at the object's first point.
    if (!(k == 0 && (a == c1 || a == c2))) {
        auto* pFirst = new CObjPline;
        pFirst->AddPt(CDataPoint(pts[0].GetPt(), true));
        for (int i = 1; i <= k; ++i)
            pFirst->AddPt(pts[i]);
        if (!(nearPt == a))
            pFirst->AddPt(CDataPoint(nearPt, true));
        pieces.AddNewObj(pFirst);
    }
    // The far cut point, then points k+1..n-1; none when the cut ends at the object's last point.
    const int next = k + 1;
    // The cut reaches the last point, so there is no second piece.
    if (next == n - 1 && pts[next].GetPt() == farPt)
        return true;
    auto* pSecond = new CObjPline;
    pSecond->AddPt(CDataPoint(farPt, true));
    for (int i = next; i < n; ++i) {
        if (i == n - 1)
            pSecond->AddPt(CDataPoint(pts[i].GetPt(), true));
        else if (!(i == next && pts[i].GetPt() == farPt))
            pSecond->AddPt(pts[i]);
    }
    pieces.AddNewObj(pSecond);
    return true;
}

void CMouseToolCut::OrderCutPts(const Dbxy& c1, const Dbxy& c2, const Dbxy& a, Dbxy& nearPt, Dbxy& farPt)
{
    const bool bFirstNearer = CalDistance(c1, a) < CalDistance(c2, a);
    nearPt = bFirstNearer ? c1 : c2;
    farPt = bFirstNearer ? c2 : c1;
}

bool CMouseToolCut::IsSameSegment(const Dbxy& a, const Dbxy& b, const Dbxy& p1, const Dbxy& p2)
{
    return (a == p1 && b == p2) || (a == p2 && b == p1);
}

void CMouseToolCut::CommitTrim(const Sptr<CObjBase>& obj, const CObjList& pieces)
{
    // m_ObjList is reused to collect the pieces for the container.
    m_ObjList.Clear();
    Sptr<CCommandBase> cmd(new CCommandCut);
    cmd->AddObj(obj);
    for (const Sptr<CObjBase>& piece : pieces.GetObjVec())
        AddPiece(piece, *cmd);
    g_ObjContainer.AddObjList(m_ObjList);
    // The pieces are added to the drawing and the original is deleted here; the command is only
    // recorded, not executed.
    g_CommandStack.AddCommand(cmd);
    g_ObjContainer.DelObj(obj);
}

void CMouseToolCut::AddPiece(const Sptr<CObjBase>& piece, CCommandBase& cmd)
{
    // The same shared piece goes into both the list and the command.
    m_ObjList.AddObj(piece);
    cmd.AddObj(piece);
}
