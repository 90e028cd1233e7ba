#pragma once
// The drawing view without its window: the zoom layer on top of the scrolled canvas (zoom factor, device
// extent, scroll steps and position), zoom about a point, the paint order, mouse and wheel handling, the
// editor's keyboard shortcuts and the drawing commands of the toolbar. The Qt widget (CDorviLaserView)
// only turns window events and paints into calls on it. It is the mouse tools' host while it is active.
// User-interface thread only.
#include "core/drawcontext.h"
#include "core/geometry.h"
#include "editor/mousetoolhost.h"
#include "editor/viewcommand.h"
#include "editor/viewmapping.h"

class CModuleMgr;
class CViewWindow;

// Where a key event comes from: the view itself, or the command edit box of the debug panel, which hands
// the editor's shortcut keys on to the view.
enum class ViewKeySource {
    View,
    CmdEditEmpty,     // the edit box, holding no text
    CmdEditWithText,  // the edit box while the operator types into it
};

struct CViewKey {
    int m_Code = 0;        // virtual-key code (CViewModel::VK_*, or 'A'..'Z')
    bool m_bCtrl = false;  // Ctrl held according to the event itself
    ViewKeySource m_Source = ViewKeySource::View;
};

class CViewModel : public CMouseToolHost {
public:
    // Virtual-key codes the view reacts to (letters are their upper-case character).
    static constexpr int VK_CONTROL = 0x11;
    static constexpr int VK_ESCAPE = 0x1B;
    static constexpr int VK_SPACE = 0x20;
    static constexpr int VK_LEFT = 0x25;
    static constexpr int VK_UP = 0x26;
    static constexpr int VK_RIGHT = 0x27;
    static constexpr int VK_DOWN = 0x28;
    static constexpr int VK_DELETE = 0x2E;

    static constexpr double kZoomInLimit = 3.0;       // zoom in only below
    static constexpr double kZoomOutLimit = 0.000097; // zoom out only above
    static constexpr double kInitialZoom = 0.000461;  // until the first paint applies the work-area zoom
    static constexpr int kMaxDeviceExtent = 1000000000;  // pixels

    // The window must outlive the model.
    explicit CViewModel(CViewWindow* pWindow);
    ~CViewModel() override;
    CViewModel(const CViewModel&) = delete;
    CViewModel& operator=(const CViewModel&) = delete;

    // Becomes the active view: GetActiveView returns it and the mouse tools talk to it.
    void Activate();

    // ---- Window geometry (pixels).
    void SetClientSize(int cx, int cy);
    CPoint GetClientSize() const { return {m_ClientW, m_ClientH}; }
    // Scrolls to the position, kept within the scroll range; the window's scroll bars follow.
    void SetScrollPos(int x, int y);
    CPoint GetScrollPos() const { return {m_Map.m_ScrollX, m_Map.m_ScrollY}; }
    // Largest scroll position on each axis.
    CPoint GetScrollRange() const;
    const CViewMapping& GetMapping() const { return m_Map; }

    // ---- Zoom layer.
    // The initial update: the canvas extent of the display settings, computed page and line steps.
    void OnInitialUpdate();
    // Logical extent and the requested page and line steps in logical units ((0, 0): computed).
    void SetZoomSizes(CPoint logicExtent, CPoint pageSize, CPoint lineSize);
    void RecalcScrollSteps();
    CPoint GetDeviceExtent() const { return m_DeviceExtent; }
    CPoint GetPageStep() const { return m_PageStep; }  // pixels
    CPoint GetLineStep() const { return m_LineStep; }  // pixels
    // Divisor of the computed scroll steps at a zoom: 20 x zoom / 0.006711, within 10..500.
    static double GetScrollDivisor(double zoom);

    // One zoom step (m_MouseWheelScale) about a logical point.
    void ZoomIn(CPoint logicPt);
    void ZoomOut(CPoint logicPt);
    void OnZoomIn() { ZoomIn(GetClientCenterPt()); }
    void OnZoomOut() { ZoomOut(GetClientCenterPt()); }
    // Sets the zoom and centres the window on (x, y) mm; a zoom that is not a positive number is ignored.
    void SetZoomCenter(double zoom, double x, double y);
    // The work-area zoom with the world origin in the middle of the window.
    void ZoomWorkArea();
    // The work-area zoom centred on the centre of the mark areas (mm).
    void ZoomMarkArea(const Dbxy& areaCenter);
    void ScrollToCenterLogicPt(CPoint logicPt);
    // Called after every zoom change; does nothing here.
    virtual void OnZoomChanged() {}

    double GetZoom() const { return m_Map.m_Zoom; }
    CPoint GetClientCenterPt() const;
    // The client area in logical units.
    CRect GetClientLogicRect() const;
    // A device point in logical units, clamped to the range the display settings allow.
    CPoint DeviceToLogic(CPoint devicePt) const;
    double UnzoomLen(double len) const { return len / m_Map.m_Zoom; }
    // trunc(pixels / zoom): the logical length of that many pixels.
    int PixelsToLogic(int pixels) const;

    // ---- Paint.
    COLORREF GetBkgndColor() const;
    // Snap marker and tool previews forgotten (the paint covers them), the overlays unless a trace
    // simulation runs, then the objects. The first paint applies the work-area zoom and draws no objects.
    void Paint(CDrawContext* pDC);
    bool IsFirstPaint() const { return m_bFirstPaint; }
    // The registries whose overlays the paint draws (the program's two by default).
    void SetModuleMgrs(CModuleMgr* pDeviceMgr, CModuleMgr* pDrawMgr);

    // ---- Mouse, with points in device pixels of the client area.
    void OnMouseMove(unsigned nFlags, CPoint devicePt);
    void OnLButtonDown(unsigned nFlags, CPoint devicePt);
    void OnLButtonUp(unsigned nFlags, CPoint devicePt);
    void OnRButtonDown(unsigned nFlags, CPoint devicePt);
    void OnRButtonUp(unsigned nFlags, CPoint devicePt);
    // Zooms about the last cursor point while the wheel is allowed; never scrolls.
    void OnMouseWheel(int delta);

    // ---- Keyboard. Nothing is swallowed: the caller passes every key on as usual.
    void OnKeyDown(const CViewKey& key);
    void OnKeyUp(const CViewKey& key);
    bool IsCtrlHeld() const { return m_bCtrlHeld; }
    // Nudges the selection by m_KeyboardMoveDis: 1 +x, 2 -x, 3 +y, 4 -y (one undo step each); the object page
    // shows the new position.
    void MoveSelByKey(int direction);
    // The centre of the selection's box to (0, 0) mm.
    void MoveSelToOrigin();

    // ---- Toolbar commands. False for an id the view does not handle.
    bool OnCommand(int id);
    CViewCmdState GetCommandState(int id) const;

    // Cursor resource of a tool id; -1 leaves the cursor as it is.
    static int GetToolCursorId(int toolId);

    // ---- CMouseToolHost.
    void SetToolCursor(int toolId) override;
    void ConfineCursor() override;
    void ReleaseCursor() override;
    void RefreshView() override;
    void OnEscape() override;
    void SetCmdPrompt(const std::string& text) override;
    void SetCmdMsg(const std::string& text, const std::string& a, const std::string& b) override;
    void ClearCmdMsg() override;
    void ClearCmdLine() override;
    void UpdateCmdLine() override;
    void RefreshObjPropertyPane() override;
    void SelectMarkAreaByPt(const Dbxy& pt) override;

private:
    void ApplyZoom(double zoom);
    void ZoomAbout(CPoint logicPt, bool bIn);
    void RunCommand(const CViewCommand& cmd);
    void RunSelectionCommand(int id);
    void SelectTool(int toolId, bool bDeselect);
    void Refresh();  // RefreshView, then the object-property page
    bool HasRight(int level) const;
    bool IsEditingKeyForBox(const CViewKey& key) const;
    void OnCtrlLetter(int code);

    CViewWindow* m_pWindow;  // not null
    CModuleMgr* m_pDeviceMgr;
    CModuleMgr* m_pDrawMgr;
    CViewMapping m_Map;
    bool m_bFirstPaint = true;
    bool m_bCtrlHeld = false;
    bool m_bSized = false;
    int m_ClientW = 0;
    int m_ClientH = 0;
    CPoint m_LogicExtent;
    CPoint m_BaseExtent;    // device extent at zoom 1
    CPoint m_DeviceExtent;  // pixels
    CPoint m_ReqPage;       // logical units; 0: computed
    CPoint m_ReqLine;
    CPoint m_PageStep;      // pixels
    CPoint m_LineStep;
};

// The active drawing view, or null when there is none.
CViewModel* GetActiveView();

