/*
 * Checks that edit commands on g_CommandStack undo and redo exactly. CRecordingFill stands in for
 * the fill service and makes hatch lines that encode their settings and box, so any change to a
 * fill shows in the saved drawing state. CommandsTest builds a selected open polyline A and a line
 * B. Each entry of kGestures makes one edit in one of two ways: it pushes a command and executes
 * it, or it changes the drawing and then pushes a command that records the change. The
 * parameterised test takes the state before and after, then runs undo, redo and undo again.
 * Further tests cover the selection after undo, selection handles, degenerate stretches, the last
 * node of a polyline, circle page edits, and selections too large for an exact copy.
 */
#include "objects/commands.h"
#include "editor/tests/edittest.h"
#include "objects/objcircle.h"
#include "objects/tests/objectsservicesscope.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

namespace {

// One hatch line per object that names the settings it was made with: from (gap, angle) to the box corner.
class CRecordingFill : public CObjectsServicesScope {
public:
    void CreateFill(const CFillPar& par, const DbRect& box, const std::vector<std::vector<Dbxy>>&,
                    std::vector<CSequentialPoint>& lines) override
    {
        CSequentialPoint line;
        // The first point encodes gap and angle, so fills made with different settings differ.
        line.AddPt(CDataPoint(par.m_LineGap, par.m_Angle));
        // The box corner ties the fill lines to the object's position.
        line.AddPt(CDataPoint(box.left, box.bottom));
        lines.push_back(line);
    }
};

// NewSize is derived as OldSize + diff, so old 10 with diff 7 gives new 17.
CTransformPar StretchPar(int axis, const Dbxy& base, double oldSize, double diff)
{
    CTransformPar par;
    par.m_Type = CTransformPar::STRETCH;
    par.m_Axis = axis;
    par.m_BasePt = base;
    par.m_OldSize = oldSize;
    par.m_NewSize = oldSize + diff;
    par.m_SizeDiff = diff;
    return par;
}

CObjList ToList(const std::vector<Sptr<CObjBase>>& objs)
{
    CObjList list;
    for (const Sptr<CObjBase>& obj : objs)
        list.AddObj(obj);
    return list;
}

// Pushes the command with the objects (none: the selection) and executes it.
void PushAndExecute(CCommandBase* pCmd, const std::vector<Sptr<CObjBase>>& objs = {})
{
    // The command is pushed before Execute; an empty objs list leaves the selection to be acted
    // on.
    Sptr<CCommandBase> cmd(pCmd);
    // An ASSERT in a void function returns early on failure, so Execute is skipped.
    ASSERT_TRUE(g_CommandStack.AddCommandObjs(cmd, ToList(objs)));
    cmd->Execute();
}

// Pushes a command whose change the builder already made.
void PushDone(CCommandBase* pCmd, const std::vector<Sptr<CObjBase>>& objs)
{
    // Not executed: the drawing already holds the change, and the command only records it for
    // undo.
    ASSERT_TRUE(g_CommandStack.AddCommandObjs(Sptr<CCommandBase>(pCmd), ToList(objs)));
}

Sptr<CObjBase> Pline(const std::vector<Dbxy>& pts) { return Sptr<CObjBase>(MakePline(pts)); }

// The selection's box through the handles module, as the stretch tool reads it.
DbRect SelBox()
{
    // Refreshed first so the sizes reflect the current selection.
    g_pEasyOperationMgr->RefreshSelRect();
    double w = g_pEasyOperationMgr->GetSelSize(0);
    double h = g_pEasyOperationMgr->GetSelSize(1);
    DbRect box = GetObjContainer().GetSelRect();
    // The handles module and the container must agree on the box.
    EXPECT_EQ(box.right - box.left, w);
    EXPECT_EQ(box.top - box.bottom, h);
    return box;
}

// A drawing of an open polyline A (selected) and a line B; each gesture changes it as its builder does.
class CommandsTest : public CEditTest {
public:
    using CEditTest::AddPline;
    using CEditTest::m_Drawing;

    void SetUp() override
    {
        // The recording fill is created after the base setup and released before the base
        // teardown.
        CEditTest::SetUp();
        m_pFill = std::make_unique<CRecordingFill>();
        // A has nodes (0,0), (10,0) and (10,5); its box is 10 by 5.
        m_A = AddPline({{0, 0}, {10, 0}, {10, 5}}, true);
        m_B = AddPline({{20, 0}, {30, 0}});
    }
    void TearDown() override
    {
        m_pFill.reset();
        CEditTest::TearDown();
    }

    Sptr<CObjBase> m_A;
    Sptr<CObjBase> m_B;
    std::unique_ptr<CRecordingFill> m_pFill;
};

struct CGesture {
    const char* m_Name;
    std::function<void(CommandsTest&)> m_Do;
    // Runs before the drawing is taken as the state that undo must come back to.
    std::function<void(CommandsTest&)> m_Prepare = [](CommandsTest&) {};
};

// Lets gtest print a gesture by its name in failure messages.
void PrintTo(const CGesture& gesture, std::ostream* os) { *os << gesture.m_Name; }

// A circle of diameter 10 with 12 edges, added to the drawing. Its box is centred on its centre, as is the
// box of the hexagon it becomes, so rebuilding about the box centre keeps it in place.
void AddCircle(CommandsTest& f)
{
    auto* pCircle = new CObjCircle;
    pCircle->CreatByDiameter(10, 12);
    f.m_Drawing.AddNewObj(pCircle);
}

const CGesture kGestures[] = {
    {"create",
     [](CommandsTest&) {
         // Two new lines are pushed and executed through the command.
         PushAndExecute(new CCommandCreat, {Pline({{0, 9}, {5, 9}}), Pline({{0, 8}, {5, 8}})});
     }},
    {"delete", [](CommandsTest&) { PushAndExecute(new CCommandDelete); }},
    {"copy",
     [](CommandsTest& f) {
         // A clone of A is moved up 20, added, and then recorded.
         Sptr<CObjBase> copy(f.m_A->Clone());
         CTransformPar move;
         move.m_Offset_y = 20;
         copy->Transform(move);
         f.m_Drawing.AddObj(copy);
         PushDone(new CCommandCopy, {copy});
     }},
    {"array",
     [](CommandsTest& f) {
         std::vector<Sptr<CObjBase>> copies;
         for (int i = 1; i <= 3; ++i) {
             copies.emplace_back(f.m_A->Clone());
             CTransformPar move;
             // The copies sit 40, 80 and 120 to the right of A.
             move.m_Offset_x = 40.0 * i;
             copies.back()->Transform(move);
         }
         auto* pArray = new CCommandArray;
         Sptr<CCommandBase> cmd(pArray);
         ASSERT_TRUE(g_CommandStack.AddCommandObjs(cmd, ToList(copies)));
         // The source objects are set after the push and before Execute.
         pArray->SetSourceObjs(f.m_Drawing);
         cmd->Execute();
     }},
    {"join", [](CommandsTest&) { ASSERT_TRUE(GetObjContainer().JoinSelObj()); },
     [](CommandsTest& f) {
         // Prepare deselects A and selects B plus a new line that starts at B's end (30, 0), so
         // the join has two touching pieces.
         f.m_A->SetSelected(false);
         f.m_B->SetSelected(true);
         f.AddPline({{30, 0}, {30, 8}}, true);
     }},
    {"trim",
     [](CommandsTest& f) {
         // B (20 to 30) is replaced by two pieces with a gap from 24 to 26; the command gets the
         // original first, then the pieces.
         Sptr<CObjBase> left = Pline({{20, 0}, {24, 0}});
         Sptr<CObjBase> right = Pline({{26, 0}, {30, 0}});
         f.m_Drawing.DelObj(f.m_B);
         f.m_Drawing.AddObj(left);
         f.m_Drawing.AddObj(right);
         PushDone(new CCommandCut, {f.m_B, left, right});
     }},
    {"break",
     [](CommandsTest& f) {
         // A is split at its middle node into two polylines.
         Sptr<CObjBase> first = Pline({{0, 0}, {10, 0}});
         Sptr<CObjBase> second = Pline({{10, 0}, {10, 5}});
         f.m_Drawing.DelObj(f.m_A);
         f.m_Drawing.AddObj(first);
         f.m_Drawing.AddObj(second);
         PushDone(new CCommandBreakNode, {f.m_A, first, second});
     }},
    {"move", [](CommandsTest&) { ASSERT_TRUE(GetObjContainer().MoveSelObj(3, 4)); }},
    {"rotate", [](CommandsTest&) { GetObjContainer().RotateSelObj(33); }},
    {"mirror", [](CommandsTest&) { GetObjContainer().MirrorSelObj(1); }},
    {"reverse", [](CommandsTest&) { GetObjContainer().ReverseSelObj(); }},
    {"stretch",
     [](CommandsTest&) {
         DbRect box = SelBox();
         auto* pStretch = new CCommandStretch;
         // The base is the box's bottom-right corner; the width goes from 10 to 17 and the height
         // from 5 to 8.
         pStretch->SetTransformPar(StretchPar(0, {box.right, box.bottom}, box.right - box.left, 7));
         pStretch->SetSecondTransformPar(StretchPar(1, {box.right, box.bottom}, box.top - box.bottom, 3));
         PushAndExecute(pStretch);
     }},
    {"add node",
     [](CommandsTest& f) {
         // A node at (5, 0) is inserted at index 1, between A's first two points.
         f.m_A->InsertNode(1, 5, 0);
         auto* pCmd = new CCommandAddNode;
         pCmd->SetNodePar(1, {5, 0});
         PushDone(pCmd, {f.m_A});
     }},
    {"delete node",
     [](CommandsTest& f) {
         // Deletes node 1, (10, 0); the command records the index and the point for undo.
         f.m_A->DelNode(1);
         auto* pCmd = new CCommandDelNode;
         pCmd->SetNodePar(1, {10, 0});
         PushDone(pCmd, {f.m_A});
     }},
    {"delete last node",
     [](CommandsTest& f) {
         // Deletes A's last node, (10, 5).
         f.m_A->DelNode(2);
         auto* pCmd = new CCommandDelNode;
         pCmd->SetNodePar(2, {10, 5});
         PushDone(pCmd, {f.m_A});
     }},
    {"move node",
     [](CommandsTest& f) {
         // Node 2 moves from (10, 5) to (12, 7).
         f.m_A->SetNodePt(2, 12, 7);
         auto* pCmd = new CCommandMoveNode;
         pCmd->SetNodePar(2, {10, 5}, {12, 7});
         PushDone(pCmd, {f.m_A});
     }},
    {"circle page",
     [](CommandsTest& f) {
         // The last object is the circle that AddCircle prepared; no command is pushed here, yet
         // the test expects one undo entry, so the property change records it itself.
         auto* pCircle = dynamic_cast<CObjCircle*>(f.m_Drawing.GetLastObj());
         pCircle->SetPagePar(8, 16, 6);
         pCircle->OnSpecialPropertyChanged();
     },
     AddCircle},
    {"fill",
     [](CommandsTest& f) {
         auto* pFill = new CCommandModifiFill;
         pFill->SetFillPar(f.m_A->GetFillPar(), true);
         // The first call gives the fill as it was, the second the new fill: gap 0.5, angle 45.
         pFill->SetFillPar({true, 0.5, 45}, false);
         PushAndExecute(pFill);
     }},
};

bool IsSameState(const CDrawingState& a, const CDrawingState& b)
{
    auto samePolylines = [](const auto& p, const auto& q) {
        if (p.size() != q.size())
            return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (p[i] != q[i])
                return false;
        return true;
    };
    // Objects are compared with ==, outlines and fill lines point list by point list.
    return a.m_Objs == b.m_Objs && samePolylines(a.m_Outlines, b.m_Outlines) &&
           samePolylines(a.m_FillLines, b.m_FillLines);
}

class CommandUndoTest : public CommandsTest, public ::testing::WithParamInterface<CGesture> {};

TEST_P(CommandUndoTest, UndoesAndRedoesExactly)
{
    GetParam().m_Prepare(*this);
    CDrawingState before = GetState(m_Drawing);
    GetParam().m_Do(*this);
    CDrawingState after = GetState(m_Drawing);
    // A gesture that changed nothing would pass the undo checks without testing them.
    ASSERT_FALSE(IsSameState(before, after)) << "the gesture changed nothing";
    // Exactly one entry, so one Undo must undo the whole gesture.
    ASSERT_EQ(g_CommandStack.GetUndoCount(), 1u);

    g_CommandStack.Undo();
    ExpectSameState(GetState(m_Drawing), before);
    g_CommandStack.Redo();
    ExpectSameState(GetState(m_Drawing), after);
    // A second undo after redo shows that redo kept what undo needs.
    g_CommandStack.Undo();
    ExpectSameState(GetState(m_Drawing), before);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, CommandUndoTest, ::testing::ValuesIn(kGestures),
                         [](const ::testing::TestParamInfo<CGesture>& info) {
                             std::string name = info.param.m_Name;
                             // Spaces become underscores so each name is a valid test name.
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(CommandsTest, UndoOfJoinPutsThePiecesBackAllSelected)
{
    m_A->SetSelected(false);
    m_B->SetSelected(true);
    Sptr<CObjBase> c = AddPline({{30, 0}, {30, 8}}, true);
    ASSERT_TRUE(GetObjContainer().JoinSelObj());
    Sptr<CObjBase> joined = m_Drawing.GetObjVec().back();
    // The joined result is deselected before undo, which must not affect the pieces that come
    // back.
    joined->SetSelected(false);
    g_CommandStack.Undo();
    // The pieces return in their old order, B and c selected and A not.
    EXPECT_EQ(ObjsInOrder(m_Drawing), (std::vector<const CObjBase*>{m_A.GetPtr(), m_B.GetPtr(), c.GetPtr()}));
    EXPECT_TRUE(m_B->IsSelected());
    EXPECT_TRUE(c->IsSelected());
    EXPECT_FALSE(m_A->IsSelected());
    EXPECT_TRUE(g_pEasyOperationMgr->HasSelection());
}

TEST_F(CommandsTest, UndoOfTrimLeavesTheSelectionAlone)
{
    m_B->SetSelected(true);
    Sptr<CObjBase> piece = Pline({{20, 0}, {24, 0}});
    auto* pCut = new CCommandCut;
    Sptr<CCommandBase> cmd(pCut);
    // The cut takes B and one piece, with B listed first.
    ASSERT_TRUE(g_CommandStack.AddCommandObjs(cmd, ToList({m_B, piece})));
    cmd->Execute();
    EXPECT_FALSE(m_B->IsSelected()) << "trimming deselects";
    piece->SetSelected(true);
    g_CommandStack.Undo();
    // Undo does not reselect B, and the piece's own selection is left as it is.
    EXPECT_FALSE(m_B->IsSelected());
    EXPECT_TRUE(piece->IsSelected());
    EXPECT_EQ(ObjsInOrder(m_Drawing), (std::vector<const CObjBase*>{m_A.GetPtr(), m_B.GetPtr()}));
}

TEST_F(CommandsTest, HandlesFollowEveryExecuteAndUndo)
{
    ASSERT_TRUE(GetObjContainer().MoveSelObj(100, 0));
    // The selection's width is A's width, 10.
    EXPECT_EQ(g_pEasyOperationMgr->GetSelSize(0), 10);
    Dbxy pos = g_pEasyOperationMgr->GetHandlePt(6);
    // Handle 6 lies 0.002 left of the box's left edge, which the move took from 0 to 100.
    EXPECT_NEAR(pos.x, 100 - 0.002, 1e-9);
    g_CommandStack.Undo();
    EXPECT_NEAR(g_pEasyOperationMgr->GetHandlePt(6).x, -0.002, 1e-9);
}

// ---- Faults mended

TEST_F(CommandsTest, StretchingAFlatSelectionNeverDividesByZero)
{
    m_A->SetSelected(false);
    m_B->SetSelected(true);
    DbRect box = SelBox();
    // B is flat, so the second stretch has an old height of 0.
    ASSERT_EQ(box.top - box.bottom, 0);
    auto* pStretch = new CCommandStretch;
    pStretch->SetTransformPar(StretchPar(0, {20, 0}, 10, 5));
    pStretch->SetSecondTransformPar(StretchPar(1, {20, 0}, 0, 4));
    PushAndExecute(pStretch);
    std::vector<Dbxy> pts = Outline(m_B);
    for (const Dbxy& pt : pts)
        EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
    // Only the x stretch applies: 10 grows by 5 about x = 20, so the end at 30 goes to 35 and y
    // stays 0.
    ExpectSamePolylines({pts}, {{{20, 0}, {35, 0}}});
    g_CommandStack.Undo();
    ExpectSamePolylines({Outline(m_B)}, {{{20, 0}, {30, 0}}});
}

TEST_F(CommandsTest, StretchDownToNothingIsPassedOverSoUndoRestores)
{
    auto* pStretch = new CCommandStretch;
    // A width of 10 stretched by -10 would become 0.
    pStretch->SetTransformPar(StretchPar(0, {0, 0}, 10, -10));
    PushAndExecute(pStretch);
    // That stretch is passed over, so the outline stays as it was both after execute and after
    // undo.
    ExpectSamePolylines({Outline(m_A)}, {{{0, 0}, {10, 0}, {10, 5}}});
    g_CommandStack.Undo();
    ExpectSamePolylines({Outline(m_A)}, {{{0, 0}, {10, 0}, {10, 5}}});
}

TEST_F(CommandsTest, StretchUndoRestoresWhateverNewSizeTheRecordCarries)
{
    CTransformPar par = StretchPar(1, {0, 0}, 5, 15);
    // NewSize is set to 0, which no longer matches OldSize + SizeDiff.
    par.m_NewSize = 0;
    auto* pStretch = new CCommandStretch;
    pStretch->SetTransformPar(par);
    PushAndExecute(pStretch);
    // The execute grows the height by 15, from 5 to 20, as the expected outline shows.
    ExpectSamePolylines({Outline(m_A)}, {{{0, 0}, {10, 0}, {10, 20}}});
    g_CommandStack.Undo();
    ExpectSamePolylines({Outline(m_A)}, {{{0, 0}, {10, 0}, {10, 5}}});
}

TEST_F(CommandsTest, StretchUndoAndRedoActOnTheCommandsOwnObjects)
{
    auto* pStretch = new CCommandStretch;
    pStretch->SetTransformPar(StretchPar(0, {0, 0}, 10, 10));
    PushAndExecute(pStretch);
    // The selection moves to B before undo and redo.
    m_A->SetSelected(false);
    m_B->SetSelected(true);

    g_CommandStack.Undo();
    // Undo and redo still act on A, the object the command was pushed with; B is never touched.
    ExpectSamePolylines({Outline(m_A), Outline(m_B)}, {{{0, 0}, {10, 0}, {10, 5}}, {{20, 0}, {30, 0}}});
    g_CommandStack.Redo();
    ExpectSamePolylines({Outline(m_A), Outline(m_B)}, {{{0, 0}, {20, 0}, {20, 5}}, {{20, 0}, {30, 0}}});
}

TEST_F(CommandsTest, UndoOfDeletingTheLastNodeOfAnOpenPolylineRestoresIt)
{
    m_A->DelNode(2);
    auto* pCmd = new CCommandDelNode;
    pCmd->SetNodePar(2, {10, 5});
    PushDone(pCmd, {m_A});
    g_CommandStack.Undo();
    ExpectSamePolylines({Outline(m_A)}, {{{0, 0}, {10, 0}, {10, 5}}});
    // Undo must also bring back the node flag of the restored point.
    EXPECT_TRUE(m_A->GetPtList()[2].IsNode());
    g_CommandStack.Redo();
    ExpectSamePolylines({Outline(m_A)}, {{{0, 0}, {10, 0}}});
}

}  // namespace

namespace {

class CirclePageTest : public CEditTest {
protected:
    void SetUp() override
    {
        CEditTest::SetUp();
        // The stack is emptied so CanUndo reflects only the page edit.
        g_CommandStack.ClearAll();
    }
};

TEST_F(CirclePageTest, PageEditRebuildsOnceAndUndoRestoresALopsidedCircle)
{
    // 16 edges step 22 degrees: the outline is not symmetric, so every rebuild about its box centre moves it.
    auto makeCircle = [] {
        auto* pCircle = new CObjCircle;
        pCircle->CreatByDiameter(10, 16);
        return pCircle;
    };
    CObjCircle* pCircle = makeCircle();
    Sptr<CObjBase> obj(pCircle);
    m_Drawing.AddObj(obj);
    const std::vector<Dbxy> before = Outline(obj);

    Sptr<CObjBase> reference(makeCircle());
    // The expected outline is a fresh circle rebuilt once with ReCreat(6, 16); a second rebuild
    // about the shifted box centre would move it again.
    static_cast<CObjCircle*>(reference.GetPtr())->ReCreat(6, 16);

    pCircle->SetPagePar(6, 12, 16);
    pCircle->OnSpecialPropertyChanged();
    ExpectSamePolylines({Outline(obj)}, {Outline(reference)});
    ASSERT_TRUE(g_CommandStack.CanUndo());
    g_CommandStack.Undo();
    ExpectSamePolylines({Outline(obj)}, {before});
}

}  // namespace

namespace {

// A selection with more coordinates than the undo history keeps a copy of still undoes its move and stretch,
// by the inverse transform.
TEST_F(CommandsTest, UndoOfASelectionTooLargeToCopyTakesTheInverseTransform)
{
    m_A->SetSelected(false);
    std::vector<Dbxy> pts;
    // One coordinate more than kExactUndoMaxCoords, so no exact copy is kept for undo.
    for (size_t i = 0; i <= CCommandBase::kExactUndoMaxCoords; ++i)
        pts.push_back({0.001 * double(i), double(i % 7)});
    Sptr<CObjBase> big = AddPline(pts, true);
    const std::vector<Dbxy> before = Outline(big);
    ASSERT_TRUE(GetObjContainer().MoveSelObj(3, 4));
    auto* pStretch = new CCommandStretch;
    pStretch->SetTransformPar(StretchPar(0, {3, 4}, 1000.0, 250.0));
    PushAndExecute(pStretch);
    // The stretch grows 1000 by 250, a factor of 1.25, so the last point, 1000 right of the base
    // at x = 3, moves to 3 + 1250.
    EXPECT_NEAR(Outline(big).back().x, 3 + 1000.0 * 1.25, 1e-6);
    // The stretch is undone first, then the move, each by its inverse transform.
    g_CommandStack.Undo();
    g_CommandStack.Undo();
    const std::vector<Dbxy> after = Outline(big);
    ASSERT_EQ(after.size(), before.size());
    // The stride of 99991 samples the points instead of checking each one.
    for (size_t i = 0; i < after.size(); i += 99991) {
        EXPECT_NEAR(after[i].x, before[i].x, 1e-9) << i;
        EXPECT_NEAR(after[i].y, before[i].y, 1e-9) << i;
    }
}

}  // namespace
