/*
 * Tests the ruler overlay by drawing into a recording context and reading back its segments,
 * rectangles, text and font selections. The static helpers GetTickLength and GetNumberStepMm are
 * checked against tables of distance and zoom. DrawRuler is checked at set zooms of the shared
 * view, where tick lengths are fractions of the ruler thickness converted from pixels to logic
 * units. The recording context also logs each font selection, so a test can see that the ruler
 * hands the original font back.
 */
#include "core/propertie.h"
#include "core/tests/tempdir.h"
#include "editor/fontcontext.h"
#include "editor/ruler.h"
#include "editor/tests/viewtest.h"

#include <set>

namespace {

// Records the drawing and every font selected.
class CFontRecordingDC : public CRecordingDC, public CFontContext {
public:
    using CRecordingDC::CRecordingDC;
    // Returns the font that was current so the caller can reselect it. Every call is appended to
    // m_Fonts, including that final restore.
    CLogFont SelectFont(const CLogFont& font) override
    {
        CLogFont old = m_Font;
        m_Font = font;
        m_Fonts.push_back(font);
        return old;
    }
    CLogFont m_Font;
    std::vector<CLogFont> m_Fonts;
};

}  // namespace

class CRulerTest : public CViewTest {
protected:
    // Tick lengths on the horizontal ruler: vertical segments that start on the inner edge and run upwards.
    std::set<int> HorizontalTickLengths() const
    {
        CRect r = m_View.GetClientLogicRect();
        int t = m_View.PixelsToLogic(CRuler::kThicknessPx);
        std::set<int> lengths;
        // The set keeps only the distinct lengths, so a result does not depend on how many ticks
        // of each kind fall in view.
        for (const auto& [a, b] : m_DC.Segments()) {
            if (a.x == b.x && a.y == r.top + t && b.y < a.y)
                lengths.insert(a.y - b.y);
        }
        return lengths;
    }
    // Thickness in logic units depends on the zoom, so tests read it again after each zoom change.
    int Thickness() const { return m_View.PixelsToLogic(CRuler::kThicknessPx); }

    CRuler m_Ruler;
    CFontRecordingDC m_DC;
};

TEST(RulerTicks, LengthByDistanceAndZoom)
{
    const int t = 1000;
    struct Case {
        int k;
        double zoom;
        int len;
    };
    // Thickness t = 1000, and the cases sit on either side of zoom thresholds. k=10 gives 0 at
    // 0.000151 but t/3 at 0.000152. k=15 gives 0 at 0.000369 while k=5 gives t/2 at 0.00037. k=3
    // goes from 0 to t/4 between 0.001126 and 0.001127. The length also depends on zoom, not on k
    // alone: k=20 at 0.000577 expects t/2, while k=10 at 0.000461 expects t/3.
    const Case cases[] = {
        {0, 0.000461, t / 3}, {10, 0.000461, t / 3}, {10, 0.000151, 0},   {10, 0.000152, t / 3},
        {20, 0.000577, t / 2}, {5, 0.000461, t / 2}, {15, 0.000369, 0},   {5, 0.00037, t / 2},
        {1, 0.000461, 0},     {3, 0.001126, 0},     {3, 0.001127, t / 4}, {7, 0.002, t / 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRuler::GetTickLength(c.k, c.zoom, t), c.len) << "k " << c.k << " zoom " << c.zoom;
}

TEST(RulerNumbers, StepThinsToEveryTwentiethAtOrBelowTheLowestZoom)
{
    struct Case {
        double zoom;
        int stepMm;
    };
    // The number step widens as the zoom falls: 1 mm at 0.01, 5 at 0.002, 10 at the work-area zoom
    // 0.000461, and 50 down to 0.000098. It then jumps to 1000 at 0.000097 and to 2000 at 0.00007.
    for (const Case& c : {Case{0.01, 1}, Case{0.002, 5}, Case{0.000461, 10}, Case{0.0001, 50},
                          Case{0.000098, 50}, Case{0.000097, 1000}, Case{0.00007, 2000}}) {
        EXPECT_EQ(CRuler::GetNumberStepMm(c.zoom), c.stepMm) << c.zoom;
    }
}

TEST_F(CRulerTest, AtTheWorkAreaZoomTenAndFiveMillimetreTicksButNoMillimetreTicks)
{
    m_View.ZoomWorkArea();
    m_Ruler.DrawRuler(&m_DC);
    int t = Thickness();
    // Matches the table at 0.000461, where k=1 gives 0 and only the t/3 and t/2 kinds are long
    // enough to draw.
    EXPECT_EQ(HorizontalTickLengths(), (std::set<int>{t / 3, t / 2}));
}

TEST_F(CRulerTest, MillimetreTicksAppearAboveTheirZoomAndTenthsAboveTheirs)
{
    m_View.SetZoomCenter(0.002, 0.0, 0.0);
    m_Ruler.DrawRuler(&m_DC);
    int t = Thickness();
    // At 0.002 the t/4 ticks appear and no t/3 tick is drawn. At 0.01 a fourth kind, t/6, also
    // appears.
    EXPECT_EQ(HorizontalTickLengths(), (std::set<int>{t / 2, t / 4}));
    m_DC.Clear();
    m_View.SetZoomCenter(0.01, 0.0, 0.0);
    m_Ruler.DrawRuler(&m_DC);
    t = Thickness();
    EXPECT_EQ(HorizontalTickLengths(), (std::set<int>{t / 2, t / 4, t / 6}));
}

TEST_F(CRulerTest, BandsAndCornerFollowTheVisibleArea)
{
    m_View.ZoomWorkArea();
    m_View.SetScrollPos(1000, 500);
    m_Ruler.DrawRuler(&m_DC);
    CRect r = m_View.GetClientLogicRect();
    int t = Thickness();
    std::vector<std::vector<CPoint>> rects;
    for (const CDrawOp& op : m_DC.Ops()) {
        if (op.m_Kind == CDrawOp::Rectangle) {
            rects.push_back(op.m_Pts);
            EXPECT_EQ(op.m_Brush, (CBrush{false, 0xF0F0F0}));
            EXPECT_EQ(op.m_Pen, (CPen{PS_SOLID, 0, 0}));
        }
    }
    // Expected: a top band spanning logic x 0..15000000 and a left band spanning y 0..8000000,
    // each placed on the edge of the visible rect after scrolling to (1000, 500), plus a t-by-t
    // corner square where they meet.
    EXPECT_EQ(rects, (std::vector<std::vector<CPoint>>{{{0, r.top}, {15000000, r.top + t}},
                                                       {{r.left, 0}, {r.left + t, 8000000}},
                                                       {{r.left, r.top}, {r.left + t, r.top + t}}}));
}

TEST_F(CRulerTest, TheOriginTickIsOnBothRulers)
{
    m_View.ZoomWorkArea();
    m_Ruler.DrawRuler(&m_DC);
    CRect r = m_View.GetClientLogicRect();
    int t = Thickness();
    bool bHorizontal = false;
    bool bVertical = false;
    for (const auto& [a, b] : m_DC.Segments()) {
        // The origin tick sits at (7500000, 4000000), half of the band spans 15000000 and 8000000,
        // and has length t/3 on both rulers.
        bHorizontal |= a == CPoint{7500000, r.top + t} && b == CPoint{7500000, r.top + t - t / 3};
        bVertical |= a == CPoint{r.left + t, 4000000} && b == CPoint{r.left + t - t / 3, 4000000};
    }
    EXPECT_TRUE(bHorizontal);
    EXPECT_TRUE(bVertical);
}

TEST_F(CRulerTest, NumbersUseTheRulerFontAndTheContextGetsItsFontBack)
{
    m_View.ZoomWorkArea();
    m_Ruler.DrawRuler(&m_DC);
    // There are three selections: the ruler font, the same font with 900 in its third field, and a
    // restore that leaves the context's font at its default value again.
    ASSERT_EQ(m_DC.m_Fonts.size(), 3u);
    int height = m_View.PixelsToLogic(CRuler::kFontHeightPx);
    EXPECT_EQ(m_DC.m_Fonts[0], (CLogFont{"华文中宋", height, 0, 400}));
    EXPECT_EQ(m_DC.m_Fonts[1], (CLogFont{"华文中宋", height, 900, 400}));
    EXPECT_EQ(m_DC.m_Font, CLogFont{});
    std::set<std::string> texts;
    for (const CDrawOp& op : m_DC.Ops()) {
        if (op.m_Kind == CDrawOp::Text)
            texts.insert(op.m_Text);
    }
    // Only single digits appear because each number is drawn one character at a time.
    EXPECT_EQ(texts, (std::set<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST_F(CRulerTest, NumberIsCentredOneCharacterAtATime)
{
    // Horizontal: three characters with a pitch of 60, centred on x=1000, start at 1000 - 3*60/2 =
    // 910 and step by 60 along y=50. Vertical: the single 7 stays at x=30 and lands at y=2030,
    // half a pitch past 2000.
    m_Ruler.DrawRulerNumber(&m_DC, 120, 1000, 50, 60.0, true);
    m_Ruler.DrawRulerNumber(&m_DC, 7, 30, 2000, 60.0, false);
    std::vector<std::pair<std::string, CPoint>> texts;
    for (const CDrawOp& op : m_DC.Ops())
        texts.emplace_back(op.m_Text, op.m_Pts[0]);
    EXPECT_EQ(texts, (std::vector<std::pair<std::string, CPoint>>{
                         {"1", {910, 50}}, {"2", {970, 50}}, {"0", {1030, 50}}, {"7", {30, 2030}}}));
}

TEST_F(CRulerTest, CursorMarkIsDrawnInXorAfterTheRulers)
{
    m_View.ZoomWorkArea();
    CPoint p = m_View.GetClientCenterPt();
    m_Ruler.DrawCursorMark(&m_DC, p);
    CRect r = m_View.GetClientLogicRect();
    int t = Thickness();
    const std::vector<CDrawOp>& ops = m_DC.Ops();
    ASSERT_GE(ops.size(), 4u);
    std::vector<CPoint> mark;
    // The mark is the last four ops, checked by their first points. It crosses the top band from
    // r.top + t - 1 to r.top - 1 at the cursor x, then the left band at the cursor y. The ops are
    // XORed in the band colour, so drawing the mark again erases it.
    for (size_t i = ops.size() - 4; i < ops.size(); ++i) {
        EXPECT_EQ(ops[i].m_Rop, R2_XORPEN);
        EXPECT_EQ(ops[i].m_Pen, (CPen{PS_SOLID, 0, 0xF0F0F0}));
        mark.push_back(ops[i].m_Pts[0]);
    }
    EXPECT_EQ(mark, (std::vector<CPoint>{{p.x, r.top + t - 1}, {p.x, r.top - 1}, {r.left + t - 1, p.y},
                                         {r.left - 1, p.y}}));
    // SetROP2 returns the previous mode, so getting R2_COPYPEN back shows that the mark restored
    // copy mode.
    EXPECT_EQ(m_DC.SetROP2(R2_COPYPEN), R2_COPYPEN);
}

TEST_F(CRulerTest, SwitchedOffNeitherThePaintNorAMouseMoveDrawsAnything)
{
    m_View.ZoomWorkArea();
    m_Ruler.m_bDrawRuler = false;
    // With the switch off, neither the paint path (DrawOverlay) nor the mouse-move path adds a
    // single op.
    m_Ruler.DrawOverlay(&m_DC);
    m_Ruler.DrawCursorMark(&m_DC, m_View.GetClientCenterPt());
    EXPECT_TRUE(m_DC.Ops().empty());
}

TEST_F(CRulerTest, ParameterGroupHasTheOneSwitchAtEveryLevel)
{
    CTempDir dir;
    bool bOldCollect = g_DrawPropertieMap.IsCollectMode();
    // The items are deleted before collect mode is restored, so this group leaves no entries in
    // the global property map for later tests.
    g_DrawPropertieMap.SetCollectMode(false);
    // Level 0 is used to show that the switch is present even at the lowest level.
    g_pAuthorityMgr->SetCurLevel(0);
    std::unique_ptr<CPropertyGridProperty> pGroup(m_Ruler.CreatePropertyGroup());
    g_DrawPropertieMap.DeleteMapItems();
    g_DrawPropertieMap.SetCollectMode(bOldCollect);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->GetName(), "标尺");
    ASSERT_EQ(pGroup->GetSubItemsCount(), 1u);
    EXPECT_EQ(pGroup->GetSubItem(0)->GetName(), "显示标尺");
    EXPECT_EQ(pGroup->GetSubItem(0)->GetDescription(), "是否显示辅助标尺(最小单位: mm)");
    EXPECT_EQ(m_Ruler.GetModuleId(), 14);
}
