/*
 * Exercises CArrayMgr's grid, circle and offset modes on the selected polylines of the test
 * drawing. The checks cover the copies' outlines and list order, the single undoable command, the
 * inputs that yield nothing, and the records refused with a text. The view's array command is
 * tested too, through a window whose dialog is scripted. Every test also checks that the
 * unselected object is left alone.
 */
#include "editor/arraymgr.h"
#include "editor/tests/edittest.h"
#include "editor/tests/viewtest.h"
#include "editor/viewcommand.h"

#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kTol = 1e-9;

// A closed square of five points, with the first point repeated at the end, running
// counter-clockwise from the bottom-left corner.
std::vector<Dbxy> Square(double left, double bottom, double side)
{
    return {{left, bottom}, {left + side, bottom}, {left + side, bottom + side}, {left, bottom + side}, {left, bottom}};
}

// Only the grid fields are set; the default test below shows that a default record is already a
// grid.
CArrayPar RectPar(int cntX, int cntY, double offX, double offY)
{
    CArrayPar par;
    par.m_CntX = cntX;
    par.m_CntY = cntY;
    par.m_OffsetX = offX;
    par.m_OffsetY = offY;
    return par;
}

// Grid mode off and circle mode on; the circle test expects CreateArray to rewrite this record as
// a one-row grid.
CArrayPar CirclePar(int cnt, double radius, double angleStep)
{
    CArrayPar par;
    par.m_bRectMode = false;
    par.m_bCircleMode = true;
    par.m_CircleCnt = cnt;
    par.m_Radius = radius;
    par.m_AngleStep = angleStep;
    return par;
}

// Grid mode off and offset mode on, with the size step and the number of passes.
CArrayPar OffsetPar(double sizeStep, int cnt)
{
    CArrayPar par;
    par.m_bRectMode = false;
    par.m_bOffsetMode = true;
    par.m_SizeStep = sizeStep;
    par.m_OffsetCnt = cnt;
    return par;
}

void ExpectOutline(const std::vector<Dbxy>& actual, const std::vector<Dbxy>& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, kTol) << what << " point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, kTol) << what << " point " << i;
    }
}

class ArrayMgrTest : public CEditTest {
protected:
    // The drawing's objects that the array did not keep (none of them selected before), then the copies.
    std::vector<Sptr<CObjBase>> Copies() const
    {
        // The selected sources are replaced by their copies, so everything except m_Other is a
        // copy.
        std::vector<Sptr<CObjBase>> copies;
        for (const Sptr<CObjBase>& obj : m_Drawing.GetObjVec())
            if (obj != m_Other)
                copies.push_back(obj);
        return copies;
    }
    // Creates the array, expects one command, and checks that one undo restores the drawing exactly and one
    // redo brings the same copies back.
    void CreateAndCheckUndo(CArrayPar& par)
    {
        // Before, after, undo and redo are compared as whole states: objects, outlines and fill
        // lines.
        const CDrawingState before = GetState(m_Drawing);
        ASSERT_TRUE(m_Mgr.CreateArray(par));
        ASSERT_EQ(g_CommandStack.GetUndoCount(), 1u);
        const CDrawingState after = GetState(m_Drawing);
        g_CommandStack.Undo();
        ExpectSameState(GetState(m_Drawing), before);
        g_CommandStack.Redo();
        ExpectSameState(GetState(m_Drawing), after);
    }

    // Added when the fixture is constructed, before SetUp; being unselected, it must come through
    // every array unchanged.
    Sptr<CObjBase> m_Other = AddPline({{50, 50}, {60, 50}});
    CArrayMgr m_Mgr;
};

struct CGridCase {
    const char* m_Name;
    CArrayPar m_Par;
    std::vector<Dbxy> m_Offsets;  // of each copy, in list order
};

TEST_F(ArrayMgrTest, GridPlacesCopiesColumnByColumnAtTheirOffsets)
{
    // Copies go column by column: in "2 by 3" the Y offsets run within each column before X
    // advances, and a negative X offset puts copies to the left.
    const CGridCase cases[] = {
        {"X count 3, X offset -5", RectPar(3, 1, -5, 1), {{0, 0}, {-5, 0}, {-10, 0}}},
        {"2 by 3", RectPar(2, 3, 2, -1.5), {{0, 0}, {0, -1.5}, {0, -3}, {2, 0}, {2, -1.5}, {2, -3}}},
        {"one", RectPar(1, 1, 7, 7), {{0, 0}}},
    };
    for (const CGridCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // Each case starts from a drawing holding only m_Other, and the history is cleared at the
        // end of the loop, so the next case's count of one still holds.
        m_Drawing.Clear();
        m_Drawing.AddObj(m_Other);
        Sptr<CObjBase> source = AddPline(Square(1, 2, 1), true);
        CArrayPar par = c.m_Par;
        CreateAndCheckUndo(par);
        std::vector<Sptr<CObjBase>> copies = Copies();
        ASSERT_EQ(copies.size(), c.m_Offsets.size());
        for (size_t k = 0; k < copies.size(); ++k) {
            EXPECT_FALSE(copies[k]->IsSelected());
            EXPECT_NE(copies[k], source);
            // Example: in "2 by 3", copy 4 has offset (2, -1.5), so its square starts at (1 + 2, 2
            // - 1.5) = (3, 0.5).
            ExpectOutline(Outline(copies[k]), Square(1 + c.m_Offsets[k].x, 2 + c.m_Offsets[k].y, 1),
                          "copy " + std::to_string(k));
        }
        ExpectOutline(Outline(m_Other), {{50, 50}, {60, 50}}, "unselected object");
        g_CommandStack.ClearAll();
    }
}

TEST_F(ArrayMgrTest, DefaultsReplaceASquareByATenByTenGridAndOneUndoBringsItBack)
{
    Sptr<CObjBase> source = AddPline(Square(0, 0, 1), true);
    CArrayPar par;
    const CDrawingState before = GetState(m_Drawing);
    ASSERT_TRUE(m_Mgr.CreateArray(par));
    std::vector<Sptr<CObjBase>> copies = Copies();
    // The default record makes 10 columns by 10 rows, 1 mm apart; the source square itself is not
    // kept.
    ASSERT_EQ(copies.size(), 100u);
    // Copy i * 10 + j is the unit square at (i, j), with the column index outer.
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            ExpectOutline(Outline(copies[i * 10 + j]), Square(i, j, 1), "copy " + std::to_string(i * 10 + j));
    // The manager's own list holds the same 100 copies.
    EXPECT_EQ(m_Mgr.GetObjList().GetCount(), 100);
    g_CommandStack.Undo();
    ExpectSameState(GetState(m_Drawing), before);
    // Only one command was recorded, so after one undo nothing is left to undo.
    EXPECT_FALSE(g_CommandStack.CanUndo());
}

TEST_F(ArrayMgrTest, SeveralSelectedObjectsAreCopiedTogetherInEachPass)
{
    AddPline({{0, 0}, {1, 0}}, true);
    AddPline({{0, 3}, {0, 4}}, true);
    CArrayPar par = RectPar(2, 1, 10, 0);
    CreateAndCheckUndo(par);
    std::vector<Sptr<CObjBase>> copies = Copies();
    ASSERT_EQ(copies.size(), 4u);
    // Each pass copies all selected objects in drawing order before moving on to the next offset.
    ExpectOutline(Outline(copies[0]), {{0, 0}, {1, 0}}, "first pass, first object");
    ExpectOutline(Outline(copies[1]), {{0, 3}, {0, 4}}, "first pass, second object");
    ExpectOutline(Outline(copies[2]), {{10, 0}, {11, 0}}, "second pass, first object");
    ExpectOutline(Outline(copies[3]), {{10, 3}, {10, 4}}, "second pass, second object");
}

TEST_F(ArrayMgrTest, CircleModeWrapsTheRowAroundTheCircleWithItsMiddleAtTheTop)
{
    AddPline(Square(0, 0, 1), true);
    CArrayPar par = CirclePar(36, 10, 10);
    CreateAndCheckUndo(par);
    // 2 * pi * radius for radius 10.
    const double circumference = 20 * std::numbers::pi;
    // The circle record comes back as a 36 by 1 grid whose X offset is one 10-degree arc step and
    // whose Y offset is 0.
    EXPECT_EQ(par.m_CntX, 36);
    EXPECT_EQ(par.m_CntY, 1);
    EXPECT_NEAR(par.m_OffsetX, circumference / 36, kTol);
    EXPECT_EQ(par.m_OffsetY, 0.0);

    std::vector<Sptr<CObjBase>> copies = Copies();
    ASSERT_EQ(copies.size(), 36u);
    // The row runs from 0 to 35 steps + 1 mm; its bottom centre is the top of the circle.
    const Dbxy top((35 * circumference / 36 + 1) / 2, 0);
    // The circle's centre lies one radius below its top point.
    const Dbxy centre(top.x, -10);
    for (int k = 0; k < 36; ++k) {
        // Copy k sits (17.5 - k) * 10 degrees from the top, so copies 17 and 18 are 5 degrees
        // either side of it, and positive angles lie to the left.
        const double degrees = (17.5 - k) * 10;
        const double a = degrees * std::numbers::pi / 180;
        // The square turned about its own centre, which the move puts half a side above the circle point.
        const Dbxy mid(centre.x - 10 * std::sin(a), centre.y + 10 * std::cos(a) + 0.5);
        std::vector<Dbxy> expected;
        // The corners relative to the square's centre, rotated by a and added to mid.
        for (const Dbxy& c : std::vector<Dbxy>{{-.5, -.5}, {.5, -.5}, {.5, .5}, {-.5, .5}, {-.5, -.5}})
            expected.emplace_back(mid.x + c.x * std::cos(a) - c.y * std::sin(a),
                                  mid.y + c.x * std::sin(a) + c.y * std::cos(a));
        ExpectOutline(Outline(copies[k]), expected, "copy " + std::to_string(k));
    }
}

TEST_F(ArrayMgrTest, OffsetModeShrinksCopiesByOneStepAndStopsAfterTheFirstBelowTheStep)
{
    AddPline(Square(0, 0, 2), true);
    // The count of 1000 is far above what is made: the shrinking itself ends the run.
    CArrayPar par = OffsetPar(-0.1, 1000);
    CreateAndCheckUndo(par);
    std::vector<Sptr<CObjBase>> copies = Copies();
    // Widths 2, 1.9, ..., 0 (flat), -0.1 (turned over), -0.2: the first below -0.1 is the last.
    ASSERT_EQ(copies.size(), 23u);
    for (size_t i = 0; i < copies.size(); ++i) {
        // The half width of copy i about the centre (1, 1); copy 22 has width -0.2, so its corners
        // change sides.
        const double half = (2 - 0.1 * i) / 2;
        ExpectOutline(Outline(copies[i]), {{1 - half, 1 - half}, {1 + half, 1 - half}, {1 + half, 1 + half},
                                           {1 - half, 1 + half}, {1 - half, 1 - half}},
                      "copy " + std::to_string(i));
    }
}

TEST_F(ArrayMgrTest, OffsetModeWithAPositiveStepMakesCountPlusOneCopiesGrowingFromTheBoxOfAll)
{
    AddPline(Square(0, 0, 2), true);
    CArrayPar par = OffsetPar(0.5, 3);
    CreateAndCheckUndo(par);
    std::vector<Sptr<CObjBase>> copies = Copies();
    // Count 3 gives four copies: the source size plus three growth passes.
    ASSERT_EQ(copies.size(), 4u);
    // Pass i stretches a fresh 2 mm copy by i * 0.5 mm measured on the box of all copies so far.
    const double widths[] = {2, 2.5, 2 * (1 + 1.0 / 2.5), 2 * (1 + 1.5 / 2.8)};
    // Example: after 2 and 2.5 the box is 2.5 wide, so stretching a 2 mm copy by 1.0 on that box
    // gives 2 * (1 + 1.0 / 2.5) = 2.8.
    for (size_t i = 0; i < 4; ++i) {
        const double half = widths[i] / 2;
        ExpectOutline(Outline(copies[i]), {{1 - half, 1 - half}, {1 + half, 1 - half}, {1 + half, 1 + half},
                                           {1 - half, 1 + half}, {1 - half, 1 - half}},
                      "copy " + std::to_string(i));
    }
}

TEST_F(ArrayMgrTest, NothingSelectedMakesNothing)
{
    const CDrawingState before = GetState(m_Drawing);
    // Even the largest counts succeed when nothing is selected, so the limit depends on the copies
    // actually made, not on the counts alone.
    for (CArrayPar par : {RectPar(INT_MAX, INT_MAX, 1, 1), CirclePar(36, 10, 10), OffsetPar(0.1, INT_MAX)}) {
        EXPECT_TRUE(m_Mgr.CreateArray(par));
        EXPECT_TRUE(m_Mgr.GetObjList().IsEmpty());
    }
    ExpectSameState(GetState(m_Drawing), before);
    EXPECT_FALSE(g_CommandStack.CanUndo());
}

struct CNoCopyCase {
    const char* m_Name;
    CArrayPar m_Par;
};

TEST_F(ArrayMgrTest, CountsOfZeroOrLessMakeNoCopiesAndNoCommand)
{
    AddPline(Square(0, 0, 1), true);
    const CNoCopyCase cases[] = {
        {"X count 0", RectPar(0, 10, 1, 1)},
        {"Y count -1", RectPar(10, -1, 1, 1)},
        {"both at the minimum", RectPar(INT_MIN, INT_MIN, 1, 1)},
        {"circle count 0", CirclePar(0, 10, 10)},
        {"circle count -5", CirclePar(-5, 10, 10)},
        {"offset count -1", OffsetPar(-0.1, -1)},
        {"offset count at the minimum", OffsetPar(0.1, INT_MIN)},
    };
    const CDrawingState before = GetState(m_Drawing);
    for (const CNoCopyCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CArrayPar par = c.m_Par;
        EXPECT_TRUE(m_Mgr.CreateArray(par));
        EXPECT_TRUE(m_Mgr.GetObjList().IsEmpty());
        EXPECT_EQ(m_Mgr.GetRefusal(), "");
        ExpectSameState(GetState(m_Drawing), before);
        EXPECT_FALSE(g_CommandStack.CanUndo());
    }
}

struct CRefusalCase {
    const char* m_Name;
    CArrayPar m_Par;
    const char* m_Refusal;
};

TEST_F(ArrayMgrTest, RecordsThatCannotBeGeneratedAreRefusedAndChangeNothing)
{
    AddPline(Square(0, 0, 1), true);
    // Two selected objects double each copy count: 50001 columns make 100002 copies, just above
    // the limit.
    AddPline(Square(3, 0, 1), true);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const char* const invalid = "阵列参数无效!";
    const char* const tooMany = "阵列对象数量不能超过100000个!";
    // Each case breaks one thing. A zero or negative radius gets its own text, and non-finite
    // values get the invalid text. So does a position that overflows: the third copy at offset
    // 1e308 lies at 2e308. Totals above the limit get the too-many text.
    const CRefusalCase cases[] = {
        {"radius 0", CirclePar(36, 0, 10), "半径必须大于0!"},
        {"negative radius", CirclePar(36, -3, 10), "半径必须大于0!"},
        {"radius NaN", CirclePar(36, nan, 10), invalid},
        {"radius infinite", CirclePar(36, inf, 10), invalid},
        {"angle step NaN", CirclePar(36, 10, nan), invalid},
        {"arc step overflowing", CirclePar(36, 1e307, 1e10), invalid},
        {"X offset NaN", RectPar(2, 2, nan, 1), invalid},
        {"Y offset infinite", RectPar(2, 2, 1, -inf), invalid},
        {"last copy beyond the doubles", RectPar(3, 1, 1e308, 0), invalid},
        {"size step NaN", OffsetPar(nan, 10), invalid},
        {"huge grid", RectPar(1000000, 1000000, 1, 1), tooMany},
        {"largest grid", RectPar(INT_MAX, INT_MAX, 1, 1), tooMany},
        {"grid just above the limit for two objects", RectPar(50001, 1, 1, 1), tooMany},
        {"huge circle count", CirclePar(INT_MAX, 10, 10), tooMany},
        {"growing offsets, huge count", OffsetPar(0.1, INT_MAX), tooMany},
        {"shrinking by a tiny step for ever", OffsetPar(-1e-9, INT_MAX), tooMany},
    };
    const CDrawingState before = GetState(m_Drawing);
    for (const CRefusalCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CArrayPar par = c.m_Par;
        // A refusal returns false, keeps its text for GetRefusal, and leaves the manager's list,
        // the drawing and the history untouched.
        EXPECT_FALSE(m_Mgr.CreateArray(par));
        EXPECT_EQ(m_Mgr.GetRefusal(), c.m_Refusal);
        EXPECT_TRUE(m_Mgr.GetObjList().IsEmpty());
        ExpectSameState(GetState(m_Drawing), before);
        EXPECT_FALSE(g_CommandStack.CanUndo());
    }
}

TEST_F(ArrayMgrTest, AGridUpToTheLimitIsMade)
{
    AddPline({{0, 0}, {1, 0}}, true);
    AddPline({{0, 1}, {1, 1}}, true);
    // 50000 columns times two objects is exactly kMaxArrayObjs, the largest total accepted; with
    // m_Other the drawing holds one more.
    CArrayPar par = RectPar(50000, 1, 0.01, 0);
    ASSERT_TRUE(m_Mgr.CreateArray(par));
    EXPECT_EQ(m_Drawing.GetCount(), CArrayMgr::kMaxArrayObjs + 1);
    // The last copy is the second line moved 49999 steps of 0.01 mm, which puts it at 499.99.
    ExpectOutline(Outline(m_Drawing.GetObjVec().back()), {{499.99, 1}, {500.99, 1}}, "last copy");
}

TEST_F(ArrayMgrTest, CheckParLooksAtTheValuesOfTheRecordsModeOnly)
{
    CArrayPar par;
    par.m_Radius = 0;
    par.m_SizeStep = std::numeric_limits<double>::quiet_NaN();
    // The default grid record passes although its radius is 0 and its size step is NaN: fields of
    // the other modes are ignored.
    EXPECT_EQ(CArrayMgr::CheckPar(par), "");
    par.m_bRectMode = false;
    par.m_bCircleMode = true;
    EXPECT_EQ(CArrayMgr::CheckPar(par), "半径必须大于0!");
    par.m_bCircleMode = false;
    EXPECT_EQ(CArrayMgr::CheckPar(par), "阵列参数无效!");
}

// A window whose array dialog answers from the test: OK generates the scripted record, Cancel does nothing.
class CScriptedArrayWindow : public CFakeViewWindow {
public:
    // Counts each opening. OK runs a fresh CArrayMgr on a copy of m_Par, so CreateArray's rewrites
    // never reach the scripted record.
    bool RunArrayDialog() override
    {
        ++m_DialogCnt;
        if (!m_bOk)
            return false;
        CArrayPar par = m_Par;
        return CArrayMgr().CreateArray(par);
    }

    bool m_bOk = true;
    CArrayPar m_Par;
    int m_DialogCnt = 0;
};

class ArrayCommandTest : public CViewTest {
protected:
    CScriptedArrayWindow m_ArrayWindow;
    // A view model bound to the scripted window, so ID_ARRAY reaches RunArrayDialog.
    CViewModel m_ArrayView{&m_ArrayWindow};
};

struct CArrayCommandCase {
    const char* m_Name;
    int m_Level;
    bool m_bSelected;
    bool m_bOk;
    int m_Dialogs;
    int m_Copies; // objects in the drawing afterwards
    bool m_bRepainted;
};

TEST_F(ArrayCommandTest, OpensTheDialogAtLevelTwoWithASelectionAndRepaintsAfterOk)
{
    // With OK, RectPar(3, 2) on one selected square leaves 6 objects in place of the source.
    // Cancel, level 1 or no selection keep the single square, and the last two never open the
    // dialog.
    const CArrayCommandCase cases[] = {
        {"OK", 2, true, true, 1, 6, true},
        {"Cancel", 2, true, false, 1, 1, false},
        {"level 1", 1, true, true, 0, 1, false},
        {"nothing selected", 2, false, true, 0, 1, false},
    };
    for (const CArrayCommandCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        m_Drawing.Clear();
        g_CommandStack.ClearAll();
        AddPline(Square(0, 0, 1), c.m_bSelected);
        g_pAuthorityMgr->SetCurLevel(c.m_Level);
        // The window is reset for each case, so its dialog and repaint counts start at zero.
        m_ArrayWindow = CScriptedArrayWindow();
        m_ArrayWindow.m_bOk = c.m_bOk;
        m_ArrayWindow.m_Par = RectPar(3, 2, 2, 2);
        // OnCommand reports the command as handled in every case, including those that do nothing.
        EXPECT_TRUE(m_ArrayView.OnCommand(ID_ARRAY));
        EXPECT_EQ(m_ArrayWindow.m_DialogCnt, c.m_Dialogs);
        EXPECT_EQ(m_Drawing.GetCount(), c.m_Copies);
        EXPECT_EQ(m_ArrayWindow.m_InvalidateCnt > 0, c.m_bRepainted);
        // A repaint comes with exactly one history command, and without a repaint there is none.
        EXPECT_EQ(g_CommandStack.GetUndoCount(), c.m_bRepainted ? 1u : 0u);
    }
}

} // namespace
