/*
 * Tests the object list on its own: adding and removing shared objects, copying and cloning,
 * selection and hit tests with locks, box unions, transforms by index or selection, snap segments,
 * drawing through a recording device, saving and loading tagged records, and joining selected
 * polylines. Fixture CListTest adds polylines with a chosen selection state, and Joined runs
 * JoinObj and returns the points, or an empty vector when no join is made. ReferenceJoin restates
 * the join as a plain pairwise search with fixed passes; the random test compares JoinObj with it
 * on many shuffled walks, so the order in which candidates are taken has to match.
 */
#include "core/propertie.h"
#include "core/propertygrid.h"
#include "objects/objcircle.h"
#include "objects/objcomposite.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/objpoint.h"
#include "objects/tests/objtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

// A list of polylines (all nodes), the selected ones as given.
class CListTest : public ::testing::Test {
protected:
    // Adds the polyline to the list and keeps a shared pointer, so the test can inspect the object
    // after list operations.
    Sptr<CObjBase> Add(const std::vector<Dbxy>& pts, bool bSelected = true)
    {
        // Selection is set before the object enters the list, so it is already selected when the
        // list first sees it.
        Sptr<CObjBase> obj(MakePline(pts));
        obj->SetSelected(bSelected);
        m_List.AddObj(obj);
        return obj;
    }
    // Takes ownership of the returned polyline, so a null result simply gives an empty point
    // vector.
    std::vector<Dbxy> Joined()
    {
        std::unique_ptr<CObjPline> pJoined(m_List.JoinObj());
        return pJoined ? PtsOf(pJoined->GetPtList()) : std::vector<Dbxy>{};
    }

    // List under test; each test starts with an empty list.
    CObjList m_List;
};

// An undo command as the list sees it.
struct CFakeCommand {
    // Stands in for a command in AddObjToCmd and keeps the shared pointers in arrival order.
    void AddObj(const Sptr<CObjBase>& obj) { m_Objs.push_back(obj); }
    std::vector<Sptr<CObjBase>> m_Objs;
};

// Collects each object's type code in list order; the round-trip test expects 1, 2, 3 and 4 for
// polyline, point, circle and composite.
std::vector<int> TypesOf(const CObjList& list)
{
    std::vector<int> types;
    for (const Sptr<CObjBase>& obj : list.GetObjVec())
        types.push_back(obj->GetType());
    return types;
}

// The join as described step by step (pairwise search, passes over the whole list), to compare against.
std::vector<Dbxy> ReferenceJoin(const CObjList& list)
{
    // Only selected objects take part, in list order, which fixes which piece each pass tries
    // first.
    std::vector<const CObjBase*> sel;
    for (const Sptr<CObjBase>& obj : list.GetObjVec())
        if (obj->IsSelected())
            sel.push_back(obj.GetPtr());
    // Two ends meet when they are within 0.01 of each other, the tolerance the join cases at 0.009
    // and 0.011 test either side of.
    const auto meets = [](const Dbxy& a, const Dbxy& b) { return IsPtEqualTol(a.x, a.y, b.x, b.y, 0.01); };
    // An end is free when no other selected piece has an end that meets it; comparison with the
    // piece's own other end is skipped.
    const auto free = [&](size_t i, const Dbxy& pt) {
        for (size_t j = 0; j < sel.size(); ++j)
            if (j != i && (meets(pt, sel[j]->GetFirstPt()) || meets(pt, sel[j]->GetLastPt())))
                return false;
        return true;
    };
    if (sel.empty())
        return {};
    // Start is the first piece in list order with at least one free end; if it has both ends free
    // it is isolated and no join is made.
    size_t start = 0;
    bool bReverse = false;
    for (size_t i = 0; i < sel.size(); ++i) {
        const bool f = free(i, sel[i]->GetFirstPt());
        const bool l = free(i, sel[i]->GetLastPt());
        if (f && l)
            return {};
        if (f || l) {
            start = i;
            // If the first point is not free, the free end is the last point, so the piece is
            // taken reversed and the chain grows from the free end outward.
            bReverse = !f;
            break;
        }
    }
    // When no piece has a free end, as in a ring, the loop ends without a break and the start
    // stays at piece 0, forward.
    CObjPline joined;
    joined.AppendObjPts(*sel[start], bReverse);
    std::vector<bool> used(sel.size(), false);
    used[start] = true;
    Dbxy end = joined.GetLastPt();
    // Each pass scans the unused pieces in list order and appends every one whose start or end
    // meets the chain's current end, reversing it when its end matches; there are as many passes
    // as the list has objects.
    for (int pass = 0; pass < list.GetCount(); ++pass) {
        for (size_t i = 0; i < sel.size(); ++i) {
            if (used[i])
                continue;
            if (meets(sel[i]->GetFirstPt(), end)) {
                joined.AppendObjPts(*sel[i], false);
                end = sel[i]->GetLastPt();
                used[i] = true;
            } else if (meets(sel[i]->GetLastPt(), end)) {
                joined.AppendObjPts(*sel[i], true);
                end = sel[i]->GetFirstPt();
                used[i] = true;
            }
        }
    }
    // Any piece left unattached, such as a branch of a fork or a second chain, means no join.
    if (std::find(used.begin(), used.end(), false) != used.end())
        return {};
    return PtsOf(joined.GetPtList());
}

} // namespace

// ---------------------------------------------------------------- building and removing

TEST_F(CListTest, AddRemoveAndFind)
{
    // An empty list has no last object and no selected object.
    EXPECT_EQ(nullptr, m_List.GetLastObj());
    EXPECT_TRUE(m_List.GetFirstSelObj().IsNull());
    // These two calls must simply return on an empty list; nothing is checked afterward.
    m_List.AddPtToLastObj(CDataPoint(1, 1));
    m_List.DelLastObj();

    Sptr<CObjBase> a = Add({{0, 0}, {1, 0}}, false);
    Sptr<CObjBase> b = Add({{5, 5}}, true);
    Sptr<CObjBase> c = Add({{2, 2}, {3, 3}}, true);
    // The list keeps duplicates: a is now both the first and the last entry, so the count is 4.
    m_List.AddObj(a);
    EXPECT_EQ(4, m_List.GetCount());
    EXPECT_EQ(b.GetPtr(), m_List.GetFirstSelObj().GetPtr());
    EXPECT_EQ(a.GetPtr(), m_List.GetLastObj());
    EXPECT_TRUE(m_List.IsIndexValid(3));
    EXPECT_FALSE(m_List.IsIndexValid(4));
    EXPECT_FALSE(m_List.IsIndexValid(-1));

    // Deleting a removes only its first entry, so a stays last and still gets the added point.
    m_List.DelObj(a);  // only the first entry
    ASSERT_EQ(3, m_List.GetCount());
    EXPECT_EQ(a.GetPtr(), m_List.GetLastObj());
    m_List.AddPtToLastObj(CDataPoint(2, 0));
    EXPECT_EQ(3, a->GetPtCnt());

    // b holds a single point and is removed as invalid; the two-entry polylines stay.
    m_List.DelInvalidObj();  // b has one point
    EXPECT_EQ(2, m_List.GetCount());
    // Deleting the selected objects removes c, leaving only the second entry of a.
    m_List.DelSelObj();
    ASSERT_EQ(1, m_List.GetCount());
    EXPECT_EQ(a.GetPtr(), m_List.GetLastObj());
    EXPECT_EQ(1, b.GetCount());  // released by the list, alive through this pointer
    EXPECT_EQ(1, b->GetPtCnt());
    m_List.Clear();
    EXPECT_TRUE(m_List.IsEmpty());
}

TEST_F(CListTest, CopySharesCloneMakesNewObjects)
{
    Sptr<CObjBase> a = Add({{0, 0}, {1, 0}}, true);
    Add({{5, 5}, {6, 6}}, false);
    CObjList copies;
    // Copying with the flag true takes only the selected object and shares its pointer.
    m_List.CopyObjTo(copies, true);
    ASSERT_EQ(1, copies.GetCount());
    EXPECT_EQ(a.GetPtr(), copies.GetObjVec()[0].GetPtr());

    CObjList clones;
    // Cloning with the flag false takes both objects as new ones, so editing a clone leaves a's
    // points unchanged.
    m_List.CloneObjTo(clones, false);
    ASSERT_EQ(2, clones.GetCount());
    EXPECT_NE(a.GetPtr(), clones.GetObjVec()[0].GetPtr());
    clones.GetObjVec()[0]->SetNodePt(0, 7, 7);
    ExpectPts({{0, 0}, {1, 0}}, PtsOf(a->GetPtList()));

    CFakeCommand cmd;
    // With the flag false every object is handed to the command, in list order.
    m_List.AddObjToCmd(&cmd, false);
    EXPECT_EQ(2u, cmd.m_Objs.size());
    EXPECT_EQ(a.GetPtr(), cmd.m_Objs[0].GetPtr());
}

// ---------------------------------------------------------------- selection and hit tests

TEST_F(CListTest, SelectionAndHits)
{
    Sptr<CObjBase> locked = Add({{0, 0}, {1, 0}}, false);
    locked->SetLocked(true);
    Sptr<CObjBase> far = Add({{10, 10}, {11, 11}}, false);
    const DbRect box(-1, 2, 1, -1);
    // The box hits the locked line, so the call reports true, yet the lock keeps it unselected.
    EXPECT_TRUE(m_List.SelectInRect(box, true));  // hit, but the lock keeps it unselected
    EXPECT_FALSE(locked->IsSelected());
    EXPECT_FALSE(m_List.SelectInRect(DbRect(50, 60, 60, 50), false));
    EXPECT_TRUE(m_List.IsObjInRect(box));
    // Hit lookups ignore the lock: the locked line is found by the box.
    EXPECT_EQ(locked.GetPtr(), m_List.GetObjInRect(box).GetPtr());
    EXPECT_TRUE(m_List.GetObjInRect(DbRect(50, 60, 60, 50)).IsNull());
    // The small box holds only far's end node (11,11), so far is found by node.
    EXPECT_EQ(far.GetPtr(), m_List.GetObjByNodeInRect(DbRect(10.5, 11.5, 11.5, 10.5)).GetPtr());
    // Nothing is selected yet, so no selected object lies in the box.
    EXPECT_FALSE(m_List.IsSelObjInRect(box));

    // Inverting leaves the locked line unselected and selects far, so the count is 1.
    m_List.InvertSelect();
    EXPECT_EQ(1, m_List.GetSelCount());
    EXPECT_TRUE(far->IsSelected());
    EXPECT_TRUE(m_List.IsSelNodeInRect(DbRect(10.5, 11.5, 11.5, 10.5)));
    EXPECT_TRUE(m_List.IsSelObjInRect(DbRect(10.5, 11.5, 11.5, 10.5)));
    m_List.NotSelectAll();
    EXPECT_FALSE(m_List.HasSelObj());
    // Select-all also skips the locked line, so the count stays 1.
    m_List.SelectAll();
    EXPECT_EQ(1, m_List.GetSelCount());
}

// GetSelRectObjBox writes the box of the selected rectangle objects and returns true only when
// exactly one of them is selected.
TEST_F(CListTest, SelectedRectangleObjectBox)
{
    auto* pRect = new CObjPline;
    pRect->CreatRectBySize(0, 0, 4, 2);
    pRect->SetRectObj(true);
    pRect->SetSelected(true);
    m_List.AddNewObj(pRect);
    DbRect out(7, 7, 7, 7);
    EXPECT_TRUE(m_List.GetSelRectObjBox(out));
    // A rectangle of size 4 by 2 from the origin gives right edge 4.
    EXPECT_DOUBLE_EQ(4, out.right);

    auto* pSecond = new CObjPline;
    pSecond->CreatRectBySize(10, 10, 1, 1);
    pSecond->SetRectObj(true);
    pSecond->SetSelected(true);
    m_List.AddNewObj(pSecond);
    // With two selected rectangle objects the call returns false, but the box has still been
    // overwritten with the second one's edges (right 11).
    EXPECT_FALSE(m_List.GetSelRectObjBox(out));
    EXPECT_DOUBLE_EQ(11, out.right);

    m_List.NotSelectAll();
    DbRect untouched(7, 7, 7, 7);
    // With nothing selected the call returns false and leaves the box as it was.
    EXPECT_FALSE(m_List.GetSelRectObjBox(untouched));
    EXPECT_DOUBLE_EQ(7, untouched.left);
}

// ---------------------------------------------------------------- boxes and transforms

TEST_F(CListTest, BoxUnion)
{
    // An empty list gives an empty rectangle.
    EXPECT_TRUE(m_List.GetRect(false).IsEmpty());
    // Composites without points are kept in the list but left out of the union.
    m_List.AddNewObj(new CObjComposite);  // no points: left out of the union
    Add({{1, 1}, {2, 3}}, true);
    m_List.AddNewObj(new CObjComposite);
    Add({{-1, 0}, {0, 0}}, false);
    // Union of (1,1)-(2,3) and (-1,0)-(0,0) is left -1, right 2, top 3, bottom 0.
    const DbRect all = m_List.GetRect(false);
    EXPECT_DOUBLE_EQ(-1, all.left);
    EXPECT_DOUBLE_EQ(2, all.right);
    EXPECT_DOUBLE_EQ(3, all.top);
    EXPECT_DOUBLE_EQ(0, all.bottom);
    // The selection box covers only the selected polyline, so its left and bottom are both 1.
    const DbRect sel = m_List.GetSelRect();
    EXPECT_DOUBLE_EQ(1, sel.left);
    EXPECT_DOUBLE_EQ(1, sel.bottom);
    // Out-of-range indices give an empty box; index 1 is the first polyline, after the composite
    // at index 0.
    EXPECT_TRUE(m_List.GetObjRect(-1).IsEmpty());
    EXPECT_TRUE(m_List.GetObjRect(m_List.GetCount()).IsEmpty());
    EXPECT_DOUBLE_EQ(3, m_List.GetObjRect(1).top);
}

TEST_F(CListTest, TransformsByIndexAndSelection)
{
    Sptr<CObjBase> a = Add({{0, 0}, {1, 0}}, true);
    Sptr<CObjBase> b = Add({{0, 0}, {1, 0}}, false);
    CTransformPar move;
    move.m_Offset_x = 1;
    // With the flag true only the selected a moves.
    m_List.Transform(move, true);
    EXPECT_DOUBLE_EQ(1, a->GetFirstPt().x);
    EXPECT_DOUBLE_EQ(0, b->GetFirstPt().x);
    // Index 1 moves b; indices 2 and -2 are out of range and change nothing.
    m_List.TransformObj(move, 1);
    m_List.TransformObj(move, 2);
    m_List.TransformObj(move, -2);
    EXPECT_DOUBLE_EQ(1, a->GetFirstPt().x);
    EXPECT_DOUBLE_EQ(1, b->GetFirstPt().x);
    // Index -1 applies the move to every object: a and b both go from 1 to 2.
    m_List.TransformObj(move, -1);
    EXPECT_DOUBLE_EQ(2, a->GetFirstPt().x);
    EXPECT_DOUBLE_EQ(2, b->GetFirstPt().x);
    // Node 1 of a, the first object, is set to (9,9); its node 0 keeps the moved (2,0).
    m_List.SetFirstObjNodePt(1, 9, 9);
    ExpectPts({{2, 0}, {9, 9}}, PtsOf(a->GetPtList()));

    std::vector<std::vector<Dbxy>> data;
    // With the flag true only the selected object's points are collected.
    m_List.CollectPtData(data, true);
    EXPECT_EQ(1u, data.size());
    a->SetSorted(true);
    // Resetting clears the sorted flag that was set on a.
    m_List.ResetSortFlag();
    EXPECT_FALSE(a->IsSorted());
}

TEST_F(CListTest, SnapSegmentsLeaveSelectedObjectsOutUnlessAsked)
{
    auto* pLine = new CObjPline;
    pLine->CreatLine(0, 0, 2, 0);
    pLine->SetSelected(true);
    m_List.AddNewObj(pLine);
    Add({{1, -1}, {1, 1}}, false);
    std::vector<DbLine> lines;
    // With the flag false the selected horizontal line is left out and only the unselected
    // vertical segment crossing the box is returned.
    m_List.GetLinesInRect(lines, DbRect(0.5, 1.5, 0.5, -0.5), false);
    EXPECT_EQ(1u, lines.size());
    lines.clear();
    // Including selected objects raises the count to three.
    m_List.GetLinesInRect(lines, DbRect(0.5, 1.5, 0.5, -0.5), true);
    EXPECT_EQ(3u, lines.size());
}

// ---------------------------------------------------------------- drawing

TEST_F(CListTest, DrawsSelectedWithTheSelectionPenOthersInTheirOwn)
{
    // Fake pens remain installed while this object exists, so the pen indices resolve during
    // drawing.
    CFakePens pens;
    Add({{0, 0}, {1, 0}}, true);
    Sptr<CObjBase> plain = Add({{0, 1}, {1, 1}}, false);
    plain->SetPenIdx(2);
    CRecordingDC dc;
    m_List.Draw(&dc);
    ASSERT_FALSE(dc.Ops().empty());
    // The selected object is drawn first and with the selection pen.
    EXPECT_EQ(g_pGlobalDrawMgr->GetSelObjPen(), dc.Ops()[0].m_Pen);
    // The unselected object, drawn last, gets a pen built from its own pen index rather than the
    // selection pen.
    EXPECT_EQ((CPen{PS_INSIDEFRAME, 0, 0x010002}), dc.Ops().back().m_Pen);
}

TEST_F(CListTest, XorDrawingRestoresTheRasterMode)
{
    Add({{0, 0}, {1, 0}}, true);
    Add({{0, 1}, {1, 1}}, false);
    CRecordingDC dc;
    // With the flag false both objects are drawn, giving two segments.
    m_List.XorDraw(&dc, false);
    ASSERT_EQ(2u, dc.Segments().size());
    for (const CDrawOp& op : dc.Ops()) {
        if (op.m_Kind == CDrawOp::Rectangle)
            continue;  // node marks of the selected object
        // Every segment draw uses the XOR raster operation and the XOR pen.
        EXPECT_EQ(R2_XORPEN, op.m_Rop);
        EXPECT_EQ(g_pGlobalDrawMgr->GetXorPen(), op.m_Pen);
    }
    // SetROP2 returns the previous mode, so getting R2_COPYPEN back shows XorDraw restored the
    // mode it found.
    EXPECT_EQ(R2_COPYPEN, dc.SetROP2(R2_COPYPEN));

    dc.Clear();
    // With the flag true only the selected object is drawn, and with the selection pen.
    m_List.XorDraw(&dc, true);
    EXPECT_EQ(1u, dc.Segments().size());
    EXPECT_EQ(g_pGlobalDrawMgr->GetSelObjPen(), dc.Ops()[0].m_Pen);

    dc.Clear();
    // Only the last object, starting at (0,1), is drawn, and the raster mode is restored
    // afterward.
    m_List.XorDrawLastObj(&dc);
    ASSERT_EQ(1u, dc.Segments().size());
    EXPECT_EQ(Logic(0, 1), dc.Segments()[0].first);
    EXPECT_EQ(R2_COPYPEN, dc.SetROP2(R2_COPYPEN));
    // Drawing the last object of an empty list must simply return.
    CObjList().XorDrawLastObj(&dc);
}

TEST_F(CListTest, SpecialPageOnlyForASingleSelection)
{
    Add({{0, 0}, {1, 0}}, true);
    Add({{0, 1}, {1, 1}}, true);
    // With two objects selected there is no special page.
    EXPECT_EQ(nullptr, m_List.CreatSelObjSpecialProperty(nullptr));
    m_List.GetObjVec()[1]->SetSelected(false);
    const bool bOld = g_DrawPropertieMap.IsCollectMode();
    // Collect mode is turned off while the page is built; the map items are then deleted and the
    // previous mode restored, so the global map is left as found.
    g_DrawPropertieMap.SetCollectMode(false);
    std::unique_ptr<CPropertyGridProperty> pPage(m_List.CreatSelObjSpecialProperty(nullptr));
    g_DrawPropertieMap.DeleteMapItems();
    g_DrawPropertieMap.SetCollectMode(bOld);
    ASSERT_NE(nullptr, pPage);
    // A single selected polyline gives a page with two sub-items.
    EXPECT_EQ(2u, pPage->GetSubItemsCount());
}

// ---------------------------------------------------------------- records

TEST(ObjListRecords, GoldenPolylineRecord)
{
    // Three fake pens remain installed while the record is written.
    CFakePens pens(3);
    CObjList list;
    CObjPline* pLine = MakePline({{0, 0}, {1.5, 2}});
    pLine->SetCutOffset(0.25, -0.5);
    list.AddNewObj(pLine);
    std::vector<TaggedValue> values;
    // Each object is written as a block opened by Mark(6) and closed by Mark(7), with every point
    // in its own Mark(10)...Mark(11) block of x, y and node flag.
    list.SaveObjList(values);
    // Points (0,0) and (1.5,2) appear in order, followed by the cut offsets 0.25 and -0.5 set
    // above as tags 62 and 63.
    ExpectRecords({Mark(6), Int(8, 1), Int(9, 3), Flag(64, false),
                   Mark(10), Dbl(12, 0), Dbl(13, 0), Flag(14, true), Mark(11),
                   Mark(10), Dbl(12, 1.5), Dbl(13, 2), Flag(14, true), Mark(11),
                   Dbl(62, 0.25), Dbl(63, -0.5), Mark(7)},
                  values);
}

TEST(ObjListRecords, GoldenCircleRecord)
{
    CObjList list;
    auto* pCircle = new CObjCircle;
    CCirclePar par;
    par.m_EdgeCnt = 4;
    // With four edges the outline is five points: the first is a node and the last repeats (1,0)
    // as a non-node closing point.
    pCircle->Creat(par);
    pCircle->SetRectObj(true);
    list.AddNewObj(pCircle);
    std::vector<TaggedValue> values;
    list.SaveObjList(values);
    const auto pt = [](double x, double y, bool bNode) {
        return std::vector<CRec>{Mark(10), Dbl(12, x), Dbl(13, y), Flag(14, bNode), Mark(11)};
    };
    // Type 3 is the circle; flag 64 is true here because the circle was marked as a rectangle
    // object, whereas the polyline record writes false.
    std::vector<CRec> expected = {Mark(6), Int(8, 3), Int(9, 0), Flag(64, true)};
    for (const std::vector<CRec>& p :
         {pt(1, 0, true), pt(0, 1, false), pt(-1, 0, false), pt(0, -1, false), pt(1, 0, false)})
        expected.insert(expected.end(), p.begin(), p.end());
    expected.insert(expected.end(), {Dbl(24, 1), Dbl(25, 2), Int(26, 4), Mark(7)});
    ExpectRecords(expected, values);
}

TEST(ObjListRecords, EveryKindRoundTrips)
{
    CObjList list;
    list.AddNewObj(MakePline({{0, 0}, {1, 2}, {3, 4}}));
    auto* pPoint = new CObjPoint;
    pPoint->SetPt(3, 4);
    pPoint->SetPenIdx(9);
    list.AddNewObj(pPoint);
    auto* pCircle = new CObjCircle;
    pCircle->CreatByDiameter(6, 7);
    list.AddNewObj(pCircle);
    auto* pComp = new CObjComposite;
    auto* pInner = new CObjComposite;
    pInner->GetObjList().AddNewObj(MakePline({{5, 5}, {6, 6}}));
    pComp->GetObjList().AddNewObj(pInner);
    pComp->GetObjList().AddNewObj(MakePline({{7, 7}, {8, 8}}));
    list.AddNewObj(pComp);
    for (const Sptr<CObjBase>& obj : list.GetObjVec())
        obj->SetSelected(true);

    std::vector<TaggedValue> values;
    list.SaveObjList(values);
    CObjList back;
    // Saved values are read back as one block covering the whole vector.
    back.LoadObjList(WholeBlock(values));
    // Types come back in the saved order, nested composite included.
    ASSERT_EQ((std::vector<int>{1, 2, 3, 4}), TypesOf(back));
    std::vector<std::vector<Dbxy>> before;
    std::vector<std::vector<Dbxy>> after;
    list.CollectPtData(before, false);
    back.CollectPtData(after, false);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        ExpectPts(before[i], after[i]);
    // Selection is not restored by loading, while the point's pen index 9 is.
    EXPECT_EQ(0, back.GetSelCount());
    EXPECT_EQ(9, back.GetObjVec()[1]->GetPenIdx());
    auto* pCircleBack = dynamic_cast<CObjCircle*>(back.GetObjVec()[2].GetPtr());
    ASSERT_NE(nullptr, pCircleBack);
    // A diameter of 6 reads back as radius 3, with the edge count 7 kept.
    EXPECT_DOUBLE_EQ(3, pCircleBack->GetRadius());
    EXPECT_EQ(7, pCircleBack->GetEdgeCnt());
    auto* pCompBack = dynamic_cast<CObjComposite*>(back.GetObjVec()[3].GetPtr());
    ASSERT_NE(nullptr, pCompBack);
    // The nested composite keeps its order: inner composite first, then the polyline.
    EXPECT_EQ((std::vector<int>{4, 1}), TypesOf(pCompBack->GetObjList()));
}

TEST(ObjListRecords, ClearBeforeLoadAndSkippedRecords)
{
    // First record has type 99 and holds a nested block; then come a record of type 0, a record
    // with no type and a polyline record with one point.
    std::vector<TaggedValue> values = {
        TaggedValue(6), TaggedValue(8, 99), TaggedValue(6), TaggedValue(8, 1), TaggedValue(7), TaggedValue(7),
        TaggedValue(6), TaggedValue(8, 0), TaggedValue(7),
        TaggedValue(6), TaggedValue(9, 4), TaggedValue(7),
        TaggedValue(6), TaggedValue(8, 2), TaggedValue(12, 1.0), TaggedValue(13, 2.0), TaggedValue(7),
    };
    CObjList list;
    list.AddNewObj(MakePline({{0, 0}, {1, 0}}));
    list.LoadObjList(WholeBlock(values));
    // The old polyline is cleared first, and every record but the type-2 one is skipped whole,
    // nested block included.
    EXPECT_EQ((std::vector<int>{2}), TypesOf(list));  // replaced; unknown, 0 and untyped records skipped whole

    // With clearing turned off the loaded object is appended to the existing one.
    g_pGlobalDrawMgr->SetClearBeforeLoad(false);
    list.LoadObjList(WholeBlock(values));
    g_pGlobalDrawMgr->SetClearBeforeLoad(true);
    EXPECT_EQ((std::vector<int>{2, 2}), TypesOf(list));

    const std::vector<TaggedValue> none;
    // An empty block still clears the list, since clear-before-load is back on.
    list.LoadObjList(TaggedValueBlock(&none, 0, -1));
    EXPECT_TRUE(list.IsEmpty());
}

// ---------------------------------------------------------------- joining

TEST_F(CListTest, JoinCases)
{
    // Each case lists the pieces in list order and the expected join; an empty expectation means
    // no polyline comes back.
    struct Case {
        const char* name;
        std::vector<std::vector<Dbxy>> pieces;
        std::vector<Dbxy> joined;  // empty: no result
    };
    // For "reversed list order", piece (1,0)-(2,0) has a free last end, so it is taken reversed as
    // (2,0),(1,0), and then (0,0)-(1,0) is appended reversed. A one-point piece has both ends at
    // (1,0) and adds that point once more.
    const Case cases[] = {
        {"forward", {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}}, {{0, 0}, {1, 0}, {1, 0}, {2, 0}}},
        {"second piece backward", {{{0, 0}, {1, 0}}, {{2, 0}, {1, 0}}}, {{0, 0}, {1, 0}, {1, 0}, {2, 0}}},
        {"reversed list order", {{{1, 0}, {2, 0}}, {{0, 0}, {1, 0}}}, {{2, 0}, {1, 0}, {1, 0}, {0, 0}}},
        {"0.009 apart", {{{0, 0}, {1, 0}}, {{1.009, 0.009}, {2, 0}}}, {{0, 0}, {1, 0}, {1.009, 0.009}, {2, 0}}},
        {"0.011 apart", {{{0, 0}, {1, 0}}, {{1.011, 0}, {2, 0}}}, {}},
        {"ring", {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 0}}},
         {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 0}}},
        {"fork", {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{1, 0}, {1, 1}}}, {}},
        {"single piece", {{{0, 0}, {1, 0}}}, {}},
        {"start piece touches nothing", {{{5, 5}, {6, 6}}, {{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}}, {}},
        {"two chains", {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{5, 0}, {6, 0}}, {{6, 0}, {7, 0}}}, {}},
        {"one-point piece", {{{0, 0}, {1, 0}}, {{1, 0}}, {{1, 0}, {2, 0}}}, {{0, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is reused across cases, so it is emptied before each one.
        m_List.Clear();
        for (const std::vector<Dbxy>& piece : c.pieces)
            Add(piece);
        const std::vector<Dbxy> joined = Joined();
        ExpectPts(c.joined, joined);
    }
}

TEST_F(CListTest, JoinTakesSelectedPolylinesOnly)
{
    // With nothing selected no join is made.
    EXPECT_TRUE(Joined().empty());  // nothing selected
    Add({{0, 0}, {1, 0}});
    // Unselected, so its end at (1,0) neither joins nor counts against the free ends of the
    // selected pieces.
    Add({{1, 0}, {5, 5}}, false);
    Add({{1, 0}, {2, 0}});
    CFakePens pens(6);
    std::unique_ptr<CObjPline> pJoined(m_List.JoinObj());
    ASSERT_NE(nullptr, pJoined);
    ExpectPts({{0, 0}, {1, 0}, {1, 0}, {2, 0}}, PtsOf(pJoined->GetPtList()));
    // The joined polyline takes the pen index the fake pens give, and it has no catch points.
    EXPECT_EQ(6, pJoined->GetPenIdx());
    EXPECT_TRUE(pJoined->GetCatchPtList().IsEmpty());

    // A selected composite has no points of its own, so its presence makes the join fail.
    auto* pComp = new CObjComposite;  // selected, without points of its own: no join
    pComp->GetObjList().AddNewObj(MakePline({{2, 0}, {3, 0}}));
    pComp->SetSelected(true);
    m_List.AddNewObj(pComp);
    EXPECT_TRUE(Joined().empty());
}

TEST_F(CListTest, JoinKeepsTheFirstCandidateOfEachPass)
{
    // Random walks over a 3 x 3 grid, cut into pieces, shuffled and partly reversed: the walk passes the
    // same points again and again, so at most junctions several pieces compete and the order in which the
    // pieces are taken decides the result.
    std::mt19937 rng(7);
    // Coordinates 0 to 2 keep the walk on a 3 by 3 grid, so it revisits points often.
    std::uniform_int_distribution<int> coord(0, 2);
    std::uniform_int_distribution<int> steps(2, 12);
    int joinedCnt = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        m_List.Clear();
        std::vector<std::vector<Dbxy>> pieces;
        Dbxy at(coord(rng), coord(rng));
        for (int i = steps(rng); i > 0; --i) {
            const Dbxy to(coord(rng), coord(rng));
            // The middle point is offset by 0.25 times the step counter, so pieces over the same
            // grid edge have different points and the chosen order shows in the result.
            std::vector<Dbxy> piece = {at, Dbxy((at.x + to.x) / 2 + 0.25 * i, (at.y + to.y) / 2), to};
            // About half of the pieces are reversed, so both the forward and backward matches are
            // exercised.
            if (rng() % 2)
                std::reverse(piece.begin(), piece.end());
            pieces.push_back(piece);
            at = to;
        }
        // Shuffling with the seeded engine changes the list order from round to round while
        // keeping every run the same.
        std::shuffle(pieces.begin(), pieces.end(), rng);
        for (const std::vector<Dbxy>& piece : pieces)
            Add(piece, true);
        // Reference result for this list; an empty one means JoinObj must also return nothing.
        const std::vector<Dbxy> expected = ReferenceJoin(m_List);
        joinedCnt += expected.empty() ? 0 : 1;
        ExpectPts(expected, Joined());
    }
    // At least 30 of the 300 rounds must produce a join, so the comparison is not satisfied by
    // empty results alone.
    EXPECT_GT(joinedCnt, 30);
}
