#pragma once
// Object snap (g_CatchPointMgr): on every mouse move of a snapping tool it collects the characteristic points
// around the cursor (nodes, crossings, points on segments, the orthogonal point of the tool's base point,
// workpiece positions while measuring), keeps the nearest of the first kind that offers any as the snap point
// and marks it with an XOR marker. Also the box-outline helpers every overlay uses. User-interface thread only.
#include "core/drawcontext.h"
#include "core/geometry.h"
#include "editor/catchobjgrid.h"
#include "objects/datapoint.h"

#include <vector>

// One snap candidate.
struct CCatchPoint {
    enum Type { NODE = 0, CROSS = 1, ORTHO = 2, WORKPIECE = 3 };  // CROSS: a crossing or a point on a segment

    Dbxy m_Pt;  // mm
    int m_Type = NODE;
};

class CCatchPointMgr {
public:
    CCatchPointMgr();

    // Recomputes the candidates around the cursor (mm) and the snap point, and moves the marker. bIncludeSel:
    // selected objects and the objects being drawn (but the last) are candidates too.
    void UpdateCatchPt(const Dbxy& basePt, const Dbxy& cursor, CDrawContext* pDC, bool bIncludeSel);
    // The snap point in logical units; false when there is none.
    bool GetCatchPt(CPoint& pt) const;
    bool HasCatchPt() const;
    const CCatchPoint& GetCurCatchPt() const { return m_CurPt; }
    // Erases the marker (drawn once more in XOR) and forgets the snap point.
    void ClearMarker(CDrawContext* pDC);
    // Forgets the snap point without drawing: a repaint has already covered its marker.
    void ForgetMarker();
    // Drops the grid of the drawing's objects; the next update builds it afresh. Called at every paint of the
    // view and every tool change.
    void ClearObjGrid() { m_ObjGrid.Clear(); }
    // Square of 6 pixels half size: a node as its outline, other kinds as its diagonals, all in XOR.
    void DrawCatchMarker(const CCatchPoint& pt, CDrawContext* pDC) const;

    // The last update's candidates, in the order collected.
    const std::vector<CCatchPoint>& GetCandidates() const { return m_PtVec; }

private:
    // The segments with snap points around the cursor, as CObjContainer::GetLinesInRect gives them.
    void CollectLines(const DbRect& rect, bool bIncludeSel);
    void CollectNodes(const DbRect& rect);
    void CollectCrossPts(const DbRect& rect);
    void CollectLinePts(const DbRect& rect);
    void CollectOrthoPt(const Dbxy& basePt, const Dbxy& cursor, const DbRect& rect);
    void CollectWorkpiece(const DbRect& rect);
    // Skips points that are not finite, so that no NaN reaches the nearest-point choice.
    void AddCandidate(const Dbxy& pt, int type);
    // Nearest candidate to the cursor, the first on equal distances; false when there is none.
    bool FindNearest(const Dbxy& cursor, CCatchPoint& out) const;
    void ShowCatchPt(const CCatchPoint& pt, CDrawContext* pDC);

    CCatchObjGrid m_ObjGrid;
    std::vector<DbLine> m_LineVec;
    std::vector<CCatchPoint> m_PtVec;
    CCatchPoint m_CurPt;
};

extern CCatchPointMgr g_CatchPointMgr;

// Closed outline of the box (mm) through (left, top), (left, bottom), (right, bottom), (right, top),
// (left, top); with bXor in R2_XORPEN (the previous raster operation is restored).
void DrawDbRect(CDrawContext* pDC, const CPen& pen, const DbRect& rect, bool bXor);
void DrawRectByCorners(CDrawContext* pDC, const CPen& pen, double x1, double y1, double x2, double y2, bool bXor);
// The two diagonals of the box, always in R2_XORPEN.
void DrawDbRectCross(CDrawContext* pDC, const CPen& pen, const DbRect& rect);
