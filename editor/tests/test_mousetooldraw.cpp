/*
 * Tests the drawing tools (line, polyline, rectangle, circle, point) by driving the global mouse
 * tool manager with simulated moves, clicks, right clicks, Escape and typed text from the
 * CMouseToolTest fixture. Each test picks a tool with SetCurTool, feeds it events, then checks the
 * drawing's objects, the undo count of g_CommandStack, the host's prompt and message, the log
 * lines and the XOR shapes drawn on the test DC. The drawing, the command stack and the current
 * tool persist across the steps of one test, so looped cases clear the drawing, and usually the
 * command stack, before each run.
 */
#include "editor/mousetoolcircle.h"
#include "editor/mousetoolline.h"
#include "editor/mousetoolrect.h"
#include "editor/tests/mousetooltest.h"
#include "objects/objcircle.h"

#include <cmath>

namespace {

class MouseToolDrawTest : public CMouseToolTest {
protected:
    // Outline of the idx-th object in the drawing; at() throws on an index past the end instead of
    // reading beyond the vector.
    std::vector<Dbxy> Points(int idx) const { return Outline(m_Drawing.GetObjVec().at(idx)); }
    // Sizes are compared with ASSERT first so that a length mismatch stops before the loop indexes
    // past the shorter vector; coordinates then match within 1e-9 and each failure names its point
    // index.
    static void ExpectPoints(const std::vector<Dbxy>& actual, const std::vector<Dbxy>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << "point " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << "point " << i;
        }
    }
    // Undo steps recorded so far; each committed drawing action is expected to add exactly one,
    // and a refused or cancelled action none.
    int Commands() const { return static_cast<int>(g_CommandStack.GetUndoCount()); }
    // The cursor goes there, then clicks.
    void MoveClick(double x, double y)
    {
        Move(x, y);
        Click(x, y);
    }
};

// ---- Typed input

// Text that does not fit the step a tool waits at is refused: the tool stays where it was and nothing is
// drawn, moved or recorded.
TEST_F(MouseToolDrawTest, ToolsRefuseTypedTextThatDoesNotFitTheirStep)
{
    const std::string tooLong(400, '9');  // beyond the largest double
    struct Case {
        const char* tool;
        int id;
        bool bSelection;             // the tool works on a selection
        const char* beforeClick;     // refused before the first click (null: not tried)
        std::vector<std::string> refused;
    };
    // Each row lists text the tool must refuse after its first click. Rectangle sizes are refused
    // when zero or negative, such as "-30,20", because the sign comes from the cursor's side of
    // the first point, not from the text. Line length and circle diameter must be positive, and
    // move-by-base-point refuses a single value, three values or empty text.
    const Case cases[] = {
        {"line", CMouseToolMgr::TOOL_LINE, false, "10", {"abc", "0", "-5", "0,45", "1,2,3", tooLong}},
        {"rectangle", CMouseToolMgr::TOOL_RECT, false, "30,20", {"30", "0,20", "-30,20", "30,0", "x,y"}},
        {"circle", CMouseToolMgr::TOOL_CIRCLE, false, nullptr, {"0", "-3", "0,8", "abc"}},
        {"move by base point", CMouseToolMgr::TOOL_MOVE2, true, nullptr, {"5", "a,b", "1,2,3", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        m_Drawing.Clear();
        g_CommandStack.ClearAll();
        // The move tool needs something selected: the closed rectangle is added as selected and
        // RefreshSelRect makes the selection box follow it.
        if (c.bSelection) {
            AddPline({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, true);
            g_pEasyOperationMgr->RefreshSelRect();
        }
        // Counted after the selection object is added, so the check below only catches objects the
        // tool itself drew.
        const int objCnt = m_Drawing.GetCount();
        g_MouseToolMgr.SetCurTool(c.id);
        if (c.beforeClick) {
            EXPECT_FALSE(Type(c.beforeClick)) << "before the first click";
        }
        // After one click every tool sits at step 1 with its down point at (1,1); the checks below
        // prove refused text moved neither.
        Move(1, 1);
        Click(1, 1);
        for (const std::string& text : c.refused)
            EXPECT_FALSE(Type(text)) << text.substr(0, 20);
        EXPECT_EQ(CurId(), c.id);
        EXPECT_EQ(CurTool()->GetStep(), 1);
        EXPECT_EQ(CurTool()->GetDownPt(), Dbxy(1, 1));
        EXPECT_EQ(m_Drawing.GetCount(), objCnt);
        EXPECT_EQ(Commands(), 0);
        // Back to the pointer so the next case starts its tool from a known state.
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
    }
}

// ---- Line and polyline

TEST_F(MouseToolDrawTest, LineCommitsFinishedSegmentsAndDropsThePendingOne)
{
    // Both right click and Escape commit the finished segment (1,2)-(4,6) and drop the rubber-band
    // segment still following the cursor to (4,10).
    for (bool bRightClick : {true, false}) {
        m_Drawing.Clear();
        g_CommandStack.ClearAll();
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
        EXPECT_EQ(m_Host.m_Prompt, "_line 指定第一点>");
        MoveClick(1, 2);
        MoveClick(4, 6);
        EXPECT_EQ(m_Host.m_Prompt, "_line 指定线段的[长度] [角度]>");
        Move(4, 10);
        // From (4,6) to the cursor at (4,10): dx 0, dy 4, so length 4 at 90 degrees.
        EXPECT_EQ(m_Host.m_Msg, "线段[长度] [角度] :  <4.000000><90.000000>");
        if (bRightClick)
            RightClick(4, 10);
        else
            Escape();
        ASSERT_EQ(m_Drawing.GetCount(), 1) << bRightClick;
        ExpectPoints(Points(0), {{1, 2}, {4, 6}});
        EXPECT_EQ(Commands(), 1);
        // The rubber-band segment shown while drawing must not stay on screen as a temporary
        // object.
        EXPECT_TRUE(GetObjContainer().GetTempObjList().IsEmpty());
        // One undo removes the whole commit.
        g_CommandStack.Undo();
        EXPECT_TRUE(m_Drawing.IsEmpty());
    }
    EXPECT_TRUE(HasLogLine("_line 指定第一点 :  <1.000000><2.000000>"));
    // The committed segment (1,2)->(4,6) has dx 3, dy 4: length 5 and atan2(4,3) = 53.130102
    // degrees.
    EXPECT_TRUE(HasLogLine("_line 指定线段的[长度] [角度] :  <5.000000><53.130102>"));
    EXPECT_TRUE(HasLogLine("_creat 创建-----多线段  "));
}

// Three clicks make two segments: the line tool keeps each as its own object, yet records them as
// a single command whose log gives the count 2.
TEST_F(MouseToolDrawTest, LineMakesOneObjectPerSegmentInOneCommand)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
    MoveClick(0, 0);
    MoveClick(1, 0);
    MoveClick(1, 1);
    RightClick(5, 5);
    ASSERT_EQ(m_Drawing.GetCount(), 2);
    ExpectPoints(Points(1), {{1, 0}, {1, 1}});
    EXPECT_EQ(Commands(), 1);
    EXPECT_TRUE(HasLogLine("_creat 创建-----多线段  [数量] : <2>"));
}

TEST_F(MouseToolDrawTest, LineTakesTypedLengthAndAngle)
{
    struct Case {
        std::string moveAndType;
        bool bMove;
        std::string text;
        Dbxy end;
    };
    // With only a length typed, the direction is +X before any move, otherwise the last direction
    // shown: after Move(0,3) from (0,0) it points up, so "5" ends at (0,5). "2,180" puts length 2
    // at 180 degrees, giving (-2,0). A trailing blank is accepted.
    const Case cases[] = {
        {"no move", false, "10", {10, 0}},        // along +X before any move
        {"after move", true, "5", {0, 5}},        // in the direction last shown (up)
        {"with angle", false, "2,180", {-2, 0}},
        {"trailing blank", false, "10 ", {10, 0}},
    };
    for (const Case& c : cases) {
        m_Drawing.Clear();
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
        Click(0, 0);
        if (c.bMove)
            Move(0, 3);
        ASSERT_TRUE(Type(c.text)) << c.moveAndType;
        EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_LINE);
        // The typed end becomes the start of the next segment, so the tool stays the line tool
        // instead of finishing.
        EXPECT_EQ(CurTool()->GetDownPt(), c.end) << c.moveAndType << ": the tool waits at the end";
        // Ends the tool; only the typed segment is committed, the pending one is dropped.
        RightClick(0, 0);
        ASSERT_EQ(m_Drawing.GetCount(), 1) << c.moveAndType;
        ExpectPoints(Points(0), {{0, 0}, c.end});
    }
}

// Unlike the line tool, the polyline keeps all segments in one object whose points are all nodes;
// the right click at (3,3) drops the pending segment, leaving three points.
TEST_F(MouseToolDrawTest, PolylineJoinsItsSegmentsIntoOneObject)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_PLINE);
    MoveClick(0, 0);
    MoveClick(2, 0);
    MoveClick(2, 2);
    Move(3, 3);
    RightClick(3, 3);
    ASSERT_EQ(m_Drawing.GetCount(), 1);
    ExpectPoints(Points(0), {{0, 0}, {2, 0}, {2, 2}});
    for (const CDataPoint& pt : m_Drawing.GetObjVec()[0]->GetPtList().GetPts())
        EXPECT_TRUE(pt.IsNode());
    EXPECT_EQ(m_Drawing.GetObjVec()[0]->GetCatchPtList().GetCount(), 2) << "segment midpoints";
    EXPECT_EQ(Commands(), 1);
}

// One click makes no segment, so ending the tool commits and records nothing.
TEST_F(MouseToolDrawTest, PolylineWithOnlyOnePointCommitsNothing)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_PLINE);
    Click(0, 0);
    Move(3, 3);
    RightClick(3, 3);
    EXPECT_TRUE(m_Drawing.IsEmpty());
    EXPECT_EQ(Commands(), 0);
}

// ---- Rectangle

TEST_F(MouseToolDrawTest, RectangleTakesTypedSizeOnTheSideOfTheCursor)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_RECT);
    Click(10, 10);
    EXPECT_EQ(m_Host.m_Prompt, "_rectang 指定矩形的[宽度][高度]>");
    // The cursor lies left of and below the first point (10,10), so the message shows dx -5 and dy
    // -3.
    Move(5, 7);
    EXPECT_EQ(m_Host.m_Msg, "矩形[宽度] [高度] :  <-5.000000><-3.000000>");
    // The typed magnitudes 30 and 20 take the cursor's signs, giving width -30 and height -20, so
    // the opposite corner is (10-30, 10-20) = (-20,-10); the rectangle finishes at once.
    EXPECT_TRUE(Type("30,20"));
    ASSERT_EQ(m_Drawing.GetCount(), 1);
    // The outline runs from the first corner along Y, then along X, then back, closing on its
    // start: five points.
    ExpectPoints(Points(0), {{10, 10}, {10, -10}, {-20, -10}, {-20, 10}, {10, 10}});
    EXPECT_TRUE(m_Drawing.GetObjVec()[0]->IsRectObj());
    EXPECT_EQ(Commands(), 1);
    EXPECT_TRUE(HasLogLine("_rectang 指定矩形的[宽度][高度] :  <-30.000000><-20.000000>"));
}

TEST_F(MouseToolDrawTest, RectangleByTwoClicks)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_RECT);
    Click(0, 0);
    Move(4, 3);
    Click(4, 3);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER);
    ASSERT_EQ(m_Drawing.GetCount(), 1);
    // Same corner order for two clicks: (0,0), (0,3), (4,3), (4,0), back to (0,0); the second
    // click finishes the tool and returns to the pointer.
    ExpectPoints(Points(0), {{0, 0}, {0, 3}, {4, 3}, {4, 0}, {0, 0}});
    EXPECT_EQ(Commands(), 1);
}

// Escape after a move leaves no object, no temporary object and no command, yet the log keeps the
// values last shown.
TEST_F(MouseToolDrawTest, CancelledShapeRecordsNothingButLogsItsValues)
{
    for (int id : {CMouseToolMgr::TOOL_RECT, CMouseToolMgr::TOOL_CIRCLE}) {
        g_MouseToolMgr.SetCurTool(id);
        Click(0, 0);
        Move(4, 3);
        Escape();
        EXPECT_TRUE(m_Drawing.IsEmpty()) << id;
        EXPECT_TRUE(GetObjContainer().GetTempObjList().IsEmpty()) << id;
        EXPECT_TRUE(CurTool()->IsFinished()) << id;
    }
    EXPECT_EQ(Commands(), 0);
    EXPECT_TRUE(HasLogLine("_rectang 指定矩形的[宽度][高度] :  <4.000000><3.000000>"));
    // The circle's logged diameter is twice the distance from (0,0) to (4,3): 2 * 5 = 10, with the
    // default 100 sides.
    EXPECT_TRUE(HasLogLine("_circle 指定圆的[直径] [边数] :  <10.000000><100>"));
}

// Each drag move XOR-erases the last frame and XOR-draws the new one. Once a repaint has drawn the
// rectangle in its own pen, erasing by XOR would damage the screen, so the next move asks the host
// for a refresh instead and draws no XOR shape.
TEST_F(MouseToolDrawTest, ShapeRepaintedWhileDraggingIsRepaintedNotXorErased)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_RECT);
    Click(0, 0);
    g_MouseToolMgr.OnViewPaint();  // the repaint after the first click shows a rectangle of no size
    Move(4, 3);
    const CPen xorPen = g_pGlobalDrawMgr->GetXorPen();
    EXPECT_EQ(XorShapeCnt(xorPen), 1) << "the first move only draws";
    m_DC.Clear();
    Move(5, 3);
    EXPECT_EQ(XorShapeCnt(xorPen), 2) << "erase and draw";
    g_MouseToolMgr.OnViewPaint();  // the paint drew the rectangle in its own pen
    m_DC.Clear();
    const int refreshBefore = m_Host.m_RefreshCnt;
    Move(6, 3);
    EXPECT_EQ(XorShapeCnt(xorPen), 0);
    EXPECT_EQ(m_Host.m_RefreshCnt, refreshBefore + 1);
    // The drag to (6,3) from (0,0) still updates the width to 6.
    EXPECT_NEAR(static_cast<CMouseToolRect*>(CurTool())->GetWidth(), 6.0, 1e-9);
}

// ---- Circle

TEST_F(MouseToolDrawTest, CircleTakesTypedDiameterAndSides)
{
    struct Case {
        std::string text;
        double radius;
        int sides;
    };
    // Diameter 20 gives radius 10 in every row. No side count gives 100; the rows show counts
    // rounded down to a multiple of 4 (9 to 8), raised to at least 4 (2, 6 and -7 all give 4) and
    // capped at 3600.
    const Case cases[] = {
        {"20", 10, 100}, {"20,6", 10, 4},   {"20,2", 10, 4},     {"20,9", 10, 8},
        {"20,100", 10, 100}, {"20,-7", 10, 4}, {"20,400", 10, 400}, {"20,1000000000000", 10, 3600},
    };
    for (const Case& c : cases) {
        m_Drawing.Clear();
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_CIRCLE);
        Click(1, 1);
        ASSERT_TRUE(Type(c.text)) << c.text;
        // A typed diameter finishes the circle at once.
        EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER) << c.text;
        ASSERT_EQ(m_Drawing.GetCount(), 1) << c.text;
        // The circle tool is expected to commit a CObjCircle; the static_cast relies on that.
        const auto* pCircle = static_cast<const CObjCircle*>(m_Drawing.GetObjVec()[0].GetPtr());
        EXPECT_NEAR(pCircle->GetRadius(), c.radius, 1e-9) << c.text;
        EXPECT_EQ(pCircle->GetEdgeCnt(), c.sides) << c.text;
    }
}

// Diameter 2 around (0,0) with 400 sides: the outline repeats its first point at the end, giving
// 401 points, with every edge of equal length and every point at radius 1.
TEST_F(MouseToolDrawTest, CircleWithMoreThan360SidesEndsAndIsRegular)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_CIRCLE);
    Click(0, 0);
    ASSERT_TRUE(Type("2,400"));
    const std::vector<Dbxy> pts = Points(0);
    ASSERT_EQ(pts.size(), 401u);
    const double edge = CalDistance(pts[0], pts[1]);
    for (size_t i = 1; i < pts.size(); ++i) {
        EXPECT_NEAR(CalDistance(pts[i - 1], pts[i]), edge, 1e-9) << "edge " << i;
        EXPECT_NEAR(CalDistance(Dbxy(0, 0), pts[i]), 1.0, 1e-9) << "point " << i;
    }
}

// The second click at (4,5) lies 5 from the centre (1,1) (dx 3, dy 4), so the message shows
// diameter 10 and the circle gets radius 5 with the default 100 sides.
TEST_F(MouseToolDrawTest, CircleDragShowsTheDiameterAndCommitsAtTheSecondClick)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_CIRCLE);
    EXPECT_EQ(m_Host.m_Prompt, "_circle 指定圆的[圆心] >");
    Click(1, 1);
    EXPECT_EQ(m_Host.m_Prompt, "_circle 指定圆的[直径] [边数]>");
    Move(4, 5);
    EXPECT_EQ(m_Host.m_Msg, "圆[直径]  :  <10.000000>");
    Click(4, 5);
    ASSERT_EQ(m_Drawing.GetCount(), 1);
    const auto* pCircle = static_cast<const CObjCircle*>(m_Drawing.GetObjVec()[0].GetPtr());
    EXPECT_NEAR(pCircle->GetRadius(), 5.0, 1e-9);
    EXPECT_EQ(pCircle->GetEdgeCnt(), 100);
    EXPECT_EQ(Commands(), 1);
    EXPECT_TRUE(HasLogLine("_circle 指定圆的[圆心]  :  <1.000000><1.000000>"));
    EXPECT_TRUE(HasLogLine("_creat 创建-----圆  "));
}

// ---- Point

TEST_F(MouseToolDrawTest, PointToolMakesOneUndoStepPerClickAndStaysActive)
{
    // Each click commits one point object as its own command, and the tool stays active and idle
    // between clicks, so one undo removes only the last point.
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_ONE_POINT);
    Click(3, 4);
    Click(5, 6);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_ONE_POINT);
    EXPECT_TRUE(CurTool()->IsIdle());
    ASSERT_EQ(m_Drawing.GetCount(), 2);
    EXPECT_EQ(m_Drawing.GetObjVec()[0]->GetCenterPt(), Dbxy(3, 4));
    EXPECT_EQ(Commands(), 2);
    g_CommandStack.Undo();
    EXPECT_EQ(m_Drawing.GetCount(), 1);
}

} // namespace
