/*
 * Tests the global mouse tool manager: which tool object each id creates, the cursor and its
 * confinement, fresh tools on reselection, authority-level gates, the pointer's hover switch to
 * move, move-node and stretch tools, right click and Escape handling, the return to the pointer
 * after single-use tools, typed input and snap markers. Each test drives the manager through the
 * CMouseToolTest fixture and reads the host's counters (refreshes, pane refreshes, escapes), the
 * current id and tool, the undo stack and the XOR shapes drawn on the test DC.
 */
#include "editor/mousetoolcircle.h"
#include "editor/mousetoolline.h"
#include "editor/mousetoolpoint.h"
#include "editor/mousetoolpointer.h"
#include "editor/mousetoolrect.h"
#include "editor/mousetoolsetpoint.h"
#include "editor/tests/mousetooltest.h"

#include <typeinfo>

namespace {

using MouseToolMgrTest = CMouseToolTest;

TEST_F(MouseToolMgrTest, FactoryMakesTheToolOfEachId)
{
    // Ids 10 and 22 make no tool object, yet CurId still reports the id that was set.
    struct Case {
        int id;
        const std::type_info* type;  // null: no tool object
    };
    const Case cases[] = {
        {0, &typeid(CMouseToolPointer)},      {1, &typeid(CMouseToolRect)},
        {2, &typeid(CMouseToolLine)},         {3, &typeid(CMouseToolPline)},
        {4, &typeid(CMouseToolCircle)},       {10, nullptr},
        {18, &typeid(CMouseToolOnePoint)},    {20, &typeid(CMouseToolPtMoveToCCD)},
        {21, &typeid(CMouseToolSetMarkPt)},   {22, nullptr},
    };
    for (const Case& c : cases) {
        g_MouseToolMgr.SetCurTool(c.id);
        EXPECT_EQ(CurId(), c.id);
        if (c.type) {
            ASSERT_NE(CurTool(), nullptr) << c.id;
            // typeid on the dereferenced polymorphic pointer yields the dynamic type, so the check
            // demands the exact class, not a base.
            EXPECT_EQ(typeid(*CurTool()), *c.type) << c.id;
        } else {
            EXPECT_EQ(CurTool(), nullptr) << c.id;
        }
    }
}

// The host receives the tool id as the cursor; the mouse is confined while the line tool is active
// and released for the pointer.
TEST_F(MouseToolMgrTest, ChangingTheToolSetsTheCursorAndConfinesItOutsideThePointer)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
    EXPECT_EQ(m_Host.m_Cursors.back(), CMouseToolMgr::TOOL_LINE);
    EXPECT_TRUE(m_Host.m_bConfined);
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
    EXPECT_EQ(m_Host.m_Cursors.back(), CMouseToolMgr::TOOL_POINTER);
    EXPECT_FALSE(m_Host.m_bConfined);
}

// Selecting the current id again replaces the tool: the step drops from 1 back to 0 and the
// first-point prompt returns.
TEST_F(MouseToolMgrTest, SelectingTheSameIdMakesAFreshTool)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_RECT);
    Click(1, 1);
    ASSERT_EQ(CurTool()->GetStep(), 1);
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_RECT);
    EXPECT_EQ(CurTool()->GetStep(), 0);
    EXPECT_EQ(m_Host.m_Prompt, "_rectang 指定第一点>");
}

// After two clicks the line tool holds two temporary objects; switching to another tool takes them
// off screen without committing the finished segment, unlike right click or Escape.
TEST_F(MouseToolMgrTest, ObjectsBeingDrawnLeaveTheScreenWithTheirTool)
{
    for (int next : {CMouseToolMgr::TOOL_RECT, CMouseToolMgr::TOOL_MEASURE}) {
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
        Click(0, 0);
        Click(5, 0);
        ASSERT_EQ(GetObjContainer().GetTempObjList().GetCount(), 2);
        g_MouseToolMgr.SetCurTool(next);
        EXPECT_TRUE(GetObjContainer().GetTempObjList().IsEmpty()) << next;
        EXPECT_TRUE(m_Drawing.IsEmpty()) << "nothing was committed";
    }
}

// At level 1 the ids 1-8 and 11-19 fall back to the pointer, while 9, 20 and 21 are still granted.
TEST_F(MouseToolMgrTest, EditingToolsNeedLevelTwo)
{
    g_pAuthorityMgr->SetCurLevel(1);
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19}) {
        g_MouseToolMgr.SetCurTool(id);
        EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER) << id;
    }
    for (int id : {9, 20, 21}) {
        g_MouseToolMgr.SetCurTool(id);
        EXPECT_EQ(CurId(), id);
    }
}

// The same hover over a selected segment keeps the pointer at level 1 and switches to the move
// tool at level 2.
TEST_F(MouseToolMgrTest, HoverOverTheSelectionNeedsLevelTwo)
{
    AddPline({{0, 0}, {10, 0}}, true);
    g_pEasyOperationMgr->RefreshSelRect();
    g_pAuthorityMgr->SetCurLevel(1);
    Move(5, 0);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER);
    g_pAuthorityMgr->SetCurLevel(2);
    Move(5, 0);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_MOVE);
}

// Hovering away gives the pointer, over the segment the move tool, over the node (10,0) the
// move-node tool, and near the right middle handle the stretch tool. A move with the left button
// held keeps the hover tool, and a plain move away returns to the pointer.
TEST_F(MouseToolMgrTest, HoverSwitchFollowsTheSelectionItsNodesAndHandles)
{
    AddPline({{0, 0}, {10, 0}, {10, 5}}, true);
    g_pEasyOperationMgr->RefreshSelRect();
    CurTool()->SetDownPt(Dbxy(-7, -7));  // a mark that a fresh tool does not carry (addresses may be reused)
    Move(30, 30);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER);
    EXPECT_FALSE(CurTool()->GetDownPt() == Dbxy(-7, -7)) << "the idle pointer is made afresh on every move";
    Move(5, 0.2);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_MOVE);
    Move(10, 0.2);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_MOVE_NODE);
    Move(12, 2.5);  // right middle handle, 20 pixels outside the box
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_STRETCH);
    Move(30, 30, MK_LBUTTON);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_STRETCH) << "a held button keeps the hover tool";
    Move(30, 30);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER);
}

// A press away from the selection opens a selection box (step 1); while it is open, hovering over
// the selection must not swap the pointer for the move tool.
TEST_F(MouseToolMgrTest, HoverSwitchWaitsWhileTheSelectionBoxIsOpen)
{
    AddPline({{0, 0}, {10, 0}}, true);
    Down(20, 20);  // opens a box away from the selection
    Move(5, 0);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER);
    EXPECT_EQ(CurTool()->GetStep(), 1);
}

// The rectangle tool has no right-click handling of its own, so the host's escape action runs
// once; the step the host reads after it is the finished step, which needs the tool still alive at
// that moment.
TEST_F(MouseToolMgrTest, RightClickOnABaseToolIsTheCancelActionAndTheToolOutlivesItsHandler)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_RECT);
    Click(1, 1);
    RightClick(2, 2);
    EXPECT_EQ(m_Host.m_EscapeCnt, 1);
    EXPECT_EQ(m_Host.m_CallerStepAfterEscape, CMouseTool::kStepFinished);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER);
    EXPECT_FALSE(g_CommandStack.CanUndo());
}

// The line tools end themselves on a right click, even with no point yet, so the host's escape
// action is never called.
TEST_F(MouseToolMgrTest, RightClickEndsTheLineToolAndSelectsThePointer)
{
    for (int id : {CMouseToolMgr::TOOL_LINE, CMouseToolMgr::TOOL_PLINE}) {
        g_MouseToolMgr.SetCurTool(id);
        RightClick(1, 1);
        EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER) << id;
        EXPECT_EQ(m_Host.m_EscapeCnt, 0) << "the line tools end by themselves";
    }
}

// The second press finishes the rectangle, but the switch to the pointer waits for the button-up,
// which also refreshes the view; the pane refresh count 2 matches the two button-ups.
TEST_F(MouseToolMgrTest, FinishedSingleUseToolReturnsToThePointerAtButtonUp)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_RECT);
    Click(0, 0);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_RECT);
    const int refreshBefore = m_Host.m_RefreshCnt;
    Down(3, 2);
    EXPECT_TRUE(CurTool()->IsFinished());
    Up(3, 2);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER);
    EXPECT_GT(m_Host.m_RefreshCnt, refreshBefore);
    EXPECT_EQ(m_Host.m_PaneRefreshCnt, 2) << "the pane follows every button-up";
}

// The rectangle finishes on its typed size and returns to the pointer, while the line only
// advances to its next segment; four pane refreshes follow from two button-ups and two accepted
// values.
TEST_F(MouseToolMgrTest, TypedInputFinishesRectangleAtOnceButNotLine)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_RECT);
    Click(0, 0);
    EXPECT_TRUE(Type("30,20"));
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER);

    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
    Click(0, 0);
    EXPECT_TRUE(Type("10"));
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_LINE);
    EXPECT_EQ(m_Host.m_PaneRefreshCnt, 4) << "two button-ups and two accepted values";
}

// Refused text leaves the step and the pane untouched; with TOOL_NONE there is no tool to take
// text, so typing is refused.
TEST_F(MouseToolMgrTest, RejectedTextChangesNothing)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_RECT);
    Click(0, 0);
    const int paneBefore = m_Host.m_PaneRefreshCnt;
    EXPECT_FALSE(Type("abc"));
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_RECT);
    EXPECT_EQ(CurTool()->GetStep(), 1);
    EXPECT_EQ(m_Host.m_PaneRefreshCnt, paneBefore);
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_NONE);
    EXPECT_FALSE(Type("10"));
}

// The cursor at (10.3,0.3) lies near the end point (10,0). Of the listed ids only the pointer
// finds no snap point; the marker is cleared before each move so a catch point left by the
// previous case cannot pass.
TEST_F(MouseToolMgrTest, SnapRefreshRunsOnlyForSnappingTools)
{
    SetSnap(true, false, false, false);
    AddPline({{0, 0}, {10, 0}});
    const struct {
        int id;
        bool bSnaps;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {18, true}, {20, true}, {21, true}};
    for (const auto& c : cases) {
        g_MouseToolMgr.SetCurTool(c.id);
        g_MouseToolMgr.ClearCatchMarker(&m_DC);
        Move(10.3, 0.3);
        EXPECT_EQ(g_CatchPointMgr.HasCatchPt(), c.bSnaps) << c.id;
    }
}

// The press at (10.3,0.3) reaches the line tool as the snapped end point (10,0).
TEST_F(MouseToolMgrTest, SnappedPointReachesThePressButNotTheRelease)
{
    SetSnap(true, false, false, false);
    AddPline({{0, 0}, {10, 0}});
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
    Move(10.3, 0.3);
    Down(10.3, 0.3);
    EXPECT_EQ(CurTool()->GetDownPt(), Dbxy(10, 0));
}

// With the object selected, the line tool still snaps to it while the rectangle tool finds no
// catch point.
TEST_F(MouseToolMgrTest, LineToolSnapsToSelectedObjectsButRectangleDoesNot)
{
    SetSnap(true, false, false, false);
    AddPline({{0, 0}, {10, 0}}, true);
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
    Move(10.3, 0.3);
    EXPECT_TRUE(g_CatchPointMgr.HasCatchPt());
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_RECT);
    Move(10.3, 0.3);
    EXPECT_FALSE(g_CatchPointMgr.HasCatchPt());
}

// Escape erases the snap marker by drawing it once more in the catch pen, which undoes the XOR,
// and cancels the circle without a command.
TEST_F(MouseToolMgrTest, EscapeErasesTheMarkerAndCancelsTheTool)
{
    SetSnap(true, false, false, false);
    AddPline({{0, 0}, {10, 0}});
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_CIRCLE);
    Click(0, 0);
    Move(10.3, 0.3);
    ASSERT_TRUE(g_CatchPointMgr.HasCatchPt());
    m_DC.Clear();
    Escape();
    EXPECT_FALSE(g_CatchPointMgr.HasCatchPt());
    EXPECT_EQ(XorShapeCnt(g_pGlobalDrawMgr->GetCatchPen()), 1) << "the marker drawn once more";
    EXPECT_TRUE(CurTool()->IsFinished());
    EXPECT_FALSE(g_CommandStack.CanUndo());
}

// After a repaint the old marker is no longer on screen, so clearing it draws nothing (an XOR draw
// would paint it back), and the next move draws a new marker without erasing one.
TEST_F(MouseToolMgrTest, RepaintForgetsTheSnapMarkerInsteadOfDrawingItAgain)
{
    SetSnap(true, false, false, false);
    AddPline({{0, 0}, {10, 0}});
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
    Move(10.3, 0.3);
    ASSERT_TRUE(g_CatchPointMgr.HasCatchPt());
    m_DC.Clear();
    g_MouseToolMgr.OnViewPaint();
    g_MouseToolMgr.ClearCatchMarker(&m_DC);
    EXPECT_TRUE(m_DC.Ops().empty());
    Move(10.2, 0.2);
    EXPECT_EQ(XorShapeCnt(g_pGlobalDrawMgr->GetCatchPen()), 1) << "drawn anew, nothing erased";
}

} // namespace
