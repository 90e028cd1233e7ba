/*
 * Implements the two selection-moving tools. The move tool works out offsets in DragTo and moves
 * the preview with a move record. On release it moves the selection by the last offsets and ends
 * at step 6. The move-by-base-point tool stores the base point and box on the first point. A
 * second point or typed values then set the offsets, which Finish applies at step 1.
 */
#include "editor/mousetoolmove.h"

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
    // Base (10, 5) and cursor (13, 1) give dx 3 and dy -4.
    m_dx = curPt.x - basePt.x;
    m_dy = curPt.y - basePt.y;
    ApplyTransform(MovePar(m_dx, m_dy));
}

// ---- CMouseToolMove2

CMouseToolMove2::CMouseToolMove2() : CMouseToolTwoPoint(kBasePrompt, kOffsetPrompt) {}

void CMouseToolMove2::TakeFirstPoint(const Dbxy& pt)
{
    SetDownPt(pt);
    SetTempRectFromSel();
}

void CMouseToolMove2::TakeSecondPoint(const Dbxy& pt)
{
    // A second point outside step 1 is ignored.
    if (GetStep() != 1)
        return;
    m_dx = pt.x - GetDownPt().x;
    m_dy = pt.y - GetDownPt().y;
    EndOperation();
}

void CMouseToolMove2::FollowCursor(CDrawContext* pDC, CPoint point)
{
    if (GetStep() != 1)
        return;
    FollowOffset(pDC, GetDownPt(), point);
    Host().SetCmdMsg(kMoveMsg, FormatValue(m_dx), FormatValue(m_dy));
}

void CMouseToolMove2::Finish()
{
    Host().ClearCmdLine();
    // Ending before a base point has been taken moves nothing.
    if (GetStep() == 1)
        g_ObjContainer.MoveSelObj(m_dx, m_dy);
}

bool CMouseToolMove2::TakeTypedValues(const std::string& text)
{
    double dx = 0.0;
    double dy = 0.0;
    // Both values are required, so "5" alone is rejected; only the offsets are stored here.
    if (ParseInputValue(text, &dx, &dy) != 2)
        return false;
    m_dx = dx;
    m_dy = dy;
    return true;
}
