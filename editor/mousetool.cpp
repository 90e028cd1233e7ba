/*
 * Base behaviour shared by the drawing view's tools: default mouse handling, the list of created
 * objects and its commit as one creation command, the step counter, and the XOR preview of the
 * selection's box. m_LastObjShown tracks how the object under construction is on the screen.
 * AddObj resets it to none, OnViewPaint sets it from the object's extent, and EraseLastObj either
 * XOR-draws the object away or asks the host for a repaint. The preview in m_TempObj2 is rebuilt
 * from m_TempObj on every move, so SetTempRectFromSel must run before ApplyTransform or
 * FollowOffset.
 */
#include "editor/mousetool.h"
#include "core/numbertext.h"

#include "objects/commanddrawing.h"
#include "editor/mousetooldrag.h"
#include "objects/commandstack.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolmgr.h"
#include "objects/objcontainer.h"
#include "editor/xordrawline.h"

#include <cstdio>

CMouseTool::CMouseTool() = default;

CMouseTool::~CMouseTool() = default;

void CMouseTool::OnLButtonDown(unsigned, CPoint point, CDrawContext*) { SetDownPt(point); }

void CMouseTool::OnLButtonUp(unsigned, CPoint, CDrawContext*) { EndOperation(); }

void CMouseTool::OnRButtonDown(unsigned, CPoint, CDrawContext*) { Host().OnEscape(); }

void CMouseTool::OnRButtonUp(unsigned, CPoint, CDrawContext*) {}

void CMouseTool::OnMouseMove(unsigned, CPoint, CDrawContext*) {}

void CMouseTool::OnEscape()
{
    // The uncommitted objects are dropped before EndOperation clears the container's objects being
    // drawn, so none of them reaches the undo history.
    m_ObjList.Clear();
    EndOperation();
}

void CMouseTool::EndOperation()
{
    ClearPts();
    // Set again so that the next move draws a fresh preview instead of XOR-erasing one that is
    // already gone.
    m_bFirstMove = true;
    g_ObjContainer.ClearTempObj();
}

bool CMouseTool::OnCmdLineInput(const std::string&) { return false; }

void CMouseTool::DragTo(const Dbxy&, const Dbxy&) {}

void CMouseTool::OnViewPaint()
{
    m_LastPt = CPoint{};
    m_bFirstMove = true;
    // A paint draws the object under construction in its own pen; one without extent shows nothing.
    const CObjBase* pLast = m_ObjList.GetLastObj();
    const DbRect box = pLast ? pLast->GetRect() : DbRect();
    // A box 0 wide and 3 high still counts as painted; only a 0 by 0 box counts as not shown.
    m_LastObjShown = box.Width() > 0.0 || box.Height() > 0.0 ? SHOWN_PAINTED : SHOWN_NONE;
}

void CMouseTool::AddObj(CObjBase* pObj)
{
    // One shared pointer goes into both the created list and the container's temporary list, so
    // both refer to the same object.
    Sptr<CObjBase> obj(pObj);
    m_ObjList.AddObj(obj);
    g_ObjContainer.AddTempObj(obj);
    // A new object is not on the screen yet, so the next RedrawLastObj draws it without erasing
    // first.
    m_LastObjShown = SHOWN_NONE;
}

void CMouseTool::EraseLastObj(CDrawContext* pDC)
{
    if (m_LastObjShown == SHOWN_XOR)
        m_ObjList.XorDrawLastObj(pDC);
    else if (m_LastObjShown == SHOWN_PAINTED)
        RequestRepaint();
    m_LastObjShown = SHOWN_NONE;
}

void CMouseTool::RequestRepaint() { Host().RefreshView(); }

void CMouseTool::CommitObjs()
{
    if (!m_ObjList.IsEmpty()) {
        Sptr<CCommandBase> cmd(new CCommandCreat);
        // Execute runs only when the stack accepted the command with the objects; the list is
        // emptied in either case.
        if (g_CommandStack.AddCommandObjs(cmd, m_ObjList))
            cmd->Execute();
    }
    m_ObjList.Clear();
}

void CMouseTool::NextStep()
{
    // Stops at 5, so kStepFinished (6) can only be reached through SetStep.
    if (m_Step < kStepLast)
        ++m_Step;
}

void CMouseTool::SetDownPt(const CPoint& point) { m_DownPt = g_pGlobalDrawMgr->LogicPtToDbxy(point); }

void CMouseTool::ClearPts()
{
    m_DownPt = Dbxy();
    // (0, 0) is the no-last-point value that HasLastPt tests for.
    m_LastPt = CPoint{};
}

void CMouseTool::SetTempRectFromSel()
{
    const DbRect rect = g_ObjContainer.GetSelRect();
    m_TempObj.ClearPts();
    m_TempObj.CreatRectByEdges(rect.left, rect.right, rect.top, rect.bottom);
}

void CMouseTool::ApplyTransform(const CTransformPar& par)
{
    m_TempObj2.ClearPts();
    // The preview is rebuilt from the unchanged source each time, so offsets do not pile up: two
    // moves to an offset of 5 mm give 5, not 10.
    m_TempObj2.AppendPtList(m_TempObj);
    m_TempObj2.Transform(par);
}

void CMouseTool::DrawTempObj(CDrawContext* pDC)
{
    const int oldRop = pDC->SetROP2(R2_XORPEN);
    m_TempObj2.GetPtList().Draw(pDC, g_pGlobalDrawMgr->GetSelObjPen());
    pDC->SetROP2(oldRop);
}

void CMouseTool::FollowOffset(CDrawContext* pDC, const Dbxy& basePt, CPoint point)
{
    // On the first move nothing is on the screen yet; drawing an old preview here would leave it
    // behind instead of erasing it.
    if (!IsFirstMove())
        DrawTempObj(pDC);
    MoveRubberLine(*this, pDC, g_pGlobalDrawMgr->GetXorPen(), basePt, point);
    const Dbxy cursor = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    // Example: base (10, 10) and cursor (13, 6) give dx 3 and dy -4.
    m_dx = cursor.x - basePt.x;
    m_dy = cursor.y - basePt.y;
    ApplyTransform(MovePar(m_dx, m_dy));
    DrawTempObj(pDC);
    SetFirstMove(false);
}

CMouseToolHost& CMouseTool::Host() { return g_MouseToolMgr.GetHost(); }

void CMouseTool::StartPrompt(const std::string& prompt)
{
    CMouseToolHost& host = Host();
    host.ClearCmdLine();
    host.SetCmdPrompt(prompt);
    host.UpdateCmdLine();
}

std::string CMouseTool::FormatValue(double value) { return FormatLf(value); }

std::string CMouseTool::FormatCount(long count) { return IntToStr(count); }
