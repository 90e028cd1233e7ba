/*
 * The pointer tool opens a box on the first press and closes it on the second. A release at step 1
 * may already select by click, and then the box is dropped. While the box is open, mouse moves
 * redraw the rubber band in XOR, erasing the previous frame before drawing the next. SelectAtPt
 * and CloseBox end every selection by refreshing the view and returning to idle.
 */
#include "editor/mousetoolpointer.h"

#include "editor/catchpointmgr.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolhost.h"
#include "objects/objcontainer.h"

#include <algorithm>

namespace {

// The click pick square is a tenth of the normal pick square, so a click selects only what lies
// very near it.
constexpr double kClickPickFactor = 0.1;

} // namespace

void CMouseToolPointer::OnLButtonDown(unsigned, CPoint point, CDrawContext* pDC)
{
    if (IsIdle()) {
        SetDownPt(point);
        NextStep();
        return;
    }
    // Any press at step 1 closes the box, at the press point.
    CloseBox(g_pGlobalDrawMgr->LogicPtToDbxy(point), pDC);
}

void CMouseToolPointer::OnLButtonUp(unsigned, CPoint point, CDrawContext*)
{
    if (IsIdle() || !g_pGlobalDrawMgr->IsPointSel())
        return;
    // When the click selects nothing, step 1 stays, so the box remains open and the next press
    // closes it.
    if (!SelectAtPt(g_pGlobalDrawMgr->LogicPtToDbxy(point)))
        return;
    Host().RefreshView();
    SetStep(kStepIdle);
}

void CMouseToolPointer::OnMouseMove(unsigned, CPoint point, CDrawContext* pDC)
{
    if (IsIdle())
        return;
    if (g_pGlobalDrawMgr->IsRectSel()) {
        if (HasLastPt())
            XorDrawBox(g_pGlobalDrawMgr->LogicPtToDbxy(GetLastPt()), pDC);
        XorDrawBox(g_pGlobalDrawMgr->LogicPtToDbxy(point), pDC);
    }
    // The last point is kept even without box selection, which is what lets CloseBox erase only a
    // box that was drawn.
    SetLastPt(point);
}

bool CMouseToolPointer::SelectAtPt(const Dbxy& pt)
{
    return g_ObjContainer.SelectByRect(g_pGlobalDrawMgr->GetPickRect(pt.x, pt.y, kClickPickFactor), false);
}

void CMouseToolPointer::CloseBox(const Dbxy& pt, CDrawContext* pDC)
{
    const Dbxy down = GetDownPt();
    // Only the box that is on the screen is erased (none after a repaint or before the first move).
    if (g_pGlobalDrawMgr->IsRectSel() && HasLastPt())
        XorDrawBox(g_pGlobalDrawMgr->LogicPtToDbxy(GetLastPt()), pDC);
    // The corners are ordered by min and max, so the box is the same whichever way it was dragged.
    const DbRect box(std::min(down.x, pt.x), std::max(down.x, pt.x), std::max(down.y, pt.y),
                     std::min(down.y, pt.y));
    if (box.IsEmpty()) {
        if (g_pGlobalDrawMgr->IsPointSel())
            SelectAtPt(pt);
    } else if (g_pGlobalDrawMgr->IsRectSel()) {
        // A box dragged towards larger x passes true; one dragged left, or with no x change,
        // passes false.
        g_ObjContainer.SelectByRect(box, pt.x > down.x);
        Host().SelectMarkAreaByPt(box.GetCenterPt());
    }
    Host().RefreshView();
    ClearPts();
    SetStep(kStepIdle);
}

void CMouseToolPointer::XorDrawBox(const Dbxy& pt, CDrawContext* pDC) const
{
    const Dbxy down = GetDownPt();
    DrawRectByCorners(pDC, g_pGlobalDrawMgr->GetSelRectPen(), down.x, down.y, pt.x, pt.y, true);
}
