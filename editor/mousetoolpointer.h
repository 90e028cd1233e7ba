#pragma once
// The pointer (tool 0), the resting tool: selects by a click or by a rubber-band box. A box drawn towards
// increasing x selects the objects wholly inside it, one drawn towards decreasing x (or straight up or down)
// every object it touches. Steps: 0 idle, 1 a box is open from the down point.
#include "editor/mousetool.h"

class CMouseToolPointer : public CMouseTool {
public:
    // Step 0: opens a box; step 1: closes it and selects.
    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // Step 1: click selection at the release point.
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // Step 1: the rubber band follows the cursor, with or without a button held.
    void OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC) override;

private:
    // Objects touched by a tenth of the pick square around pt (mm); true when anything got selected.
    static bool SelectAtPt(const Dbxy& pt);
    void CloseBox(const Dbxy& pt, CDrawContext* pDC);
    // The box from the down point to pt (mm), in XOR with the rubber-band pen.
    void XorDrawBox(const Dbxy& pt, CDrawContext* pDC) const;
};
