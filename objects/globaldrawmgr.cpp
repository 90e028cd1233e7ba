/*
 * Holds the drawing editor's view settings and the conversion between millimetres and the view's
 * logical units, plus free helpers that draw marks through the single instance g_pGlobalDrawMgr.
 * The constructor sets the fixed mapping and the overlay pens, and Init repaints the view and then
 * notifies the objects services. CreatePropertyGroup exposes the public parameters in groups that
 * depend on the user's rights. The view feeds its zoom through SetViewZoom, so pick, snap and
 * marker sizes stay fixed in pixels. Every conversion from millimetres to logical units passes
 * through TruncToLogic.
 */
#include "objects/globaldrawmgr.h"

#include "core/authoritymgr.h"
#include "core/propertie.h"
#include "core/propertygrid.h"
#include "objects/objcircle.h"
#include "objects/objectsservices.h"
#include "platform/system/uiservices.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <utility>

// The one instance, created during static initialisation; the free drawing helpers at the end read
// the mapping through this pointer.
CGlobalDrawMgr* g_pGlobalDrawMgr = new CGlobalDrawMgr;

namespace {

constexpr double kPickHalfSize = 0.0005;   // mm at zoom 1: 5 pixels
constexpr double kSnapHalfSize = 0.001;    // mm at zoom 1: 10 pixels
constexpr double kMarkerHalfSize = 0.0006; // mm at zoom 1: 6 pixels
constexpr const char* kSection = "ViewDraw";

// trunc(v) held to +-kMaxLogic; NaN gives `nanValue`.
int TruncToLogic(double v, int nanValue)
{
    // Checked first because std::clamp passes NaN through, and converting NaN to int is undefined
    // behaviour.
    if (std::isnan(v))
        return nanValue;
    const double limit = CGlobalDrawMgr::kMaxLogic;
    // Infinities are clamped to the limit as well. For example, 200000 mm on x gives 2e9 + 7.5e6,
    // which becomes 1000000000.
    return static_cast<int>(std::trunc(std::clamp(v, -limit, limit)));
}

} // namespace

CGlobalDrawMgr::CGlobalDrawMgr()
{
    // SetLogicCenter runs first so that conversions are valid from construction on; until it runs,
    // m_Scale is 0.
    SetLogicCenter();
    m_XorPen = CPen{PS_INSIDEFRAME, 0, 0xFFFFFF};
    m_SelObjPen = CPen{PS_DOT, 0, 0x0000FF};
    m_SelRectPen = CPen{PS_ALTERNATE, 1, 0x00FFFF};
    m_CatchPen = CPen{PS_SOLID, 3, 0x00FFFF};
    m_MeasurePen = CPen{PS_INSIDEFRAME, 0, 0x0000FF};
    m_ComponentPen = CPen{PS_INSIDEFRAME, 0, 0xFF0000};
    m_MarkPtPen = CPen{PS_INSIDEFRAME, 0, 0x0000FF};
    m_TemplatePen = CPen{PS_INSIDEFRAME, 0, 0x0000FF};
    m_RangePen = CPen{PS_INSIDEFRAME, 0, 0xFF0000};
    m_NodeColor = 0xFF3F00;
    m_FirstNodeColor = 0x0000FF;
    m_HandleColor = 0x00FFFF;
}

CGlobalDrawMgr::~CGlobalDrawMgr()
{
    // Resetting the global pointer lets later code see null instead of a destroyed object; any
    // other instance leaves the pointer untouched.
    if (g_pGlobalDrawMgr == this)
        g_pGlobalDrawMgr = nullptr;
}

void CGlobalDrawMgr::Init()
{
    // The view is repainted with the current parameters before the objects services are told
    // drawing starts.
    OnParamChanged();
    GetObjectsServices().OnDrawStart();
}

void CGlobalDrawMgr::OnParamChanged()
{
    GetUiServices().RefreshView();
}

void CGlobalDrawMgr::DrawOverlay(CDrawContext* pDC)
{
    if (!m_bDrawAxis)
        return;
    // The axes run across the whole canvas through m_AxisCenter, which is the logical point of 0
    // mm. The previous pen is put back afterwards.
    const CPen old = pDC->SelectPen(CPen{PS_INSIDEFRAME, 1, m_AxisColor});
    pDC->MoveTo(0, m_AxisCenter.y);
    pDC->LineTo(m_LogicExtent.x, m_AxisCenter.y);
    pDC->MoveTo(m_AxisCenter.x, 0);
    pDC->LineTo(m_AxisCenter.x, m_LogicExtent.y);
    pDC->SelectPen(old);
}

CPropertyGridProperty* CGlobalDrawMgr::CreatePropertyGroup()
{
    CPropertieMap& map = g_DrawPropertieMap;
    auto* pGroup = new CPropertyGridProperty("显示");
    // Each AddParam or AddColorParam call registers one member of this object with
    // g_DrawPropertieMap under section ViewDraw, using the member's own name as its key.
    AddColorParam(pGroup, map, this, kSection, "m_BkgndColor", m_BkgndColor, kDefaultBkgndColor, "背景颜色",
                  "视图背景颜色", 2);
    AddColorParam(pGroup, map, this, kSection, "m_ButtomDefaultColor", m_ButtomDefaultColor, kDefaultButtomColor,
                  "按钮颜色", "按钮的默认颜色", 2);
    AddParam(pGroup, map, this, kSection, "m_WorkAreaViewScale", m_WorkAreaViewScale, "默认观察比例",
             "工作区域观察的默认比例", 3);
    AddParam(pGroup, map, this, kSection, "m_MouseWheelScale", m_MouseWheelScale, "鼠标滚动比例",
             "鼠标滚动一次变化的比例", 3);
    AddParam(pGroup, map, this, kSection, "m_KeyboardMoveDis", m_KeyboardMoveDis, "手动移动距离",
             "键盘移动选择对象一次的距离(单位:mm)", 2);
    AddParam(pGroup, map, this, kSection, "m_CircleOneMMptCnt", m_CircleOneMMptCnt, "圆弧点数",
             "1 mm 直径的圆弧上点的个数", 3);
    AddParam(pGroup, map, this, kSection, "m_MinCircleOneMMptCnt", m_MinCircleOneMMptCnt, "圆弧点数最小值",
             "点数的最小值(自动的点数不能小于这个值,用来控制很小的弧线点数)", 3);
    AddParam(pGroup, map, this, kSection, "m_bShowPlatformPos", m_bShowPlatformPos, "显示硬件位置",
             "是否显示平台和其他硬件的物理相对位置关系", 3);
    AddParam(pGroup, map, this, kSection, "m_ProgressDlgPos_x", m_ProgressDlgPos_x, "进度位置X",
             "进度条对话框弹出的位置X (像素)", 0);
    AddParam(pGroup, map, this, kSection, "m_ProgressDlgPos_y", m_ProgressDlgPos_y, "进度位置Y",
             "进度条对话框弹出的位置Y (像素)", 0);

    // The axis and dialog-view groups appear only when the authority manager grants right 3, and
    // the snapping and editing groups below need right 2. The remaining parameters are always
    // listed.
    if (g_pAuthorityMgr->HasRight(3, false)) {
        auto* pAxis = new CPropertyGridProperty("坐标轴");
        AddParam(pAxis, map, this, kSection, "m_bDrawAxis", m_bDrawAxis, "显示坐标轴", "是否显示坐标轴", 3);
        AddColorParam(pAxis, map, this, kSection, "m_AxisColor", m_AxisColor, kDefaultAxisColor, "坐标轴颜色",
                      "视图坐标轴的颜色", 3);
        pGroup->AddSubItem(pAxis);

        auto* pDlg = new CPropertyGridProperty("对话框view");
        AddParam(pDlg, map, this, kSection, "m_DlgLogicCenter_x", m_DlgLogicCenter_x, "逻辑中心X",
                 "view 映射到对话框的逻辑中心X", 3);
        AddParam(pDlg, map, this, kSection, "m_DlgLogicCenter_y", m_DlgLogicCenter_y, "逻辑中心Y",
                 "view 映射到对话框的逻辑中心Y", 3);
        AddParam(pDlg, map, this, kSection, "m_DlgViewScale", m_DlgViewScale, "对话框视图比例",
                 "view 映射到对话框的视图比例", 3);
        pGroup->AddSubItem(pDlg);
    }
    if (g_pAuthorityMgr->HasRight(2, false)) {
        auto* pCatch = new CPropertyGridProperty("捕捉");
        AddParam(pCatch, map, this, kSection, "m_bCatchObjNode", m_bCatchObjNode, "节点捕捉", "是否捕捉对象的节点",
                 2);
        AddParam(pCatch, map, this, kSection, "m_bCatchObjLine", m_bCatchObjLine, "线段捕捉",
                 "是否捕捉对象线段上的点", 2);
        AddParam(pCatch, map, this, kSection, "m_bCatchCrossPoint", m_bCatchCrossPoint, "交叉点捕捉",
                 "是否捕捉对象的交叉点", 2);
        AddParam(pCatch, map, this, kSection, "m_bCatchOrthoPoint", m_bCatchOrthoPoint, "正交捕捉",
                 "是否捕捉正交点", 2);
        AddParam(pCatch, map, this, kSection, "m_bCatchCutTrack", m_bCatchCutTrack, "原件捕捉",
                 "是否捕捉阵列元件中心点", 2);
        pGroup->AddSubItem(pCatch);

        auto* pEdit = new CPropertyGridProperty("操作");
        AddParam(pEdit, map, this, kSection, "m_bEditLayerObj", m_bEditLayerObj, "允许编辑", "是否允许手动编辑图形",
                 2);
        AddParam(pEdit, map, this, kSection, "m_bRectSel", m_bRectSel, "允许框选", "是否使用鼠标框选对象", 2);
        AddParam(pEdit, map, this, kSection, "m_bPointSel", m_bPointSel, "允许点选", "是否使用鼠标点选对象", 2);
        AddParam(pEdit, map, this, kSection, "m_bMultipleSel", m_bMultipleSel, "连续选择",
                 "false 的时候会取消之前的选择项", 2);
        AddParam(pEdit, map, this, kSection, "m_bMouseWheel", m_bMouseWheel, "鼠标滚动", "是否允许鼠标滚动", 2);
        pGroup->AddSubItem(pEdit);
    }
    return pGroup;
}

void CGlobalDrawMgr::SetLogicCenter()
{
    // 0 mm maps to the canvas centre. At 10000 units per mm, the 15000000 x 8000000 canvas spans
    // -750..750 mm in x and -400..400 mm in y.
    m_LogicCenter = CPoint{7500000, 4000000};
    m_Scale = 10000.0;
    m_LogicExtent = CPoint{15000000, 8000000};
    m_AxisCenter = CPoint{7500000, 4000000};
}

int CGlobalDrawMgr::DoubleToLogic(double mm, bool bY) const
{
    // y is flipped: y = 1 mm gives 4000000 - 10000 = 3990000, while x = 1 mm gives 7510000. A NaN
    // falls back to the centre coordinate of its axis.
    if (bY)
        return TruncToLogic(m_LogicCenter.y - mm * m_Scale, m_LogicCenter.y);
    return TruncToLogic(mm * m_Scale + m_LogicCenter.x, m_LogicCenter.x);
}

double CGlobalDrawMgr::LogicToDouble(int v, bool bY) const
{
    // The int is widened before subtracting so the difference cannot overflow; 3990000 on y gives
    // back 1 mm.
    if (bY)
        return (static_cast<double>(m_LogicCenter.y) - v) / m_Scale;
    return (static_cast<double>(v) - m_LogicCenter.x) / m_Scale;
}

CPoint CGlobalDrawMgr::DbxyToLogicPt(double x, double y) const
{
    return CPoint{DoubleToLogic(x, false), DoubleToLogic(y, true)};
}

Dbxy CGlobalDrawMgr::LogicPtToDbxy(const CPoint& pt) const
{
    return Dbxy(LogicToDouble(pt.x, false), LogicToDouble(pt.y, true));
}

CRect CGlobalDrawMgr::DbRectToLogicRect(double left, double right, double top, double bottom) const
{
    // Arguments arrive as left, right, top, bottom, but CRect takes left, top, right, bottom.
    // Because of the y flip, a top above the bottom in mm becomes the smaller logical y.
    return CRect{DoubleToLogic(left, false), DoubleToLogic(top, true), DoubleToLogic(right, false),
                 DoubleToLogic(bottom, true)};
}

int CGlobalDrawMgr::LengthToLogic(double mm) const
{
    // No centre offset is added. NaN gives 0, and negative lengths stay negative after truncation
    // toward zero; 0.00005 mm gives 0.
    return TruncToLogic(mm * m_Scale, 0);
}

void CGlobalDrawMgr::SetViewZoom(double zoom)
{
    // This guard keeps Unzoom from dividing by zero or by a negative or non-finite factor.
    if (std::isfinite(zoom) && zoom > 0.0)
        m_ViewZoom = zoom;
}

double CGlobalDrawMgr::GetMarkerSize() const
{
    // At zoom 2 the half size is 0.0006 / 2 = 0.0003 mm, so the marker keeps its pixel size while
    // the drawing grows.
    return Unzoom(kMarkerHalfSize);
}

DbRect CGlobalDrawMgr::GetPickRect(double x, double y, double factor) const
{
    // factor scales the pick square; factor 2 at zoom 1 gives a half size of 0.001 mm.
    return DbRect::InitByCenter(x, y, Unzoom(kPickHalfSize * factor));
}

DbRect CGlobalDrawMgr::GetPickRect2(double x, double y) const
{
    return DbRect::InitByCenter(x, y, Unzoom(kSnapHalfSize));
}

void CGlobalDrawMgr::DrawPolylines(CDrawContext* pDC, const std::vector<std::vector<Dbxy>>& polylines, double dx,
                                   double dy) const
{
    for (const std::vector<Dbxy>& line : polylines) {
        for (size_t i = 0; i < line.size(); ++i) {
            const CPoint pt = DbxyToLogicPt(line[i].x + dx, line[i].y + dy);
            // Each list starts with MoveTo, so separate lists are never joined. An empty list
            // draws nothing, and a one-point list only moves the pen.
            if (i == 0)
                pDC->MoveTo(pt.x, pt.y);
            else
                pDC->LineTo(pt.x, pt.y);
        }
    }
}

void CGlobalDrawMgr::DrawTextAt(CDrawContext* pDC, const std::string& text, double x, double y) const
{
    const CPoint pt = DbxyToLogicPt(x, y);
    pDC->TextOut(pt.x, pt.y, text);
}

int CGlobalDrawMgr::GetCirclePtCnt(double r) const
{
    return CirclePtCntAt(r, m_CircleOneMMptCnt, m_MinCircleOneMMptCnt);
}

void DrawFillRect(CDrawContext* pDC, COLORREF color, const DbRect& rect)
{
    // The previous brush is put back so the caller's context is unchanged after the fill.
    const CBrush old = pDC->SelectBrush(CBrush{false, color});
    pDC->Rectangle(g_pGlobalDrawMgr->DbRectToLogicRect(rect));
    pDC->SelectBrush(old);
}

void DrawCross(CDrawContext* pDC, bool bXor, const CPen& pen, double x, double y, double d)
{
    // The raster mode is read and restored only in XOR mode; otherwise the 0 is never used.
    const int oldRop = bXor ? pDC->SetROP2(R2_XORPEN) : 0;
    const CPen oldPen = pDC->SelectPen(pen);
    // The mapping comes from the global instance, so g_pGlobalDrawMgr must be set whenever these
    // helpers run.
    const CGlobalDrawMgr& mgr = *g_pGlobalDrawMgr;
    pDC->Polyline({mgr.DbxyToLogicPt(x, y + d), mgr.DbxyToLogicPt(x, y - d)});
    pDC->Polyline({mgr.DbxyToLogicPt(x - d, y), mgr.DbxyToLogicPt(x + d, y)});
    pDC->SelectPen(oldPen);
    if (bXor)
        pDC->SetROP2(oldRop);
}

void DrawCircle(CDrawContext* pDC, const CPen& pen, double x, double y, double r, int edges)
{
    CCirclePar par;
    par.m_CenterPt = Dbxy(x, y);
    par.m_Radius = r;
    par.m_EdgeCnt = edges;
    // A temporary circle object is built on each call and drawn with the given pen; the edge count
    // decides how fine the outline is.
    CObjCircle circle;
    circle.Creat(par);
    circle.DrawWithPen(pDC, pen);
}

void DrawFillCircle(CDrawContext* pDC, COLORREF color, double x, double y, double r)
{
    const CBrush old = pDC->SelectBrush(CBrush{false, color});
    // The bounding square is 2r wide and 2r high around the centre, mapped with the y flip like
    // any other rectangle.
    pDC->Ellipse(g_pGlobalDrawMgr->DbRectToLogicRect(DbRect::FromCenterSize(x, y, 2.0 * r, 2.0 * r)));
    pDC->SelectBrush(old);
}
