#pragma once
// The circle tool (4, single-use): a first click fixes the centre, the cursor or a typed "diameter" or
// "diameter,sides" the size; the result is a regular polygon of the tool's number of sides. Steps: 0 before
// the first click, 1 while dragging or waiting for typed values, 6 finished.
#include "editor/mousetool.h"

class CMouseToolCircle : public CMouseTool {
public:
    static constexpr int kDefaultSides = 100;
    // NOTE: typed side counts are capped here (a tenth of a degree a side), so that a huge count can neither
    // overflow nor build a circle without end.
    static constexpr int kMaxSides = 3600;

    CMouseToolCircle();

    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // Logs diameter and sides, commits the circle (nothing after Esc, which dropped it) and finishes.
    void EndOperation() override;
    // At step 1: "d" (100 sides) or "d,s"; d > 0; s becomes a multiple of 4, at least 4, at most kMaxSides.
    bool OnCmdLineInput(const std::string& text) override;
    bool IsOneShot() const override { return true; }

    double GetRadius() const { return m_Radius; }  // mm
    int GetSideCnt() const { return m_SideCnt; }
    // (s / 4 truncated) x 4 within [4, kMaxSides].
    static int NormalizeSides(double sides);

private:
    void RebuildCircle(int edgeCnt);

    double m_Radius = 0.0;  // mm
    int m_SideCnt = kDefaultSides;
};
