#pragma once
// The rectangle tool (1, single-use): a first click fixes a corner, the cursor or a typed "width,height"
// the other; the result is a closed polyline marked as a rectangle object. Steps: 0 before the first click,
// 1 while dragging or waiting for typed values, 6 finished.
#include "editor/mousetooltwopoint.h"

class CMouseToolRect : public CMouseToolTwoPoint {
public:
    CMouseToolRect();

    double GetWidth() const { return m_Width; }    // mm, signed
    double GetHeight() const { return m_Height; }  // mm, signed

private:
    void TakeFirstPoint(const Dbxy& pt) override;
    void FollowCursor(CDrawContext* pDC, CPoint point) override;
    // Exactly two numbers, both > 0; each takes the sign of the dragged size.
    bool TakeTypedValues(const std::string& text) override;
    // Logs the size and commits the rectangle (nothing after Esc, which dropped it).
    void Finish() override;
    void RebuildRect();

    double m_Width = 0.0;   // mm, signed
    double m_Height = 0.0;  // mm, signed
};
