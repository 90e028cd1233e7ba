#pragma once
// The tools that move the selection. The move tool (5) drags it: the hover switch makes it current over the
// selection, the press takes the down point, the release moves the selection by the drag. The move-by-base-
// point tool (6) takes a base point and then a second point or typed offsets "dx,dy". Both are single-use and
// make one move command (none without a selection). Steps: 0 before the first point, 1 while moving, 6 ended.
#include "editor/mousetooldrag.h"
#include "editor/mousetooltwopoint.h"

class CMouseToolMove : public CMouseToolDrag {
public:
    // Moves the selection by the last drag, also by (0, 0) when the mouse did not move.
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // Preview and offsets follow the move from basePt to curPt (mm).
    void DragTo(const Dbxy& basePt, const Dbxy& curPt) override;
    bool IsOneShot() const override { return true; }
};

class CMouseToolMove2 : public CMouseToolTwoPoint {
public:
    CMouseToolMove2();

private:
    // The first click takes the base point, the second the target.
    void TakeFirstPoint(const Dbxy& pt) override;
    void TakeSecondPoint(const Dbxy& pt) override;
    void FollowCursor(CDrawContext* pDC, CPoint point) override;
    // "dx,dy" (mm, any sign) moves the selection by that much.
    bool TakeTypedValues(const std::string& text) override;
    // At step 1 the selection is moved by the offsets (Escape and a right click too: by the offset last
    // shown).
    void Finish() override;
};
