#pragma once
// The tools whose XOR preview of the selection's box follows the cursor: the press-and-drag tools (move 5,
// stretch 19) and the base-point tools that move the box by the cursor's offset (move by base point 6, copy 8).
#include "editor/mousetool.h"
#include "objects/transformpar.h"

// A move record by (dx, dy) mm.
CTransformPar MovePar(double dx, double dy);

// The press takes the down point and the selection's box (step 1); while the left button is held the
// preview follows DragTo (down point, cursor).
class CMouseToolDrag : public CMouseTool {
public:
    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
};

// Offsets of the cursor from a base point, with a rubber line from the base point and the box moved by them.
class CMouseToolOffset : public CMouseTool {
public:
    double GetDx() const { return m_dx; }  // mm
    double GetDy() const { return m_dy; }  // mm

protected:
    // The previous preview and rubber line erased; offsets := cursor - basePt (mm); both drawn again.
    void FollowCursor(CDrawContext* pDC, const Dbxy& basePt, CPoint point);

    double m_dx = 0.0;  // mm
    double m_dy = 0.0;  // mm
};
