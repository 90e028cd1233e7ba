/*
 * The stretch tool turns a drag of a selection handle into one stretch record per axis, built from
 * the easy-operation manager's anchor, size and delta, and previews it on the temporary object.
 * The release wraps the last records in a single stretch command chosen by handle group, then ends
 * the tool. Handles 1-2 touch X only, 3-4 touch Y only, and the rest touch both axes.
 */
#include "editor/mousetoolstretch.h"

#include "objects/commandstack.h"
#include "objects/commandtransform.h"
#include "objects/easyoperationmgr.h"

#include <cmath>

namespace {

bool IsXOnlyHandle(int handle) { return handle == 1 || handle == 2; }
bool IsYOnlyHandle(int handle) { return handle == 3 || handle == 4; }
bool IsCornerHandle(int handle) { return handle >= 5 && handle <= 8; }

// With no manager the handle is 0, which is in no group, so a release sets both the X and the Y
// record.
int CurHandle() { return g_pEasyOperationMgr ? g_pEasyOperationMgr->GetCurHandle() : 0; }

} // namespace

void CMouseToolStretch::OnLButtonUp(unsigned, CPoint, CDrawContext*)
{
    const int handle = CurHandle();
    auto* pStretch = new CCommandStretch;
    Sptr<CCommandBase> cmd(pStretch);
    // Y-only handles use the Y record alone; X-only handles use the X record alone; every other
    // handle uses X first and then Y as the second record.
    if (IsYOnlyHandle(handle)) {
        pStretch->SetTransformPar(m_StretchY);
    } else {
        pStretch->SetTransformPar(m_StretchX);
        if (!IsXOnlyHandle(handle))
            pStretch->SetSecondTransformPar(m_StretchY);
    }
    if (g_CommandStack.AddCommand(cmd))
        cmd->Execute();
    EndOperation();
    SetStep(kStepFinished);
}

Dbxy CMouseToolStretch::EvenCornerDrag(const Dbxy& basePt, const Dbxy& curPt)
{
    const double dx = curPt.x - basePt.x;
    const double dy = curPt.y - basePt.y;
    Dbxy pt = curPt;
    // The smaller offset wins: base (0,0) and cursor (3,10) give (3,3), and cursor (-8,-2) gives
    // (-2,-2).
    if (std::fabs(dy) > std::fabs(dx))
        pt.y = curPt.y > basePt.y ? basePt.y + std::fabs(dx) : basePt.y - std::fabs(dx);
    else
        pt.x = curPt.x > basePt.x ? basePt.x + std::fabs(dy) : basePt.x - std::fabs(dy);
    return pt;
}

CTransformPar CMouseToolStretch::MakeStretch(int axis, const Dbxy& basePt, const Dbxy& curPt)
{
    const Dbxy delta = g_pEasyOperationMgr->GetStretchDelta(basePt, curPt);
    CTransformPar par;
    par.m_Type = CTransformPar::STRETCH;
    par.m_Axis = axis;
    par.m_BasePt = g_pEasyOperationMgr->GetAnchorPt();
    par.m_OldSize = g_pEasyOperationMgr->GetSelSize(axis);
    par.m_SizeDiff = axis == 0 ? delta.x : delta.y;
    // The new size is the old size plus the axis delta, so dragging a 40 mm side by -10 gives 30.
    par.m_NewSize = par.m_OldSize + par.m_SizeDiff;
    return par;
}

void CMouseToolStretch::DragTo(const Dbxy& basePt, const Dbxy& curPt)
{
    // The preview first gets a default transform record, then the axis stretches are applied to
    // m_TempObj2 in turn.
    ApplyTransform(CTransformPar());
    if (!g_pEasyOperationMgr)
        return;
    const int handle = CurHandle();
    const Dbxy cur = IsCornerHandle(handle) ? EvenCornerDrag(basePt, curPt) : curPt;
    if (!IsYOnlyHandle(handle)) {
        m_StretchX = MakeStretch(0, basePt, cur);
        m_TempObj2.Transform(m_StretchX);
    }
    if (IsXOnlyHandle(handle))
        return;
    m_StretchY = MakeStretch(1, basePt, cur);
    m_TempObj2.Transform(m_StretchY);
}
