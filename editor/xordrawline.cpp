/*
 * Draws the mouse tools' rubber lines in XOR mode, so drawing a segment twice erases it.
 */
#include "editor/xordrawline.h"

#include "objects/globaldrawmgr.h"
#include "editor/mousetool.h"

void XorDrawLine(CDrawContext* pDC, const CPen& pen, const CPoint& from, const CPoint& to)
{
    const int oldRop = pDC->SetROP2(R2_XORPEN);
    const CPen oldPen = pDC->SelectPen(pen);
    pDC->MoveTo(from.x, from.y);
    pDC->LineTo(to.x, to.y);
    pDC->SelectPen(oldPen);
    pDC->SetROP2(oldRop);
}

void MoveRubberLine(CMouseTool& tool, CDrawContext* pDC, const CPen& pen, const Dbxy& from, const CPoint& to)
{
    const CPoint start = g_pGlobalDrawMgr->DbxyToLogicPt(from);
    // Erasing first relies on the old line still being on screen; the tool's last point records
    // where that line ends.
    if (tool.HasLastPt())
        XorDrawLine(pDC, pen, start, tool.GetLastPt());
    XorDrawLine(pDC, pen, start, to);
    tool.SetLastPt(to);
}
