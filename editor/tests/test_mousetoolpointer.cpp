/*
 * Checks how the pointer tool selects: a click picks the object under it, while a click on empty
 * space opens a box that a later press closes. The fixture lays out three polylines at known
 * places against the box from (1, 1) to (5, 5). Selection reports their selected flags in a fixed
 * order, so each test compares one vector. Tests drive the tool with the Down, Move and Up helpers
 * of CMouseToolTest. They then read the selection, the tool's step and idle state, the host's
 * mark-area points and the XOR shapes drawn with the selection-box pen.
 */
#include "editor/tests/mousetooltest.h"

namespace {

class MouseToolPointerTest : public CMouseToolTest {
protected:
    void SetUp() override
    {
        CMouseToolTest::SetUp();
        m_Inside = AddPline({{2, 2}, {4, 2}});   // wholly inside the box (1, 1)-(5, 5)
        m_Crossing = AddPline({{4, 3}, {8, 3}}); // leaves the box on the right
        // Far outside every box the tests draw, so it must never be selected by a box; the click
        // tests select it beforehand to see it dropped.
        m_Far = AddPline({{20, 20}, {30, 20}});
    }

    // Press and release at one point, without moving in between.
    void ClickAt(double x, double y) { Click(x, y); }
    // Press at a, drag to b and release there, then click at b: the box from a to b closes.
    void DragBox(const Dbxy& a, const Dbxy& b)
    {
        Down(a.x, a.y);
        Move(b.x, b.y, MK_LBUTTON);
        Up(b.x, b.y);
        // The drag alone leaves the box open. This second press at b is what closes it and applies
        // the selection.
        Down(b.x, b.y);
        Up(b.x, b.y);
    }
    std::vector<bool> Selection() const
    {
        // The order is fixed as inside, crossing, far, matching every expected vector below.
        return {m_Inside->IsSelected(), m_Crossing->IsSelected(), m_Far->IsSelected()};
    }
    // Counts XOR shapes drawn with the selection-box pen, so each draw or erase of the rubber box
    // adds one.
    int BoxShapeCnt() const { return XorShapeCnt(g_pGlobalDrawMgr->GetSelRectPen()); }

    Sptr<CObjBase> m_Inside;
    Sptr<CObjBase> m_Crossing;
    Sptr<CObjBase> m_Far;
};

TEST_F(MouseToolPointerTest, ClickOnAnObjectSelectsItAndEndsIdle)
{
    // With multiple selection off, the click replaces the selection, so m_Far, selected
    // beforehand, must end unselected.
    g_pGlobalDrawMgr->m_bMultipleSel = false;
    m_Far->SetSelected(true);
    ClickAt(3, 2);
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(CurTool()->IsIdle());
    EXPECT_GE(m_Host.m_RefreshCnt, 1);
}

TEST_F(MouseToolPointerTest, ClickOnEmptySpaceDropsTheSelectionAndLeavesABoxOpen)
{
    g_pGlobalDrawMgr->m_bMultipleSel = false;
    m_Far->SetSelected(true);
    // (1, 1) lies on no polyline, so the click clears the selection and starts a box with that
    // corner.
    ClickAt(1, 1);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false}));
    // Step 1 means the box is open and waiting for its second corner.
    EXPECT_EQ(CurTool()->GetStep(), 1);
    Move(5, 5);  // no button held: the box follows
    Move(5.5, 5.5);
    EXPECT_EQ(BoxShapeCnt(), 3) << "drawn, erased, drawn";
    // This press closes the box from (1, 1) to (5, 5), which runs towards increasing x. Only
    // m_Inside lies wholly inside; m_Crossing reaches x = 8 and is left out.
    Down(5, 5);
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(CurTool()->IsIdle());
}

TEST_F(MouseToolPointerTest, BoxDirectionDecidesBetweenWhollyInsideAndCrossing)
{
    struct Case {
        Dbxy from, to;
        std::vector<bool> selected;
    };
    // In the last case the box is a line at x = 4.5 from y 1 to 5. Only m_Crossing, at y = 3 from
    // x 4 to 8, touches it, since m_Inside ends at x = 4.
    const Case cases[] = {
        {{1, 1}, {5, 5}, {true, false, false}},  // towards increasing x: wholly inside
        {{5, 5}, {1, 1}, {true, true, false}},   // towards decreasing x: crossing
        {{5, 1}, {1, 5}, {true, true, false}},
        {{4.5, 1}, {4.5, 5}, {false, true, false}},  // straight up: touching
    };
    for (const Case& c : cases) {
        // Each case starts from an empty selection, so no result carries over from the case
        // before.
        GetObjContainer().NotSelectAll();
        DragBox(c.from, c.to);
        EXPECT_EQ(Selection(), c.selected) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
        EXPECT_TRUE(CurTool()->IsIdle());
    }
}

TEST_F(MouseToolPointerTest, EveryClosedBoxPicksTheMarkAreaUnderItsCentre)
{
    // The box from (1, 1) to (5, 7) has its centre at ((1 + 5) / 2, (1 + 7) / 2) = (3, 4).
    DragBox({1, 1}, {5, 7});
    ASSERT_EQ(m_Host.m_MarkAreaPts.size(), 1u);
    EXPECT_EQ(m_Host.m_MarkAreaPts[0], Dbxy(3, 4));
}

TEST_F(MouseToolPointerTest, DragStartingAndEndingAtOnePointIsAClickWithATenthPickSquare)
{
    // A tenth of the pick square is 0.05 mm on each side at this zoom.
    Down(3, 2.04);
    Move(3, 2.04, MK_LBUTTON);
    Up(3, 2.04);
    EXPECT_TRUE(m_Inside->IsSelected());
    GetObjContainer().NotSelectAll();
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
    // At 0.2 mm off the line at y = 2, this click must not pick m_Inside.
    ClickAt(3, 2.2);
    EXPECT_FALSE(m_Inside->IsSelected());
}

TEST_F(MouseToolPointerTest, WithoutBoxSelectionNoBoxIsDrawnAndABoxSelectsNothing)
{
    // With box selection off, a drag from (5, 5) to (1, 1) would otherwise select by crossing.
    // Here it must select nothing, draw no box and record no mark area.
    g_pGlobalDrawMgr->m_bRectSel = false;
    DragBox({5, 5}, {1, 1});
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(BoxShapeCnt(), 0);
    EXPECT_TRUE(m_Host.m_MarkAreaPts.empty());
}

TEST_F(MouseToolPointerTest, WithoutClickSelectionAClickNeverSelects)
{
    // With click selection off, the first click only opens a box (step 1). A second click at the
    // same spot still leaves m_Inside unselected.
    g_pGlobalDrawMgr->m_bPointSel = false;
    ClickAt(3, 2);
    EXPECT_EQ(CurTool()->GetStep(), 1);
    ClickAt(3, 2);
    EXPECT_FALSE(m_Inside->IsSelected());
}

TEST_F(MouseToolPointerTest, RepaintedBoxIsNotErasedAgain)
{
    ClickAt(1, 1);
    Move(5, 5);
    ASSERT_EQ(BoxShapeCnt(), 1);
    // The repaint redraws the view, so the box on screen is already gone and must not be
    // XOR-erased again.
    g_MouseToolMgr.OnViewPaint();
    // Clearing the recorded ops makes the next count cover only what is drawn after the paint.
    m_DC.Clear();
    Move(5.5, 5.5);
    EXPECT_EQ(BoxShapeCnt(), 1) << "only the new box";
    g_MouseToolMgr.OnViewPaint();
    m_DC.Clear();
    Down(5.5, 5.5);
    EXPECT_EQ(BoxShapeCnt(), 0) << "nothing left to erase when the box closes";
    EXPECT_TRUE(m_Inside->IsSelected());
}

TEST_F(MouseToolPointerTest, RubberBandRunsFromTheDownPointInXor)
{
    ClickAt(1, 1);
    m_DC.Clear();
    // The rubber band is four segments in logical units. The first starts at the down point (1, 1)
    // and the second ends at the cursor (5, 5).
    Move(5, 5);
    const std::vector<std::pair<CPoint, CPoint>> segs = m_DC.Segments();
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_EQ(segs[0].first, Logic(1, 1));
    EXPECT_EQ(segs[1].second, Logic(5, 5));
    for (const CDrawOp& op : m_DC.Ops())
        EXPECT_EQ(op.m_Rop, R2_XORPEN);
}

} // namespace
