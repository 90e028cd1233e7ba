/*
 * Checks the shared behaviour of drawing objects, using CObjPline and bare CObjBase instances. The
 * tests cover defaults and pen lookup through fake pens, how locking holds a selection, the
 * drawing order of outline, node marks and fill, how a fake fill generator's lines follow
 * transforms and are dropped by copies, deep cloning, hit tests, point list helpers and the save
 * and load of records. CFillScope replaces the fill service for the life of a test, and
 * g_FillCalls lets a test tell whether fill lines were regenerated or only carried along.
 */
#include "objects/objbase.h"
#include "objects/objpline.h"
#include "objects/tests/objtest.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Two horizontal fill lines across the box; counts its calls.
int g_FillCalls = 0;
// Fake fill service: for a box it returns one line at the bottom plus the gap and one at the top
// minus the gap, so with box 0 to 10 and gap 1 the lines lie at y 1 and y 9.
class CFillScope : public CObjectsServicesScope {
public:
    // Resets the call count so each test that creates a scope starts counting at zero.
    CFillScope() { g_FillCalls = 0; }
    void CreateFill(const CFillPar& par, const DbRect& box, const std::vector<std::vector<Dbxy>>& outlines,
                    std::vector<CSequentialPoint>& fillLines) override
    {
        ++g_FillCalls;
        ASSERT_FALSE(outlines.empty());
        // Every request in these tests comes with an outline, so an empty one fails the test at
        // once.
        for (double y : {box.bottom + par.m_LineGap, box.top - par.m_LineGap}) {
            CSequentialPoint& line = fillLines.emplace_back();
            line.AddPt(CDataPoint(box.left, y));
            line.AddPt(CDataPoint(box.right, y));
        }
    }
};

// Fill parameters with filling switched on and the given line gap; the other fields keep their
// defaults.
CFillPar FillOn(double gap = 1.0)
{
    CFillPar par;
    par.m_bFill = true;
    par.m_LineGap = gap;
    return par;
}

} // namespace

TEST(ObjBase, NewObjectIsUnselectedUnlockedVisibleInTheCurrentPen)
{
    // The fake pens make 7 the current pen, which both a polyline and a bare base object take when
    // created.
    CFakePens pens(7);
    CObjPline obj;
    EXPECT_FALSE(obj.IsSelected());
    EXPECT_FALSE(obj.IsLocked());
    EXPECT_TRUE(obj.IsVisible());
    EXPECT_EQ(7, obj.GetPenIdx());
    EXPECT_FALSE(obj.IsRectObj());
    EXPECT_EQ(0, obj.GetPtCnt());
    const CFillPar fill = obj.GetFillPar();
    EXPECT_FALSE(fill.m_bFill);
    EXPECT_DOUBLE_EQ(0.01, fill.m_LineGap);
    EXPECT_DOUBLE_EQ(90.0, fill.m_Angle);
    EXPECT_EQ(7, CObjBase().GetPenIdx());
}

TEST(ObjBase, WithoutPensModuleObjectsTakePenZeroAndDrawBlack)
{
    CObjPline* pLine = MakePline({{0, 0}, {1, 0}});
    pLine->SetPenIdx(5);
    CRecordingDC dc;
    pLine->Draw(&dc);
    ASSERT_FALSE(dc.Ops().empty());
    // With no fake pens in scope, pen index 5 is not looked up: the outline is drawn with a
    // zero-width inside-frame pen of colour 0, and a new polyline gets pen 0.
    EXPECT_EQ((CPen{PS_INSIDEFRAME, 0, 0}), dc.Ops()[0].m_Pen);
    EXPECT_EQ(0, CObjPline().GetPenIdx());
    delete pLine;
}

TEST(ObjBase, LockedObjectKeepsItsSelection)
{
    CObjBase obj;
    obj.SetSelected(true);
    obj.SetLocked(true);
    // While locked, the request to deselect is ignored; once unlocked, it takes effect.
    obj.SetSelected(false);
    EXPECT_TRUE(obj.IsSelected());
    obj.SetLocked(false);
    obj.SetSelected(false);
    EXPECT_FALSE(obj.IsSelected());
}

TEST(ObjBase, DrawsInThePenColourUnlessInvisible)
{
    CFakePens pens;
    Sptr<CObjBase> obj(MakePline({{0, 0}, {1, 0}}));
    obj->SetPenIdx(3);
    CRecordingDC dc;
    obj->Draw(&dc);
    ASSERT_EQ(2u, dc.Ops().size());
    EXPECT_EQ((CPen{PS_INSIDEFRAME, 0, 0x010003}), dc.Ops()[1].m_Pen);

    // Out-of-range indices on both sides never reach the pen table (its ask count stays 0) and
    // fall back to colour 0.
    for (int badIdx : {-1, 100}) {
        dc.Clear();
        pens.m_AskCnt = 0;
        obj->SetPenIdx(badIdx);
        obj->Draw(&dc);
        EXPECT_EQ(0, pens.m_AskCnt) << badIdx;
        EXPECT_EQ((CPen{PS_INSIDEFRAME, 0, 0}), dc.Ops()[1].m_Pen) << badIdx;
    }

    // Once invisible, neither Draw nor DrawWithPen emits any operation, not even when a pen is
    // supplied.
    dc.Clear();
    obj->SetVisible(false);
    obj->Draw(&dc);
    obj->DrawWithPen(&dc, g_pGlobalDrawMgr->GetSelObjPen());
    EXPECT_TRUE(dc.Ops().empty());
}

TEST(ObjBase, SelectedObjectDrawsOutlineThenNodeMarksThenFill)
{
    CFillScope fill;
    g_pGlobalDrawMgr->SetViewZoom(1.0);
    Sptr<CObjBase> obj(MakePline({{0, 0}, {4, 0}, {4, 4}}));
    obj->CreatFill(FillOn());
    obj->SetSelected(true);
    CRecordingDC dc;
    const CPen pen = g_pGlobalDrawMgr->GetSelObjPen();
    obj->DrawWithPen(&dc, pen);
    std::vector<CDrawOp::Kind> kinds;
    for (const CDrawOp& op : dc.Ops())
        kinds.push_back(op.m_Kind);
    using K = CDrawOp::Kind;
    // Expected order: a MoveTo and two LineTo calls for the three-point outline, one Rectangle
    // node mark per point, then a MoveTo and LineTo pair for each of the two fake fill lines.
    EXPECT_EQ((std::vector<K>{K::MoveTo, K::LineTo, K::LineTo, K::Rectangle, K::Rectangle, K::Rectangle, K::MoveTo,
                              K::LineTo, K::MoveTo, K::LineTo}),
              kinds);
    EXPECT_EQ(pen, dc.Ops().back().m_Pen);
    // The first node's mark is filled with a different brush colour from the following marks,
    // which makes the start of the outline visible.
    EXPECT_EQ(0x0000FFu, dc.Ops()[3].m_Brush.m_Color);
    EXPECT_EQ(0xFF3F00u, dc.Ops()[4].m_Brush.m_Color);
}

TEST(ObjBase, FillLinesAreRebuiltTransformedCollectedButNotCopied)
{
    CFillScope fill;
    CObjPline* pLine = MakePline({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    Sptr<CObjBase> obj(pLine);
    obj->CreatFill(FillOn(1.0));
    EXPECT_EQ(1, g_FillCalls);
    ASSERT_EQ(2u, obj->GetFillLines().size());

    CTransformPar move;
    move.m_Offset_x = 5;
    // The move shifts the stored fill lines with the outline without asking the generator again,
    // so the bottom line goes from (0, 1)-(10, 1) to (5, 1)-(15, 1).
    obj->Transform(move);
    std::vector<std::vector<Dbxy>> data;
    obj->CollectFillData(data);
    ASSERT_EQ(2u, data.size());
    ExpectPts({{5, 1}, {15, 1}}, data[0]);

    std::unique_ptr<CObjBase> clone(obj->Clone());
    // A clone carries no fill lines, and making it does not call the generator either.
    EXPECT_TRUE(clone->GetFillLines().empty());

    // The count is still 1 here, which shows that neither the transform nor the clone regenerated
    // the fill.
    obj->CreatFill(CFillPar());  // fill off: the lines go, the generator is not asked
    EXPECT_TRUE(obj->GetFillLines().empty());
    EXPECT_EQ(1, g_FillCalls);
}

TEST(ObjBase, CloneIsADeepIndependentCopy)
{
    CObjPline* pLine = MakePline({{0, 0}, {1, 0}});
    pLine->AddMidCatchPt(0, 0, 1, 0);
    pLine->SetPenIdx(4);
    pLine->SetRectObj(true);
    pLine->SetCutOffset(1.5, 2.5);
    pLine->SetSelected(true);
    pLine->SetLocked(true);
    pLine->SetVisible(false);
    pLine->SetSorted(true);
    Sptr<CObjBase> obj(pLine);

    // The clone copies the selection, lock, visibility, rect flag, pen and both point lists, but
    // starts unsorted and with a zero cut offset.
    Sptr<CObjBase> clone(obj->Clone());
    EXPECT_NE(obj.GetPtr(), clone.GetPtr());
    EXPECT_EQ(CObjBase::OBJ_PLINE, clone->GetType());
    EXPECT_TRUE(clone->IsSelected());
    EXPECT_TRUE(clone->IsLocked());
    EXPECT_FALSE(clone->IsVisible());
    EXPECT_TRUE(clone->IsRectObj());
    EXPECT_EQ(4, clone->GetPenIdx());
    EXPECT_FALSE(clone->IsSorted());
    EXPECT_DOUBLE_EQ(0, clone->GetCutOffset_x());
    EXPECT_DOUBLE_EQ(0, clone->GetCutOffset_y());
    ExpectPts(PtsOf(obj->GetPtList()), PtsOf(clone->GetPtList()));
    ExpectPts(PtsOf(obj->GetCatchPtList()), PtsOf(clone->GetCatchPtList()));

    // Edits to the clone's points leave the original's list unchanged, so the two do not share a
    // point list.
    clone->SetNodePt(0, 9, 9);
    clone->AddPt(CDataPoint(3, 3));
    ExpectPts({{0, 0}, {1, 0}}, PtsOf(obj->GetPtList()));

    std::unique_ptr<CObjBase> base(CObjBase().Clone());
    EXPECT_EQ(CObjBase::OBJ_BASE, base->GetType());
    EXPECT_EQ("objbase", base->GetTypeName());
}

TEST(ObjBase, TransformMovesOutlineAndSnapPoints)
{
    CObjPline line;
    line.CreatLine(0, 0, 2, 0);
    CTransformPar rotate;
    rotate.m_Type = CTransformPar::ROTATE;
    rotate.m_Angle = 90;
    // Rotating 90 degrees with the default parameters turns end (2, 0) into (0, 2), and the
    // midpoint snap (1, 0) into (0, 1) with it.
    line.Transform(rotate);
    ExpectPts({{0, 0}, {0, 2}}, PtsOf(line.GetPtList()));
    ExpectPts({{0, 1}}, PtsOf(line.GetCatchPtList()));
}

TEST(ObjBase, HitTestsAndSegments)
{
    CObjPline line;
    line.CreatLine(0, 0, 10, 0);
    struct Case {
        DbRect box;
        bool bAll, bAny;
    };
    // A box is given as left, right, top, bottom; the second flag of IsInRect asks whether every
    // point must lie inside (true) or whether any part touching is enough (false).
    const Case cases[] = {
        {DbRect(-1, 11, 1, -1), true, true},
        {DbRect(5, 20, 1, -1), false, true},
        {DbRect(4, 6, 1, -1), false, true},  // crosses the box without an end in it
        {DbRect(0, 10, 5, 1), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bAll, line.IsInRect(c.box, true)) << c.box.left << " " << c.box.right;
        EXPECT_EQ(c.bAny, line.IsInRect(c.box, false)) << c.box.left << " " << c.box.right;
    }
    // An object without points counts as wholly inside any box, since no point lies outside, yet
    // never as touching one.
    EXPECT_TRUE(CObjBase().IsInRect(DbRect(0, 1, 1, 0), true));
    EXPECT_FALSE(CObjBase().IsInRect(DbRect(0, 1, 1, 0), false));

    std::vector<DbLine> lines;
    line.GetLinesInRect(lines, DbRect(4, 6, 1, -1), false);
    EXPECT_EQ(1u, lines.size());
    // The list is not cleared between calls: the second call appends the crossing segment again,
    // plus the midpoint snap (5, 0) as a zero-length segment because snap points were requested.
    line.GetLinesInRect(lines, DbRect(4, 6, 1, -1), true);
    ASSERT_EQ(3u, lines.size());  // the segment again, then the midpoint as a point segment
    ExpectPts({{5, 0}, {5, 0}}, {lines[2].m_pt1.GetPt(), lines[2].m_pt2.GetPt()});
}

TEST(ObjBase, OutlineHelpers)
{
    CObjBase obj;
    std::vector<std::vector<Dbxy>> data;
    // Even without points the object reports one outline, which is empty.
    obj.CollectPtData(data);
    ASSERT_EQ(1u, data.size());
    EXPECT_TRUE(data[0].empty());
    EXPECT_TRUE(obj.HasTooFewPts());
    // Deleting the last point of an empty object is tolerated; the test continues with two points
    // added after it.
    obj.DelLastPt();
    obj.AddPt(CDataPoint(1, 1, true));
    obj.AddPt(CDataPoint(2, 2, true));
    obj.AddCatchPt(CDataPoint(1.5, 1.5, true));
    EXPECT_FALSE(obj.HasTooFewPts());
    ExpectPts({{1, 1}, {2, 2}}, {obj.GetFirstPt(), obj.GetLastPt()});
    ExpectPts({{1.5, 1.5}}, {obj.GetCenterPt()});
    CObjBase other;
    other.AppendPtList(obj);
    EXPECT_EQ(2, other.GetPtCnt());
    obj.ClearPts();
    EXPECT_EQ(0, obj.GetPtCnt());
    EXPECT_TRUE(obj.GetCatchPtList().IsEmpty());
    // A bare base object offers no special property group.
    EXPECT_EQ(nullptr, obj.CreatSpecialProperty(nullptr));
}

TEST(ObjBase, RecordHeaderAndBody)
{
    CObjBase obj;
    obj.SetPenIdx(12);
    obj.SetRectObj(true);
    obj.AddPt(CDataPoint(1, 2, true));
    std::vector<TaggedValue> values;
    // The saved records hold the pen 12 and the rect flag in a header, followed by a marked block
    // holding each point's coordinates and flag.
    obj.Save(values);
    ExpectRecords({Int(8, 0), Int(9, 12), Flag(64, true), Mark(10), Dbl(12, 1), Dbl(13, 2), Flag(14, true), Mark(11)},
                  values);

    CObjBase back;
    back.SetSelected(true);
    back.Load(WholeBlock(values));
    EXPECT_EQ(12, back.GetPenIdx());
    EXPECT_TRUE(back.IsRectObj());
    ExpectPts({{1, 2}}, PtsOf(back.GetPtList()));

    // Without header values the new object keeps its own pen and flag.
    CFakePens pens(3);
    // A record with only its first header value loads without changing the pen (3, from the fake
    // pens) or the rect flag.
    const std::vector<TaggedValue> bare = {TaggedValue(8, 1)};
    CObjBase plain;
    plain.Load(WholeBlock(bare));
    EXPECT_EQ(3, plain.GetPenIdx());
    EXPECT_FALSE(plain.IsRectObj());
}
