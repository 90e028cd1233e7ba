/*
 * Checks the transform tools the tool manager builds: move, move by base point, rotate, copy,
 * stretch and measure. Most tests start from AddSelectedBox, a selected 10 by 5 outline with its
 * selection handles refreshed. They drive the tool with clicks, drags, typed values, right clicks
 * and Escape. They then compare the outline's points, the preview box of the tool's temp object,
 * the count of undoable commands, the current tool id, the host's prompt and message, the log
 * lines and the XOR shapes per pen. Single-use tools hand control back to the pointer tool, and
 * each applied change must be one command that undo reverts.
 */
#include "editor/mousetoolcopy.h"
#include "editor/mousetoolmeasure.h"
#include "editor/mousetoolmove.h"
#include "editor/mousetoolrotate.h"
#include "editor/mousetoolstretch.h"
#include "editor/tests/mousetooltest.h"

#include <cmath>
#include <typeinfo>

namespace {

using Id = CMouseToolMgr::ToolId;

class MouseToolTransformTest : public CMouseToolTest {
protected:
    // A selected 10 x 5 mm rectangle outline with its corner at the origin, and the handles around it.
    Sptr<CObjBase> AddSelectedBox()
    {
        Sptr<CObjBase> obj = AddPline(kBox, true);
        // Recomputes the selection rectangle and its handles, which the stretch tests read through
        // GetHandlePt.
        g_pEasyOperationMgr->RefreshSelRect();
        return obj;
    }
    // The number of undoable steps on the command stack, used as the count of recorded commands.
    int Commands() const { return static_cast<int>(g_CommandStack.GetUndoCount()); }
    // Returns a copy of the points, each moved by (dx, dy); the input is left as it is.
    static std::vector<Dbxy> Shifted(const std::vector<Dbxy>& pts, double dx, double dy)
    {
        std::vector<Dbxy> out;
        for (const Dbxy& pt : pts)
            out.push_back({pt.x + dx, pt.y + dy});
        return out;
    }
    static void ExpectPoints(const std::vector<Dbxy>& actual, const std::vector<Dbxy>& expected,
                             const std::string& what)
    {
        // An ASSERT failure returns from this helper only, so the loop never indexes past the
        // shorter list; each coordinate must then match within 1e-6.
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-6) << what << ", point " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-6) << what << ", point " << i;
        }
    }
    // The bounding box of the tool's temp object, which is the preview drawn while the mouse
    // moves.
    DbRect PreviewBox() const { return CurTool()->GetTempObj().GetRect(); }
    static void ExpectBox(const DbRect& actual, const DbRect& expected, const std::string& what)
    {
        EXPECT_NEAR(actual.left, expected.left, 1e-6) << what;
        EXPECT_NEAR(actual.right, expected.right, 1e-6) << what;
        EXPECT_NEAR(actual.top, expected.top, 1e-6) << what;
        EXPECT_NEAR(actual.bottom, expected.bottom, 1e-6) << what;
    }
    // Presses at `from`, drags with the button held to `to` and releases there.
    void Drag(const Dbxy& from, const Dbxy& to)
    {
        Down(from.x, from.y);
        Move(to.x, to.y, MK_LBUTTON);
        Up(to.x, to.y);
    }

    // A closed outline: the last point repeats the first, so five points describe four sides.
    const std::vector<Dbxy> kBox = {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}};
};

TEST_F(MouseToolTransformTest, FactoryMakesTheTransformToolsWithTheirSingleUseFlags)
{
    struct Case {
        int id;
        const std::type_info* type;
        bool bOneShot;
    };
    const Case cases[] = {
        {Id::TOOL_MOVE, &typeid(CMouseToolMove), true},       {Id::TOOL_MOVE2, &typeid(CMouseToolMove2), true},
        {Id::TOOL_ROTATE, &typeid(CMouseToolRotate), true},   {Id::TOOL_COPY, &typeid(CMouseToolCopy), false},
        {Id::TOOL_MEASURE, &typeid(CMouseToolMeasure), false}, {Id::TOOL_STRETCH, &typeid(CMouseToolStretch), true},
    };
    // Setting each id must build a tool of the listed class. Copy and measure are the two listed
    // tools that are not single-use.
    for (const Case& c : cases) {
        g_MouseToolMgr.SetCurTool(c.id);
        ASSERT_NE(CurTool(), nullptr) << c.id;
        EXPECT_EQ(typeid(*CurTool()), *c.type) << c.id;
        EXPECT_EQ(CurTool()->IsOneShot(), c.bOneShot) << c.id;
        EXPECT_TRUE(CMouseToolMgr::HasTool(c.id)) << c.id;
    }
}

TEST_F(MouseToolTransformTest, ToolsShowTheirFirstPrompt)
{
    struct Case {
        int id;
        std::string prompt;
    };
    const Case cases[] = {
        {Id::TOOL_MOVE2, "_move 指定基点>"},
        {Id::TOOL_ROTATE, "_rotato指定旋转中心>"},
        {Id::TOOL_COPY, "_copy 指定基点>"},
        {Id::TOOL_MEASURE, "_measure 指定第一点>"},
    };
    // Each tool must show its first prompt as soon as it becomes current, before any click.
    for (const Case& c : cases) {
        g_MouseToolMgr.SetCurTool(c.id);
        EXPECT_EQ(m_Host.m_Prompt, c.prompt) << c.id;
    }
}

// ---- Move (5)

TEST_F(MouseToolTransformTest, MoveToolDragsTheSelectionAsOneCommand)
{
    Sptr<CObjBase> box = AddSelectedBox();
    Sptr<CObjBase> other = AddPline({{20, 20}, {30, 20}});
    // Hovering 0.2 above the box's bottom edge switches the current tool to the move tool before
    // any press.
    Move(5, 0.2);
    ASSERT_EQ(CurId(), Id::TOOL_MOVE);
    Down(5, 0);
    Move(8, 4, MK_LBUTTON);
    // The offset runs from the press point to the last move: (7, 3) minus (5, 0) = (2, 3). The
    // preview at (8, 4) is drawn and then erased.
    Move(7, 3, MK_LBUTTON);
    EXPECT_EQ(XorShapeCnt(g_pGlobalDrawMgr->GetSelObjPen()), 3) << "drawn, erased, drawn again";
    // The box shifted by (2, 3): x runs from 2 to 12 and y from 3 to 8, so the top is 8 and the
    // bottom is 3.
    ExpectBox(PreviewBox(), {2, 12, 8, 3}, "preview");
    ExpectPoints(Outline(box), kBox, "nothing moves before the release");
    // Only the release applies the move, and it does so as one command.
    Up(7, 3);
    ExpectPoints(Outline(box), Shifted(kBox, 2, 3), "moved");
    ExpectPoints(Outline(other), {{20, 20}, {30, 20}}, "unselected");
    EXPECT_EQ(Commands(), 1);
    EXPECT_EQ(CurId(), Id::TOOL_POINTER);
    EXPECT_TRUE(HasLogLine("_move 移动--------[距离x ] : <2.000000> [距离y ] : <3.000000>"));
    // Undo puts every point back on kBox.
    g_CommandStack.Undo();
    ExpectPoints(Outline(box), kBox, "undone");
}

TEST_F(MouseToolTransformTest, AClickOnTheSelectionWithoutDragRecordsAMoveByZero)
{
    Sptr<CObjBase> box = AddSelectedBox();
    // The hover picks the move tool. A click without a drag still records one command, with a zero
    // offset.
    Move(5, 0.2);
    Click(5, 0);
    ExpectPoints(Outline(box), kBox, "unmoved");
    EXPECT_EQ(Commands(), 1);
    EXPECT_TRUE(HasLogLine("_move 移动--------[距离x ] : <0.000000> [距离y ] : <0.000000>"));
}

// ---- Move by base point (6)

TEST_F(MouseToolTransformTest, MoveByBasePointTakesASecondPointOrTypedOffsets)
{
    struct Case {
        std::string typed;  // empty: the second point is clicked at (4, 5)
        Dbxy offset;
    };
    // The offset is given three ways. A second click at (4, 5) from the base (1, 1) gives (3, 4).
    // Typed "5,-2" and "0,0" are taken as the offset itself, not as a target point.
    for (const Case& c : {Case{"", {3, 4}}, Case{"5,-2", {5, -2}}, Case{"0,0", {0, 0}}}) {
        // Each case starts from an empty drawing and command stack, so the one-command check holds
        // per case.
        m_Drawing.Clear();
        g_CommandStack.ClearAll();
        Sptr<CObjBase> box = AddSelectedBox();
        g_MouseToolMgr.SetCurTool(Id::TOOL_MOVE2);
        // Type returns false while the tool still waits for its base point.
        EXPECT_FALSE(Type("5,-2")) << "no typed value before the base point";
        Click(1, 1);
        EXPECT_EQ(m_Host.m_Prompt, "_move指定移动距离[x 方向][y 方向]>");
        Move(4, 5);
        EXPECT_EQ(m_Host.m_Msg, "移动距离[x 方向] [y 方向] :  <3.000000><4.000000>");
        // The preview follows the cursor offset (3, 4): x from 3 to 13 and y from 4 to 9.
        ExpectBox(PreviewBox(), {3, 13, 9, 4}, "preview");
        if (c.typed.empty())
            Click(4, 5);
        else
            EXPECT_TRUE(Type(c.typed)) << c.typed;
        ExpectPoints(Outline(box), Shifted(kBox, c.offset.x, c.offset.y), "moved, " + c.typed);
        EXPECT_EQ(Commands(), 1) << c.typed;
        EXPECT_EQ(CurId(), Id::TOOL_POINTER) << c.typed;
        EXPECT_TRUE(m_Host.m_Prompt.empty()) << c.typed;
    }
    // Log lines from all three cases accumulate, so these two are checked once after the loop.
    EXPECT_TRUE(HasLogLine("_move 指定基点 :  <1.000000><1.000000>"));
    EXPECT_TRUE(HasLogLine("_move 移动--------[距离x ] : <5.000000> [距离y ] : <-2.000000>"));
}

TEST_F(MouseToolTransformTest, MoveByBasePointDrawsItsRubberLineInXorAndErasesTheLastOne)
{
    AddSelectedBox();
    g_MouseToolMgr.SetCurTool(Id::TOOL_MOVE2);
    Click(1, 1);
    Move(4, 5);
    Move(6, 5);
    // Two moves after the base click: the rubber line and the selection preview are each drawn,
    // erased and drawn again, three XOR shapes per pen.
    EXPECT_EQ(XorShapeCnt(g_pGlobalDrawMgr->GetXorPen()), 3);
    EXPECT_EQ(XorShapeCnt(g_pGlobalDrawMgr->GetSelObjPen()), 3);
}

// ---- Rotate (7)

TEST_F(MouseToolTransformTest, RotateTurnsTheSelectionAboutTheClickedCentre)
{
    struct Case {
        std::string typed;  // empty: the second point is clicked
        Dbxy second;
        double angle;       // degrees
        std::string logged;
    };
    // The angle is that of the line from the centre (0, 0) to the second point: (0, 10) gives 90
    // degrees, (-10, 0) gives 180 and (10, -10) gives -45. The last case types the angle instead.
    const Case cases[] = {
        {"", {0, 10}, 90, "<90.000000>"},
        {"", {-10, 0}, 180, "<180.000000>"},
        {"", {10, -10}, -45, "<-45.000000>"},
        {"-45", {}, -45, "<-45.000000>"},
    };
    for (const Case& c : cases) {
        m_Drawing.Clear();
        g_CommandStack.ClearAll();
        Sptr<CObjBase> box = AddSelectedBox();
        g_MouseToolMgr.SetCurTool(Id::TOOL_ROTATE);
        Click(0, 0);
        EXPECT_EQ(m_Host.m_Prompt, "_rotato 指定旋转的[角度]>");
        if (c.typed.empty()) {
            Move(c.second.x, c.second.y);
            // The angle is already known from the move, before the click applies it.
            EXPECT_NEAR(static_cast<CMouseToolRotate*>(CurTool())->GetAngle(), c.angle, 1e-9);
            EXPECT_TRUE(m_Host.m_Msg.empty()) << "no message while turning";
            Click(c.second.x, c.second.y);
        } else {
            // A pair of numbers is refused here; the tool takes only a single angle.
            EXPECT_FALSE(Type("1,2")) << "two numbers are no angle";
            EXPECT_TRUE(Type(c.typed));
        }
        std::vector<Dbxy> expected;
        // The expected outline is each kBox point turned about the origin by the case's angle.
        for (const Dbxy& pt : kBox)
            expected.push_back(RotatePoint(pt.x, pt.y, AngleToRadian(c.angle), 0, 0));
        ExpectPoints(Outline(box), expected, "turned by " + std::to_string(c.angle));
        EXPECT_EQ(Commands(), 1);
        EXPECT_EQ(CurId(), Id::TOOL_POINTER);
        EXPECT_TRUE(HasLogLine("_rotato 指定旋转的[角度] :  " + c.logged)) << c.angle;
        EXPECT_TRUE(HasLogLine("_rotato 旋转-------- [角度] : " + c.logged)) << c.angle;
        g_CommandStack.Undo();
        ExpectPoints(Outline(box), kBox, "undone");
    }
    // The centre is logged in every case, so this is checked once after the loop.
    EXPECT_TRUE(HasLogLine("_rotato指定旋转中心 :  <0.000000><0.000000>"));
}

TEST_F(MouseToolTransformTest, RotatePreviewTurnsTheSelectionBoxWithTheCursor)
{
    AddSelectedBox();
    g_MouseToolMgr.SetCurTool(Id::TOOL_ROTATE);
    Click(0, 0);
    Move(0, 10);
    // A quarter turn maps (x, y) to (-y, x), so x 0..10 and y 0..5 become x -5..0 and y 0..10. A
    // half turn gives x -10..0 and y -5..0.
    ExpectBox(PreviewBox(), {-5, 0, 10, 0}, "a quarter turn");
    Move(-10, 0);
    ExpectBox(PreviewBox(), {-10, 0, 0, -5}, "a half turn");
    // Both moves draw a preview, so the second erases the first: drawn, erased, drawn.
    EXPECT_EQ(XorShapeCnt(g_pGlobalDrawMgr->GetSelObjPen()), 3);
}

// Esc and a right click end the move by base point and the rotation with the offset or angle the mouse showed
// last, as one command.
TEST_F(MouseToolTransformTest, EscapeOrRightClickAppliesTheOffsetOrAngleLastShown)
{
    for (int id : {Id::TOOL_MOVE2, Id::TOOL_ROTATE}) {
        for (bool bRightClick : {false, true}) {
            const std::string what = "tool " + std::to_string(id) + (bRightClick ? ", right click" : ", Escape");
            m_Drawing.Clear();
            g_CommandStack.ClearAll();
            Sptr<CObjBase> box = AddSelectedBox();
            g_MouseToolMgr.SetCurTool(id);
            Click(1, 1);
            // From the base (1, 1), the cursor at (4, 7) shows a move offset of (3, 6), or for the
            // rotate tool the angle that GetAngle reports.
            Move(4, 7);
            std::vector<Dbxy> expected = Shifted(kBox, 3, 6);
            // For rotate, the expected outline is kBox turned about the centre (1, 1) by the angle
            // last shown.
            if (auto* pRotate = dynamic_cast<CMouseToolRotate*>(CurTool())) {
                expected.clear();
                const double rad = AngleToRadian(pRotate->GetAngle());
                for (const Dbxy& pt : kBox)
                    expected.push_back(RotatePoint(pt.x, pt.y, rad, 1, 1));
            }
            if (bRightClick)
                RightClick(4, 7);
            else
                Escape();
            ExpectPoints(Outline(box), expected, what);
            EXPECT_EQ(Commands(), 1) << what;
            // No preview object may remain in the temp list after either way of ending.
            EXPECT_TRUE(GetObjContainer().GetTempObjList().IsEmpty()) << what;
            // A right click hands control back to the pointer tool, while Escape leaves the tool
            // current but finished.
            if (bRightClick)
                EXPECT_EQ(CurId(), Id::TOOL_POINTER) << what;
            else
                EXPECT_TRUE(CurTool()->IsFinished()) << what;
        }
    }
}

TEST_F(MouseToolTransformTest, WithoutASelectionMoveAndRotateChangeNothing)
{
    // The box is added unselected, so neither tool has anything to change.
    Sptr<CObjBase> obj = AddPline(kBox);
    g_MouseToolMgr.SetCurTool(Id::TOOL_MOVE2);
    Click(1, 1);
    Click(4, 4);
    g_MouseToolMgr.SetCurTool(Id::TOOL_ROTATE);
    Click(0, 0);
    // The typed angle is still accepted and ends the tool, yet nothing turns and no command is
    // recorded.
    EXPECT_TRUE(Type("30"));
    ExpectPoints(Outline(obj), kBox, "unselected");
    EXPECT_EQ(Commands(), 0);
    EXPECT_EQ(CurId(), Id::TOOL_POINTER);
}

// ---- Copy (8)

TEST_F(MouseToolTransformTest, CopyPlacesACopyPerClickAsOneCommandAtTheEnd)
{
    for (bool bRightClick : {false, true}) {
        m_Drawing.Clear();
        g_CommandStack.ClearAll();
        Sptr<CObjBase> box = AddSelectedBox();
        g_MouseToolMgr.SetCurTool(Id::TOOL_COPY);
        Click(0, 0);
        // Each click from the base (0, 0) places a copy shifted by (x, 1), giving copies at x
        // offsets 20, 40 and 60.
        for (double x : {20.0, 40.0, 60.0}) {
            Move(x, 1);
            Click(x, 1);
        }
        EXPECT_EQ(m_Drawing.GetCount(), 1) << "the copies join the drawing at the end";
        // A typed point is refused while copying.
        EXPECT_FALSE(Type("1,1"));
        Move(80, 1);
        if (bRightClick)
            RightClick(80, 1);
        else
            Escape();
        // Ending adds the three placed copies; the cursor at (80, 1) adds none.
        ASSERT_EQ(m_Drawing.GetCount(), 4);
        ExpectPoints(Outline(box), kBox, "the original");
        // Escape keeps the original selected, while a right click clears the selection.
        EXPECT_EQ(box->IsSelected(), !bRightClick) << "the cancel action clears the selection";
        for (int i = 1; i <= 3; ++i) {
            // Copy i sits at offset (20 × i, 1), in the order the clicks placed them after the
            // original.
            ExpectPoints(Outline(m_Drawing.GetObjVec()[i]), Shifted(kBox, 20.0 * i, 1), "copy");
            EXPECT_FALSE(m_Drawing.GetObjVec()[i]->IsSelected());
        }
        // All three copies form one command: a single undo removes them and redo puts them back.
        EXPECT_EQ(Commands(), 1);
        g_CommandStack.Undo();
        EXPECT_EQ(m_Drawing.GetCount(), 1);
        g_CommandStack.Redo();
        EXPECT_EQ(m_Drawing.GetCount(), 4);
    }
    EXPECT_TRUE(HasLogLine("_copy 复制-----[数量] : <3>"));
}

TEST_F(MouseToolTransformTest, CopyEndedRightAfterTheBasePointAddsNothing)
{
    AddSelectedBox();
    g_MouseToolMgr.SetCurTool(Id::TOOL_COPY);
    Click(0, 0);
    Move(5, 5);
    Escape();
    // With no copy placed there is nothing to add, so no command is recorded.
    EXPECT_EQ(m_Drawing.GetCount(), 1);
    EXPECT_EQ(Commands(), 0);
    EXPECT_TRUE(CurTool()->IsFinished());
}

TEST_F(MouseToolTransformTest, CopyLeavesTheMarkOfEachPlacedCopyOnTheScreen)
{
    AddSelectedBox();
    g_MouseToolMgr.SetCurTool(Id::TOOL_COPY);
    Click(0, 0);
    Move(20, 0);
    Click(20, 0);
    Move(30, 0);
    const CPen sel = g_pGlobalDrawMgr->GetSelObjPen();
    EXPECT_EQ(XorShapeCnt(sel), 2) << "the mark at 20 stays, the preview at 30 is new";
    EXPECT_EQ(XorShapeCnt(g_pGlobalDrawMgr->GetXorPen()), 3) << "rubber line drawn, erased, drawn";
}

TEST_F(MouseToolTransformTest, CopyWithoutASelectionEndsWithoutACommand)
{
    AddPline(kBox);
    g_MouseToolMgr.SetCurTool(Id::TOOL_COPY);
    // Without a selection the clicks place nothing, and Escape records no command.
    Click(0, 0);
    Click(20, 0);
    Click(40, 0);
    Escape();
    EXPECT_EQ(m_Drawing.GetCount(), 1);
    EXPECT_EQ(Commands(), 0);
}

// ---- Stretch (19)

TEST_F(MouseToolTransformTest, StretchFollowsTheHandleAboutTheOppositeSide)
{
    struct Case {
        int handle;
        Dbxy drag;
        std::vector<Dbxy> expected;  // the box's outline after the stretch
        char axis;                   // of the command's first record, as logged
        double oldSize, newSize;     // mm
    };
    const Case cases[] = {
        // The right edge dragged by the box width doubles the width about the left edge.
        {1, {10, 0}, {{0, 0}, {20, 0}, {20, 5}, {0, 5}, {0, 0}}, 'X', 10, 20},
        // A vertical-edge handle changes x only, whatever the drag does in y.
        {2, {2, 3}, {{2, 0}, {10, 0}, {10, 5}, {2, 5}, {2, 0}}, 'X', 10, 8},
        {4, {1, -2}, {{0, -2}, {10, -2}, {10, 5}, {0, 5}, {0, -2}}, 'Y', 5, 7},
        // A corner grows both directions by the smaller offset: 10 mm out in x and 4 mm out in y give 4 mm.
        {8, {10, 4}, {{0, 0}, {14, 0}, {14, 9}, {0, 9}, {0, 0}}, 'X', 10, 14},
        {5, {-4, 10}, {{-4, 0}, {10, 0}, {10, 9}, {-4, 9}, {-4, 0}}, 'X', 10, 14},
        {6, {1, 3}, {{1, 1}, {10, 1}, {10, 5}, {1, 5}, {1, 1}}, 'X', 10, 9},
    };
    for (const Case& c : cases) {
        m_Drawing.Clear();
        g_CommandStack.ClearAll();
        Sptr<CObjBase> box = AddSelectedBox();
        // GetHandlePt reads the handle from the refreshed selection rectangle. Hovering there must
        // pick the stretch tool with that handle current.
        const Dbxy handle = g_pEasyOperationMgr->GetHandlePt(c.handle);
        Move(handle.x, handle.y);
        ASSERT_EQ(CurId(), Id::TOOL_STRETCH) << c.handle;
        ASSERT_EQ(g_pEasyOperationMgr->GetCurHandle(), c.handle);
        Down(handle.x, handle.y);
        Move(handle.x + c.drag.x, handle.y + c.drag.y, MK_LBUTTON);
        // The preview is read before the release and must match the bounds the object ends with.
        const DbRect preview = PreviewBox();
        Up(handle.x + c.drag.x, handle.y + c.drag.y);
        const std::string what = "handle " + std::to_string(c.handle);
        ExpectPoints(Outline(box), c.expected, what);
        ExpectBox(preview, box->GetRect(), what + ", preview");
        EXPECT_EQ(Commands(), 1) << what;
        EXPECT_EQ(CurId(), Id::TOOL_POINTER) << what;
        // std::to_string prints six decimals, so a size of 10 appears as 10.000000, the same form
        // as the logged sizes.
        EXPECT_TRUE(HasLogLine(std::string("_stretch 拉伸-------- [方向] : <") + c.axis + "> [旧尺寸] : <" +
                               std::to_string(c.oldSize) + "> [新尺寸] : <" + std::to_string(c.newSize) + ">"))
            << what;
        // Undo must restore kBox and redo the stretched outline, each exactly.
        g_CommandStack.Undo();
        ExpectPoints(Outline(box), kBox, what + ", undone");
        g_CommandStack.Redo();
        ExpectPoints(Outline(box), c.expected, what + ", redone");
    }
}

TEST_F(MouseToolTransformTest, StretchPressAndReleaseWithoutAMoveChangesNothing)
{
    Sptr<CObjBase> box = AddSelectedBox();
    // With handle 7, a press and release without a move still records one command yet leaves the
    // points unchanged.
    const Dbxy handle = g_pEasyOperationMgr->GetHandlePt(7);
    Move(handle.x, handle.y);
    Click(handle.x, handle.y);
    ExpectPoints(Outline(box), kBox, "unchanged");
    EXPECT_EQ(Commands(), 1);
    EXPECT_EQ(CurId(), Id::TOOL_POINTER);
}

// A flat selection (a horizontal line has no height) cannot be stretched across its flat direction: no point
// may become NaN or infinite, in the preview or in the drawing, and undo restores it exactly.
TEST_F(MouseToolTransformTest, StretchingAFlatSelectionKeepsItsPointsFinite)
{
    struct Case {
        int handle;
        std::vector<Dbxy> expected;
    };
    const std::vector<Dbxy> line = {{0, 0}, {10, 0}};
    // Handles 3 and 4 act across the line's zero height and must leave it as it was. Corner 8
    // grows x by the smaller drag offset, 3, moving the right end from 10 to 13.
    for (const Case& c : {Case{3, line}, Case{4, line}, Case{8, {{0, 0}, {13, 0}}}}) {
        m_Drawing.Clear();
        g_CommandStack.ClearAll();
        Sptr<CObjBase> obj = AddPline(line, true);
        g_pEasyOperationMgr->RefreshSelRect();
        const Dbxy handle = g_pEasyOperationMgr->GetHandlePt(c.handle);
        Move(handle.x, handle.y);
        ASSERT_EQ(g_pEasyOperationMgr->GetCurHandle(), c.handle);
        Down(handle.x, handle.y);
        Move(handle.x + 3, handle.y + 3, MK_LBUTTON);
        // Every preview point is checked mid-drag, before the release.
        for (const CDataPoint& pt : CurTool()->GetTempObj().GetPtList().GetPts())
            EXPECT_TRUE(std::isfinite(pt.GetPt().x) && std::isfinite(pt.GetPt().y)) << c.handle;
        Up(handle.x + 3, handle.y + 3);
        ExpectPoints(Outline(obj), c.expected, "handle " + std::to_string(c.handle));
        g_CommandStack.Undo();
        ExpectPoints(Outline(obj), line, "undone, handle " + std::to_string(c.handle));
    }
}

TEST_F(MouseToolTransformTest, StretchWithoutASelectionRecordsNothing)
{
    Sptr<CObjBase> box = AddSelectedBox();
    const Dbxy handle = g_pEasyOperationMgr->GetHandlePt(1);
    Move(handle.x, handle.y);
    ASSERT_EQ(CurId(), Id::TOOL_STRETCH);
    // The selection is dropped after the hover has picked the stretch tool, so the drag has
    // nothing to act on.
    box->SetSelected(false);
    Drag(handle, {handle.x + 5, handle.y});
    ExpectPoints(Outline(box), kBox, "unselected");
    EXPECT_EQ(Commands(), 0);
}

// The cancel action (a right click, as Esc) during a drag of the move or stretch tool ends the drag: nothing
// moves and nothing is recorded.
TEST_F(MouseToolTransformTest, CancelDuringAMoveOrStretchDragRecordsNothing)
{
    for (int handle : {0, 1, 7}) {  // 0: the move tool, over the selection itself
        m_Drawing.Clear();
        Sptr<CObjBase> box = AddSelectedBox();
        // With handle 0 the drag starts on the box's bottom edge at (5, 0), which picks the move
        // tool instead of stretch.
        const Dbxy start = handle ? g_pEasyOperationMgr->GetHandlePt(handle) : Dbxy(5, 0);
        Move(start.x, start.y);
        ASSERT_EQ(CurId(), handle ? Id::TOOL_STRETCH : Id::TOOL_MOVE);
        Down(start.x, start.y);
        Move(start.x + 4, start.y + 3, MK_LBUTTON);
        // The right click comes while the button is still held, and the later release must not
        // apply the drag.
        RightClick(start.x + 4, start.y + 3);
        Up(start.x + 4, start.y + 3);
        ExpectPoints(Outline(box), kBox, "handle " + std::to_string(handle));
        EXPECT_EQ(Commands(), 0) << handle;
        EXPECT_EQ(CurId(), Id::TOOL_POINTER) << handle;
    }
}

// ---- Measure (9)

TEST_F(MouseToolTransformTest, MeasureLogsDistanceOffsetsAndAngles)
{
    g_MouseToolMgr.SetCurTool(Id::TOOL_MEASURE);
    Click(1, 1);
    EXPECT_EQ(m_Host.m_Prompt, "_measure 指定第二点>");
    Move(4, 5);
    EXPECT_EQ(m_Host.m_Msg, "测量[距离] :  <5.000000>");
    // From (1, 1) to (4, 5) the offsets are (3, 4), so the distance is sqrt(9 + 16) = 5.
    Click(4, 5);
    const std::vector<std::string> expected = {
        "_measure 指定第一点[] = 1.000000   [] = 1.000000",
        "_measure 指定第二点[] = 4.000000   [] = 5.000000",
        "_measure [距离][] = 5.000000",
        "_measure [x 偏移量] [y 偏移量][] = 3.000000   [] = 4.000000",
        "_measure [角度][] = -126.869898",
        "_measure [原点角度][] = -128.659808",
        "_measure [原点角度][] = -135.000000",
    };
    std::vector<std::string> lines;
    // Only lines that begin with the measure tag count; rfind at position 0 tests for that prefix.
    for (const std::string& line : LogLines())
        if (line.rfind("_measure", 0) == 0)
            lines.push_back(line);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(CurTool()->GetStep(), 0) << "the next click starts a new measurement";
    EXPECT_EQ(m_Host.m_Prompt, "_measure 指定第二点>");
    // Measuring changes nothing in the drawing, so no command is recorded.
    EXPECT_EQ(Commands(), 0);
}

TEST_F(MouseToolTransformTest, MeasureDrawsItsLineWithTheMeasurePen)
{
    g_MouseToolMgr.SetCurTool(Id::TOOL_MEASURE);
    Move(2, 2);
    // Before the first point there is no line, so moving draws nothing with the measure pen.
    EXPECT_EQ(XorShapeCnt(g_pGlobalDrawMgr->GetMeasurePen()), 0) << "nothing before the first point";
    Click(1, 1);
    Move(2, 2);
    Move(3, 3);
    EXPECT_EQ(XorShapeCnt(g_pGlobalDrawMgr->GetMeasurePen()), 3) << "drawn, erased, drawn";
    // From (1, 1) to (3, 3) the distance is sqrt(2² + 2²) = sqrt(8).
    EXPECT_NEAR(static_cast<CMouseToolMeasure*>(CurTool())->GetDistance(), std::sqrt(8.0), 1e-9);
}

TEST_F(MouseToolTransformTest, MeasureEscapeEndsOnlyDuringAMeasurement)
{
    g_MouseToolMgr.SetCurTool(Id::TOOL_MEASURE);
    // Escape before a first point leaves the tool at step 0 with its first prompt.
    Escape();
    EXPECT_EQ(CurTool()->GetStep(), 0);
    EXPECT_EQ(m_Host.m_Prompt, "_measure 指定第一点>");
    Click(1, 1);
    // Once a first point is set, Escape finishes the tool and clears the prompt without logging a
    // zero distance.
    Escape();
    EXPECT_TRUE(CurTool()->IsFinished());
    EXPECT_TRUE(m_Host.m_Prompt.empty());
    EXPECT_FALSE(HasLogLine("_measure [距离][] = 0.000000"));
}

} // namespace
