/*
 * Tests the node-editing tools (add, delete, break and move node) and the view commands that
 * select them. Each test builds polylines, clicks or drags with the current tool and checks point
 * lists and node flags, the selection, the undo count, log lines and XOR drawing; every successful
 * edit must be a single command that undoes and redoes against the state captured before it.
 * Refused clicks must leave the drawing state and command stack unchanged, and the delete-node
 * cases also check that exactly one reason line is logged.
 */
#include "editor/mousetoolnode.h"
#include "editor/tests/nodetooltest.h"
#include "editor/tests/viewtest.h"
#include "editor/viewcommand.h"

namespace {

class MouseToolNodeTest : public CNodeToolTest {};

// ---- Add node

TEST_F(MouseToolNodeTest, AddNodeInsertsANodeWhereTheSegmentCrossesThePickSquare)
{
    struct Case {
        std::vector<Dbxy> pts;
        Dbxy click;
        std::vector<Dbxy> expected;  // empty: nothing added
    };
    // The click at (5,0.2) adds (5,0) on the first segment and (9.8,4) adds (10,4) on the vertical
    // one; a click whose pick square holds an existing end point adds nothing.
    const Case cases[] = {
        {{{0, 0}, {10, 0}}, {5, 0.2}, {{0, 0}, {5, 0}, {10, 0}}},
        {{{0, 0}, {10, 0}, {10, 10}}, {9.8, 4}, {{0, 0}, {10, 0}, {10, 4}, {10, 10}}},
        {{{0, 0}, {10, 0}}, {0.3, 0}, {}},   // the start point lies in the pick square
        {{{0, 0}, {10, 0}}, {9.6, 0.1}, {}}, // the end point lies in the pick square
        {{{0, 0}, {10, 0}}, {5, 3}, {}},     // nothing picked
    };
    for (const Case& c : cases) {
        m_Drawing.Clear();
        g_CommandStack.ClearAll();
        const Sptr<CObjBase> obj = AddPline(c.pts);
        const CDrawingState before = GetState(m_Drawing);
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_ADD_NODE);
        Click(c.click.x, c.click.y);
        // The tool stays active whether a node was added or not.
        EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_ADD_NODE) << "the tool stays for the next node";
        if (c.expected.empty()) {
            ExpectSameState(GetState(m_Drawing), before);
            EXPECT_EQ(Commands(), 0);
            continue;
        }
        ExpectPoints(obj, c.expected, "after the click");
        // The new point and all old ones must be nodes.
        EXPECT_EQ(NodeFlags(obj), std::vector<bool>(c.expected.size(), true));
        EXPECT_TRUE(obj->IsSelected());
        EXPECT_EQ(Commands(), 1);
        ExpectUndoRedo(before);
    }
    EXPECT_TRUE(HasLogLine("_add_node 添加节点-----"));
}

// Each successful edit asks for exactly one refresh; the delete click at (5,0) removes the node
// the add click just created there.
TEST_F(MouseToolNodeTest, NodeToolsRepaintAfterEachEdit)
{
    AddPline({{0, 0}, {10, 0}, {10, 10}});
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_ADD_NODE);
    const int before = m_Host.m_RefreshCnt;
    Click(5, 0);
    EXPECT_EQ(m_Host.m_RefreshCnt, before + 1);
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_DEL_NODE);
    Click(5, 0);
    EXPECT_EQ(m_Host.m_RefreshCnt, before + 2);
}

// ---- Delete node

TEST_F(MouseToolNodeTest, DeleteNodeRemovesThePickedNodeOrLogsWhyNot)
{
    struct Case {
        std::vector<Dbxy> pts;
        Dbxy click;
        std::string error;           // logged refusal, empty: none
        std::vector<Dbxy> expected;  // empty: nothing deleted
    };
    // A click near (10,10) deletes the last point and near (10,0) the middle one; the first point
    // is never deleted and logs nothing. A two-point object, a click far from any object, and a
    // click on a segment away from its nodes each log their own reason.
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}}, {10.2, 9.9}, "", {{0, 0}, {10, 0}}},
        {{{0, 0}, {10, 0}, {10, 10}}, {9.9, 0.2}, "", {{0, 0}, {10, 10}}},
        {{{0, 0}, {10, 0}, {10, 10}}, {0.1, 0}, "", {}},  // the first point stays
        {{{0, 0}, {10, 0}}, {10, 0}, "[Error]只能删除3个点以上的对象", {}},
        {{{0, 0}, {10, 0}, {10, 10}}, {30, 30}, "[Error]对象不在范围之内", {}},
        {{{0, 0}, {10, 0}, {10, 10}}, {5, 0}, "[Error]节点不在范围内", {}},
    };
    for (const Case& c : cases) {
        m_Drawing.Clear();
        g_CommandStack.ClearAll();
        const Sptr<CObjBase> obj = AddPline(c.pts);
        const CDrawingState before = GetState(m_Drawing);
        const size_t logLines = LogLines().size();
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_DEL_NODE);
        Click(c.click.x, c.click.y);
        const std::vector<std::string> lines = LogLines();
        if (c.expected.empty()) {
            ExpectSameState(GetState(m_Drawing), before);
            EXPECT_EQ(Commands(), 0);
            if (c.error.empty()) {
                EXPECT_EQ(lines.size(), logLines);
            } else {
                // A refusal adds exactly one log line, and it must be the last.
                ASSERT_EQ(lines.size(), logLines + 1) << c.error;
                EXPECT_EQ(lines.back(), c.error);
            }
            continue;
        }
        ExpectPoints(obj, c.expected, "after the click");
        EXPECT_EQ(Commands(), 1);
        EXPECT_EQ(lines.back(), "_del_node 删除节点-----");
        ExpectUndoRedo(before);
    }
}

// The middle point (5,1) is no node, so clicking it deletes nothing and records no command.
TEST_F(MouseToolNodeTest, DeletingAPointThatIsNoNodeRecordsNothing)
{
    auto* pArc = new CObjPline;
    pArc->AddPt(CDataPoint(0, 0, true));
    pArc->AddPt(CDataPoint(5, 1, false));
    pArc->AddPt(CDataPoint(10, 0, true));
    m_Drawing.AddNewObj(pArc);
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_DEL_NODE);
    Click(5, 1);
    EXPECT_EQ(Commands(), 0);
    ExpectPoints(DrawingObj(0), {{0, 0}, {5, 1}, {10, 0}});
}

// ---- Break at a node

TEST_F(MouseToolNodeTest, BreakReplacesTheObjectByTwoSelectedPiecesSharingTheNode)
{
    struct Case {
        Dbxy click;
        std::vector<Dbxy> first;  // empty: nothing broken
        std::vector<Dbxy> second;
    };
    const std::vector<Dbxy> pts = {{0, 0}, {10, 0}, {10, 10}, {20, 10}};
    // Breaking at node (10,0) or (10,10) replaces the object by two selected pieces that both hold
    // that node; the first point and a click between nodes break nothing.
    const Case cases[] = {
        {{10.2, 0.1}, {{0, 0}, {10, 0}}, {{10, 0}, {10, 10}, {20, 10}}},
        {{10, 9.8}, {{0, 0}, {10, 0}, {10, 10}}, {{10, 10}, {20, 10}}},
        {{0, 0}, {}, {}},   // the first point breaks nothing
        {{5, 0}, {}, {}},   // no node picked
    };
    for (const Case& c : cases) {
        m_Drawing.Clear();
        g_CommandStack.ClearAll();
        const Sptr<CObjBase> obj = AddPline(pts);
        const CDrawingState before = GetState(m_Drawing);
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_BREAK_NODE);
        Click(c.click.x, c.click.y);
        if (c.first.empty()) {
            ExpectSameState(GetState(m_Drawing), before);
            EXPECT_EQ(Commands(), 0);
            continue;
        }
        ASSERT_EQ(m_Drawing.GetCount(), 2);
        ExpectPoints(DrawingObj(0), c.first, "first piece");
        ExpectPoints(DrawingObj(1), c.second, "second piece");
        EXPECT_TRUE(DrawingObj(0)->IsSelected());
        EXPECT_TRUE(DrawingObj(1)->IsSelected());
        EXPECT_EQ(Commands(), 1);
        ExpectUndoRedo(before);
    }
    EXPECT_TRUE(HasLogLine("_break 打断节点-----"));
}

// Breaking at the last point would leave a one-point piece, so the object stays whole and nothing
// is recorded.
TEST_F(MouseToolNodeTest, BreakAtTheLastPointMakesNoSinglePointPiece)
{
    AddPline({{0, 0}, {10, 0}, {10, 10}});
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_BREAK_NODE);
    Click(10, 10);
    ASSERT_EQ(m_Drawing.GetCount(), 1);
    ExpectPoints(DrawingObj(0), {{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(Commands(), 0);
}

// The point (5,1) before the break node stays in the first piece and keeps its non-node flag.
TEST_F(MouseToolNodeTest, BreakKeepsPointsThatAreNoNodesInTheirOwnPiece)
{
    auto* pObj = new CObjPline;
    pObj->AddPt(CDataPoint(0, 0, true));
    pObj->AddPt(CDataPoint(5, 1, false));
    pObj->AddPt(CDataPoint(10, 0, true));
    pObj->AddPt(CDataPoint(10, 10, true));
    m_Drawing.AddNewObj(pObj);
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_BREAK_NODE);
    Click(10, 0);
    ASSERT_EQ(m_Drawing.GetCount(), 2);
    ExpectPoints(DrawingObj(0), {{0, 0}, {5, 1}, {10, 0}}, "first piece");
    EXPECT_EQ(NodeFlags(DrawingObj(0)), (std::vector<bool>{true, false, true}));
    ExpectPoints(DrawingObj(1), {{10, 0}, {10, 10}}, "second piece");
}

// ---- Move node

class MouseToolMoveNodeTest : public CNodeToolTest {
protected:
    // The cursor rests on the node (the pointer switches to the move-node tool), presses and drags.
    void PressOnNode(double x, double y)
    {
        // A failing ASSERT here only returns from this helper; the calling test goes on, so later
        // checks may report follow-on failures.
        Move(x, y);
        ASSERT_EQ(CurId(), CMouseToolMgr::TOOL_MOVE_NODE);
        Down(x, y);
    }
};

// The press at (10,0.1) picks the node (10,0); the point follows the drag live, and the button-up
// commits one command and returns to the pointer.
TEST_F(MouseToolMoveNodeTest, DragMovesTheNodeAsOneCommandAndReturnsToThePointer)
{
    const Sptr<CObjBase> obj = AddPline({{0, 0}, {10, 0}, {10, 10}}, true);
    const CDrawingState before = GetState(m_Drawing);
    PressOnNode(10, 0.1);
    EXPECT_EQ(CurTool()->GetStep(), 1);
    Move(11, 1, MK_LBUTTON);
    Move(12, 3, MK_LBUTTON);
    ExpectPoints(obj, {{0, 0}, {12, 3}, {10, 10}}, "while dragging");
    Up(12, 3);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER);
    EXPECT_EQ(Commands(), 1);
    EXPECT_TRUE(HasLogLine("_moveNode 移动节点"));
    ExpectUndoRedo(before);
    g_CommandStack.Undo();
    ExpectPoints(obj, {{0, 0}, {10, 0}, {10, 10}}, "undone");
}

// Press and release without a move still record one command, even though no point changes.
TEST_F(MouseToolMoveNodeTest, PressAndReleaseWithoutMovingRecordsACommandThatChangesNothing)
{
    const Sptr<CObjBase> obj = AddPline({{0, 0}, {10, 0}, {10, 10}}, true);
    PressOnNode(10, 10);
    Up(10, 10);
    EXPECT_EQ(Commands(), 1);
    ExpectPoints(obj, {{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER);
}

// The first drag move draws the selection once in XOR; the second erases that frame and draws a
// new one, making 3; a move without the button adds nothing.
TEST_F(MouseToolMoveNodeTest, DragShowsTheSelectionInXorAndErasesTheLastFrame)
{
    AddPline({{0, 0}, {10, 0}}, true);
    PressOnNode(10, 0);
    m_DC.Clear();
    Move(11, 1, MK_LBUTTON);
    EXPECT_EQ(XorShapeCnt(g_pGlobalDrawMgr->GetSelObjPen()), 1);
    Move(12, 2, MK_LBUTTON);
    EXPECT_EQ(XorShapeCnt(g_pGlobalDrawMgr->GetSelObjPen()), 3) << "erase, then draw";
    Move(13, 2);
    EXPECT_EQ(XorShapeCnt(g_pGlobalDrawMgr->GetSelObjPen()), 3) << "a move without the button drags nothing";
}

// Each way of cancelling mid-drag puts the node back at (10,0) and records nothing; the pointer is
// selected first because the previous case can leave another tool active.
TEST_F(MouseToolMoveNodeTest, CancelledNodeDragPutsTheNodeBackAndRecordsNothing)
{
    enum Cancel { ESCAPE, RIGHT_CLICK, OTHER_TOOL };
    for (Cancel cancel : {ESCAPE, RIGHT_CLICK, OTHER_TOOL}) {
        m_Drawing.Clear();
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
        const Sptr<CObjBase> obj = AddPline({{0, 0}, {10, 0}, {10, 10}}, true);
        PressOnNode(10, 0);
        Move(14, 4, MK_LBUTTON);
        if (cancel == ESCAPE)
            Escape();
        else if (cancel == RIGHT_CLICK)
            RightClick(14, 4);
        else
            g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
        ExpectPoints(obj, {{0, 0}, {10, 0}, {10, 10}}, "cancelled");
        EXPECT_EQ(Commands(), 0) << cancel;
    }
}

// A press away from any node leaves the tool at step 0, and the release returns to the pointer
// without a command.
TEST_F(MouseToolMoveNodeTest, PressAwayFromANodeEndsTheToolWithoutACommand)
{
    const Sptr<CObjBase> obj = AddPline({{0, 0}, {10, 0}}, true);
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_MOVE_NODE);
    Down(5, 5);
    EXPECT_EQ(CurTool()->GetStep(), 0);
    Move(6, 6, MK_LBUTTON);
    Up(6, 6);
    EXPECT_EQ(Commands(), 0);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER);
    ExpectPoints(obj, {{0, 0}, {10, 0}});
}

// The unselected object is added first and shares the point (10,0); only the selected object's
// node follows the drag.
TEST_F(MouseToolMoveNodeTest, DragMovesTheNodeOfTheSelectedObjectNotOfAnUnselectedOneBelowIt)
{
    const Sptr<CObjBase> unselected = AddPline({{10, 0}, {20, 5}});
    const Sptr<CObjBase> selected = AddPline({{0, 0}, {10, 0}}, true);
    PressOnNode(10, 0);
    Move(10, 3, MK_LBUTTON);
    Up(10, 3);
    ExpectPoints(selected, {{0, 0}, {10, 3}}, "selected");
    ExpectPoints(unselected, {{10, 0}, {20, 5}}, "unselected");
}

// ---- The view's commands

using NodeToolCommandTest = CViewTest;

// Each view command selects its tool; trim clears the selection and the node commands keep it,
// with a fresh selected object added in each case.
TEST_F(NodeToolCommandTest, NodeCommandsSelectTheirToolsAndOnlyTrimClearsTheSelection)
{
    struct Case {
        int id;
        int tool;
        bool bKeepsSelection;
    };
    const Case cases[] = {
        {ID_TRIM, CMouseToolMgr::TOOL_CUT, false},
        {ID_ADD_NODE, CMouseToolMgr::TOOL_ADD_NODE, true},
        {ID_DEL_NODE, CMouseToolMgr::TOOL_DEL_NODE, true},
        {ID_BREAK_NODE, CMouseToolMgr::TOOL_BREAK_NODE, true},
    };
    for (const Case& c : cases) {
        const Sptr<CObjBase> obj = AddPline({{0, 0}, {10, 0}}, true);
        m_View.OnCommand(c.id);
        EXPECT_EQ(g_MouseToolMgr.GetCurToolId(), c.tool) << c.id;
        EXPECT_EQ(obj->IsSelected(), c.bKeepsSelection) << c.id;
    }
}

} // namespace
