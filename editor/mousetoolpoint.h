#pragma once
// The point tool (18): every left click makes a point object in the drawing, each its own undo step. It stays
// at step 0 and active until cancelled; it has no prompt.
#include "editor/mousetool.h"

class CMouseToolOnePoint : public CMouseTool {
public:
    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
};
