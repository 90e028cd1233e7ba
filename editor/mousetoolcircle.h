#pragma once
// The circle tool (4, single-use): a first click fixes the centre, the cursor or a typed "diameter" or
// "diameter,sides" the size; the result is a regular polygon of the tool's number of sides. Steps: 0 before
// the first click, 1 while dragging or waiting for typed values, 6 finished.
#include "editor/mousetooltwopoint.h"

class CMouseToolCircle : public CMouseToolTwoPoint {
public:
    static constexpr int kDefaultSides = 100;
    // NOTE: typed side counts are capped here (a tenth of a degree a side), so that a huge count can neither
    // overflow nor build a circle without end.
    static constexpr int kMaxSides = 3600;

    CMouseToolCircle();

    double GetRadius() const { return m_Radius; }  // mm
    int GetSideCnt() const { return m_SideCnt; }
    // (s / 4 truncated) x 4 within [4, kMaxSides].
    static int NormalizeSides(double sides);

private:
    void TakeFirstPoint(const Dbxy& pt) override;
    void FollowCursor(CDrawContext* pDC, CPoint point) override;
    // "d" (100 sides) or "d,s"; d > 0; s becomes a multiple of 4, at least 4, at most kMaxSides.
    bool TakeTypedValues(const std::string& text) override;
    // Logs diameter and sides and commits the circle (nothing after Esc, which dropped it).
    void Finish() override;
    void RebuildCircle(int edgeCnt);

    double m_Radius = 0.0;  // mm
    int m_SideCnt = kDefaultSides;
};
