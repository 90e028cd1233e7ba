#pragma once
// An ordered list of outline points: the drawing and marking order; a closed outline repeats its first
// point at the end. Objects keep their outline, snap points and fill lines in it, and overlays use it on its
// own as a drawable polyline.
#include "core/drawcontext.h"
#include "core/taggedvalue.h"
#include "objects/datapoint.h"

#include <vector>

class CTransformPar;

class CSequentialPoint {
public:
    void AddPt(const CDataPoint& pt) { m_PtVec.push_back(pt); }
    // Room for cnt points without reallocating.
    void Reserve(int cnt) { m_PtVec.reserve(cnt > 0 ? cnt : 0); }
    void Append(const CSequentialPoint& other);
    void Clear() { m_PtVec.clear(); }
    bool IsEmpty() const { return m_PtVec.empty(); }
    int GetCount() const { return static_cast<int>(m_PtVec.size()); }
    void DelLastPt();
    // NOTE: the list must not be empty.
    Dbxy GetFirstPt() const { return m_PtVec.front().GetPt(); }
    Dbxy GetLastPt() const { return m_PtVec.back().GetPt(); }
    const CDataPoint& operator[](int idx) const { return m_PtVec[idx]; }
    const std::vector<CDataPoint>& GetPtVec() const { return m_PtVec; }

    // Index of the first point equal to pt within 0.00001 on both axes, -1 when none.
    int FindPt(const Dbxy& pt) const;
    // Removes the point at idx when it is a node; otherwise nothing.
    void DelNode(int idx);
    // Moves the point at idx when it is a node (the flag stays); otherwise nothing.
    void SetNodePt(int idx, double x, double y);
    // Inserts a node before the point at idx; idx == count appends, so that a deleted last node can be put
    // back. Any other index inserts nothing.
    void InsertNode(int idx, double x, double y);
    // A node lies in the box (edges included).
    bool HasNodeInRect(const DbRect& rect) const;

    // One point record per point: 10, (12, x), (13, y), (14, node flag), 11.
    void Write(std::vector<TaggedValue>& values) const;
    // Appends one point per point record of the block (absent x, y: 0; absent node flag: false).
    void Read(const TaggedValueBlock& block);

    // bAllInside: every point in the box (true for 0 or 1 points). Otherwise: any segment in the box
    // (IsLineInRect; false for 0 or 1 points).
    bool IsInRect(const DbRect& rect, bool bAllInside) const;
    // The empty default box grown by every point.
    DbRect GetRect() const;
    // Type 4 reverses the order; any other type transforms each point.
    void Transform(const CTransformPar& par);

    // The polyline with the pen (the previous pen is selected again); nothing for fewer than 2 points.
    // The trace step runs after each point.
    void Draw(CDrawContext* pDC, const CPen& pen) const;
    // A filled pick square on every node (the first point in the first-node colour); a closing point equal
    // to the first gets no mark of its own.
    void DrawNodes(CDrawContext* pDC) const;

    // Every segment (previous point, point) with IsLineInRect.
    void GetLinesInRect(std::vector<DbLine>& lines, const DbRect& rect) const;
    // Every point in the box as a segment from the point to itself.
    void GetCatchLinesInRect(std::vector<DbLine>& lines, const DbRect& rect) const;
    // Appends the points as one polyline (an empty list appends an empty polyline).
    void CollectPtData(std::vector<std::vector<Dbxy>>& data) const;

private:
    std::vector<CDataPoint> m_PtVec;
};

// The two diagonals of the box, (left, top)-(right, bottom) and (right, top)-(left, bottom), each drawn as a
// two-point list with the pen.
void DrawDiagonalCross(CDrawContext* pDC, const CPen& pen, const DbRect& rect);
