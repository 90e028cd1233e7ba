#include "editor/mousetooldrag.h"

#include "objects/globaldrawmgr.h"
#include "editor/xordrawline.h"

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
    if (!IsFirstMove())
        DrawTempObj(pDC);
    DragTo(GetDownPt(), g_pGlobalDrawMgr->LogicPtToDbxy(point));
    DrawTempObj(pDC);
    SetFirstMove(false);
}

// ---- CMouseToolOffset

void CMouseToolOffset::FollowCursor(CDrawContext* pDC, const Dbxy& basePt, CPoint point)
{
    if (!IsFirstMove())
        DrawTempObj(pDC);
    MoveRubberLine(*this, pDC, g_pGlobalDrawMgr->GetXorPen(), basePt, point);
    const Dbxy cursor = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    m_dx = cursor.x - basePt.x;
    m_dy = cursor.y - basePt.y;
    ApplyTransform(MovePar(m_dx, m_dy));
    DrawTempObj(pDC);
    SetFirstMove(false);
}
