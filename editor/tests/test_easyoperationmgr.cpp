/*
 * Tests the eight stretch handles that CEasyOperationMgr places around the selection box. They
 * check where each handle sits, how hit testing picks one, which anchor and growth a drag gives,
 * how the handles are drawn, and how they follow zoom, an empty selection and a change of the
 * current drawing. The fixture selects a closed 30 x 10 rectangle and calls RefreshSelRect, which
 * captures the box the manager works from. Tests that change the selection call it again. HitTest
 * returns 19 on a handle and 0 on a miss. A hit also sets the current handle, which GetAnchorPt
 * and GetStretchDelta then use.
 */
#include "objects/commandtransform.h"
#include "editor/tests/edittest.h"

namespace {

// A 30 x 10 mm selection with its lower left corner at the origin.
class EasyOperationTest : public CEditTest {
protected:
    void SetUp() override
    {
        CEditTest::SetUp();
        m_Rect = AddPline({{0, 0}, {0, 10}, {30, 10}, {30, 0}, {0, 0}}, true);
        m_Handles.RefreshSelRect();
    }

    // The handle rectangles drawn, in drawing order.
    std::vector<CDrawOp> DrawnSquares()
    {
        // The recording DC keeps every drawing call; only the rectangles, one per handle, are kept
        // here.
        CRecordingDC dc;
        m_Handles.DrawOverlay(&dc);
        std::vector<CDrawOp> squares;
        for (const CDrawOp& op : dc.Ops())
            if (op.m_Kind == CDrawOp::Rectangle)
                squares.push_back(op);
        return squares;
    }
    static CPoint Centre(const CDrawOp& op)
    {
        // Integer halves of the two corner points, so the result truncates toward zero.
        return {(op.m_Pts[0].x + op.m_Pts[1].x) / 2, (op.m_Pts[0].y + op.m_Pts[1].y) / 2};
    }

    Sptr<CObjBase> m_Rect;
    CEasyOperationMgr m_Handles;
};

struct CHandleCase {
    // Handles are numbered 1 to 8.
    int m_Handle;
    Dbxy m_Pos;     // on the outer box (handle offset 0.002 mm at zoom 1)
    Dbxy m_Anchor;  // on the selection box
    Dbxy m_Growth;  // for a drag by (+1, +2)
    DbRect m_Dragged;  // the selection box after that drag
};

// Rectangles are given as left, right, top, bottom. Handle 1 sits at the right edge's midpoint,
// 0.002 outside, with its anchor at the opposite corner (0,0). A drag of (+1,+2) grows only x, by
// 1, so right becomes 31. On the left edge (handle 2), the same +1 drag shrinks the width, so the
// growth is -1 and left becomes 1.
const CHandleCase kHandleCases[] = {
    {1, {30.002, 5}, {0, 0}, {1, 0}, {0, 31, 10, 0}},
    {2, {-0.002, 5}, {30, 0}, {-1, 0}, {1, 30, 10, 0}},
    {3, {15, 10.002}, {0, 0}, {0, 2}, {0, 30, 12, 0}},
    {4, {15, -0.002}, {0, 10}, {0, -2}, {0, 30, 10, 2}},
    {5, {-0.002, 10.002}, {30, 0}, {-1, 2}, {1, 30, 12, 0}},
    {6, {-0.002, -0.002}, {30, 10}, {-1, -2}, {1, 30, 10, 2}},
    {7, {30.002, -0.002}, {0, 10}, {1, -2}, {0, 31, 10, 2}},
    {8, {30.002, 10.002}, {0, 0}, {1, 2}, {0, 31, 12, 0}},
};

CTransformPar StretchRecord(int axis, const Dbxy& anchor, double oldSize, double growth)
{
    CTransformPar par;
    par.m_Type = CTransformPar::STRETCH;
    par.m_Axis = axis;
    par.m_BasePt = anchor;
    par.m_OldSize = oldSize;
    // The growth can be negative: 30 with -1 gives 29.
    par.m_NewSize = oldSize + growth;
    par.m_SizeDiff = growth;
    return par;
}

TEST_F(EasyOperationTest, EachHandleHasItsPlaceAnchorGrowthAndDrag)
{
    for (const CHandleCase& c : kHandleCases) {
        SCOPED_TRACE(c.m_Handle);
        Dbxy pos = m_Handles.GetHandlePt(c.m_Handle);
        EXPECT_NEAR(pos.x, c.m_Pos.x, 1e-9);
        EXPECT_NEAR(pos.y, c.m_Pos.y, 1e-9);

        // This is ASSERT so the anchor and growth checks only run when the handle was really hit.
        ASSERT_EQ(m_Handles.HitTest(pos.x, pos.y), 19);
        ASSERT_EQ(m_Handles.GetCurHandle(), c.m_Handle);
        EXPECT_EQ(m_Handles.GetAnchorPt(), c.m_Anchor);
        Dbxy growth = m_Handles.GetStretchDelta(pos, pos + Dbxy(1, 2));
        EXPECT_EQ(growth, c.m_Growth);

        // The drag as the stretch tool applies it: x first, then y.
        auto* pStretch = new CCommandStretch;
        Sptr<CCommandBase> cmd(pStretch);
        // The x record uses the width of 30 and the y record the height of 10. For handle 5, a
        // growth of (-1,2) about the anchor (30,0) gives left 1 and top 12.
        pStretch->SetTransformPar(StretchRecord(0, m_Handles.GetAnchorPt(), m_Handles.GetSelSize(0), growth.x));
        pStretch->SetSecondTransformPar(StretchRecord(1, m_Handles.GetAnchorPt(), m_Handles.GetSelSize(1), growth.y));
        ASSERT_TRUE(g_CommandStack.AddCommand(cmd));
        cmd->Execute();
        DbRect box = m_Rect->GetRect();
        EXPECT_NEAR(box.left, c.m_Dragged.left, 1e-9);
        EXPECT_NEAR(box.right, c.m_Dragged.right, 1e-9);
        EXPECT_NEAR(box.top, c.m_Dragged.top, 1e-9);
        EXPECT_NEAR(box.bottom, c.m_Dragged.bottom, 1e-9);
        // One undo reverts both axis records together, and the outline returns to its original
        // five points.
        g_CommandStack.Undo();
        ExpectSamePolylines({Outline(m_Rect)}, {{{0, 0}, {0, 10}, {30, 10}, {30, 0}, {0, 0}}});
    }
}

TEST_F(EasyOperationTest, HandleSquaresAreFivePixelsEachSideEdgesIncluded)
{
    // At zoom 1 a millimetre is 10000 pixels (see the draw-manager tests), so 0.0005 mm is 5
    // pixels.
    const double h = 0.0005;  // mm at zoom 1
    Dbxy pos = m_Handles.GetHandlePt(3);
    // A point 5 pixels right and 5 pixels below the centre of handle 3 still hits, so the square's
    // edges count.
    EXPECT_EQ(m_Handles.HitTest(pos.x + h, pos.y - h), 19);
    // A point 7.5 pixels to the right misses, and so does the box centre (15, 5) below.
    EXPECT_EQ(m_Handles.HitTest(pos.x + 1.5 * h, pos.y), 0);
    EXPECT_EQ(m_Handles.HitTest(15, 5), 0);
    EXPECT_EQ(m_Handles.GetCurHandle(), 3) << "a miss keeps the current handle";
}

TEST_F(EasyOperationTest, HandlesStayTwentyPixelsOutsideAtAnyZoom)
{
    // At zoom 4, 20 pixels is 20 / 40000 = 0.0005 mm, so the outer box lies that far outside on
    // every side.
    g_pGlobalDrawMgr->SetViewZoom(4.0);
    DbRect outer = m_Handles.GetOuterRect();
    EXPECT_NEAR(outer.left, -0.0005, 1e-12);
    EXPECT_NEAR(outer.right, 30.0005, 1e-12);
    EXPECT_NEAR(outer.top, 10.0005, 1e-12);
    EXPECT_NEAR(outer.bottom, -0.0005, 1e-12);
}

TEST_F(EasyOperationTest, DrawsEightYellowSquaresCornersFirst)
{
    std::vector<CDrawOp> squares = DrawnSquares();
    ASSERT_EQ(squares.size(), 8u);
    // Squares are drawn for corners 5 to 8 first, then top 3, bottom 4, left 2 and right 1.
    const int order[] = {5, 6, 7, 8, 3, 4, 2, 1};
    for (size_t i = 0; i < squares.size(); ++i) {
        Dbxy pos = m_Handles.GetHandlePt(order[i]);
        // Logical units truncate: centres may be one unit off.
        CPoint expected = g_pGlobalDrawMgr->DbxyToLogicPt(pos);
        EXPECT_NEAR(Centre(squares[i]).x, expected.x, 1) << "square " << i;
        EXPECT_NEAR(Centre(squares[i]).y, expected.y, 1) << "square " << i;
        EXPECT_FALSE(squares[i].m_Brush.m_bNull);
        // The square's colour matches GetHandleColor in the draw-manager tests.
        EXPECT_EQ(squares[i].m_Brush.m_Color, 0x00FFFFu);
    }
}

TEST_F(EasyOperationTest, NothingSelectedHidesHandlesAndKeepsTheBox)
{
    // Once the selection is refreshed with nothing selected, HasSelection is false, no squares are
    // drawn and every handle position misses. The sizes still report the last box, 30 by 10.
    m_Rect->SetSelected(false);
    m_Handles.RefreshSelRect();
    EXPECT_FALSE(m_Handles.HasSelection());
    EXPECT_TRUE(DrawnSquares().empty());
    for (const CHandleCase& c : kHandleCases)
        EXPECT_EQ(m_Handles.HitTest(c.m_Pos.x, c.m_Pos.y), 0);
    EXPECT_EQ(m_Handles.GetSelSize(0), 30);
    EXPECT_EQ(m_Handles.GetSelSize(1), 10);
}

// Opening a mark file makes another list the drawing: the handles of the old selection must not stay on
// the screen, around nothing selected.
TEST_F(EasyOperationTest, ADrawingMadeCurrentBringsTheHandlesOfItsOwnSelection)
{
    // The global manager is refreshed against the fixture's drawing, where the rectangle is
    // selected.
    g_pEasyOperationMgr->RefreshSelRect();
    ASSERT_TRUE(g_pEasyOperationMgr->HasSelection());
    CObjList& drawing = GetObjContainer().GetObjVec();
    CObjList other;
    // Making the empty list current clears the selection with no explicit refresh, and making the
    // drawing current again restores it.
    GetObjContainer().SetCurObjList(&other);
    EXPECT_FALSE(g_pEasyOperationMgr->HasSelection());
    GetObjContainer().SetCurObjList(&drawing);
    EXPECT_TRUE(g_pEasyOperationMgr->HasSelection());
}

TEST_F(EasyOperationTest, WithoutCurrentHandleAnchorAndGrowthAreZero)
{
    // This manager was never hit, so its current handle is 0 and both anchor and growth come back
    // zero.
    CEasyOperationMgr fresh;
    fresh.SetSelRect({0, 30, 10, 0});
    EXPECT_EQ(fresh.GetCurHandle(), 0);
    EXPECT_EQ(fresh.GetAnchorPt(), Dbxy(0, 0));
    EXPECT_EQ(fresh.GetStretchDelta({0, 10}, {-2, 13}), Dbxy(0, 0));
}

TEST_F(EasyOperationTest, DraggingCornerFiveGrowsTheBoxUpAndLeft)
{
    Dbxy pos = m_Handles.GetHandlePt(5);
    ASSERT_EQ(m_Handles.HitTest(pos.x, pos.y), 19);
    // Corner 5 is top left. Moving it 2 left and 3 up grows the box by (2, 3), and the growth
    // keeps its sign, not the raw drag of (-2, 3). The anchor is the opposite corner, (30, 0).
    EXPECT_EQ(m_Handles.GetStretchDelta({0, 10}, {-2, 13}), Dbxy(2, 3));
    EXPECT_EQ(m_Handles.GetAnchorPt(), Dbxy(30, 0));
}

TEST_F(EasyOperationTest, FlatLineStillGetsARectangleOfHandles)
{
    m_Rect->SetSelected(false);
    // A horizontal line from (0,5) to (30,5) gives a box of height 0.
    AddPline({{0, 5}, {30, 5}}, true);
    m_Handles.RefreshSelRect();
    EXPECT_EQ(m_Handles.GetSelSize(1), 0);
    std::vector<CDrawOp> squares = DrawnSquares();
    ASSERT_EQ(squares.size(), 8u);
    // Squares 4 and 5 are handles 3 (top) and 4 (bottom): 40 pixels apart at zoom 1.
    EXPECT_NEAR(Centre(squares[5]).y - Centre(squares[4]).y, 40, 1);
}

}  // namespace
