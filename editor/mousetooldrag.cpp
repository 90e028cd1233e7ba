/*
 * Builds move records and runs the shared press-and-drag preview. The press stores the down point
 * and the selection's box, then moves to step 1. Each held-button move redraws the XOR preview
 * through the subclass's DragTo.
 */
#include "editor/mousetooldrag.h"

#include "objects/globaldrawmgr.h"

CTransformPar MovePar(double dx, double dy)
{
    CTransformPar par;
    par.m_Type = CTransformPar::MOVE;
    par.m_Offset_x = dx;
    par.m_Offset_y = dy;
    return par;
}

// ---- CMouseToolDrag

void CMouseToolDrag::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    // A second press during a drag is ignored, so the down point stays that of the first press.
    if (!IsIdle())
        return;
    SetDownPt(point);
    SetTempRectFromSel();
    NextStep();
}

void CMouseToolDrag::OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC)
{
    if (!(nFlags & MK_LBUTTON) || IsIdle())
        return;
    // No preview has been drawn before the first move, so only later moves first erase the old XOR
    // preview by drawing it again.
    if (!IsFirstMove())
        DrawTempObj(pDC);
    DragTo(GetDownPt(), g_pGlobalDrawMgr->LogicPtToDbxy(point));
    DrawTempObj(pDC);
    SetFirstMove(false);
}
