#include "editor/mousetoolmove.h"

#include "core/logmgr.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolhost.h"
#include "objects/objcontainer.h"

namespace {

const char* const kBasePrompt = "_move 指定基点";
const char* const kOffsetPrompt = "_move指定移动距离[x 方向][y 方向]";
const char* const kMoveMsg = "移动距离[x 方向] [y 方向]";

} // namespace

// ---- CMouseToolMove

void CMouseToolMove::OnLButtonUp(unsigned, CPoint, CDrawContext*)
{
    g_ObjContainer.MoveSelObj(m_dx, m_dy);
    EndOperation();
    SetStep(kStepFinished);
}

void CMouseToolMove::DragTo(const Dbxy& basePt, const Dbxy& curPt)
{
    m_dx = curPt.x - basePt.x;
    m_dy = curPt.y - basePt.y;
    ApplyTransform(MovePar(m_dx, m_dy));
}

// ---- CMouseToolMove2

CMouseToolMove2::CMouseToolMove2() { StartPrompt(kBasePrompt); }

void CMouseToolMove2::OnLButtonDown(unsigned, CPoint point, CDrawContext*)
{
    const Dbxy pt = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    if (IsIdle()) {
        SetDownPt(pt);
        GetLog().LogDetail(kBasePrompt, FormatValue(pt.x), FormatValue(pt.y));
        Host().ClearCmdLine();
        Host().SetCmdPrompt(kOffsetPrompt);
        NextStep();
        SetTempRectFromSel();
        return;
    }
    if (GetStep() != 1)
        return;
    m_dx = pt.x - GetDownPt().x;
    m_dy = pt.y - GetDownPt().y;
    EndOperation();
}

void CMouseToolMove2::OnLButtonUp(unsigned, CPoint, CDrawContext*) {}

void CMouseToolMove2::OnMouseMove(unsigned, CPoint point, CDrawContext* pDC)
{
    if (GetStep() != 1)
        return;
    FollowCursor(pDC, GetDownPt(), point);
    Host().SetCmdMsg(kMoveMsg, FormatValue(m_dx), FormatValue(m_dy));
}

void CMouseToolMove2::EndOperation()
{
    Host().ClearCmdLine();
    if (GetStep() == 1)
        g_ObjContainer.MoveSelObj(m_dx, m_dy);
    CMouseTool::EndOperation();
    SetStep(kStepFinished);
}

bool CMouseToolMove2::OnCmdLineInput(const std::string& text)
{
    if (GetStep() != 1)
        return false;
    double dx = 0.0;
    double dy = 0.0;
    if (ParseInputValue(text, &dx, &dy) != 2)
        return false;
    m_dx = dx;
    m_dy = dy;
    EndOperation();
    return true;
}
