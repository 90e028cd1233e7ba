#pragma once
// The tools that move the selection. The move tool (5) drags it: the hover switch makes it current over the
// selection, the press takes the down point, the release moves the selection by the drag. The move-by-base-
// point tool (6) takes a base point and then a second point or typed offsets "dx,dy". Both are single-use and
// make one move command (none without a selection). Steps: 0 before the first point, 1 while moving, 6 ended.
#include "editor/mousetooldrag.h"

class CMouseToolMove : public CMouseToolDrag {
public:
    // Moves the selection by the last drag, also by (0, 0) when the mouse did not move.
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // Preview and offsets follow the move from basePt to curPt (mm).
    void DragTo(const Dbxy& basePt, const Dbxy& curPt) override;
    bool IsOneShot() const override { return true; }

    double GetDx() const { return m_dx; }  // mm
    double GetDy() const { return m_dy; }  // mm

private:
    double m_dx = 0.0;  // mm
    double m_dy = 0.0;  // mm
};

class CMouseToolMove2 : public CMouseToolOffset {
public:
    CMouseToolMove2();

    // The first click takes the base point, the second the target.
    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // At step 1 the selection is moved by the offsets (Escape and a right click too: by the offset last
    // shown); the tool ends at step 6.
    void EndOperation() override;
    // At step 1: "dx,dy" (mm, any sign) moves the selection by that much.
    bool OnCmdLineInput(const std::string& text) override;
    bool IsOneShot() const override { return true; }
};
