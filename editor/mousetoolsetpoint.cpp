/*
 * One set-point tool passes each clicked point, in mm, to the global set-point manager; the other
 * ignores clicks.
 */
#include "editor/mousetoolsetpoint.h"

#include "objects/globaldrawmgr.h"
#include "editor/setpointmgr.h"

void CMouseToolPtMoveToCCD::OnLButtonDown(unsigned, CPoint, CDrawContext*) {}

void CMouseToolSetMarkPt::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    g_pSetPointMgr->OnSetPoint(g_pGlobalDrawMgr->LogicPtToDbxy(point));
}
