#pragma once
// The rectangle tool (1, single-use): a first click fixes a corner, the cursor or a typed "width,height"
// the other; the result is a closed polyline marked as a rectangle object. Steps: 0 before the first click,
// 1 while dragging or waiting for typed values, 6 finished.
#include "editor/mousetool.h"

class CMouseToolRect : public CMouseTool {
public:
    CMouseToolRect();

    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // Logs the size, commits the rectangle (nothing after Esc, which dropped it) and finishes.
    void EndOperation() override;
    // At step 1: exactly two numbers, both > 0; each takes the sign of the dragged size.
    bool OnCmdLineInput(const std::string& text) override;
    bool IsOneShot() const override { return true; }

    double GetWidth() const { return m_Width; }    // mm, signed
    double GetHeight() const { return m_Height; }  // mm, signed

private:
    void RebuildRect();

    double m_Width = 0.0;   // mm, signed
    double m_Height = 0.0;  // mm, signed
};
