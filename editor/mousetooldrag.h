#pragma once
// The press-and-drag tools, whose XOR preview of the selection's box follows the cursor while the left button
// is held (move 5, stretch 19).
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
