/*
 * Tests the trim tool. A click on an unselected polyline removes the part between the nearest
 * crossing points on each side of the click, where the crossings come from other unselected lines
 * or, when there are none on a side, from the ends of the clicked segment. The pieces are appended
 * to the end of the drawing, unselected, and one command is recorded, which undo and redo replay.
 * When nothing can be trimmed, the drawing and the command stack stay as they were. The fixture
 * makes the cut tool current, and Click, GetState and Commands come from CNodeToolTest.
 */
#include "editor/mousetoolcut.h"
#include "editor/tests/nodetooltest.h"
#include "objects/objcomposite.h"

namespace {

class MouseToolCutTest : public CNodeToolTest {
protected:
    void SetUp() override
    {
        CNodeToolTest::SetUp();
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_CUT);
    }
    // The pieces a trim left, in drawing order after the untouched objects.
    std::vector<Sptr<CObjBase>> LastObjs(int count) const
    {
        const std::vector<Sptr<CObjBase>>& objs = m_Drawing.GetObjVec();
        // The pieces are the last objects in the drawing, so count must not exceed its size.
        return std::vector<Sptr<CObjBase>>(objs.end() - count, objs.end());
    }
};

TEST_F(MouseToolCutTest, TrimCutsAwayThePartBetweenTheNearestCrossings)
{
    struct Case {
        const char* name;
        std::vector<std::vector<Dbxy>> cutters;  // unselected lines crossing the trimmed one
        std::vector<Dbxy> trimmed;
        Dbxy click;
        std::vector<std::vector<Dbxy>> pieces;   // empty: nothing trimmed
    };
    // In "nearest of several", crossings at 1, 3, 7 and 9 with a click at 4 remove 3 to 7. The
    // pieces follow the trimmed line's own direction, from 10 toward 0. With one crossing at 4, a
    // click at 6 removes 4 to 10, and a click at 2 removes 0 to 4. The clicks at (9.8, 0) and (6,
    // 3) cut nothing.
    const Case cases[] = {
        {"two crossings", {{{3, -5}, {3, 5}}, {{7, -5}, {7, 5}}}, {{0, 0}, {10, 0}}, {5, 0.1},
         {{{0, 0}, {3, 0}}, {{7, 0}, {10, 0}}}},
        {"nearest of several", {{{1, -5}, {1, 5}}, {{3, -5}, {3, 5}}, {{7, -5}, {7, 5}}, {{9, -5}, {9, 5}}},
         {{10, 0}, {0, 0}}, {4, 0}, {{{10, 0}, {7, 0}}, {{3, 0}, {0, 0}}}},
        {"one crossing", {{{4, -5}, {4, 5}}}, {{0, 0}, {10, 0}}, {6, 0}, {{{0, 0}, {4, 0}}}},
        {"one crossing, start side", {{{4, -5}, {4, 5}}}, {{0, 0}, {10, 0}}, {2, 0}, {{{4, 0}, {10, 0}}}},
        {"vertical, by y", {{{-5, 3}, {5, 3}}, {{-5, 7}, {5, 7}}}, {{0, 0}, {0, 10}}, {0.1, 5},
         {{{0, 0}, {0, 3}}, {{0, 7}, {0, 10}}}},
        {"slanted", {{{2, -5}, {2, 5}}}, {{0, 0}, {4, 4}}, {3, 3}, {{{0, 0}, {2, 2}}}},
        {"middle segment of a polyline", {}, {{0, 0}, {10, 0}, {10, 10}, {20, 10}}, {10, 5},
         {{{0, 0}, {10, 0}}, {{10, 10}, {20, 10}}}},
        {"first segment of a polyline", {}, {{0, 0}, {10, 0}, {10, 10}}, {5, 0}, {{{10, 0}, {10, 10}}}},
        {"crossed by nothing", {}, {{0, 0}, {10, 0}}, {5, 0}, {}},
        {"at a segment's end", {{{3, -5}, {3, 5}}}, {{0, 0}, {10, 0}}, {9.8, 0}, {}},
        {"a click between the end and the only crossing there", {{{4, -5}, {4, 5}}}, {{0, 0}, {10, 0}},
         {6, 3}, {}},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty drawing and an empty stack, so Commands counts only that
        // case's trim.
        m_Drawing.Clear();
        g_CommandStack.ClearAll();
        for (const std::vector<Dbxy>& cutter : c.cutters)
            AddPline(cutter);
        const Sptr<CObjBase> trimmed = AddPline(c.trimmed);
        // This snapshot is used both for the unchanged cases and for the undo check.
        const CDrawingState before = GetState(m_Drawing);
        Click(c.click.x, c.click.y);
        EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_CUT) << c.name;
        if (c.pieces.empty()) {
            ExpectSameState(GetState(m_Drawing), before);
            EXPECT_EQ(Commands(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(m_Drawing.GetCount(), static_cast<int>(c.cutters.size() + c.pieces.size())) << c.name;
        const std::vector<Sptr<CObjBase>> pieces = LastObjs(static_cast<int>(c.pieces.size()));
        for (size_t i = 0; i < pieces.size(); ++i) {
            ExpectPoints(pieces[i], c.pieces[i], c.name);
            EXPECT_FALSE(pieces[i]->IsSelected()) << c.name;
            // In these cases every point of every piece is flagged as a node.
            EXPECT_EQ(NodeFlags(pieces[i]), std::vector<bool>(c.pieces[i].size(), true)) << c.name;
        }
        EXPECT_EQ(Commands(), 1) << c.name;
        ExpectUndoRedo(before);
    }
    // The log is checked once, after all the cases have run.
    EXPECT_TRUE(HasLogLine("_cut 修剪-----"));
}

TEST_F(MouseToolCutTest, SegmentsOnTheTrimmedLineGiveNoCut)
{
    // A line lying on the trimmed segment touches it along a stretch, not at one point.
    AddPline({{6, 0}, {8, 0}});
    // Only the crossing at 4 counts: the line from 6 to 8 lies along the trimmed line. The click
    // at 5 removes 4 to 10, leaving that line, the cutter and one piece.
    AddPline({{4, -5}, {4, 5}});
    AddPline({{0, 0}, {10, 0}});
    Click(5, 0);
    ASSERT_EQ(m_Drawing.GetCount(), 3);
    ExpectPoints(m_Drawing.GetObjVec()[2], {{0, 0}, {4, 0}});
}

TEST_F(MouseToolCutTest, SelectedObjectsDoNotCut)
{
    // The cutter is selected, so it is ignored: no command is recorded and the trimmed line keeps
    // both points.
    AddPline({{4, -5}, {4, 5}}, true);
    AddPline({{0, 0}, {10, 0}});
    Click(6, 0);
    EXPECT_EQ(Commands(), 0);
    ASSERT_EQ(m_Drawing.GetCount(), 2);
    EXPECT_EQ(Outline(m_Drawing.GetObjVec()[1]).size(), 2u);
}

TEST_F(MouseToolCutTest, TrimKeepsInnerPointsWithTheirNodeFlags)
{
    auto* pObj = new CObjPline;
    pObj->AddPt(CDataPoint(0, 0, false));
    pObj->AddPt(CDataPoint(5, 2, false));
    pObj->AddPt(CDataPoint(10, 0, false));
    pObj->AddPt(CDataPoint(20, 0, false));
    pObj->AddPt(CDataPoint(25, 2, false));
    m_Drawing.AddNewObj(pObj);
    AddPline({{15, -5}, {15, 5}});
    // The crossing at 15 lies on the segment from (10,0) to (20,0), and the click at 12 removes 10
    // to 15. The inner vertices keep their false flags. The line's outer ends and the new point at
    // the crossing are flagged true.
    Click(12, 0);
    ASSERT_EQ(m_Drawing.GetCount(), 3);
    const std::vector<Sptr<CObjBase>> pieces = LastObjs(2);
    ExpectPoints(pieces[0], {{0, 0}, {5, 2}, {10, 0}});
    EXPECT_EQ(NodeFlags(pieces[0]), (std::vector<bool>{true, false, false}));
    ExpectPoints(pieces[1], {{15, 0}, {20, 0}, {25, 2}});
    EXPECT_EQ(NodeFlags(pieces[1]), (std::vector<bool>{true, false, true}));
}

TEST_F(MouseToolCutTest, CompositeObjectIsNotTrimmedAway)
{
    auto* pComposite = new CObjComposite;
    pComposite->GetObjList().AddNewObj(MakePline({{0, 0}, {10, 0}}));
    m_Drawing.AddNewObj(pComposite);
    AddPline({{3, -5}, {3, 5}});
    AddPline({{7, -5}, {7, 5}});
    const CDrawingState before = GetState(m_Drawing);
    Click(5, 0);
    // A composite holding a line is not trimmed, so the drawing is unchanged and no command is
    // recorded.
    ExpectSameState(GetState(m_Drawing), before);
    EXPECT_EQ(Commands(), 0);
}

TEST_F(MouseToolCutTest, EscapeAfterATrimKeepsThePiecesAndTheCommand)
{
    AddPline({{4, -5}, {4, 5}});
    AddPline({{0, 0}, {10, 0}});
    Click(6, 0);
    ASSERT_EQ(Commands(), 1);
    const CDrawingState after = GetState(m_Drawing);
    // Escape after a trim neither undoes the pieces nor removes the command.
    Escape();
    ExpectSameState(GetState(m_Drawing), after);
    EXPECT_EQ(Commands(), 1);
}

TEST_F(MouseToolCutTest, UndoOfATrimLeavesTheSelectionAlone)
{
    const Sptr<CObjBase> cutter = AddPline({{4, -5}, {4, 5}});
    const Sptr<CObjBase> trimmed = AddPline({{0, 0}, {10, 0}});
    Click(6, 0);
    cutter->SetSelected(true);
    // Undo restores the trimmed line unselected and leaves the cutter's later selection in place.
    g_CommandStack.Undo();
    EXPECT_TRUE(cutter->IsSelected());
    EXPECT_FALSE(trimmed->IsSelected());
}

} // namespace
