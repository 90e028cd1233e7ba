/*
 * Each left click becomes a point object at the snapped position, created through a create command
 * that is executed only when the undo stack accepts it.
 */
#include "editor/mousetoolpoint.h"

#include "objects/commanddrawing.h"
#include "objects/commandstack.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolhost.h"
#include "objects/objpoint.h"

void CMouseToolOnePoint::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    const Dbxy pt = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    CObjPoint* pPoint = new CObjPoint;
    pPoint->SetPt(pt.x, pt.y);
    CObjList objs;
    objs.AddNewObj(pPoint);
    Sptr<CCommandBase> cmd(new CCommandCreat);
    if (g_CommandStack.AddCommandObjs(cmd, objs))
        cmd->Execute();
    Host().RefreshView();
}
