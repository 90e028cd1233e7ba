/*
 * Tests CGlobalDrawMgr, which maps millimetres to logical drawing units and back, sizes circles
 * and screen-constant markers, supplies pens and colours, draws the axes and basic shapes, and
 * builds its parameter group. From the cases, x maps as 7500000 + mm·10000 and y as 4000000 -
 * mm·10000, truncated toward zero and clamped to ±kMaxLogic, with NaN going to the centre. Most
 * mapping tests read the shared g_pGlobalDrawMgr. Tests that change settings use their own
 * instance. CLevelScope and the scope objects set up user level, page map and folder for a test
 * and hand back the previous user level when it ends.
 */
#include "objects/globaldrawmgr.h"

#include "core/authoritymgr.h"
#include "core/propertie.h"
#include "core/propertygrid.h"
#include "core/tests/pagemapscope.h"
#include "core/tests/tempdir.h"
#include "platform/system/uiservices.h"
#include "editor/mousetoolmgr.h"
#include "objects/tests/objectsservicesscope.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// kMax is the largest logical value any mapping may return, in either sign.
constexpr int kMax = CGlobalDrawMgr::kMaxLogic;

// Captions of the value lines of a group (depth first) and of its sub-groups.
void CollectCaptions(const CPropertyGridProperty* pGroup, std::vector<std::string>& items,
                     std::vector<std::string>& groups)
{
    // Walks depth first: a group's caption is recorded before its own lines, and every non-group
    // line goes into items.
    for (size_t i = 0; i < pGroup->GetSubItemsCount(); ++i) {
        const CPropertyGridProperty* pItem = pGroup->GetSubItem(i);
        if (pItem->IsGroup()) {
            groups.push_back(pItem->GetName());
            CollectCaptions(pItem, items, groups);
        } else {
            items.push_back(pItem->GetName());
        }
    }
}

// Writes one parameter file of section "ViewDraw".
void SaveViewDrawFile(const std::string& key, void* pValue, PropType type)
{
    CPropertie item;
    // LoadSave(false) writes the value out here. The manager later reads it when it builds its
    // parameter group.
    item.SetMember(pValue).SetType(type).SetGroup("ViewDraw").SetName(key);
    ASSERT_TRUE(item.LoadSave(false));
}

// Counts the repaint requests.
class CRepaintUi : public CScriptedUiServices {
public:
    void RefreshView() override { ++m_RefreshCnt; }
    int m_RefreshCnt = 0;
};

class CLevelScope {
public:
    // Sets the level for the lifetime of the scope and puts the old level back on destruction, so
    // later tests see the level they started with.
    explicit CLevelScope(int level) : m_Old(g_pAuthorityMgr->GetCurLevel()) { g_pAuthorityMgr->SetCurLevel(level); }
    ~CLevelScope() { g_pAuthorityMgr->SetCurLevel(m_Old); }

private:
    int m_Old;
};

} // namespace

TEST(GlobalDrawMgrMapping, MillimetresToLogicTruncateFlipAndClamp)
{
    struct Case {
        double mm;
        bool bY;
        int logic;
    };
    // For example, x 1.23456789 gives 7500000 + 12345.6789, truncated to 7512345. The y value 1.5
    // gives 4000000 - 15000 = 3985000. Truncation applies to the whole sum: 3999999.5 becomes
    // 3999999, not 4000000.
    const Case cases[] = {
        {0.0, false, 7500000},
        {0.0, true, 4000000},
        {1.5, true, 3985000},        // y up: above the centre line is a smaller logical y
        {-1.5, true, 4015000},
        {0.00005, false, 7500000},   // the half unit is truncated away
        {0.00005, true, 3999999},    // 3999999.5 truncated toward zero
        {-0.00005, false, 7499999},  // 7499999.5
        {1.23456789, false, 7512345},
        {750.0, false, 15000000},
    };
    const CGlobalDrawMgr& mgr = *g_pGlobalDrawMgr;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mm << (c.bY ? " y" : " x"));
        EXPECT_EQ(c.logic, mgr.DoubleToLogic(c.mm, c.bY));
    }
}

TEST(GlobalDrawMgrMapping, FarOutsideCoordinatesAreClampedInsteadOfOverflowing)
{
    struct Case {
        double mm;
        bool bY;
        int logic;
    };
    // y is flipped before clamping, so +1e12 on y becomes -kMax and -inf on y becomes +kMax. NaN
    // maps to the centre on each axis.
    const Case cases[] = {
        {1e12, false, kMax},
        {-1e12, false, -kMax},
        {1e12, true, -kMax},
        {kInf, false, kMax},
        {-kInf, true, kMax},
        {kNaN, false, 7500000},
        {kNaN, true, 4000000},
    };
    const CGlobalDrawMgr& mgr = *g_pGlobalDrawMgr;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mm << (c.bY ? " y" : " x"));
        EXPECT_EQ(c.logic, mgr.DoubleToLogic(c.mm, c.bY));
    }
    EXPECT_EQ(kMax, mgr.LengthToLogic(1e12));
    EXPECT_EQ(-kMax, mgr.LengthToLogic(-kInf));
    // A NaN length is 0.
    EXPECT_EQ(0, mgr.LengthToLogic(kNaN));
    // The arguments are left, right, top, bottom. The huge top maps to -kMax, which is the smaller
    // logical y, so it becomes the result's top.
    const CRect far = mgr.DbRectToLogicRect(-1e20, 1e20, 1e20, -1e20);
    EXPECT_EQ((CRect{-kMax, -kMax, kMax, kMax}), far);
}

TEST(GlobalDrawMgrMapping, LogicToMillimetresAndRoundTrip)
{
    struct Case {
        int logic;
        bool bY;
        double mm;
    };
    // The inverse is (logic - 7500000) / 10000 for x and (4000000 - logic) / 10000 for y. The
    // INT_MIN cases are computed in double, so the expected values do not overflow int.
    const Case cases[] = {
        {7500001, false, 0.0001},
        {4010000, true, -1.0},
        {3990000, true, 1.0},
        {7500000, false, 0.0},
        {0, false, -750.0},
        {INT_MIN, false, (static_cast<double>(INT_MIN) - 7500000) / 10000},
        {INT_MIN, true, (4000000 - static_cast<double>(INT_MIN)) / 10000},
    };
    const CGlobalDrawMgr& mgr = *g_pGlobalDrawMgr;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.logic << (c.bY ? " y" : " x"));
        EXPECT_NEAR(c.mm, mgr.LogicToDouble(c.logic, c.bY), 1e-12);
    }
    // 1.2 mm gives 7500000 + 12000 and 0.25 mm gives 4000000 - 2500. Mapping back gives the
    // original values to within 1e-12.
    EXPECT_EQ((CPoint{7512000, 3997500}), mgr.DbxyToLogicPt(1.2, 0.25));
    const Dbxy back = mgr.LogicPtToDbxy(CPoint{7512000, 3997500});
    EXPECT_NEAR(1.2, back.x, 1e-12);
    EXPECT_NEAR(0.25, back.y, 1e-12);
}

TEST(GlobalDrawMgrMapping, BoxAndLengths)
{
    const CGlobalDrawMgr& mgr = *g_pGlobalDrawMgr;
    // A box whose top lies above its bottom gives the smaller logical y as top.
    EXPECT_EQ((CRect{7500000, 3950000, 7600000, 4000000}), mgr.DbRectToLogicRect(0, 10, 5, 0));
    EXPECT_EQ((CRect{7500000, 3950000, 7600000, 4000000}), mgr.DbRectToLogicRect(DbRect(0, 10, 5, 0)));
    struct Case {
        double mm;
        int logic;
    };
    // 1.5 mm is 15000 units. 0.9 truncates to 0, and -1.5 truncates toward zero to -1.
    const Case cases[] = {{1.5, 15000}, {0.00009, 0}, {-0.00015, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.logic, mgr.LengthToLogic(c.mm)) << c.mm;
    // The extent is twice the centre point, 15000000 by 8000000.
    EXPECT_EQ((CPoint{15000000, 8000000}), mgr.GetLogicExtent());
}

TEST(GlobalDrawMgrArcs, CirclePointCount)
{
    CGlobalDrawMgr mgr;
    struct Case {
        int perMm, min;
        double r;
        int cnt;
    };
    // The count is trunc(2π·r·perMm), raised to the minimum and capped at kMaxArcPtCnt. With r 1
    // the product is 31.4, giving 31. With r 11.49 it is 360.97, giving 360, and with r 100 it is
    // 3141.59, giving 3141. With 10 points per mm, r 0.1 gives 6.28, so 6, and r 0.05 gives 3.14,
    // which is raised to the minimum of 5. Negative and NaN radii give the minimum.
    const Case cases[] = {
        {5, 20, 0.0, 20},
        {5, 20, 0.5, 20},  // trunc(15.7) is below the minimum
        {5, 20, 1.0, 31},
        {5, 20, 11.49, 360},
        {5, 20, 100.0, 3141},
        {5, 20, -3.0, 20},
        {5, 20, kNaN, 20},
        {5, 20, 1e300, kMaxArcPtCnt},
        {5, 20, 3200.0, kMaxArcPtCnt},
        {10, 5, 0.05, 5},
        {10, 5, 0.1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.perMm << " a mm, min " << c.min << ", r " << c.r);
        // The public fields of a local instance are set directly, so the shared manager keeps its
        // settings.
        mgr.m_CircleOneMMptCnt = c.perMm;
        mgr.m_MinCircleOneMMptCnt = c.min;
        EXPECT_EQ(c.cnt, mgr.GetCirclePtCnt(c.r));
    }
}

TEST(GlobalDrawMgrSizes, ScreenConstantAtEveryZoom)
{
    CGlobalDrawMgr mgr;
    EXPECT_DOUBLE_EQ(1.0, mgr.GetViewZoom());
    mgr.SetViewZoom(0.000461);
    // At zoom 0.000461 a millimetre is 4.61 pixels. The 6-pixel marker is then 6 / 4.61 = 1.3015
    // mm and the 10-pixel pick box is 2.1692 mm.
    EXPECT_NEAR(1.3015, mgr.GetMarkerSize(), 1e-4);
    EXPECT_NEAR(2.1692, mgr.GetPickRect(0, 0, 1.0).Width(), 1e-4);

    for (double zoom : {0.000461, 1.0, 3.5}) {
        SCOPED_TRACE(zoom);
        mgr.SetViewZoom(zoom);
        const double pixelsPerMm = 10000.0 * zoom;
        EXPECT_NEAR(6.0, mgr.GetMarkerSize() * pixelsPerMm, 1e-9);
        const DbRect pick = mgr.GetPickRect(3.0, -2.0, 1.0);
        EXPECT_NEAR(10.0, pick.Width() * pixelsPerMm, 1e-9);
        EXPECT_NEAR(10.0, pick.Height() * pixelsPerMm, 1e-9);
        EXPECT_NEAR(3.0, pick.GetCenterPt().x, 1e-12);
        EXPECT_NEAR(-2.0, pick.GetCenterPt().y, 1e-12);
        EXPECT_GT(pick.top, pick.bottom);
        // The third argument scales the 10-pixel pick box: 0.1 gives 1 pixel. GetPickRect2 is 20
        // pixels.
        EXPECT_NEAR(1.0, mgr.GetPickRect(0, 0, 0.1).Width() * pixelsPerMm, 1e-9);
        EXPECT_NEAR(20.0, mgr.GetPickRect2(0, 0).Width() * pixelsPerMm, 1e-9);
    }
    // A zero, negative, NaN or infinite zoom is ignored, and the last valid zoom, 3.5, stays.
    for (double bad : {0.0, -1.0, kNaN, kInf}) {
        mgr.SetViewZoom(bad);
        EXPECT_DOUBLE_EQ(3.5, mgr.GetViewZoom()) << bad;
    }
}

TEST(GlobalDrawMgrPens, PensAndColours)
{
    const CGlobalDrawMgr& mgr = *g_pGlobalDrawMgr;
    struct Case {
        const char* name;
        CPen pen;
        CPen expected;
    };
    // Each expected pen is given as style, width, colour.
    const Case cases[] = {
        {"xor", mgr.GetXorPen(), {PS_INSIDEFRAME, 0, 0xFFFFFF}},
        {"selected object", mgr.GetSelObjPen(), {PS_DOT, 0, 0x0000FF}},
        {"selection rectangle", mgr.GetSelRectPen(), {PS_ALTERNATE, 1, 0x00FFFF}},
        {"snap", mgr.GetCatchPen(), {PS_SOLID, 3, 0x00FFFF}},
        {"measure", mgr.GetMeasurePen(), {PS_INSIDEFRAME, 0, 0x0000FF}},
        {"component", mgr.GetComponentPen(), {PS_INSIDEFRAME, 0, 0xFF0000}},
        {"mark point", mgr.GetMarkPtPen(), {PS_INSIDEFRAME, 0, 0x0000FF}},
        {"template", mgr.GetTemplatePen(), {PS_INSIDEFRAME, 0, 0x0000FF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.pen) << c.name;
    EXPECT_EQ(0xFF3F00u, mgr.GetNodeColor());
    EXPECT_EQ(0x0000FFu, mgr.GetFirstNodeColor());
    EXPECT_EQ(0x00FFFFu, mgr.GetHandleColor());
}

TEST(GlobalDrawMgrModule, InitMakesThePointerCurrentAndRepaints)
{
    CLevelScope scope(3);
    CRepaintUi ui;
    SetUiServices(&ui);
    class CEditorDrawStart : public CObjectsServicesScope {
    public:
        // This routes the draw-start notification to g_MouseToolMgr, which is how the line tool
        // below gets switched back to the pointer.
        void OnDrawStart() override { g_MouseToolMgr.OnDrawStart(); }
    } services;
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
    CGlobalDrawMgr mgr;
    mgr.Init();
    EXPECT_EQ(CMouseToolMgr::TOOL_POINTER, g_MouseToolMgr.GetCurToolId());
    // Init asks for one repaint, and OnParamChanged asks for one more.
    EXPECT_EQ(1, ui.m_RefreshCnt);
    mgr.OnParamChanged();
    EXPECT_EQ(2, ui.m_RefreshCnt);
    // The local ui goes out of scope after this, so the global services pointer is cleared first.
    SetUiServices(nullptr);
}

TEST(GlobalDrawMgrModule, AxesOverlay)
{
    CGlobalDrawMgr mgr;
    CRecordingDC dc;
    mgr.DrawOverlay(&dc);
    using Seg = std::pair<CPoint, CPoint>;
    // The horizontal axis runs through logical y 4000000 across the full width, and the vertical
    // axis through x 7500000 down the full height.
    const std::vector<Seg> axes = {{{0, 4000000}, {15000000, 4000000}}, {{7500000, 0}, {7500000, 8000000}}};
    EXPECT_EQ(axes, dc.Segments());
    for (const CDrawOp& op : dc.Ops())
        EXPECT_EQ((CPen{PS_INSIDEFRAME, 1, 0x00FF00}), op.m_Pen);
    // The overlay puts back the pen that was selected before it, so selecting the default pen
    // returns the default.
    EXPECT_EQ(CPen{}, dc.SelectPen(CPen{}));  // the previous pen is back

    mgr.m_bDrawAxis = false;
    dc.Clear();
    mgr.DrawOverlay(&dc);
    EXPECT_TRUE(dc.Ops().empty());
}

TEST(GlobalDrawMgrModule, PolylinesTextAndFilledSquares)
{
    const CGlobalDrawMgr& mgr = *g_pGlobalDrawMgr;
    CRecordingDC dc;
    // Each point is shifted by (0.5, -1.0) before mapping, so (0,0) lands on (7505000, 4010000).
    // The empty list draws nothing, and the one-point list draws no segment.
    mgr.DrawPolylines(&dc, {{{0, 0}, {1, 0}, {1, 1}}, {}, {{2, 2}}}, 0.5, -1.0);
    using Seg = std::pair<CPoint, CPoint>;
    EXPECT_EQ((std::vector<Seg>{{{7505000, 4010000}, {7515000, 4010000}}, {{7515000, 4010000}, {7515000, 4000000}}}),
              dc.Segments());
    ASSERT_EQ(4u, dc.Ops().size());  // the one-point list only moves
    EXPECT_EQ(CDrawOp::MoveTo, dc.Ops().back().m_Kind);

    dc.Clear();
    mgr.DrawTextAt(&dc, "区域 1", 1.0, 2.0);
    ASSERT_EQ(1u, dc.Ops().size());
    EXPECT_EQ("区域 1", dc.Ops()[0].m_Text);
    // Text is placed at the mapped point of (1, 2).
    EXPECT_EQ((CPoint{7510000, 3980000}), dc.Ops()[0].m_Pts[0]);

    dc.Clear();
    DrawFillRect(&dc, 0x123456, DbRect(0, 1, 1, 0));
    ASSERT_EQ(1u, dc.Ops().size());
    EXPECT_EQ(CDrawOp::Rectangle, dc.Ops()[0].m_Kind);
    EXPECT_EQ((CBrush{false, 0x123456}), dc.Ops()[0].m_Brush);
    // The box (0,1,1,0), given as left, right, top, bottom, becomes the corners (7500000, 3990000)
    // and (7510000, 4000000). A filled brush is used and the previous brush is restored.
    EXPECT_EQ((std::vector<CPoint>{{7500000, 3990000}, {7510000, 4000000}}), dc.Ops()[0].m_Pts);
    EXPECT_EQ(CBrush{}, dc.SelectBrush(CBrush{}));
}

TEST(GlobalDrawMgrModule, ParameterGroupFollowsTheUserLevel)
{
    CTempDir dir;
    CPageMapScope pageMap;
    struct Case {
        int level;
        std::vector<std::string> groups;
        size_t itemCnt;
    };
    // Level 1 sees only two lines with no sub-groups. Level 2 adds two sub-groups for 15 lines,
    // and level 3 has four sub-groups for 25 lines.
    const Case cases[] = {
        {1, {}, 2},
        {2, {"捕捉", "操作"}, 5 + 5 + 5},
        {3, {"坐标轴", "对话框view", "捕捉", "操作"}, 10 + 2 + 3 + 5 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        CLevelScope scope(c.level);
        CGlobalDrawMgr mgr;
        CPropertyGridProperty* pGroup = mgr.CreatePropertyGroup();
        ASSERT_NE(nullptr, pGroup);
        EXPECT_EQ("显示", pGroup->GetName());
        std::vector<std::string> items;
        std::vector<std::string> groups;
        CollectCaptions(pGroup, items, groups);
        EXPECT_EQ(c.groups, groups);
        EXPECT_EQ(c.itemCnt, items.size());
        if (c.level == 1) {
            EXPECT_EQ((std::vector<std::string>{"进度位置X", "进度位置Y"}), items);
        }
        // The caller owns the returned group.
        delete pGroup;
    }
}

TEST(GlobalDrawMgrModule, ParametersLoadFromTheirFiles)
{
    CTempDir dir;
    CPageMapScope pageMap;
    CLevelScope scope(3);
    double moveDis = 2.5;
    COLORREF axisColor = 0x0000FF;
    bool bCatchLine = true;
    // The files are written before the manager exists. The values take effect only once
    // CreatePropertyGroup has been called below.
    SaveViewDrawFile("m_KeyboardMoveDis", &moveDis, PROP_DOUBLE);
    SaveViewDrawFile("m_AxisColor", &axisColor, PROP_COLOR);
    SaveViewDrawFile("m_bCatchObjLine", &bCatchLine, PROP_BOOL);
    CGlobalDrawMgr mgr;
    delete mgr.CreatePropertyGroup();
    EXPECT_DOUBLE_EQ(2.5, mgr.GetKeyboardMoveDis());
    EXPECT_EQ(0x0000FFu, mgr.m_AxisColor);
    EXPECT_TRUE(mgr.IsCatchObjLine());
    EXPECT_DOUBLE_EQ(1.25, mgr.GetMouseWheelScale());  // no file: the default stays
}

// Every colour line offers "默认", which gives the parameter's own default colour.
TEST(GlobalDrawMgrModule, ColourLinesOfferTheirOwnDefault)
{
    CTempDir dir;
    CPageMapScope pageMap;
    CLevelScope scope(3);
    CGlobalDrawMgr mgr;
    // The current colours are overwritten, so the defaults checked below can only come from a
    // newly built manager, not from the current values.
    mgr.m_BkgndColor = mgr.m_ButtomDefaultColor = mgr.m_AxisColor = 0x123456;
    std::unique_ptr<CPropertyGridProperty> pGroup(mgr.CreatePropertyGroup());
    const CGlobalDrawMgr defaults;
    const std::pair<const char*, COLORREF> lines[] = {{"背景颜色", defaults.m_BkgndColor},
                                                      {"按钮颜色", defaults.m_ButtomDefaultColor},
                                                      {"坐标轴颜色", defaults.m_AxisColor}};
    for (const auto& [caption, color] : lines) {
        const CPropertyGridProperty* pLine = pGroup->FindByName(caption);
        ASSERT_TRUE(pLine) << caption;
        ASSERT_TRUE(pLine->GetAutoColor()) << caption;
        EXPECT_EQ(*pLine->GetAutoColor(), color) << caption;
    }
}
