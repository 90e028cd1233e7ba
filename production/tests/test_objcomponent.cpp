/*
 * Exercises CObjComponent on the ProductionTest fixture. The tests cover its defaults, hit testing
 * against an area by centre or by box, collection of cut polylines with pass counts and a shared
 * point budget, moving with or without the bound object, the special toggle and bound-object
 * locking. Drawing is checked by handing Draw a CRecordingDC and comparing the recorded ops and
 * segments with logic points from the global draw manager, which also covers the free DrawCross
 * and DrawCircle helpers. The look colours are small distinct values, so the state that chose a
 * colour can be read back from the outline pen.
 */
#include "objects/globaldrawmgr.h"
#include "objects/objcircle.h"
#include "objects/objpline.h"
#include "production/objcomponent.h"
#include "production/tests/productiontest.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class ObjComponentTest : public ProductionTest {
protected:
    // Builds a two-point polyline with the given pen index and hands ownership to an Sptr.
    static Sptr<CObjBase> Line(double x1, double y1, double x2, double y2, int pen = 0)
    {
        auto* pLine = new CObjPline;
        pLine->CreatLine(x1, y1, x2, y2);
        pLine->SetPenIdx(pen);
        return Sptr<CObjBase>(pLine);
    }
    // A 2 x 2 component centred on (x, y) whose bound object is a 2-unit horizontal line through
    // that centre. Passing kSpecialPen as the pen makes the component special.
    static CObjComponent Bound(double x, double y, int pen = 0)
    {
        CObjComponent component(x, y, 2.0, 2.0);
        component.AddBindObj(Line(x - 1, y, x + 1, y, pen));
        return component;
    }
    // An unlimited point budget, so only the budget test can run out of points.
    size_t m_PtBudget = SIZE_MAX;
};

TEST_F(ObjComponentTest, NewComponentsAreEnabledWithEveryOtherFlagClear)
{
    const CObjComponent component;
    EXPECT_DOUBLE_EQ(component.GetSize().w, 5.0);
    EXPECT_DOUBLE_EQ(component.GetSize().h, 4.2);
    EXPECT_TRUE(component.IsEnable());
    EXPECT_FALSE(component.IsSel() || component.IsCircle() || component.IsCollected() || component.IsViewed() ||
                 component.IsMark() || component.IsFirstMark() || component.IsMark3());
    EXPECT_FALSE(component.IsSpecialObj()) << "no bound object: never special";
}

TEST_F(ObjComponentTest, HitTestByCentreTakesEdgesAndSkipsDisabledOnes)
{
    // The box spans x 8 to 12 and y 9 to 11 around the centre (10, 10). An area from x 10.1 misses
    // the centre, an area from x 11.9 still overlaps the box, and an area from x 12.1 clears it.
    CObjComponent component(10, 10, 4, 2);
    const struct {
        DbRect area;
        bool bCenter;
        bool bHit;
    } cases[] = {
        {DbRect(10, 20, 20, 10), true, true},   // centre on the area's corner
        {DbRect(10.1, 20, 20, 0), true, false},
        {DbRect(11.9, 20, 20, 0), false, true},  // boxes overlap
        {DbRect(12.1, 20, 20, 0), false, false},
        {DbRect(0, 100, 100, 0), false, true},   // the area encloses the component
    };
    for (const auto& c : cases)
        EXPECT_EQ(component.IsInRect(c.area, c.bCenter), c.bHit) << c.area.left << " " << c.bCenter;
    // Disabling drops the component only from centre tests; the box test still reports the hit.
    component.Disable();
    EXPECT_FALSE(component.IsInRect(DbRect(0, 100, 100, 0), true));
    EXPECT_TRUE(component.IsInRect(DbRect(0, 100, 100, 0), false));
}

TEST_F(ObjComponentTest, CutDataIsRepeatedByThePassCountAndCollectedOnce)
{
    CObjComponent component = Bound(5, 5);
    PolylineList list;
    CCollectPar par;
    par.m_CutPassCnt = 3;
    // The centre (5, 5) lies inside the 0 to 10 area, so three passes add three polylines and mark
    // the component collected.
    component.CollectWorkData(DbRect(0, 10, 10, 0), list, par, m_PtBudget);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_TRUE(component.IsCollected());
    component.CollectWorkData(DbRect(0, 10, 10, 0), list, par, m_PtBudget);
    EXPECT_EQ(list.size(), 3u) << "a collected component adds nothing";
    component.SetCollected(false);
    // This area spans x 20 to 30, so the centre at x 5 is outside it and nothing is added.
    component.CollectWorkData(DbRect(20, 30, 10, 0), list, par, m_PtBudget);
    EXPECT_EQ(list.size(), 3u) << "centre outside the area";
}

TEST_F(ObjComponentTest, SpecialComponentsGoToBothListsWithTheirOwnPassCount)
{
    CObjComponent special = Bound(5, 5, CObjComponent::kSpecialPen);
    CObjComponent normal = Bound(6, 5);
    CCollectPar par;
    par.m_CutPassCnt = 3;
    par.m_SpecialPassCnt = 2;
    PolylineList first;
    // In the normal list the special component contributes its 3 cut passes and stays uncollected.
    // Added to the normal component's 3 passes, this gives 6.
    special.CollectWorkData(DbRect(0, 10, 10, 0), first, par, m_PtBudget);
    normal.CollectWorkData(DbRect(0, 10, 10, 0), first, par, m_PtBudget);
    EXPECT_EQ(first.size(), 6u);
    EXPECT_FALSE(special.IsCollected()) << "the second list takes it again";
    // In special mode the list ends with 2 polylines, matching m_SpecialPassCnt, even though the
    // reset normal component lies in the same area.
    par.m_bSpecialMode = true;
    normal.SetCollected(false);
    PolylineList second;
    special.CollectWorkData(DbRect(0, 10, 10, 0), second, par, m_PtBudget);
    normal.CollectWorkData(DbRect(0, 10, 10, 0), second, par, m_PtBudget);
    EXPECT_EQ(second.size(), 2u);
}

// The points of every pass are counted against the budget before any is built.
TEST_F(ObjComponentTest, CutDataBeyondThePointBudgetIsNotBuilt)
{
    CObjComponent component = Bound(5, 5);
    CCollectPar par;
    par.m_CutPassCnt = 1000;
    PolylineList list;
    size_t budget = 1999;  // 1000 passes of a line of two points need 2000
    EXPECT_FALSE(component.CollectWorkData(DbRect(0, 10, 10, 0), list, par, budget));
    EXPECT_TRUE(list.empty());
    // A refused collection leaves the budget, the list and the collected flag untouched.
    EXPECT_EQ(budget, 1999u);
    EXPECT_FALSE(component.IsCollected());
    budget = 2001;
    EXPECT_TRUE(component.CollectWorkData(DbRect(0, 10, 10, 0), list, par, budget));
    EXPECT_EQ(list.size(), 1000u);
    // 2001 minus the 2000 points used leaves 1, so the budget is reduced by what was built.
    EXPECT_EQ(budget, 1u);
}

TEST_F(ObjComponentTest, MovingTakesTheBoundObjectOnlyWhenAsked)
{
    CObjComponent component = Bound(5, 5);
    // Only the base point moves, from x 5 to 6; the bound line's centre stays at x 5.
    component.Move(1, 2, false);
    EXPECT_DOUBLE_EQ(component.GetBasePt().x, 6);
    EXPECT_DOUBLE_EQ(component.GetBindObj()->GetRect().GetCenterPt().x, 5);
    // The base moves again, y 7 to 9, and the bound line now moves once by (1, 2), from (5, 5) to
    // (6, 7).
    component.Move(1, 2, true);
    EXPECT_DOUBLE_EQ(component.GetBasePt().y, 9);
    EXPECT_DOUBLE_EQ(component.GetBindObj()->GetRect().GetCenterPt().x, 6);
    EXPECT_DOUBLE_EQ(component.GetBindObj()->GetRect().GetCenterPt().y, 7);
}

TEST_F(ObjComponentTest, SwitchingSpecialTogglesThePenAndLockingTheObject)
{
    CObjComponent component = Bound(5, 5);
    component.SwitchSpecial();
    EXPECT_TRUE(component.IsSpecialObj());
    component.SwitchSpecial();
    EXPECT_FALSE(component.IsSpecialObj());
    component.LockBindObj(true);
    component.GetBindObj()->SetSelected(true);
    EXPECT_FALSE(component.GetBindObj()->IsSelected()) << "a locked object keeps its selection state";
}

// Returns the pen colour of the first outline-type op, or 0xFFFFFFFF when there is none, a value
// that no expectation here matches.
COLORREF OutlineColor(const CRecordingDC& dc)
{
    for (const CDrawOp& op : dc.Ops())
        if (op.m_Kind == CDrawOp::Polyline || op.m_Kind == CDrawOp::Rectangle || op.m_Kind == CDrawOp::MoveTo)
            return op.m_Pen.m_Color;
    return 0xFFFFFFFF;
}

TEST_F(ObjComponentTest, TheColourFollowsTheFirstMatchingState)
{
    // The outcomes show a precedence: a special pen alone gives kSpecialColor, viewed overrides
    // it, disabled overrides viewed, and selected overrides disabled.
    const CComponentLook look{0x000001, 0x000002, 0x000003, false, false};
    CObjComponent component(0, 0, 2, 2);
    component.AddBindObj(Line(-1, 0, 1, 0, CObjComponent::kSpecialPen));
    const auto color = [&] {
        CRecordingDC dc;
        component.Draw(&dc, look);
        return OutlineColor(dc);
    };
    EXPECT_EQ(color(), CObjComponent::kSpecialColor);
    component.SetViewed(true);
    EXPECT_EQ(color(), 0x000003u);
    component.Disable();
    EXPECT_EQ(color(), CObjComponent::kDisabledColor);
    component.SetSel(true);
    EXPECT_EQ(color(), 0x000002u);
}

TEST_F(ObjComponentTest, ARectangleIsDrawnHalfAMillimetreLargerAndAMarkGetsARedCross)
{
    // The 2 x 1 box grows by 0.5 on each side, so its corner is at (-1.5, 1.0). The mark cross's
    // half size is 4 x 2 = 8.
    CObjComponent component(0, 0, 2, 1);
    component.SetMark(true);
    CRecordingDC dc;
    component.Draw(&dc, CComponentLook());
    const CGlobalDrawMgr& mgr = *g_pGlobalDrawMgr;
    const auto segments = dc.Segments();
    ASSERT_GE(segments.size(), 6u);
    // The cross of half size 4 x width (8 mm): vertical first, then horizontal.
    const auto& vertical = segments[segments.size() - 2];
    const auto& horizontal = segments[segments.size() - 1];
    EXPECT_EQ(vertical.first, mgr.DbxyToLogicPt(0, 8));
    EXPECT_EQ(vertical.second, mgr.DbxyToLogicPt(0, -8));
    EXPECT_EQ(horizontal.first, mgr.DbxyToLogicPt(-8, 0));
    EXPECT_EQ(dc.Ops().back().m_Pen.m_Color, CObjComponent::kMarkCrossColor);
    bool bOutline = false;
    for (const auto& seg : segments)
        bOutline = bOutline || seg.first == mgr.DbxyToLogicPt(-1.5, 1.0) || seg.second == mgr.DbxyToLogicPt(-1.5, 1.0);
    EXPECT_TRUE(bOutline) << "a corner of the box grown by 0.5";
}

TEST_F(ObjComponentTest, FilledCirclesAreDiscsOfTheGrownRadius)
{
    // With the fill flag set, one filled ellipse is drawn. A 3-unit circle gets the radius 1.75,
    // so its box corner is at (-1.75, 1.75).
    CObjComponent component(0, 0, 3, 3);
    component.SetCircle(true);
    CRecordingDC dc;
    component.Draw(&dc, CComponentLook{0x00FF00, 0x0000FF, 0x00FF00, true, false});
    ASSERT_EQ(dc.Ops().size(), 1u);
    EXPECT_EQ(dc.Ops()[0].m_Kind, CDrawOp::Ellipse);
    EXPECT_EQ(dc.Ops()[0].m_Brush.m_Color, 0x00FF00u);
    EXPECT_EQ(dc.Ops()[0].m_Pts[0], g_pGlobalDrawMgr->DbxyToLogicPt(-1.75, 1.75));
}

TEST_F(ObjComponentTest, TheRealPositionViewDrawsOneMillimetreBoxes)
{
    // The last look flag draws a 1-unit box at the real point (7, 8), giving the corner (6.5,
    // 8.5), rather than at the base point (50, 50).
    CObjComponent component(50, 50, 3, 3);
    component.SetRealPt(Dbxy(7, 8));
    CRecordingDC dc;
    component.Draw(&dc, CComponentLook{0x00FF00, 0x0000FF, 0x00FF00, true, true});
    ASSERT_EQ(dc.Ops().size(), 1u);
    EXPECT_EQ(dc.Ops()[0].m_Kind, CDrawOp::Rectangle);
    EXPECT_EQ(dc.Ops()[0].m_Pts[0], g_pGlobalDrawMgr->DbxyToLogicPt(6.5, 8.5));
}

TEST_F(ObjComponentTest, CrossesDrawnInXorModeRestoreTheRasterMode)
{
    CRecordingDC dc;
    // In XOR mode the cross is two ops carrying R2_XORPEN and the given pen colour.
    DrawCross(&dc, true, CPen{PS_SOLID, 1, 0x123456}, 1, 2, 3);
    ASSERT_EQ(dc.Ops().size(), 2u);
    EXPECT_EQ(dc.Ops()[0].m_Rop, R2_XORPEN);
    EXPECT_EQ(dc.Ops()[0].m_Pen.m_Color, 0x123456u);
    // The call without XOR mode ends with R2_COPYPEN, and the manager's range pen still equals its
    // expected setting afterwards.
    DrawCross(&dc, false, CPen{}, 0, 0, 1);
    EXPECT_EQ(dc.Ops().back().m_Rop, R2_COPYPEN);
    EXPECT_EQ(g_pGlobalDrawMgr->GetRangePen(), (CPen{PS_INSIDEFRAME, 0, 0xFF0000}));
}

TEST_F(ObjComponentTest, CircleHelperDrawsAClosedOutlineOfTheRadius)
{
    CRecordingDC dc;
    // 50 segments around (0, 0) with radius 10 start and end at (10, 0), so the outline is closed.
    DrawCircle(&dc, CPen{PS_SOLID, 0, 0xFF}, 0, 0, 10, 50);
    const auto segments = dc.Segments();
    ASSERT_GE(segments.size(), 50u);
    EXPECT_EQ(segments.front().first, g_pGlobalDrawMgr->DbxyToLogicPt(10, 0));
    EXPECT_EQ(segments.back().second, g_pGlobalDrawMgr->DbxyToLogicPt(10, 0));
    EXPECT_EQ(dc.Ops().front().m_Pen.m_Color, 0xFFu);
}

}  // namespace
