// Locating marks, templates and array layouts of the placed-workpiece module.
#include "production/objcomponentmgr.h"
#include "production/tests/productiontest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every test works on the global placed-workpiece module through Mgr(), which ProductionTest saves
// before each test and restores after it.
class ComponentLayoutTest : public ProductionTest {
protected:
    CObjComponentMgr& Mgr() { return *g_pObjComponentMgr; }
    // An array of circular (or rectangular) components at the centres, in that order.
    void SetArray(const std::vector<Dbxy>& centres, bool bCircle = true)
    {
        // The array is built in a separate module and assigned to the global one only at the end;
        // each centre appends a template, and CopyTemplateObj then overwrites that new last
        // template with a 1 by 1 component at the centre.
        CObjComponentMgr fresh;
        for (const Dbxy& c : centres) {
            fresh.AddTemplateObj();
            CObjComponent t(c.x, c.y, 1, 1);
            t.SetCircle(bCircle);
            int last = static_cast<int>(fresh.GetTemplateVec().size()) - 1;
            fresh.CopyTemplateObj(last, &t, false);
        }
        // With all four counts zero, each template gets exactly one cell, so the array holds the
        // centres in the given order.
        fresh.m_XPlusCnt = fresh.m_XMinusCnt = fresh.m_YPlusCnt = fresh.m_YMinusCnt = 0;
        fresh.CreateObjArray();
        Mgr() = fresh;
    }
    // Gives one character per component in array order: "1" or "2" for Mark1 or Mark2, "3" for the
    // third mark, "-" for an enabled ordinary component and "x" for a disabled one. For example,
    // "132" means the first centre is Mark1, the second the third mark and the third Mark2.
    std::string Roles()
    {
        std::string roles;
        for (const CObjComponent& c : Mgr().GetComponentVec()) {
            if (c.IsMark())
                roles += c.IsFirstMark() ? "1" : "2";
            else if (c.IsMark3())
                roles += "3";
            else
                roles += c.IsEnable() ? "-" : "x";
        }
        return roles;
    }
    // Selects whatever lies within 0.1 of the point in X and in Y.
    void SelectAt(const Dbxy& pt) { Mgr().SelectObjInRect(DbRect(pt.x - 0.1, pt.x + 0.1, pt.y + 0.1, pt.y - 0.1)); }
};

TEST_F(ComponentLayoutTest, TheAutomaticChoiceTakesTheExtremesOfX)
{
    const struct {
        std::vector<Dbxy> centres;
        const char* roles;
    } cases[] = {
        {{{0, 0}, {10, 0}}, "12"},
        {{{10, 0}, {0, 0}, {5, 0}}, "21-"},               // the middle one stays an ordinary component
        {{{0, 0}, {10, 0}, {5, 0}, {2, 0}, {8, 0}}, "12---"},  // five: no third mark
        {{{0, 0}, {0, 10}, {10, 0}}, "132"},              // an L: the left one level with the right is Mark1
        {{{0, 10}, {0, 0}, {10, 0}}, "312"},
    };
    // SetArray replaces the whole module for each case, so no marks carry over from the previous
    // case; the streamed size identifies a failing case.
    for (const auto& c : cases) {
        SetArray(c.centres);
        Mgr().FindMarkObj();
        EXPECT_EQ(Roles(), c.roles) << c.centres.size();
    }
}

TEST_F(ComponentLayoutTest, TwoCirclesOnOneVerticalGiveNoUsableMarks)
{
    SetArray({{0, 0}, {0, 10}});
    Mgr().FindMarkObj();
    EXPECT_EQ(Roles(), "2-") << "the first is set as Mark1, then as Mark2";
    Dbxy a;
    Dbxy b;
    EXPECT_FALSE(Mgr().GetMarkPt(a, b));
}

TEST_F(ComponentLayoutTest, FewerThanTwoCirclesShowTheMessage)
{
    // Rectangles instead of circles leave nothing to take as a mark, so the message is shown
    // exactly once.
    SetArray({{0, 0}, {5, 0}}, false);
    Mgr().FindMarkObj();
    EXPECT_EQ(Roles(), "--");
    ASSERT_EQ(m_Ui.Messages().size(), 1u);
    EXPECT_EQ(m_Ui.Messages()[0], "未发现定位点!");
}

// The box is shown with the placed workpieces free: a thread that needs them meanwhile (a cut that holds the
// mark areas and collects the workpieces' data) goes on instead of waiting behind the box.
TEST_F(ComponentLayoutTest, TheMissingMarksMessageWaitsForNoLock)
{
    // If FindMarkObj still held the workpieces' lock while showing the box, the probe thread could
    // not finish and the join would never return.
    class CProbingUi : public CScriptedUiServices {
    public:
        void ShowMsg(const std::string& text) override
        {
            // The probe ends only once it has taken the workpieces' lock.
            std::thread([this] { m_ProbedMarkCnt = g_pObjComponentMgr->GetMarkCnt(); }).join();
            CScriptedUiServices::ShowMsg(text);
        }
        int m_ProbedMarkCnt = -1;
    };
    SetArray({{0, 0}, {5, 0}}, false);
    CProbingUi ui;
    // The probing services are swapped in only around FindMarkObj; m_Ui is put back before the
    // checks.
    SetUiServices(&ui);
    Mgr().FindMarkObj();
    SetUiServices(&m_Ui);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"未发现定位点!"});
    EXPECT_EQ(ui.m_ProbedMarkCnt, 0);
}

TEST_F(ComponentLayoutTest, MarksReadBackByTheirRoles)
{
    // X runs from 0 to 20, so (0, 0) becomes Mark1 and (20, 9) Mark2; these three centres form no
    // L, so there is no third mark.
    SetArray({{10, 5}, {0, 0}, {20, 9}});
    Mgr().FindMarkObj();
    Dbxy mark1;
    Dbxy mark2;
    ASSERT_TRUE(Mgr().GetMarkPt(mark1, mark2));
    EXPECT_DOUBLE_EQ(mark1.x, 0);
    EXPECT_DOUBLE_EQ(mark2.x, 20);
    Dbxy mark3;
    EXPECT_FALSE(Mgr().GetMark3Pt(mark3));
}

// Two marks made from the selection: the one with the smaller X is Mark1.
TEST_F(ComponentLayoutTest, MarksFromTheSelectionPutTheSmallerXFirst)
{
    // The point at 30 is selected first, yet Mark1 is still the one at X 10: the selection order
    // does not decide the roles.
    SetArray({{30, 0}, {10, 0}, {20, 0}});
    SelectAt({30, 0});
    SelectAt({10, 0});
    Mgr().SetSelObjToMark();
    EXPECT_TRUE(m_Log.HasLine("Set Mark Pt [1]"));
    EXPECT_TRUE(m_Log.HasLine("Set Mark Pt [2]"));
    EXPECT_TRUE(m_Log.HasLine("[pt.x] = [10.000000] ,[pt.y] = [0.000000]"));
    Dbxy mark1;
    Dbxy mark2;
    ASSERT_TRUE(Mgr().GetMarkPt(mark1, mark2));
    EXPECT_DOUBLE_EQ(mark1.x, 10);
    EXPECT_DOUBLE_EQ(mark2.x, 30);
}

TEST_F(ComponentLayoutTest, SelectionRefusalsAndReplacementOfOldMarks)
{
    // The steps run in order: with nothing selected the call is refused, and with all three
    // selected it is refused with no mark made. FindMarkObj then marks 0 and 20; selecting only 10
    // clears those and leaves one mark, and adding 20 completes the pair.
    SetArray({{0, 0}, {10, 0}, {20, 0}});
    Mgr().SetSelObjToMark();
    EXPECT_TRUE(m_Log.HasLine("没有选定obj"));
    Mgr().SelectAll();
    Mgr().SetSelObjToMark();
    EXPECT_TRUE(m_Log.HasLine("不能指定两个以上obj 为mark"));
    EXPECT_EQ(Mgr().GetMarkCnt(), 0);
    Mgr().FindMarkObj();
    Mgr().UnselectAll();
    SelectAt({10, 0});
    Mgr().SetSelObjToMark();
    EXPECT_TRUE(m_Log.HasLine("Clear Old Mark"));
    EXPECT_EQ(Mgr().GetMarkCnt(), 1);
    Mgr().UnselectAll();
    SelectAt({20, 0});
    Mgr().SetSelObjToMark();
    Dbxy mark1;
    Dbxy mark2;
    ASSERT_TRUE(Mgr().GetMarkPt(mark1, mark2));
    EXPECT_DOUBLE_EQ(mark1.x, 10);
    EXPECT_DOUBLE_EQ(mark2.x, 20);
}

TEST_F(ComponentLayoutTest, TemplatesAreAddedEditedAndDeletedByValidIndex)
{
    // A new template is at (0, 0) and 2 by 2; the row's last four texts show X, Y, width and
    // height, as the copy of (1.25, -3, 4.5, 2) on the next check shows.
    Mgr().AddTemplateObj();
    ASSERT_EQ(Mgr().GetTemplateRows().size(), 1u);
    EXPECT_EQ(Mgr().GetTemplateRows()[0], (TemplateRow{"1", "0", "0", "2", "2"}));
    CObjComponent t(1.25, -3, 4.5, 2);
    Mgr().CopyTemplateObj(0, &t, false);
    EXPECT_EQ(Mgr().GetTemplateRows()[0], (TemplateRow{"1", "1.25", "-3", "4.5", "2"}));
    // Index 5 and index -1 do not exist, so the copy and the delete change nothing; a successful
    // delete sets the index to -1.
    Mgr().CopyTemplateObj(5, &t, false);
    int idx = -1;
    Mgr().DelTemplateObj(idx);
    EXPECT_EQ(Mgr().GetTemplateVec().size(), 1u);
    idx = 0;
    Mgr().DelTemplateObj(idx);
    EXPECT_EQ(idx, -1);
    EXPECT_TRUE(Mgr().GetTemplateVec().empty());
}

TEST_F(ComponentLayoutTest, TheDefaultGridIsThirtySixByFourCellsAroundTheTemplate)
{
    // 144 cells are 36 columns by 4 rows centred on the template. X runs from 187.5 down to 12.5,
    // 175 over 35 steps, so 5 apart, with a midpoint of 100. Y runs from 56.3 down to 43.7, 4.2
    // apart, with a midpoint of 50.
    Mgr().AddTemplateObj();
    CObjComponent t(100, 50, 2, 2);
    Mgr().CopyTemplateObj(0, &t, false);
    ASSERT_TRUE(Mgr().CreateObjArray());
    const std::vector<CObjComponent> array = Mgr().GetComponentVec();
    ASSERT_EQ(array.size(), 144u);
    EXPECT_NEAR(array.front().GetBasePt().x, 187.5, 1e-9);
    EXPECT_NEAR(array.front().GetBasePt().y, 56.3, 1e-9);
    EXPECT_NEAR(array.back().GetBasePt().x, 12.5, 1e-9);
    EXPECT_NEAR(array.back().GetBasePt().y, 43.7, 1e-9);
    EXPECT_NEAR(array[1].GetBasePt().y, 52.1, 1e-9) << "within a column from the largest Y";
    EXPECT_NEAR(array.front().GetRealPt().x, 187.5, 1e-9);
}

TEST_F(ComponentLayoutTest, AGridOfZeroCountsHasOneCellOnEachTemplate)
{
    // Two templates with zero counts give two cells; the second sits on the second template's X,
    // 7.
    SetArray({{3, 4}, {7, 8}});
    const std::vector<CObjComponent> array = Mgr().GetComponentVec();
    ASSERT_EQ(array.size(), 2u);
    EXPECT_DOUBLE_EQ(array[1].GetBasePt().x, 7);
}

TEST_F(ComponentLayoutTest, LimitRangeEdges)
{
    // A round range of radius 10 with a 2-wide component allows centres strictly closer than 10 -
    // 1 = 9. A 20 by 10 box shrinks by half the size to ±9 by ±4, and its edge is allowed.
    Mgr().m_bUseRange = true;
    Mgr().m_RangeRadius = 10;
    EXPECT_FALSE(Mgr().IsInLimitRange(Dbxy(9, 0), DbSize(2, 2))) << "exactly radius - width / 2 is outside";
    EXPECT_TRUE(Mgr().IsInLimitRange(Dbxy(8.99, 0), DbSize(2, 2)));
    Mgr().m_bRectRange = true;
    Mgr().m_RangeSize = DbSize(20, 10);
    EXPECT_TRUE(Mgr().IsInLimitRange(Dbxy(9, 4), DbSize(2, 2))) << "on the edge of the reduced box";
    EXPECT_FALSE(Mgr().IsInLimitRange(Dbxy(9.01, 4), DbSize(2, 2)));
    Mgr().m_bUseRange = false;
    EXPECT_TRUE(Mgr().IsInLimitRange(Dbxy(1e9, 0), DbSize(2, 2)));
}

TEST_F(ComponentLayoutTest, TheEvenLayoutFillsOnlyALimitRange)
{
    Mgr().AddTemplateObj();
    // With the range off, an even layout succeeds yet places nothing.
    Mgr().m_bEvenLayout = true;
    ASSERT_TRUE(Mgr().CreateObjArray());
    EXPECT_TRUE(Mgr().GetComponentVec().empty()) << "the range is off";
    Mgr().m_bUseRange = true;
    Mgr().m_bRectRange = true;
    // The default template is 2 wide, so a spacing of 0.5 gives a pitch of 2.5 inside the box
    // reduced to ±5.
    Mgr().m_RangeSize = DbSize(12, 12);
    Mgr().m_Spacing = 0.5;
    Mgr().m_YPlusCnt = 3;
    Mgr().m_YMinusCnt = 0;
    ASSERT_TRUE(Mgr().CreateObjArray());
    const std::vector<CObjComponent> array = Mgr().GetComponentVec();
    // Pitch 2.5: along X at 0, 2.5 and -2.5 ... within +-5; up the 60 degree diagonal (1.25, 2.165).
    ASSERT_FALSE(array.empty());
    EXPECT_DOUBLE_EQ(array[0].GetBasePt().x, 0);
    EXPECT_NEAR(array[1].GetBasePt().x, 1.25, 1e-9);
    EXPECT_NEAR(array[1].GetBasePt().y, 1.7320508075689 * 1.25, 1e-9);
    // Every cell placed must pass the same range test that decides the layout.
    for (const CObjComponent& c : array)
        EXPECT_TRUE(Mgr().IsInLimitRange(c.GetBasePt(), c.GetSize()));
}

// A pitch (template width + spacing) of 0 or less would never end the line walk.
TEST_F(ComponentLayoutTest, AnEvenLayoutWithoutPositivePitchIsRefusedAndTheArrayKept)
{
    // The templates here are 1 wide, so spacings of -1, -2 and NaN give pitches of 0, -1 and NaN;
    // each is refused, and the two-cell array stays.
    SetArray({{0, 0}, {5, 0}});
    Mgr().m_bEvenLayout = true;
    Mgr().m_bUseRange = true;
    Mgr().m_YPlusCnt = 3;
    for (double spacing : {-1.0, -2.0, std::nan("")}) {
        Mgr().m_Spacing = spacing;
        m_Log.ClearLines();
        EXPECT_FALSE(Mgr().CreateObjArray()) << spacing;
        EXPECT_TRUE(m_Log.Mentions("[Error]"));
        EXPECT_EQ(Mgr().GetComponentVec().size(), 2u);
    }
}

TEST_F(ComponentLayoutTest, LayoutsOfMoreThanOneHundredThousandAreRefused)
{
    SetArray({{0, 0}});
    // Each direction's counts add to the template's own cell: 1001 columns by 101 rows make
    // 101,101 cells, over the limit, so the one-cell array stays.
    Mgr().m_XPlusCnt = 1000;
    Mgr().m_YPlusCnt = 100;
    m_Log.ClearLines();
    EXPECT_FALSE(Mgr().CreateObjArray());
    EXPECT_TRUE(m_Log.Mentions("[Error]"));
    EXPECT_EQ(Mgr().GetComponentVec().size(), 1u);
    Mgr().m_YPlusCnt = 98;  // 1001 x 99 = 99,099
    EXPECT_TRUE(Mgr().CreateObjArray());
    EXPECT_EQ(Mgr().GetComponentVec().size(), 99099u);

    // A 1-wide template with spacing 0 has a pitch of 1, and a range of radius 1e6 would hold far
    // more than the limit; the refusal keeps the previous 99,099 cells.
    Mgr().m_bEvenLayout = true;
    Mgr().m_bUseRange = true;
    Mgr().m_RangeRadius = 1e6;
    Mgr().m_Spacing = 0.0;
    Mgr().m_YPlusCnt = 1000;
    EXPECT_FALSE(Mgr().CreateObjArray()) << "an even layout that outgrows the limit";
    EXPECT_EQ(Mgr().GetComponentVec().size(), 99099u);
}

// A grid without templates, rows or columns places nothing, and says so at once whatever its other counts: a
// workpiece block of that kind loads at once too.
TEST_F(ComponentLayoutTest, AGridWithNothingToPlaceEndsAtOnceWhateverItsCounts)
{
    // In each case with a template, a row or column count comes to zero or less; for example -1 +
    // 0 + 1 leaves no rows. The other counts are as large as an int allows.
    const struct {
        int xPlus, xMinus, yPlus, yMinus;
        bool bTemplate;
    } cases[] = {
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, false},
        {INT_MAX, INT_MAX, -1, 0, true},
        {-1, 0, INT_MAX, INT_MAX, true},
        {INT_MAX, 0, INT_MIN, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.xPlus) + " " + std::to_string(c.yPlus) + " " + std::to_string(c.bTemplate));
        SetArray(c.bTemplate ? std::vector<Dbxy>{{0, 0}} : std::vector<Dbxy>{});
        Mgr().m_XPlusCnt = c.xPlus;
        Mgr().m_XMinusCnt = c.xMinus;
        Mgr().m_YPlusCnt = c.yPlus;
        Mgr().m_YMinusCnt = c.yMinus;
        EXPECT_TRUE(Mgr().CreateObjArray());
        EXPECT_TRUE(Mgr().GetComponentVec().empty());
    }
    // A module with no templates and INT_MAX counts is saved and loaded back into a fresh module:
    // the counts survive, and loading builds no cells.
    SetArray({});
    Mgr().m_XPlusCnt = Mgr().m_XMinusCnt = Mgr().m_YPlusCnt = Mgr().m_YMinusCnt = INT_MAX;
    SavedBlock(&Mgr(), "huge.obj");
    Mgr() = CObjComponentMgr();
    LoadBlock(&Mgr(), "huge.obj");
    EXPECT_EQ(Mgr().m_XPlusCnt, INT_MAX);
    EXPECT_TRUE(Mgr().GetComponentVec().empty());
}

// With a rectangular range switched on, the outline is drawn as four segments, and its first
// drawing operation uses the range pen.
TEST_F(ComponentLayoutTest, TheLimitRangeIsOutlinedWithTheRangePen)
{
    SetArray({{0, 0}});
    Mgr().m_bUseRange = true;
    Mgr().m_bRectRange = true;
    CRecordingDC dc;
    Mgr().DrawLimitRange(&dc);
    ASSERT_FALSE(dc.Ops().empty());
    EXPECT_EQ(dc.Ops()[0].m_Pen, g_pGlobalDrawMgr->GetRangePen());
    EXPECT_EQ(dc.Segments().size(), 4u);
}

}  // namespace
