/*
 * Holds the current tool and hands it the view's events. Each call into a tool runs under a
 * dispatch guard. A tool replaced from inside its own handler therefore goes to the retired list
 * and is deleted only after the outermost handler returns. Tools come from an id-to-factory table.
 * SetCurTool checks the right, sets the cursor, clears the snap grid, replaces the tool and
 * confines or releases the cursor. Mouse moves first update the snap point, may move the point
 * onto it, and may switch tools by what lies under the cursor.
 */
#include "editor/mousetoolmgr.h"

#include "core/authoritymgr.h"
#include "editor/catchpointmgr.h"
#include "objects/easyoperationmgr.h"
#include "objects/globaldrawmgr.h"
#include "editor/viewmodel.h"
#include "editor/mousetoolcircle.h"
#include "editor/mousetoolcut.h"
#include "editor/mousetoolcopy.h"
#include "editor/mousetoolline.h"
#include "editor/mousetoolnode.h"
#include "editor/mousetoolmeasure.h"
#include "editor/mousetoolmove.h"
#include "editor/mousetoolpoint.h"
#include "editor/mousetoolpointer.h"
#include "editor/mousetoolrect.h"
#include "editor/mousetoolrotate.h"
#include "editor/mousetoolsetpoint.h"
#include "editor/mousetoolstretch.h"
#include "editor/mousetooltext.h"
#include "objects/objcontainer.h"

#include <initializer_list>
#include <map>

// The one holder the view talks to.
CMouseToolMgr g_MouseToolMgr;

namespace {

// What GetHost returns while no host is set, so tools can call the host without checking for null.
CNullMouseToolHost s_NullHost;

bool IsIdIn(int id, std::initializer_list<int> ids)
{
    for (int i : ids)
        if (i == id)
            return true;
    return false;
}

} // namespace

// The depth counts nested dispatches.
CMouseToolMgr::CDispatchGuard::CDispatchGuard(CMouseToolMgr& mgr) : m_Mgr(mgr) { ++m_Mgr.m_DispatchDepth; }

CMouseToolMgr::CDispatchGuard::~CDispatchGuard()
{
    // Retired tools are freed only when the outermost handler has returned.
    if (--m_Mgr.m_DispatchDepth == 0)
        m_Mgr.m_RetiredTools.clear();
}

CMouseToolMgr::CMouseToolMgr() = default;

CMouseToolMgr::~CMouseToolMgr() = default;

void CMouseToolMgr::OnDrawStart()
{
    SetCurTool(TOOL_POINTER);
    if (CViewModel* pView = GetActiveView())
        pView->ZoomWorkArea();
}

void CMouseToolMgr::SetHost(CMouseToolHost* pHost) { m_pHost = pHost; }

CMouseToolHost& CMouseToolMgr::GetHost() { return m_pHost ? *m_pHost : s_NullHost; }

bool CMouseToolMgr::IsEditTool(int id)
{
    // Ids 1 to 8 (rect through copy) and 11 to 19 (cut through stretch). The pointer (0), measure
    // (9), 10, 20 and 21 need no right.
    return (id >= TOOL_RECT && id <= TOOL_COPY) || (id >= TOOL_CUT && id <= TOOL_STRETCH);
}

void CMouseToolMgr::SetCurTool(int id)
{
    // Without the right, or without an authority manager, an edit id is replaced: SetCurTool(11)
    // then creates the pointer, with the pointer's cursor.
    if (IsEditTool(id) && !(g_pAuthorityMgr && g_pAuthorityMgr->HasRight(2, false)))
        id = TOOL_POINTER;
    GetHost().SetToolCursor(id);
    g_CatchPointMgr.ClearObjGrid();
    // The id is recorded before the old tool goes. For id 10 or an unknown id CreateMouseTool
    // gives null, so no tool is held and every handler returns early.
    m_CurToolId = id;
    DeleteCurTool();
    m_pCurTool.reset(CreateMouseTool(id));
    // Only the pointer frees the cursor; every other id confines it, even one with no tool.
    if (id == TOOL_POINTER)
        GetHost().ReleaseCursor();
    else
        GetHost().ConfineCursor();
}

namespace {

// The tools this program has, by id.
template <class T>
CMouseTool* MakeTool()
{
    return new T;
}

const std::map<int, CMouseTool* (*)()>& ToolFactories()
{
    // Built once, on first use.
    static const std::map<int, CMouseTool* (*)()> factories = {
        {CMouseToolMgr::TOOL_POINTER, MakeTool<CMouseToolPointer>},
        {CMouseToolMgr::TOOL_RECT, MakeTool<CMouseToolRect>},
        {CMouseToolMgr::TOOL_LINE, MakeTool<CMouseToolLine>},
        {CMouseToolMgr::TOOL_PLINE, MakeTool<CMouseToolPline>},
        {CMouseToolMgr::TOOL_CIRCLE, MakeTool<CMouseToolCircle>},
        {CMouseToolMgr::TOOL_MOVE, MakeTool<CMouseToolMove>},
        {CMouseToolMgr::TOOL_MOVE2, MakeTool<CMouseToolMove2>},
        {CMouseToolMgr::TOOL_ROTATE, MakeTool<CMouseToolRotate>},
        {CMouseToolMgr::TOOL_COPY, MakeTool<CMouseToolCopy>},
        {CMouseToolMgr::TOOL_MEASURE, MakeTool<CMouseToolMeasure>},
        {CMouseToolMgr::TOOL_CUT, MakeTool<CMouseToolCut>},
        {CMouseToolMgr::TOOL_ADD_NODE, MakeTool<CMouseToolAddNode>},
        {CMouseToolMgr::TOOL_DEL_NODE, MakeTool<CMouseToolDelNode>},
        {CMouseToolMgr::TOOL_BREAK_NODE, MakeTool<CMouseToolBreakNode>},
        {CMouseToolMgr::TOOL_MOVE_NODE, MakeTool<CMouseToolMoveNode>},
        {CMouseToolMgr::TOOL_TEXT, MakeTool<CMouseToolText>},
        {CMouseToolMgr::TOOL_BARCODE, MakeTool<CMouseToolBarCode>},
        {CMouseToolMgr::TOOL_ONE_POINT, MakeTool<CMouseToolOnePoint>},
        {CMouseToolMgr::TOOL_STRETCH, MakeTool<CMouseToolStretch>},
        {CMouseToolMgr::TOOL_PT_MOVE_TO_CCD, MakeTool<CMouseToolPtMoveToCCD>},
        {CMouseToolMgr::TOOL_SET_MARK_PT, MakeTool<CMouseToolSetMarkPt>},
    };
    return factories;
}

}  // namespace

CMouseTool* CMouseToolMgr::CreateMouseTool(int id)
{
    auto it = ToolFactories().find(id);
    // Null for 10, for ids above 21 and for negative ids.
    return it == ToolFactories().end() ? nullptr : it->second();
}

bool CMouseToolMgr::HasTool(int id) { return ToolFactories().count(id) > 0; }

void CMouseToolMgr::DeleteCurTool()
{
    if (!m_pCurTool)
        return;
    // What the tool was still drawing goes with it: the view must not go on showing it, nor snap to it.
    CObjList& drawn = g_ObjContainer.GetTempObjList();
    for (const Sptr<CObjBase>& obj : m_pCurTool->GetObjList().GetObjVec())
        drawn.DelObj(obj);
    // NOTE: a tool may have asked for its own replacement (a right click is the view's cancel action); it
    // lives on until its handler has returned.
    if (m_DispatchDepth > 0)
        m_RetiredTools.push_back(std::move(m_pCurTool));
    // Outside a handler the tool is deleted here; inside one, the move above has already emptied
    // the pointer.
    m_pCurTool.reset();
}

void CMouseToolMgr::ReturnToPointer(CDrawContext* pDC)
{
    SetCurTool(TOOL_POINTER);
    ClearCatchMarker(pDC);
}

void CMouseToolMgr::OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC)
{
    // A raw pointer is used because the handler may replace m_pCurTool; the guard keeps this
    // object alive until the handler returns.
    CMouseTool* pTool = m_pCurTool.get();
    if (!pTool)
        return;
    CPoint catchPt;
    // The press goes to the snap point when there is one; releases and right clicks keep the raw
    // point.
    if (g_CatchPointMgr.GetCatchPt(catchPt))
        point = catchPt;
    CDispatchGuard guard(*this);
    pTool->OnLButtonDown(nFlags, point, pDC);
}

void CMouseToolMgr::OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC)
{
    CMouseTool* pTool = m_pCurTool.get();
    if (!pTool)
        return;
    CDispatchGuard guard(*this);
    pTool->OnLButtonUp(nFlags, point, pDC);
    // A single-use tool that is still current triggers a repaint, and the pointer returns once the
    // tool reports itself finished.
    if (IsCurrent(pTool) && pTool->IsOneShot()) {
        GetHost().RefreshView();
        if (pTool->IsFinished())
            ReturnToPointer(pDC);
    }
    // The property page is rebuilt after every release, whatever the tool.
    GetHost().RefreshObjPropertyPane();
}

void CMouseToolMgr::OnRButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC)
{
    CMouseTool* pTool = m_pCurTool.get();
    if (!pTool)
        return;
    CDispatchGuard guard(*this);
    pTool->OnRButtonDown(nFlags, point, pDC);
    // The line and polyline tools finish on a right click, and the holder then returns to the
    // pointer.
    if (m_CurToolId == TOOL_LINE || m_CurToolId == TOOL_PLINE)
        ReturnToPointer(pDC);
}

void CMouseToolMgr::OnRButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC)
{
    CMouseTool* pTool = m_pCurTool.get();
    if (!pTool)
        return;
    CDispatchGuard guard(*this);
    pTool->OnRButtonUp(nFlags, point, pDC);
}

void CMouseToolMgr::OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC)
{
    // The snap point is updated first, so the hover switch and the tool both see the snapped
    // point.
    UpdateCatchPt(point, pDC);
    CPoint catchPt;
    if (g_CatchPointMgr.GetCatchPt(catchPt))
        point = catchPt;
    // Runs before the tool is fetched, so the move goes to the tool it may have just created.
    AutoSwitchTool(nFlags, point);
    CMouseTool* pTool = m_pCurTool.get();
    if (!pTool)
        return;
    CDispatchGuard guard(*this);
    pTool->OnMouseMove(nFlags, point, pDC);
}

void CMouseToolMgr::OnEscape(CDrawContext* pDC)
{
    // The marker is erased even when no tool is held.
    ClearCatchMarker(pDC);
    CMouseTool* pTool = m_pCurTool.get();
    if (!pTool)
        return;
    CDispatchGuard guard(*this);
    pTool->OnEscape();
}

bool CMouseToolMgr::OnCmdLineInput(const std::string& text)
{
    CMouseTool* pTool = m_pCurTool.get();
    if (!pTool)
        return false;
    CDispatchGuard guard(*this);
    if (!pTool->OnCmdLineInput(text))
        return false;
    // Rect, circle, move-by-base-point and rotate return to the pointer once typed values have
    // finished them.
    if (IsCurrent(pTool) && IsIdIn(m_CurToolId, {TOOL_RECT, TOOL_CIRCLE, TOOL_MOVE2, TOOL_ROTATE})
        && pTool->IsFinished()) {
        SetCurTool(TOOL_POINTER);
        GetHost().RefreshView();
    }
    // Rebuilt only when the tool took the text.
    GetHost().RefreshObjPropertyPane();
    return true;
}

void CMouseToolMgr::ClearCatchMarker(CDrawContext* pDC) { g_CatchPointMgr.ClearMarker(pDC); }

void CMouseToolMgr::OnViewPaint()
{
    // The paint covers the marker, so it is forgotten rather than XOR-erased.
    g_CatchPointMgr.ForgetMarker();
    g_CatchPointMgr.ClearObjGrid();
    if (m_pCurTool)
        m_pCurTool->OnViewPaint();
}

void CMouseToolMgr::UpdateCatchPt(CPoint point, CDrawContext* pDC)
{
    if (!m_pCurTool)
        return;
    bool bIncludeSel = false;
    // Line and polyline always snap with bIncludeSel true. Move-by-base-point, rotate and copy use
    // true only while idle. The listed tools use false, and every other id does not snap at all.
    if (IsIdIn(m_CurToolId, {TOOL_LINE, TOOL_PLINE}))
        bIncludeSel = true;
    else if (IsIdIn(m_CurToolId, {TOOL_MOVE2, TOOL_ROTATE, TOOL_COPY}))
        bIncludeSel = m_pCurTool->IsIdle();
    else if (!IsIdIn(m_CurToolId, {TOOL_RECT, TOOL_CIRCLE, TOOL_MEASURE, TOOL_ADD_NODE, TOOL_DEL_NODE,
                                   TOOL_BREAK_NODE, TOOL_MOVE_NODE, TOOL_ONE_POINT, TOOL_PT_MOVE_TO_CCD,
                                   TOOL_SET_MARK_PT}))
        return;
    const Dbxy cursor = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    // The snap search uses the tool's down point and the cursor.
    g_CatchPointMgr.UpdateCatchPt(m_pCurTool->GetDownPt(), cursor, pDC, bIncludeSel);
}

void CMouseToolMgr::AutoSwitchTool(unsigned nFlags, CPoint point)
{
    const bool bIdlePointer = m_CurToolId == TOOL_POINTER && m_pCurTool && m_pCurTool->IsIdle();
    const bool bHoverTool = IsIdIn(m_CurToolId, {TOOL_MOVE, TOOL_MOVE_NODE, TOOL_STRETCH})
                            && !(nFlags & MK_LBUTTON);
    // Only the idle pointer, or move, move-node and stretch with the left button up, may switch; a
    // drag in progress keeps its tool.
    if (!bIdlePointer && !bHoverTool)
        return;
    const Dbxy pt = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    int id = g_ObjContainer.GetToolAtPt(pt.x, pt.y);
    if (id == TOOL_POINTER && g_pEasyOperationMgr)
        id = g_pEasyOperationMgr->HitTest(pt.x, pt.y);
    // Called on every qualifying move, even for the same id, so a fresh tool object replaces the
    // old one each time.
    SetCurTool(id);
}
