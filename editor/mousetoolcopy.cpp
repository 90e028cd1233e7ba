#include "editor/mousetoolcopy.h"

#include "objects/commanddrawing.h"
#include "objects/commandstack.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolhost.h"
#include "objects/objcontainer.h"

namespace {

const char* const kBasePrompt = "_copy 指定基点";

} // namespace

CMouseToolCopy::CMouseToolCopy() { StartPrompt(kBasePrompt); }

void CMouseToolCopy::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    if (IsFinished())
        return;
    // The copies of the previous click are placed at its offset.
    m_ObjList.Transform(MovePar(m_dx, m_dy), true);
    m_ObjList.NotSelectAll();
    g_ObjContainer.CloneObjTo(m_ObjList, true);
    const Dbxy pt = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    if (IsIdle()) {
        m_BasePt = pt;
        SetTempRectFromSel();
        NextStep();
        return;
    }
    m_dx = pt.x - m_BasePt.x;
    m_dy = pt.y - m_BasePt.y;
    // The preview drawn here stays on the screen as the mark of this copy.
    SetFirstMove(true);
}

void CMouseToolCopy::OnLButtonUp(unsigned, CPoint, CDrawContext*) {}

void CMouseToolCopy::OnMouseMove(unsigned, CPoint point, CDrawContext* pDC)
{
    if (GetStep() != 1)
        return;
    FollowOffset(pDC, m_BasePt, point);
}

void CMouseToolCopy::OnEscape() { EndOperation(); }

void CMouseToolCopy::EndOperation()
{
    m_ObjList.DelSelObj();
    if (!m_ObjList.IsEmpty()) {
        g_ObjContainer.AddObjList(m_ObjList);
        // The copies are in the drawing already: the command is recorded, not executed.
        g_CommandStack.AddCommandObjs(Sptr<CCommandBase>(new CCommandCopy), m_ObjList);
        m_ObjList.Clear();
    }
    CMouseTool::EndOperation();
    SetStep(kStepFinished);
}
