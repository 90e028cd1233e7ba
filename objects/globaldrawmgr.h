#pragma once
// Display settings of the drawing editor (module id 1): the fixed mapping between millimetres (y up) and the
// view's logical units (y down), the view and editing options of section "ViewDraw", the pens every overlay
// draws with, and the sizes that stay constant on screen whatever the zoom. Main thread only.
#include "core/drawcontext.h"
#include "core/geometry.h"
#include "core/module.h"

#include <string>
#include <vector>

class CGlobalDrawMgr : public CModule {
public:
    CGlobalDrawMgr();
    ~CGlobalDrawMgr() override;

    void Init() override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    void OnParamChanged() override;
    int GetModuleId() override { return 1; }
    // The world axes through the origin, while m_bDrawAxis is set.
    void DrawOverlay(CDrawContext* pDC) override;

    // ---- Mapping. Every conversion to logical units truncates toward zero.
    // NOTE: results are clamped to +-kMaxLogic, so that far-away or non-finite millimetres never overflow an
    // int and differences of two logical values still fit in one (NaN maps to the logical centre).
    static constexpr int kMaxLogic = 1000000000;

    void SetLogicCenter();
    int DoubleToLogic(double mm, bool bY) const;
    double LogicToDouble(int v, bool bY) const;  // mm
    CPoint DbxyToLogicPt(double x, double y) const;
    CPoint DbxyToLogicPt(const Dbxy& pt) const { return DbxyToLogicPt(pt.x, pt.y); }
    Dbxy LogicPtToDbxy(const CPoint& pt) const;
    CRect DbRectToLogicRect(double left, double right, double top, double bottom) const;
    CRect DbRectToLogicRect(const DbRect& rect) const
    {
        return DbRectToLogicRect(rect.left, rect.right, rect.top, rect.bottom);
    }
    int LengthToLogic(double mm) const;
    // Size of the drawing canvas in logical units: x = width, y = height.
    CPoint GetLogicExtent() const { return m_LogicExtent; }

    // ---- Screen-constant sizes (mm at the current view zoom).
    // The view sets its zoom factor (device pixels per logical unit); non-positive or non-finite values are
    // ignored. 1.0 until a view exists.
    void SetViewZoom(double zoom);
    double GetViewZoom() const { return m_ViewZoom; }
    double GetMarkerSize() const;  // half size of markers, 6 pixels
    // Square around (x, y) with half size 5 pixels x factor.
    DbRect GetPickRect(double x, double y, double factor) const;
    // Square around (x, y) with half size 10 pixels (snap search).
    DbRect GetPickRect2(double x, double y) const;

    // ---- Drawing with the pen the caller selected.
    // Each point list as MoveTo / LineTo, every point offset by (dx, dy) mm.
    void DrawPolylines(CDrawContext* pDC, const std::vector<std::vector<Dbxy>>& polylines, double dx,
                       double dy) const;
    void DrawTextAt(CDrawContext* pDC, const std::string& text, double x, double y) const;

    // Point count of an automatic arc of radius r (mm): m_CircleOneMMptCnt points a mm of circumference,
    // at least m_MinCircleOneMMptCnt.
    int GetCirclePtCnt(double r) const;

    // ---- Pens and colours.
    CPen GetXorPen() const { return m_XorPen; }
    CPen GetSelObjPen() const { return m_SelObjPen; }
    CPen GetSelRectPen() const { return m_SelRectPen; }
    CPen GetCatchPen() const { return m_CatchPen; }
    CPen GetMeasurePen() const { return m_MeasurePen; }
    CPen GetComponentPen() const { return m_ComponentPen; }
    CPen GetMarkPtPen() const { return m_MarkPtPen; }
    CPen GetTemplatePen() const { return m_TemplatePen; }
    // Blue outline of the placed workpieces' limit range.
    CPen GetRangePen() const { return m_RangePen; }
    COLORREF GetNodeColor() const { return m_NodeColor; }
    COLORREF GetFirstNodeColor() const { return m_FirstNodeColor; }
    COLORREF GetHandleColor() const { return m_HandleColor; }

    // ---- Parameters other code reads.
    COLORREF GetBkgndColor() const { return m_BkgndColor; }
    double GetWorkAreaViewScale() const { return m_WorkAreaViewScale; }
    double GetMouseWheelScale() const { return m_MouseWheelScale; }
    double GetKeyboardMoveDis() const { return m_KeyboardMoveDis; }  // mm
    CPoint GetProgressDlgPos() const { return {m_ProgressDlgPos_x, m_ProgressDlgPos_y}; }  // pixels
    bool IsShowPlatformPos() const { return m_bShowPlatformPos; }
    bool IsCatchObjNode() const { return m_bCatchObjNode; }
    bool IsCatchObjLine() const { return m_bCatchObjLine; }
    bool IsCatchCrossPoint() const { return m_bCatchCrossPoint; }
    bool IsCatchOrthoPoint() const { return m_bCatchOrthoPoint; }
    bool IsCatchCutTrack() const { return m_bCatchCutTrack; }
    bool IsEditLayerObj() const { return m_bEditLayerObj; }
    bool IsRectSel() const { return m_bRectSel; }
    bool IsPointSel() const { return m_bPointSel; }
    bool IsMultipleSel() const { return m_bMultipleSel; }
    bool IsMouseWheel() const { return m_bMouseWheel; }

    // The cursor's last logical point, stored by the view on every mouse move.
    void SetCursorLogicPt(const CPoint& pt) { m_CursorLogicPt = pt; }
    CPoint GetCursorLogicPt() const { return m_CursorLogicPt; }
    // While set (the normal state), loading object lists empties them first.
    void SetClearBeforeLoad(bool b) { m_bClearBeforeLoad = b; }
    bool IsClearBeforeLoad() const { return m_bClearBeforeLoad; }

    // The colour parameters' defaults, also what their page lines' "默认" gives.
    static constexpr COLORREF kDefaultBkgndColor = 0xFFFFFF;
    static constexpr COLORREF kDefaultButtomColor = 0xFF0000;
    static constexpr COLORREF kDefaultAxisColor = 0x00FF00;

    // Parameters of section "ViewDraw" (keys are the member names).
    COLORREF m_BkgndColor = kDefaultBkgndColor;
    COLORREF m_ButtomDefaultColor = kDefaultButtomColor;  // shown and stored only
    double m_WorkAreaViewScale = 0.000461;
    double m_MouseWheelScale = 1.25;
    double m_KeyboardMoveDis = 1.0;  // mm
    int m_CircleOneMMptCnt = 5;      // points a mm of arc
    int m_MinCircleOneMMptCnt = 20;
    bool m_bShowPlatformPos = false;
    int m_ProgressDlgPos_x = 0;  // pixels
    int m_ProgressDlgPos_y = 0;  // pixels
    bool m_bDrawAxis = true;
    COLORREF m_AxisColor = kDefaultAxisColor;
    int m_DlgLogicCenter_x = 0;  // shown and stored only
    int m_DlgLogicCenter_y = 0;  // shown and stored only
    double m_DlgViewScale = 5.0; // shown and stored only
    bool m_bCatchObjNode = true;
    bool m_bCatchObjLine = false;
    bool m_bCatchCrossPoint = false;
    bool m_bCatchOrthoPoint = true;
    bool m_bCatchCutTrack = false;
    bool m_bEditLayerObj = true;
    bool m_bRectSel = true;
    bool m_bPointSel = true;
    bool m_bMultipleSel = true;
    bool m_bMouseWheel = true;

private:
    double Unzoom(double mm) const { return mm / m_ViewZoom; }

    CPoint m_LogicCenter;
    double m_Scale = 0.0;  // logical units per mm
    CPoint m_LogicExtent;
    CPoint m_AxisCenter;
    double m_ViewZoom = 1.0;
    CPoint m_CursorLogicPt;
    bool m_bClearBeforeLoad = true;

    CPen m_XorPen;
    CPen m_SelObjPen;
    CPen m_SelRectPen;
    CPen m_CatchPen;
    CPen m_MeasurePen;
    CPen m_ComponentPen;
    CPen m_MarkPtPen;
    CPen m_TemplatePen;
    CPen m_RangePen;
    COLORREF m_NodeColor;
    COLORREF m_FirstNodeColor;
    COLORREF m_HandleColor;
};

extern CGlobalDrawMgr* g_pGlobalDrawMgr;

// A square filled with the colour and outlined with the context's current pen (node marks, handles).
void DrawFillRect(CDrawContext* pDC, COLORREF color, const DbRect& rect);
// A cross of half size d (mm) at (x, y): the vertical, then the horizontal line, each a two-point polyline;
// with bXor in the XOR raster mode, the previous mode restored after.
void DrawCross(CDrawContext* pDC, bool bXor, const CPen& pen, double x, double y, double d);
// A circle of radius r (mm) around (x, y) built of `edges` edges (a circle object drawn with the pen).
void DrawCircle(CDrawContext* pDC, const CPen& pen, double x, double y, double r, int edges);
// A disc of radius r (mm) around (x, y) filled with the colour, outlined with the context's current pen.
void DrawFillCircle(CDrawContext* pDC, COLORREF color, double x, double y, double r);
