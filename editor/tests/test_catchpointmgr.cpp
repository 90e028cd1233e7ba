/*
 * Checks how g_CatchPointMgr picks a snap point near the cursor and how it draws its marker. The
 * fixture's helpers call UpdateCatchPt and read back the current point, its type and whether one
 * exists. As the tests use them, the four SetSnap flags turn on, in order, nodes, crossings,
 * points on a segment and orthogonal points. The tests cover which candidate wins, including ties
 * and selected objects, and workpieces while measuring. They also check that candidates stay
 * finite when segments overlap. The marker is drawn and erased on m_DC with the XOR catch pen, so
 * the count of shapes drawn shows whether it was drawn, erased or both. The last test covers the
 * box-outline drawing helpers.
 */
#include "editor/editorservices.h"
#include "editor/tests/mousetooltest.h"

#include <cmath>

namespace {

// The search square is 1 mm either side of the cursor, the marker 0.6 mm (zoom of the fixture).
class CatchPointMgrTest : public CMouseToolTest {
protected:
    // Snap point for the cursor, or none.
    bool Snap(const Dbxy& cursor, Dbxy& out, const Dbxy& base = Dbxy(), bool bIncludeSel = false)
    {
        // m_DC receives the marker, which the marker tests count.
        g_CatchPointMgr.UpdateCatchPt(base, cursor, &m_DC, bIncludeSel);
        // The point is read even when there is none; the return value tells whether it counts.
        out = g_CatchPointMgr.GetCurCatchPt().m_Pt;
        return g_CatchPointMgr.HasCatchPt();
    }
    void ExpectSnap(const Dbxy& cursor, const Dbxy& expected, int type, const Dbxy& base = Dbxy())
    {
        Dbxy pt;
        ASSERT_TRUE(Snap(cursor, pt, base)) << cursor.x << "," << cursor.y;
        EXPECT_EQ(pt, expected) << "got " << pt.x << "," << pt.y;
        EXPECT_EQ(g_CatchPointMgr.GetCurCatchPt().m_Type, type);
    }
    void ExpectNoSnap(const Dbxy& cursor, const Dbxy& base = Dbxy())
    {
        Dbxy pt;
        EXPECT_FALSE(Snap(cursor, pt, base)) << "got " << pt.x << "," << pt.y;
    }
    // Within one logical unit (the marker size is a computed length).
    static void ExpectNear(const CPoint& a, const CPoint& b)
    {
        // A tolerance of one unit absorbs rounding of the computed marker length.
        EXPECT_LE(std::abs(a.x - b.x), 1) << a.x << " vs " << b.x;
        EXPECT_LE(std::abs(a.y - b.y), 1) << a.y << " vs " << b.y;
    }
    // Each XOR draw or erase of the marker adds one shape in the catch pen.
    int MarkerShapeCnt() const { return XorShapeCnt(g_pGlobalDrawMgr->GetCatchPen()); }
};

TEST_F(CatchPointMgrTest, NodeWinsOverANearerCrossing)
{
    AddPline({{-5, 0}, {0.8, 0}});
    AddPline({{0, -5}, {0, 5}});
    SetSnap(true, true, false, false);
    // The node at (0.8, 0) is about 0.75 from the cursor and the crossing only about 0.07, yet
    // with both modes on the node is chosen.
    ExpectSnap({0.05, 0.05}, {0.8, 0}, CCatchPoint::NODE);
    SetSnap(false, true, false, false);
    ExpectSnap({0.05, 0.05}, {0, 0}, CCatchPoint::CROSS);
}

TEST_F(CatchPointMgrTest, NearestNodeWinsAndTheFirstOnEqualDistances)
{
    AddPline({{0.5, 0}, {5, 0}});
    AddPline({{-0.5, 0}, {-5, 0}});
    SetSnap(true, false, false, false);
    // From (0.2, 0) the node at 0.5 is 0.3 away and the one at -0.5 is 0.7 away; the far ends at
    // ±5 lie outside the square.
    ExpectSnap({0.2, 0}, {0.5, 0}, CCatchPoint::NODE);
    ExpectSnap({-0.2, 0}, {-0.5, 0}, CCatchPoint::NODE);
    // (0, 0.1) is sqrt(0.26) from both nodes, and the first polyline added wins the tie.
    ExpectSnap({0, 0.1}, {0.5, 0}, CCatchPoint::NODE);
}

TEST_F(CatchPointMgrTest, SegmentsMeetingAtAnEndPointOfferNoCrossing)
{
    AddPline({{-5, 0}, {0, 0}});
    AddPline({{0, 0}, {0, 5}});
    SetSnap(false, true, false, false);
    // The segments touch only at a shared end, so no crossing is offered.
    ExpectNoSnap({0.1, 0.1});
    SetSnap(true, true, false, false);
    ExpectSnap({0.1, 0.1}, {0, 0}, CCatchPoint::NODE);
}

TEST_F(CatchPointMgrTest, PointOnASegmentOnlyWhenNeitherEndIsInTheSquare)
{
    AddPline({{-5, 0.3}, {5, 0.3}});
    SetSnap(false, false, true, false);
    // The foot of the perpendicular from the cursor, (0, 0.3), is reported with type CROSS.
    ExpectSnap({0, 0}, {0, 0.3}, CCatchPoint::CROSS);
    m_Drawing.Clear();
    AddPline({{0.5, -5}, {0.5, 0.5}});
    g_MouseToolMgr.OnViewPaint();
    // The end (0.5, 0.5) lies inside the ±1 square, so no on-segment point is given.
    ExpectNoSnap({0, 0});
}

TEST_F(CatchPointMgrTest, OrthogonalPointPrefersTheVerticalThroughTheBase)
{
    SetSnap(false, false, false, true);
    const Dbxy base(0, 0);
    // The cursor is 0.5 from the vertical x = 0 and 7 from the horizontal y = 0, so it snaps to
    // (0, 7).
    ExpectSnap({0.5, 7}, {0, 7}, CCatchPoint::ORTHO, base);
    ExpectSnap({7, 0.5}, {7, 0}, CCatchPoint::ORTHO, base);
    // At equal distances of 0.5 the vertical line through the base wins.
    ExpectSnap({0.5, 0.5}, {0, 0.5}, CCatchPoint::ORTHO, base);
    // Both lines are 7 away, outside the square, so nothing snaps.
    ExpectNoSnap({7, 7}, base);
}

TEST_F(CatchPointMgrTest, WorkpiecesSnapOnlyWhileMeasuring)
{
    class CThreeWorkpieces : public CEditorServices {
    public:
        void GetCatchWorkpieces(std::vector<CCatchWorkpiece>& out) override
        {
            out.push_back({{3, 0}, 2.0});    // 3 mm away, reaches 2 mm: out of reach
            out.push_back({{0, 1.5}, 2.0});
            out.push_back({{0, -1.5}, 2.0}); // as near, found later
        }
    } services;
    SetEditorServices(&services);
    SetSnap(false, false, false, false);
    g_pGlobalDrawMgr->m_bCatchCutTrack = true;
    // All snap modes are off and the tool is not measuring, so the workpieces give nothing.
    ExpectNoSnap({0, 0});
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_MEASURE);
    // (3, 0) is out of reach, and the two points at ±1.5 are equally near, so the one listed first
    // wins.
    ExpectSnap({0, 0}, {0, 1.5}, CCatchPoint::WORKPIECE);
    // services is local to this test, so it is unregistered before it is destroyed.
    SetEditorServices(nullptr);
}

TEST_F(CatchPointMgrTest, SelectedObjectsSnapOnlyWhenIncluded)
{
    // The second argument selects the polyline.
    AddPline({{0.5, 0}, {5, 0}}, true);
    SetSnap(true, false, false, false);
    Dbxy pt;
    EXPECT_FALSE(Snap({0, 0}, pt, Dbxy(), false));
    EXPECT_TRUE(Snap({0, 0}, pt, Dbxy(), true));
}

TEST_F(CatchPointMgrTest, OverlappingCollinearSegmentsGiveOnlyFiniteSnapPoints)
{
    struct Case {
        std::vector<Dbxy> a, b;
        Dbxy cursor;
    };
    const Case cases[] = {
        {{{-5, 0}, {5, 0}}, {{-3, 0}, {3, 0}}, {-3.2, 0.1}},   // one inside the other
        {{{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}, {1.5, 0.1}},      // overlapping halves
        {{{0, -5}, {0, 5}}, {{0, -1}, {0, 2}}, {0.1, 0.2}},    // vertical
        {{{0, 0}, {4, 4}}, {{1, 1}, {3, 3}}, {2, 2.1}},        // diagonal
        {{{1, 1}, {1, 1}}, {{1, 1}, {1, 1}}, {1.1, 1.1}},      // two zero-length segments
    };
    // Crossings and on-segment points are both on, since these are the modes that meet overlapping
    // collinear segments.
    SetSnap(false, true, true, false);
    for (const Case& c : cases) {
        m_Drawing.Clear();
        AddPline(c.a);
        AddPline(c.b);
        g_MouseToolMgr.OnViewPaint();
        Dbxy pt;
        const bool bSnap = Snap(c.cursor, pt);
        // Every candidate is checked, not only the one chosen.
        for (const CCatchPoint& cand : g_CatchPointMgr.GetCandidates())
            EXPECT_TRUE(std::isfinite(cand.m_Pt.x) && std::isfinite(cand.m_Pt.y));
        if (bSnap) {
            EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y)) << c.cursor.x << "," << c.cursor.y;
            // sqrt(2) is the distance from the cursor to a corner of the ±1 search square.
            EXPECT_LE(CalDistance(pt, c.cursor), std::sqrt(2.0)) << "inside the search square";
        }
        CPoint logic;
        // GetCatchPt must agree with whether a snap was found.
        EXPECT_EQ(g_CatchPointMgr.GetCatchPt(logic), bSnap);
    }
}

TEST_F(CatchPointMgrTest, MarkerIsDrawnOnceWhileTheSnapPointStays)
{
    AddPline({{0.5, 0}, {5, 0}});
    AddPline({{-0.5, 3}, {-5, 3}});
    SetSnap(true, false, false, false);
    Dbxy pt;
    Snap({0.3, 0}, pt);
    // Both cursors snap to (0.5, 0), so the marker is drawn only once.
    Snap({0.4, 0.1}, pt);
    EXPECT_EQ(MarkerShapeCnt(), 1);
    m_DC.Clear();
    Snap({-0.4, 3}, pt);
    // Moving to the node at (-0.5, 3) gives one XOR erase and one XOR draw.
    EXPECT_EQ(MarkerShapeCnt(), 2) << "old one erased, new one drawn";
    m_DC.Clear();
    Snap({-20, 20}, pt);
    // The node at (-0.5, 3) is beyond the square, so the marker is erased and not redrawn.
    EXPECT_EQ(MarkerShapeCnt(), 1) << "erased when nothing is near";
    EXPECT_FALSE(g_CatchPointMgr.HasCatchPt());
}

TEST_F(CatchPointMgrTest, MarkerShapeDependsOnTheKind)
{
    const struct {
        int type;
        size_t segments;
    } cases[] = {{CCatchPoint::NODE, 4}, {CCatchPoint::CROSS, 2}, {CCatchPoint::ORTHO, 2},
                 {CCatchPoint::WORKPIECE, 2}, {7, 0}};
    for (const auto& c : cases) {
        m_DC.Clear();
        g_CatchPointMgr.DrawCatchMarker(CCatchPoint{{1, 1}, c.type}, &m_DC);
        EXPECT_EQ(m_DC.Segments().size(), c.segments) << c.type;
        for (const CDrawOp& op : m_DC.Ops()) {
            EXPECT_EQ(op.m_Rop, R2_XORPEN);
            EXPECT_EQ(op.m_Pen, g_pGlobalDrawMgr->GetCatchPen());
        }
    }
    m_DC.Clear();
    g_CatchPointMgr.DrawCatchMarker(CCatchPoint{{1, 1}, CCatchPoint::NODE}, &m_DC);
    // With the 0.6 half-size about (1, 1), the box starts at the top-left corner (0.4, 1.6) and
    // its second side ends at (1.6, 0.4).
    ExpectNear(m_DC.Segments()[0].first, Logic(0.4, 1.6));
    ExpectNear(m_DC.Segments()[1].second, Logic(1.6, 0.4));
}

TEST_F(CatchPointMgrTest, ClearMarkerErasesButForgetMarkerDrawsNothing)
{
    AddPline({{0.5, 0}, {5, 0}});
    SetSnap(true, false, false, false);
    Dbxy pt;
    Snap({0.3, 0}, pt);
    CPoint logic;
    ASSERT_TRUE(g_CatchPointMgr.GetCatchPt(logic));
    // GetCatchPt gives the snap point in logical units.
    EXPECT_EQ(logic, Logic(0.5, 0));
    m_DC.Clear();
    g_CatchPointMgr.ClearMarker(&m_DC);
    // ClearMarker erases with one XOR draw and clears the snap point.
    EXPECT_EQ(MarkerShapeCnt(), 1);
    EXPECT_FALSE(g_CatchPointMgr.GetCatchPt(logic));
    Snap({0.3, 0}, pt);
    m_DC.Clear();
    // ForgetMarker drops the marker without drawing, so the ClearMarker after it has nothing to
    // erase.
    g_CatchPointMgr.ForgetMarker();
    g_CatchPointMgr.ClearMarker(&m_DC);
    EXPECT_TRUE(m_DC.Ops().empty());
}

TEST_F(CatchPointMgrTest, BoxOutlinesRunThroughTheCornersAndRestoreTheRasterMode)
{
    const CPen pen{PS_SOLID, 1, RGB(1, 2, 3)};
    // As the corners below show, the arguments are left 1, right 3, top 4 and bottom 2.
    const DbRect box(1, 3, 4, 2);
    // Expected path: top-left, down to bottom-left, across, up, and back to the start.
    const std::vector<CPoint> corners = {Logic(1, 4), Logic(1, 2), Logic(3, 2), Logic(3, 4), Logic(1, 4)};
    for (bool bXor : {false, true}) {
        for (bool bByCorners : {false, true}) {
            CRecordingDC dc;
            // The DC starts in copy mode so the restore can be checked.
            dc.SetROP2(R2_COPYPEN);
            if (bByCorners)
                DrawRectByCorners(&dc, pen, 1, 4, 3, 2, bXor);
            else
                DrawDbRect(&dc, pen, box, bXor);
            const auto segs = dc.Segments();
            ASSERT_EQ(segs.size(), 4u);
            for (size_t i = 0; i < segs.size(); ++i) {
                EXPECT_EQ(segs[i].first, corners[i]);
                EXPECT_EQ(segs[i].second, corners[i + 1]);
            }
            for (const CDrawOp& op : dc.Ops())
                EXPECT_EQ(op.m_Rop, bXor ? R2_XORPEN : R2_COPYPEN);
            // SetROP2 returns the previous mode, so COPYPEN here shows the helper restored it.
            EXPECT_EQ(dc.SetROP2(R2_COPYPEN), R2_COPYPEN);
        }
    }
    CRecordingDC dc;
    // The cross is the box's two diagonals and is drawn in XOR mode.
    DrawDbRectCross(&dc, pen, box);
    const auto segs = dc.Segments();
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0], std::make_pair(Logic(1, 4), Logic(3, 2)));
    EXPECT_EQ(segs[1], std::make_pair(Logic(3, 4), Logic(1, 2)));
    EXPECT_EQ(dc.Ops()[0].m_Rop, R2_XORPEN);
    EXPECT_EQ(dc.SetROP2(R2_COPYPEN), R2_COPYPEN);
}

} // namespace
