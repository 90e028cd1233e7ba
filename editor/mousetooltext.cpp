/*
 * The text and barcode tools share one click handler, which differs only by NewObj. A press at
 * idle creates the object at the snapped point with the current font through a create command. Any
 * press then finishes the tool.
 */
#include "editor/mousetooltext.h"

#include "editor/mousetoolhost.h"
#include "objects/commanddrawing.h"
#include "objects/commandstack.h"
#include "objects/globaldrawmgr.h"
#include "objects/objbarcode.h"
#include "objects/objtxt.h"

CObjString* CMouseToolText::NewObj() const { return new CObjTxt; }

CObjString* CMouseToolBarCode::NewObj() const { return new CObjBarCode; }

void CMouseToolText::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    if (GetStep() == kStepIdle) {
        const Dbxy pt = g_pGlobalDrawMgr->LogicPtToDbxy(point);
        CObjString* pObj = NewObj();
        pObj->SetBasePt(pt.x, pt.y);
        // The font is set before Update, so the object is built with it.
        pObj->SetCurFont();
        pObj->Update();
        CObjList objs;
        objs.AddNewObj(pObj);
        Sptr<CCommandBase> cmd(new CCommandCreat);
        if (g_CommandStack.AddCommandObjs(cmd, objs))
            cmd->Execute();
        Host().RefreshView();
    }
    // Even a press that created nothing finishes the tool.
    SetStep(kStepFinished);
    EndOperation();
}
