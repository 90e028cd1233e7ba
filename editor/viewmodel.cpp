/*
 * Maps window pixels to logical units through m_Map and turns zoom requests into a capped zoom,
 * device extent, scroll steps and a clamped scroll position. Mouse events are converted to logical
 * points and forwarded to the global mouse-tool manager. Toolbar commands and shortcut keys go
 * through OnCommand, which checks the user level and then dispatches to tools, selection edits or
 * the undo stack. A file-level pointer records the active view, which is also the mouse tools'
 * host.
 */
#include "editor/viewmodel.h"

#include "core/authoritymgr.h"
#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "objects/commanddrawing.h"
#include "objects/commandstack.h"
#include "objects/globaldrawmgr.h"
#include "editor/editorservices.h"
#include "editor/mousetoolmgr.h"
#include "editor/ruler.h"
#include "editor/simulatetrace.h"
#include "editor/viewwindow.h"
#include "objects/markobjpropertiemgr.h"
#include "objects/objcontainer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

CViewModel* s_pActiveView = nullptr;

// At this zoom GetScrollDivisor gives exactly 20 before clamping, and the divisor scales linearly,
// so ten times this zoom gives 200.
constexpr double kScrollDivisorZoom = 0.006711;

int LogicLimit() { return CGlobalDrawMgr::kMaxLogic; }

// The canvas used when there is no global draw manager; SetZoomCenter also falls back to its
// middle.
CPoint DefaultLogicExtent() { return {15000000, 8000000}; }

}  // namespace

CViewModel* GetActiveView() { return s_pActiveView; }

CViewModel::CViewModel(CViewWindow* pWindow)
    : m_pWindow(pWindow), m_pDeviceMgr(&g_ModuleDeviceMgr), m_pDrawMgr(&g_ModuleDrawMgr)
{
    m_Map.m_Zoom = kInitialZoom;
}

CViewModel::~CViewModel()
{
    // Only the active view resets the globals, so destroying an inactive view leaves the active
    // one as the tools' host.
    if (s_pActiveView == this) {
        s_pActiveView = nullptr;
        g_MouseToolMgr.SetHost(nullptr);
    }
}

void CViewModel::Activate()
{
    s_pActiveView = this;
    g_MouseToolMgr.SetHost(this);
    if (g_pGlobalDrawMgr)
        g_pGlobalDrawMgr->SetViewZoom(m_Map.m_Zoom);
}

// ---------------------------------------------------------------- window geometry

void CViewModel::SetClientSize(int cx, int cy)
{
    // Negative sizes count as 0. Re-applying the current position clamps it into the new range.
    // SetScrollPos returns early when nothing moved, so the bars are updated here too, because the
    // range itself changed.
    m_ClientW = std::max(cx, 0);
    m_ClientH = std::max(cy, 0);
    SetScrollPos(m_Map.m_ScrollX, m_Map.m_ScrollY);
    m_pWindow->UpdateScrollBars();
}

CPoint CViewModel::GetScrollRange() const
{
    // Example: a device extent of 15000 px and a client width of 800 give a largest x of 14200. A
    // window wider than the canvas gives 0.
    return {std::max(m_DeviceExtent.x - m_ClientW, 0), std::max(m_DeviceExtent.y - m_ClientH, 0)};
}

void CViewModel::SetScrollPos(int x, int y)
{
    CPoint range = GetScrollRange();
    int nx = std::clamp(x, 0, range.x);
    int ny = std::clamp(y, 0, range.y);
    if (nx == m_Map.m_ScrollX && ny == m_Map.m_ScrollY)
        return;
    m_Map.m_ScrollX = nx;
    m_Map.m_ScrollY = ny;
    // The bars must show where the view is: an arrow click steps from the bar's value, and a bar left behind
    // by a zoom or a centring would send the view back there whatever the direction.
    m_pWindow->UpdateScrollBars();
    RefreshView();
}

// ---------------------------------------------------------------- zoom layer

void CViewModel::OnInitialUpdate()
{
    CPoint extent = g_pGlobalDrawMgr ? g_pGlobalDrawMgr->GetLogicExtent() : DefaultLogicExtent();
    SetZoomSizes(extent, {}, {});
}

void CViewModel::SetZoomSizes(CPoint logicExtent, CPoint pageSize, CPoint lineSize)
{
    m_LogicExtent = {std::max(logicExtent.x, 0), std::max(logicExtent.y, 0)};
    // One logical unit is one pixel at zoom 1.
    m_BaseExtent = m_LogicExtent;
    m_ReqPage = pageSize;
    m_ReqLine = lineSize;
    m_bSized = true;
    // Re-applies the current zoom so that the device extent and the zoom cap follow the new base
    // extent. This must come before RecalcScrollSteps, whose computed steps divide the device
    // extent.
    ApplyZoom(m_Map.m_Zoom);
    RecalcScrollSteps();
    OnZoomChanged();
}

double CViewModel::GetScrollDivisor(double zoom)
{
    // Example: at the initial zoom of 0.000461 the raw value is about 1.37, which is clamped to
    // 10. Zoom 0.1 gives about 298, and zoom 1 is clamped to 500.
    return std::clamp(20.0 * zoom / kScrollDivisorZoom, 10.0, 500.0);
}

void CViewModel::RecalcScrollSteps()
{
    auto toDevice = [this](int logic) { return std::abs(ClampToInt(logic * m_Map.m_Zoom, kMaxDeviceExtent)); };
    m_PageStep = {toDevice(m_ReqPage.x), toDevice(m_ReqPage.y)};
    m_LineStep = {toDevice(m_ReqLine.x), toDevice(m_ReqLine.y)};
    double d = GetScrollDivisor(m_Map.m_Zoom);
    // A zero step, whether requested or truncated to zero, is computed as page = device extent /
    // divisor and line = page / divisor. Example: an extent of 15000 px at zoom 0.001 gives
    // divisor 10 (2.98 clamped), a page of 1500 px and a line of 150 px.
    if (m_PageStep.x == 0)
        m_PageStep.x = static_cast<int>(m_DeviceExtent.x / d);
    if (m_PageStep.y == 0)
        m_PageStep.y = static_cast<int>(m_DeviceExtent.y / d);
    if (m_LineStep.x == 0)
        m_LineStep.x = static_cast<int>(m_PageStep.x / d);
    if (m_LineStep.y == 0)
        m_LineStep.y = static_cast<int>(m_PageStep.y / d);
    m_pWindow->UpdateScrollBars();
    RefreshView();
}

void CViewModel::ApplyZoom(double zoom)
{
    // NOTE: a wheel scale read from a parameter file can be anything; the device extent must stay an int.
    double maxZoom = static_cast<double>(kMaxDeviceExtent) / std::max({m_BaseExtent.x, m_BaseExtent.y, 1});
    // With a base extent of 15000000 the cap is about 66.7. The 1 in the max keeps an empty canvas
    // from dividing by zero.
    m_Map.m_Zoom = std::min(zoom, maxZoom);
    m_DeviceExtent = {ClampToInt(m_BaseExtent.x * m_Map.m_Zoom, kMaxDeviceExtent),
                      ClampToInt(m_BaseExtent.y * m_Map.m_Zoom, kMaxDeviceExtent)};
    // Only the active view pushes its zoom to the global draw manager, so zooming an inactive view
    // leaves the manager's zoom alone.
    if (g_pGlobalDrawMgr && s_pActiveView == this)
        g_pGlobalDrawMgr->SetViewZoom(m_Map.m_Zoom);
}

void CViewModel::ZoomAbout(CPoint p, bool bIn)
{
    double r = g_pGlobalDrawMgr ? g_pGlobalDrawMgr->GetMouseWheelScale() : 1.25;
    // A scale of 1 or less (or no number) would turn the step around or divide by zero.
    if (!(r > 1.0) || !std::isfinite(r))
        return;
    // The new centre is computed before the zoom changes, because GetClientCenterPt depends on the
    // current zoom and scroll position.
    CPoint c = GetClientCenterPt();
    double sign = bIn ? 1.0 : -1.0;
    // The centre moves (r - 1) of its distance to p, toward p when zooming in and away from it
    // when zooming out. Example: r 1.25, centre (0, 0) and p (1000, 0) give (250, 0) in and (-250,
    // 0) out.
    CPoint n{ClampToInt(c.x + sign * (static_cast<double>(p.x) - c.x) * (r - 1.0), LogicLimit()),
             ClampToInt(c.y + sign * (static_cast<double>(p.y) - c.y) * (r - 1.0), LogicLimit())};
    if (bIn) {
        // The limits test the zoom before the step, so a step from 2.9 by 1.25 ends at 3.625
        // unless the ApplyZoom cap is lower. A refused step leaves both zoom and scroll unchanged.
        if (m_Map.m_Zoom >= kZoomInLimit)
            return;
        ApplyZoom(m_Map.m_Zoom * r);
    } else {
        if (m_Map.m_Zoom <= kZoomOutLimit)
            return;
        ApplyZoom(m_Map.m_Zoom / r);
    }
    // Steps are recomputed for the new zoom first, and the scroll then uses that zoom to bring n
    // to the window's middle.
    RecalcScrollSteps();
    ScrollToCenterLogicPt(n);
    OnZoomChanged();
}

void CViewModel::ZoomIn(CPoint logicPt) { ZoomAbout(logicPt, true); }

void CViewModel::ZoomOut(CPoint logicPt) { ZoomAbout(logicPt, false); }

void CViewModel::SetZoomCenter(double zoom, double x, double y)
{
    if (!(zoom > 0.0) || !std::isfinite(zoom))
        return;
    CPoint p = g_pGlobalDrawMgr ? g_pGlobalDrawMgr->DbxyToLogicPt(x, y)
                                : CPoint{DefaultLogicExtent().x / 2, DefaultLogicExtent().y / 2};
    // ScrollToCenterLogicPt multiplies by the zoom, so it must run after ApplyZoom has set the new
    // one.
    ApplyZoom(zoom);
    RecalcScrollSteps();
    ScrollToCenterLogicPt(p);
    OnZoomChanged();
}

void CViewModel::ZoomWorkArea()
{
    double zoom = g_pGlobalDrawMgr ? g_pGlobalDrawMgr->GetWorkAreaViewScale() : kInitialZoom;
    SetZoomCenter(zoom, 0.0, 0.0);
}

void CViewModel::ZoomMarkArea(const Dbxy& areaCenter)
{
    double zoom = g_pGlobalDrawMgr ? g_pGlobalDrawMgr->GetWorkAreaViewScale() : kInitialZoom;
    SetZoomCenter(zoom, areaCenter.x, areaCenter.y);
}

void CViewModel::ScrollToCenterLogicPt(CPoint logicPt)
{
    // Device point on the whole canvas (scroll position added back), then that point to the window's middle.
    double devX = logicPt.x * m_Map.m_Zoom;
    double devY = logicPt.y * m_Map.m_Zoom;
    // Half the client size is integer-divided, and SetScrollPos clamps into the range, so a point
    // near the canvas edge ends up off-centre. Example: logical x 500000 at zoom 0.001 is 500 px,
    // and with a client width of 800 the scroll x is 100.
    SetScrollPos(ClampToInt(devX - m_ClientW / 2, kMaxDeviceExtent),
                 ClampToInt(devY - m_ClientH / 2, kMaxDeviceExtent));
}

CPoint CViewModel::DeviceToLogic(CPoint devicePt) const
{
    // Example: px 100, scroll 400 and zoom 0.001 give 500000 logical units, which are then clamped
    // to the logical limit.
    return {ClampToInt(m_Map.DeviceToLogicX(devicePt.x), LogicLimit()),
            ClampToInt(m_Map.DeviceToLogicY(devicePt.y), LogicLimit())};
}

CRect CViewModel::GetClientLogicRect() const
{
    CPoint tl = DeviceToLogic({0, 0});
    CPoint br = DeviceToLogic({m_ClientW, m_ClientH});
    return {tl.x, tl.y, br.x, br.y};
}

CPoint CViewModel::GetClientCenterPt() const
{
    CRect r = GetClientLogicRect();
    // The midpoint is taken in 64 bits because hi - lo of two ints can exceed the int range when
    // the corners sit near opposite limits.
    auto mid = [](int64_t lo, int64_t hi) { return static_cast<int>((hi - lo) / 2 + lo); };
    return {mid(r.left, r.right), mid(r.top, r.bottom)};
}

int CViewModel::PixelsToLogic(int pixels) const { return ClampToInt(pixels / m_Map.m_Zoom, LogicLimit()); }

// ---------------------------------------------------------------- paint

COLORREF CViewModel::GetBkgndColor() const { return g_pGlobalDrawMgr ? g_pGlobalDrawMgr->GetBkgndColor() : 0xFFFFFF; }

void CViewModel::SetModuleMgrs(CModuleMgr* pDeviceMgr, CModuleMgr* pDrawMgr)
{
    m_pDeviceMgr = pDeviceMgr;
    m_pDrawMgr = pDrawMgr;
}

void CViewModel::Paint(CDrawContext* pDC)
{
    // m_bFirstPaint is cleared only at the end, so both first-paint tests in this method see the
    // same value.
    if (m_bFirstPaint)
        ZoomWorkArea();
    g_MouseToolMgr.OnViewPaint();
    bool bSimulate = g_pSimulateTrace && g_pSimulateTrace->IsSimulate();
    if (!bSimulate) {
        m_pDeviceMgr->DrawAll(pDC);
        m_pDrawMgr->DrawAll(pDC);
    }
    if (!m_bFirstPaint)
        GetObjContainer().Draw(pDC);
    // The flag is reset after every paint, so a simulation hides the overlays for one paint only.
    if (g_pSimulateTrace)
        g_pSimulateTrace->SetSimulate(false);
    m_bFirstPaint = false;
}

// ---------------------------------------------------------------- mouse

void CViewModel::OnMouseMove(unsigned nFlags, CPoint devicePt)
{
    CDrawContext* pDC = m_pWindow->GetClientDC();
    CPoint p = DeviceToLogic(devicePt);
    // OnMouseWheel later zooms about this stored point.
    if (g_pGlobalDrawMgr)
        g_pGlobalDrawMgr->SetCursorLogicPt(p);
    m_pWindow->ShowCursorPos(p);
    g_MouseToolMgr.OnMouseMove(nFlags, p, pDC);
    m_pWindow->FocusCmdEdit();
    if (g_pRuler)
        g_pRuler->DrawCursorMark(m_pWindow->GetClientDC(), p);
}

void CViewModel::OnLButtonDown(unsigned nFlags, CPoint devicePt)
{
    CDrawContext* pDC = m_pWindow->GetClientDC();
    g_MouseToolMgr.OnLButtonDown(nFlags, DeviceToLogic(devicePt), pDC);
}

void CViewModel::OnLButtonUp(unsigned nFlags, CPoint devicePt)
{
    CDrawContext* pDC = m_pWindow->GetClientDC();
    g_MouseToolMgr.OnLButtonUp(nFlags, DeviceToLogic(devicePt), pDC);
}

void CViewModel::OnRButtonDown(unsigned nFlags, CPoint devicePt)
{
    CDrawContext* pDC = m_pWindow->GetClientDC();
    g_MouseToolMgr.OnRButtonDown(nFlags, DeviceToLogic(devicePt), pDC);
}

void CViewModel::OnRButtonUp(unsigned nFlags, CPoint devicePt)
{
    CDrawContext* pDC = m_pWindow->GetClientDC();
    g_MouseToolMgr.OnRButtonUp(nFlags, DeviceToLogic(devicePt), pDC);
}

void CViewModel::OnMouseWheel(int delta)
{
    // The wheel does nothing without a draw manager or while the manager has the wheel switched
    // off.
    if (!g_pGlobalDrawMgr || !g_pGlobalDrawMgr->IsMouseWheel())
        return;
    // Erased on the window as it still is, before the zoom moves everything.
    g_MouseToolMgr.ClearCatchMarker(m_pWindow->GetClientDC());
    // The wheel zooms about the last cursor point stored by OnMouseMove. A delta of 0 zooms
    // nowhere but still shows the value.
    CPoint cursor = g_pGlobalDrawMgr->GetCursorLogicPt();
    if (delta > 0)
        ZoomIn(cursor);
    else if (delta < 0)
        ZoomOut(cursor);
    m_pWindow->ShowValue(m_Map.m_Zoom);
}

// ---------------------------------------------------------------- keyboard

bool CViewModel::IsEditingKeyForBox(const CViewKey& key) const
{
    // While the operator types into the command edit box, the arrows, Delete and the letters edit that
    // text; they must not move, delete or undo anything in the drawing.
    return key.m_Source == ViewKeySource::CmdEditWithText && key.m_Code != VK_ESCAPE && key.m_Code != VK_CONTROL;
}

void CViewModel::OnKeyDown(const CViewKey& key)
{
    // Only the low byte counts, read as signed. For example, 0x125 compares as VK_LEFT (0x25), and
    // bytes 0x80 to 0xFF become negative and match no case.
    int code = static_cast<signed char>(key.m_Code & 0xFF);
    // Ctrl is recorded before the edit-box check, so the flag follows Ctrl even while the operator
    // types in the box.
    if (code == VK_CONTROL) {
        m_bCtrlHeld = true;
        return;
    }
    // A Ctrl release the view never saw (focus elsewhere) must not leave the flag set for good.
    if (!key.m_bCtrl)
        m_bCtrlHeld = false;
    if (IsEditingKeyForBox(key))
        return;
    switch (code) {
    case VK_ESCAPE: OnEscape(); break;
    // The arrows map to MoveSelByKey directions: right 1 (+x), left 2 (-x), up 3 (+y) and down 4
    // (-y).
    case VK_LEFT: MoveSelByKey(2); break;
    case VK_UP: MoveSelByKey(3); break;
    case VK_RIGHT: MoveSelByKey(1); break;
    case VK_DOWN: MoveSelByKey(4); break;
    case VK_DELETE: OnCommand(ID_DELETE); break;
    // A letter acts only if Ctrl was seen held. Ctrl+A selects all, Ctrl+Y redoes and Ctrl+Z
    // undoes, each through OnCommand and so with its level check.
    case 'A':
    case 'Y':
    case 'Z': OnCtrlLetter(code); break;
    default: break;
    }
}

void CViewModel::OnCtrlLetter(int code)
{
    if (!m_bCtrlHeld)
        return;
    if (code == 'A')
        OnCommand(ID_SEL_ALL);
    else if (code == 'Y')
        OnCommand(ID_EDIT_REDO_CMD);
    else
        OnCommand(ID_EDIT_UNDO_CMD);
}

void CViewModel::OnKeyUp(const CViewKey& key)
{
    if (static_cast<signed char>(key.m_Code & 0xFF) == VK_CONTROL)
        m_bCtrlHeld = false;
}

void CViewModel::MoveSelByKey(int direction)
{
    CObjContainer& container = GetObjContainer();
    // A nudge needs both a selection and user level 2. Without a draw manager the step is 1.0.
    if (!container.HasSelObj() || !HasRight(2))
        return;
    double d = g_pGlobalDrawMgr ? g_pGlobalDrawMgr->GetKeyboardMoveDis() : 1.0;
    double dx = direction == 1 ? d : direction == 2 ? -d : 0.0;
    double dy = direction == 3 ? d : direction == 4 ? -d : 0.0;
    container.MoveSelObj(dx, dy, true);
    Refresh();  // a page left on the old position would move the selection back at its next edit
}

void CViewModel::MoveSelToOrigin()
{
    CObjContainer& container = GetObjContainer();
    if (!container.HasSelObj())
        return;
    // Moving by minus the box centre puts that centre at (0, 0). Example: a centre of (12.5, -3)
    // gives a move of (-12.5, 3).
    Dbxy c = container.GetSelRect().GetCenterPt();
    container.MoveSelObj(-c.x, -c.y, true);
    Refresh();
}

// ---------------------------------------------------------------- commands

bool CViewModel::HasRight(int level) const { return g_pAuthorityMgr && g_pAuthorityMgr->HasRight(level, true); }

bool CViewModel::OnCommand(int id)
{
    const CViewCommand* pCmd = FindViewCommand(id);
    if (!pCmd)
        return false;
    // A known command refused for lack of level still returns true and does nothing. Level 0 skips
    // the check, and without an authority manager every level above 0 is refused.
    if (pCmd->m_Level > 0 && !HasRight(pCmd->m_Level))
        return true;
    RunCommand(*pCmd);
    return true;
}

CViewCmdState CViewModel::GetCommandState(int id) const
{
    // The state ignores m_Level, so a button can be enabled while OnCommand would refuse the user.
    const CViewCommand* pCmd = FindViewCommand(id);
    if (!pCmd)
        return {false, false};
    // A tool command whose tool CMouseToolMgr lacks is disabled, whatever its update rule.
    if (pCmd->m_ToolId >= 0 && !CMouseToolMgr::HasTool(pCmd->m_ToolId))
        return {false, false};  // a tool this program does not have yet
    switch (pCmd->m_Update) {
    case ViewCmdUpdate::CanUndo: return {g_CommandStack.CanUndo(), false};
    case ViewCmdUpdate::CanRedo: return {g_CommandStack.CanRedo(), false};
    case ViewCmdUpdate::CheckTool: return {true, g_MouseToolMgr.GetCurToolId() == pCmd->m_ToolId};
    case ViewCmdUpdate::HasSel: return {GetObjContainer().HasSelObj(), false};
    case ViewCmdUpdate::Always: break;
    }
    return {true, false};
}

void CViewModel::Refresh()
{
    RefreshView();
    RefreshObjPropertyPane();
}

void CViewModel::SelectTool(int toolId, bool bDeselect)
{
    g_MouseToolMgr.SetCurTool(toolId);
    if (bDeselect) {
        GetObjContainer().SelectAll();
        GetObjContainer().InvertSelect();
    }
}

void CViewModel::RunCommand(const CViewCommand& cmd)
{
    CObjContainer& container = GetObjContainer();
    switch (cmd.m_Id) {
    case ID_EDIT_UNDO_CMD: g_CommandStack.Undo(); Refresh(); break;
    case ID_EDIT_REDO_CMD: g_CommandStack.Redo(); Refresh(); break;
    case ID_ZOOM_IN: OnZoomIn(); break;
    case ID_ZOOM_OUT: OnZoomOut(); break;
    case ID_VIEW_WORK_AREA: ZoomWorkArea(); break;
    case ID_SEL_ALL:
    case ID_SEL_INVERT:
        // Select all and invert act only while the draw manager reports that object-layer editing
        // is on. Otherwise the command does nothing.
        if (g_pGlobalDrawMgr && g_pGlobalDrawMgr->IsEditLayerObj()) {
            if (cmd.m_Id == ID_SEL_ALL)
                container.SelectAll();
            else
                container.InvertSelect();
            Refresh();
        }
        break;
    case ID_MEASURE:
    case ID_DRAW_POINT:
    case ID_DRAW_LINE:
    case ID_DRAW_PLINE:
    case ID_DRAW_RECT:
    case ID_DRAW_CIRCLE:
    // These tools are chosen with bDeselect set and also refresh the property page. The two node
    // tools below keep the selection and only repaint, and break-node does not repaint at all.
    case ID_TRIM: SelectTool(cmd.m_ToolId, true); Refresh(); break;
    case ID_ADD_NODE:
    case ID_DEL_NODE: SelectTool(cmd.m_ToolId, false); RefreshView(); break;
    case ID_BREAK_NODE: SelectTool(cmd.m_ToolId, false); break;
    // Every other id goes to RunSelectionCommand, ID_EXPLODE included.
    default: RunSelectionCommand(cmd.m_Id); break;
    }
}

// The commands that act on the selection do nothing without one.
void CViewModel::RunSelectionCommand(int id)
{
    CObjContainer& container = GetObjContainer();
    if (!container.HasSelObj())
        return;
    switch (id) {
    case ID_DELETE: {
        Sptr<CCommandBase> cmd(new CCommandDelete);
        // The deletion executes only if the undo stack accepted the command. The view refreshes
        // either way.
        if (g_CommandStack.AddCommand(cmd))
            cmd->Execute();
        Refresh();
        break;
    }
    // Tool ids 8, 6 and 7 equal the m_ToolId of ID_COPY_TOOL, ID_MOVE and ID_ROTATE in the command
    // table.
    case ID_COPY_TOOL: SelectTool(8, false); break;
    case ID_MOVE: SelectTool(6, false); break;
    case ID_ROTATE: SelectTool(7, false); break;
    case ID_ARRAY:
        if (m_pWindow->RunArrayDialog())
            RefreshView();
        break;
    case ID_MIRROR_H: container.MirrorSelObj(0); Refresh(); break;
    case ID_MIRROR_V: container.MirrorSelObj(1); Refresh(); break;
    case ID_ROTATE_LEFT90: container.RotateSelObj(90.0); Refresh(); break;
    case ID_ROTATE_RIGHT90: container.RotateSelObj(-90.0); Refresh(); break;
    case ID_MOVE_TO_ORIGIN: MoveSelToOrigin(); break;
    case ID_JOIN:
        // A join repaints only on success and logs the outcome either way. The property page is
        // not refreshed.
        if (container.JoinSelObj()) {
            RefreshView();
            GetLog().Log("error ----合并OK", 0);
        } else {
            GetLog().Log("error ----无法合并", 0);
        }
        break;
    case ID_REVERSE_NODES: container.ReverseSelObj(); Refresh(); break;
    case ID_EXPLODE: container.ExplodeSelObj(); RefreshView(); break;
    default: break;
    }
}

// ---------------------------------------------------------------- mouse-tool host

int CViewModel::GetToolCursorId(int toolId)
{
    // Ids below 0, above 21, and 10 itself give -1. Of the rest, 0 gives 221, 5 gives 224, 11 to
    // 14 give 225, 15 and 19 give 226, 16 and 17 give 227, and any other id, for example 2, gives
    // 222.
    if (toolId < 0 || toolId > 21 || toolId == 10)
        return -1;
    switch (toolId) {
    case 0: return 221;
    case 5: return 224;
    case 11:
    case 12:
    case 13:
    case 14: return 225;
    case 15:
    case 19: return 226;
    case 16:
    case 17: return 227;
    default: return 222;
    }
}

void CViewModel::SetToolCursor(int toolId)
{
    int cursorId = GetToolCursorId(toolId);
    if (cursorId >= 0)
        m_pWindow->SetCursorShape(cursorId);
}

void CViewModel::ConfineCursor() { m_pWindow->SetCursorConfined(true); }

void CViewModel::ReleaseCursor() { m_pWindow->SetCursorConfined(false); }

void CViewModel::RefreshView() { m_pWindow->Invalidate(); }

void CViewModel::OnEscape()
{
    // The current tool handles Escape first, before SetCurTool(0) switches to tool 0. Then the
    // selection is dropped and the command line is cleared.
    g_MouseToolMgr.OnEscape(m_pWindow->GetClientDC());
    GetObjContainer().NotSelectAll();
    g_MouseToolMgr.SetCurTool(0);
    m_pWindow->ClearCmdLine();
    Refresh();  // the object-property page must not keep showing what is no longer selected
    CLogLine line("_esc * 取销 *");
    line.SetFileOnly();
    GetLog().WriteLine(line);
}

void CViewModel::SetCmdPrompt(const std::string& text) { m_pWindow->SetCmdPrompt(text); }

void CViewModel::SetCmdMsg(const std::string& text, const std::string& a, const std::string& b)
{
    m_pWindow->SetCmdMsg(text, a, b);
}

void CViewModel::ClearCmdMsg() { m_pWindow->ClearCmdMsg(); }

void CViewModel::ClearCmdLine() { m_pWindow->ClearCmdLine(); }

void CViewModel::UpdateCmdLine() { m_pWindow->UpdateCmdLine(); }

void CViewModel::RefreshObjPropertyPane()
{
    if (g_pMarkObjPropertieMgr)
        g_pMarkObjPropertieMgr->RefreshPane();
}

void CViewModel::SelectMarkAreaByPt(const Dbxy& pt) { GetEditorServices().PickMarkArea(pt); }
