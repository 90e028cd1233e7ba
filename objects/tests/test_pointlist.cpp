/*
 * Tests CDataPoint transforms and CSequentialPoint, an ordered list of points that each carry a
 * node flag. The list tests cover reversal, box tests, node editing with closed outlines, segment
 * and snap collection, drawing and node marks, copies and moves, and reading and writing
 * tagged-value records. MakeList and MakePar build the inputs. CTraceStepCount counts TraceStep
 * calls for as long as it lives, so a draw test can check one step per point. The copy and move
 * cases span both storage kinds, inline for up to two points and a separate block for longer
 * lists, to show that neither kind loses points or flags.
 */
#include "objects/datapoint.h"
#include "objects/sequentialpoint.h"
#include "objects/tests/objtest.h"
#include "objects/tests/objectsservicesscope.h"
#include "objects/transformpar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every point is a node unless bNodes is false.
CSequentialPoint MakeList(const std::vector<Dbxy>& pts, bool bNodes = true)
{
    CSequentialPoint list;
    for (const Dbxy& pt : pts)
        list.AddPt(CDataPoint(pt, bNodes));
    return list;
}

CTransformPar MakePar(int type, int axis = 0, Dbxy base = {})
{
    CTransformPar par;
    par.m_Type = type;
    par.m_Axis = axis;
    par.m_BasePt = base;
    return par;
}

// Counts the trace steps.
class CTraceStepCount : public CObjectsServicesScope {
public:
    // Draw is expected to call this once for each point it draws.
    void TraceStep() override { ++m_Steps; }
    int m_Steps = 0;
};

} // namespace

TEST(DataPoint, TransformsOnePoint)
{
    struct Case {
        const char* name;
        CTransformPar par;
        Dbxy in, out;
    };
    CTransformPar move = MakePar(CTransformPar::MOVE);
    move.m_Offset_x = 1.5;
    move.m_Offset_y = -2.0;
    CTransformPar rotate = MakePar(CTransformPar::ROTATE);
    rotate.m_Angle = 90;
    CTransformPar rotateAbout = MakePar(CTransformPar::ROTATE, 0, {1, 1});
    rotateAbout.m_Angle = 180;
    CTransformPar stretchX = MakePar(CTransformPar::STRETCH, 0, {0, 0});
    stretchX.m_OldSize = 10;
    stretchX.m_SizeDiff = 5;
    CTransformPar stretchY = MakePar(CTransformPar::STRETCH, 1, {0, 2});
    stretchY.m_OldSize = 4;
    stretchY.m_SizeDiff = -2;
    CTransformPar stretchNone = stretchX;
    stretchNone.m_SizeDiff = 0;
    CTransformPar charScale = MakePar(CTransformPar::CHAR_SCALE);
    charScale.m_Scale = 3;
    // Stretch traced for x: base 0 and factor (10 + 5) / 10 = 1.5, so x 10 becomes 15 and x 4
    // becomes 6. For y: base 2 and factor 0.5, so y 6 becomes 2 + 4 × 0.5 = 4.
    const Case cases[] = {
        {"move", move, {1, 1}, {2.5, -1}},
        {"rotate 90 about the origin", rotate, {1, 0}, {0, 1}},
        {"rotate 180 about (1, 1)", rotateAbout, {3, 1}, {-1, 1}},
        {"mirror x about x = 10", MakePar(CTransformPar::MIRROR, 0, {10, 0}), {12, 5}, {8, 5}},
        {"mirror y about y = 10", MakePar(CTransformPar::MIRROR, 1, {0, 10}), {12, 5}, {12, 15}},
        {"stretch x, far edge", stretchX, {10, 7}, {15, 7}},
        {"stretch x, inner point", stretchX, {4, 7}, {6, 7}},
        {"stretch y", stretchY, {9, 6}, {9, 4}},
        {"stretch by 0", stretchNone, {10, 7}, {10, 7}},
        {"character scale: not a point operation", charScale, {2, 3}, {2, 3}},
        {"unknown type", MakePar(99), {2, 3}, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDataPoint pt(c.in, true);
        pt.Transform(c.par);
        ExpectPts({c.out}, {pt.GetPt()});
        // No transform changes the node flag of a point.
        EXPECT_TRUE(pt.IsNode());
    }
}

TEST(DataPoint, StretchOfFlatSelectionKeepsPointsFinite)
{
    // A straight vertical line has width 0: stretching it in x has no extent to scale.
    for (int axis : {0, 1}) {
        CTransformPar par = MakePar(CTransformPar::STRETCH, axis, {5, 5});
        // A zero old size leaves no extent to scale by. The point must stay where it is, with
        // finite coordinates, on either axis.
        par.m_OldSize = 0;
        par.m_SizeDiff = 3;
        CDataPoint pt(5, 8);
        pt.Transform(par);
        EXPECT_TRUE(std::isfinite(pt.GetPt().x) && std::isfinite(pt.GetPt().y)) << axis;
        ExpectPts({{5, 8}}, {pt.GetPt()});
    }
}

TEST(DataPoint, LinesWithCommonPoints)
{
    const DbLine line(CDataPoint(0, 0), CDataPoint(1, 0));
    struct Case {
        Dbxy a, b;
        bool bCommon;
    };
    // A common point is an end within 1e-5 of an end of the other line: 0.00001 counts, 0.000011
    // does not.
    const Case cases[] = {
        {{1, 0}, {2, 0}, true},
        {{2, 2}, {0.00001, 0}, true},  // within the tolerance, edge included
        {{2, 2}, {0, 0.000011}, false},
        {{0.5, 0}, {0.7, 0}, false},   // overlapping is not a common end
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bCommon, line.HasCommonPt(DbLine(CDataPoint(c.a), CDataPoint(c.b)))) << c.a.x << "," << c.a.y;
}

TEST(SequentialPoint, ReverseKeepsNodeFlagsAndTwiceRestores)
{
    CSequentialPoint list;
    list.AddPt(CDataPoint(0, 0, true));
    list.AddPt(CDataPoint(1, 0, false));
    list.AddPt(CDataPoint(1, 1, true));
    list.Transform(MakePar(CTransformPar::REVERSE));
    ExpectPts({{1, 1}, {1, 0}, {0, 0}}, PtsOf(list));
    // Reversal moves each flag along with its point, so the node pattern reads the same backwards.
    EXPECT_EQ((std::vector<bool>{true, false, true}), NodeFlagsOf(list));
    list.Transform(MakePar(CTransformPar::REVERSE));
    ExpectPts({{0, 0}, {1, 0}, {1, 1}}, PtsOf(list));
}

TEST(SequentialPoint, BoxTests)
{
    const DbRect box(0, 10, 10, 0);
    struct Case {
        const char* name;
        std::vector<Dbxy> pts;
        bool bAll, bAny;
    };
    // "All" requires every point inside the box. "Any" looks for a segment that meets the box: a
    // lone point never counts, and a rectangle drawn round the box meets it nowhere.
    const Case cases[] = {
        {"no points", {}, true, false},
        {"one point inside", {{5, 5}}, true, false},
        {"inside", {{1, 1}, {9, 9}}, true, true},
        {"on the edges", {{0, 0}, {10, 10}}, true, true},
        {"one end outside", {{5, 5}, {20, 5}}, false, true},
        {"crossing, both ends outside", {{-5, 5}, {15, 5}}, false, true},
        {"outside", {{11, 0}, {20, 20}}, false, false},
        {"large rectangle around the box", {{-50, -50}, {-50, 50}, {50, 50}, {50, -50}, {-50, -50}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CSequentialPoint list = MakeList(c.pts);
        EXPECT_EQ(c.bAll, list.IsInRect(box, true));
        EXPECT_EQ(c.bAny, list.IsInRect(box, false));
    }
}

TEST(SequentialPoint, BoxOfThePoints)
{
    const DbRect empty = CSequentialPoint().GetRect();
    EXPECT_TRUE(empty.IsEmpty());
    // The empty box is pinned at left 0.1 rather than a default zero rectangle.
    EXPECT_DOUBLE_EQ(0.1, empty.left);
    const DbRect box = MakeList({{1, 5}, {-2, 3}, {4, -1}}).GetRect();
    EXPECT_DOUBLE_EQ(-2, box.left);
    EXPECT_DOUBLE_EQ(4, box.right);
    EXPECT_DOUBLE_EQ(5, box.top);
    EXPECT_DOUBLE_EQ(-1, box.bottom);
}

TEST(SequentialPoint, NodeOperations)
{
    CSequentialPoint list;
    list.AddPt(CDataPoint(0, 0, true));
    list.AddPt(CDataPoint(1, 0, false));
    list.AddPt(CDataPoint(2, 0, true));
    // Points match within about 1e-5: an offset of 0.000005 is found, and 0.00002 gives -1.
    EXPECT_EQ(2, list.FindPt({2.000005, 0}));
    EXPECT_EQ(-1, list.FindPt({2.00002, 0}));
    EXPECT_TRUE(list.HasNodeInRect(DbRect(1.9, 2.1, 0.1, -0.1)));
    EXPECT_FALSE(list.HasNodeInRect(DbRect(0.9, 1.1, 0.1, -0.1)));  // only a plain point there

    // DelNode ignores plain points and indices out of range, and SetNodePt below likewise ignores
    // a plain point.
    list.DelNode(1);  // not a node
    list.DelNode(3);
    list.DelNode(-1);
    EXPECT_EQ(3, list.GetCount());
    list.SetNodePt(1, 5, 5);  // not a node
    list.SetNodePt(2, 3, 1);
    ExpectPts({{0, 0}, {1, 0}, {3, 1}}, PtsOf(list));
    EXPECT_TRUE(list[2].IsNode());

    // Inserting at 0 puts a new node before the first point. Indices -1 and count + 1 are ignored.
    list.InsertNode(0, -1, 0);
    list.InsertNode(-1, 9, 9);
    list.InsertNode(list.GetCount() + 1, 9, 9);
    ExpectPts({{-1, 0}, {0, 0}, {1, 0}, {3, 1}}, PtsOf(list));
    EXPECT_TRUE(list[0].IsNode());
    // Removes the last point whatever its flag. On an empty list it does nothing.
    list.DelLastPt();
    EXPECT_EQ(3, list.GetCount());
    CSequentialPoint empty;
    empty.DelLastPt();
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(SequentialPoint, DeletedLastNodeOfOpenPolylineCanBePutBack)
{
    CSequentialPoint list = MakeList({{0, 0}, {1, 0}, {1, 1}});
    const int idx = list.GetCount() - 1;
    const Dbxy node = list.GetLastPt();
    list.DelNode(idx);
    ASSERT_EQ(2, list.GetCount());
    // Inserting at the old count appends, so deleting the last node and inserting it back restores
    // the same list and flags.
    list.InsertNode(idx, node.x, node.y);
    ExpectPts({{0, 0}, {1, 0}, {1, 1}}, PtsOf(list));
    EXPECT_EQ((std::vector<bool>{true, true, true}), NodeFlagsOf(list));
}

TEST(SequentialPoint, MovingTheFirstNodeOfAClosedOutlineKeepsItClosed)
{
    CSequentialPoint closed;
    for (Dbxy pt : {Dbxy(0, 0), Dbxy(10, 0), Dbxy(10, 5), Dbxy(0, 5)})
        closed.AddPt(CDataPoint(pt.x, pt.y, true));
    closed.AddPt(CDataPoint(0, 0, false));  // the closing point is a plain point
    // The closing plain point equals node 0, so moving node 0 moves it too and the outline stays
    // closed. An open list has no such point to follow.
    closed.SetNodePt(0, -1, -2);
    ExpectPts({{-1, -2}, {10, 0}, {10, 5}, {0, 5}, {-1, -2}}, PtsOf(closed));
    closed.SetNodePt(0, 0, 0);  // and back, as an undo does
    ExpectPts({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, PtsOf(closed));

    CSequentialPoint open;
    open.AddPt(CDataPoint(0, 0, true));
    open.AddPt(CDataPoint(3, 0, true));
    open.SetNodePt(0, 1, 1);
    ExpectPts({{1, 1}, {3, 0}}, PtsOf(open));
}

TEST(SequentialPoint, SegmentsAndSnapPointsInBox)
{
    const CSequentialPoint list = MakeList({{0, 0}, {10, 0}, {10, 10}});
    std::vector<DbLine> lines;
    // Only the segment (10, 0) to (10, 10) crosses the box from x 9 to 11 and y 4 to 5.
    list.GetLinesInRect(lines, DbRect(9, 11, 5, 4));
    ASSERT_EQ(1u, lines.size());
    ExpectPts({{10, 0}, {10, 10}}, {lines[0].m_pt1.GetPt(), lines[0].m_pt2.GetPt()});

    lines.clear();
    // A node inside the box comes back as a zero-length segment on that node, for snapping.
    list.GetCatchLinesInRect(lines, DbRect(-1, 1, 1, -1));
    ASSERT_EQ(1u, lines.size());
    ExpectPts({{0, 0}, {0, 0}}, {lines[0].m_pt1.GetPt(), lines[0].m_pt2.GetPt()});
}

TEST(SequentialPoint, MarkingData)
{
    std::vector<std::vector<Dbxy>> data;
    CSequentialPoint().CollectPtData(data);
    MakeList({{0, 0}, {1, 2}}).CollectPtData(data);
    ASSERT_EQ(2u, data.size());
    // An empty list still adds one empty entry, so the entries stay in step with the lists
    // collected.
    EXPECT_TRUE(data[0].empty());
    ExpectPts({{0, 0}, {1, 2}}, data[1]);
}

TEST(SequentialPoint, DrawsThePolylineWithTheTraceStepAfterEachPoint)
{
    CTraceStepCount steps;
    CRecordingDC dc;
    const CPen pen{PS_DOT, 0, 0x123456};
    // A single point has no segment to draw, so there are no drawing operations and no trace
    // steps.
    MakeList({{0, 0}}).Draw(&dc, pen);
    EXPECT_TRUE(dc.Ops().empty());
    EXPECT_EQ(0, steps.m_Steps);

    MakeList({{0, 0}, {1, 0}, {1, 1}}).Draw(&dc, pen);
    ASSERT_EQ(3u, dc.Ops().size());
    EXPECT_EQ(CDrawOp::MoveTo, dc.Ops()[0].m_Kind);
    EXPECT_EQ(Logic(0, 0), dc.Ops()[0].m_Pts[0]);
    EXPECT_EQ(Logic(1, 1), dc.Ops()[2].m_Pts[0]);
    for (const CDrawOp& op : dc.Ops())
        EXPECT_EQ(pen, op.m_Pen);
    // Selecting a pen returns the previous one. Getting the default back shows that Draw put the
    // original pen back.
    EXPECT_EQ(CPen{}, dc.SelectPen(CPen{}));
    EXPECT_EQ(3, steps.m_Steps);
}

TEST(SequentialPoint, NodeMarksSkipTheClosingPoint)
{
    g_pGlobalDrawMgr->SetViewZoom(1.0);
    CSequentialPoint square = MakeList({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
    // Not closed any more: the repeated start is a node of its own, the plain last point gets no mark.
    square.AddPt(CDataPoint(2, 2, false));
    CRecordingDC dc;
    MakeList({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}).DrawNodes(&dc);
    ASSERT_EQ(4u, dc.Ops().size());
    // The first node's mark has its own colour, and the closing point of the closed square gets no
    // mark, which leaves four.
    const COLORREF colors[] = {0x0000FF, 0xFF3F00, 0xFF3F00, 0xFF3F00};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(CDrawOp::Rectangle, dc.Ops()[i].m_Kind);
        EXPECT_EQ((CBrush{false, colors[i]}), dc.Ops()[i].m_Brush);
    }
    // 5 pixels each side of the point at zoom 1.
    const CPoint c = Logic(0, 1);
    EXPECT_EQ((std::vector<CPoint>{{c.x - 5, c.y - 5}, {c.x + 5, c.y + 5}}), dc.Ops()[1].m_Pts);

    dc.Clear();
    square.DrawNodes(&dc);
    // Once the list is open, the repeated start gets its own mark and the plain last point still
    // gets none, which makes five.
    EXPECT_EQ(5u, dc.Ops().size());
}

// Lists of up to two points keep them inside the list, longer ones in a block of their own; copies and moves
// between the two kinds keep points and node flags (70 points take two words of node bits).
TEST(SequentialPoint, CopiesAndMovesKeepPointsAndNodeFlagsWhateverTheLength)
{
    auto listOf = [](int cnt) {
        CSequentialPoint list;
        for (int i = 0; i < cnt; ++i)
            list.AddPt(CDataPoint(i, -i, i % 3 == 0));
        return list;
    };
    // The lengths 0, 1 and 2 stay inline, 3 uses a block, and 70 needs more than 64 node bits.
    const int lengths[] = {0, 1, 2, 3, 70};
    for (int from : lengths) {
        const CSequentialPoint source = listOf(from);
        for (int onto : lengths) {
            SCOPED_TRACE(std::to_string(from) + " points onto " + std::to_string(onto));
            CSequentialPoint copied = listOf(onto);
            copied = source;
            CSequentialPoint moved = listOf(onto);
            CSequentialPoint taken = listOf(from);
            moved = std::move(taken);
            for (const CSequentialPoint* list : {&copied, &moved}) {
                EXPECT_EQ(PtsOf(source), PtsOf(*list));
                EXPECT_EQ(NodeFlagsOf(source), NodeFlagsOf(*list));
            }
            EXPECT_TRUE(taken.IsEmpty());
            taken.AddPt(CDataPoint(5, 5, true));  // a moved-from list is usable
            EXPECT_EQ(std::vector<Dbxy>{Dbxy(5, 5)}, PtsOf(taken));
        }
        CSequentialPoint movedNew(listOf(from));
        EXPECT_EQ(PtsOf(source), PtsOf(movedNew));
        EXPECT_EQ(NodeFlagsOf(source), NodeFlagsOf(CSequentialPoint(source)));
    }
}

TEST(SequentialPoint, PointRecordsRoundTrip)
{
    CSequentialPoint list;
    list.AddPt(CDataPoint(1.5, -2, true));
    list.AddPt(CDataPoint(3, 4, false));
    std::vector<TaggedValue> values;
    list.Write(values);
    // Each point is written as tag 10, then x as tag 12, y as tag 13 and the node flag as tag 14,
    // then tag 11.
    ExpectRecords({Mark(10), Dbl(12, 1.5), Dbl(13, -2), Flag(14, true), Mark(11),
                   Mark(10), Dbl(12, 3), Dbl(13, 4), Flag(14, false), Mark(11)},
                  values);
    CSequentialPoint back;
    back.Read(WholeBlock(values));
    ExpectPts(PtsOf(list), PtsOf(back));
    EXPECT_EQ(NodeFlagsOf(list), NodeFlagsOf(back));

    // Absent values: coordinates 0, not a node.
    const std::vector<TaggedValue> sparse = {TaggedValue(10), TaggedValue(13, 7.0), TaggedValue(11)};
    CSequentialPoint partial;
    partial.Read(WholeBlock(sparse));
    ExpectPts({{0, 7}}, PtsOf(partial));
    EXPECT_FALSE(partial[0].IsNode());
}

TEST(SequentialPoint, WrittenAndOtherPointRecordsReadAlike)
{
    using V = std::vector<TaggedValue>;
    const V written1 = {TaggedValue(10), TaggedValue(12, 1.0), TaggedValue(13, 2.0), TaggedValue(14, true),
                        TaggedValue(11)};
    const V written2 = {TaggedValue(10), TaggedValue(12, 3.0), TaggedValue(13, 4.0), TaggedValue(14, false),
                        TaggedValue(11)};
    auto concat = [](std::initializer_list<V> parts) {
        V all;
        for (const V& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        const char* name;
        V values;
        std::vector<Dbxy> pts;
        std::vector<bool> nodes;
    };
    const std::vector<Case> cases = {
        {"records of the object around the points", concat({{TaggedValue(8, 1)}, written1, written2,
                                                             {TaggedValue(62, 0.5)}}),
         {{1, 2}, {3, 4}}, {true, false}},
        {"a sparse record between written ones", concat({written1, {TaggedValue(10), TaggedValue(13, 7.0),
                                                                    TaggedValue(11)}, written2}),
         {{1, 2}, {0, 7}, {3, 4}}, {true, false, false}},
        {"a coordinate stored as a whole number reads as 0",
         {TaggedValue(10), TaggedValue(12, 5), TaggedValue(13, 2.0), TaggedValue(14, true), TaggedValue(11)},
         {{0, 2}}, {true}},
        {"the flag before the coordinates",
         {TaggedValue(10), TaggedValue(14, true), TaggedValue(12, 1.0), TaggedValue(13, 2.0), TaggedValue(11)},
         {{1, 2}}, {true}},
        {"a point record never closed", concat({written1, {TaggedValue(10), TaggedValue(12, 9.0)}}),
         {{1, 2}}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> ends = IndexBlockEnds(c.values);
        const int last = static_cast<int>(c.values.size()) - 1;
        // Each case is read twice: once scanning for the record ends, and once with the ends
        // indexed in advance. Both reads must give the same points.
        for (const std::vector<int>* pEnds : {static_cast<const std::vector<int>*>(nullptr), &ends}) {
            CSequentialPoint list;
            list.Read(TaggedValueBlock(&c.values, 0, last, pEnds));
            ExpectPts(c.pts, PtsOf(list));
            EXPECT_EQ(c.nodes, NodeFlagsOf(list));
        }
    }
}

TEST(SequentialPoint, DiagonalCross)
{
    CRecordingDC dc;
    // The box runs from left 0 to right 2 and from top 1 to bottom -1. The cross is drawn top left
    // to bottom right, then top right to bottom left.
    DrawDiagonalCross(&dc, CPen{PS_SOLID, 0, 1}, DbRect(0, 2, 1, -1));
    using Seg = std::pair<CPoint, CPoint>;
    EXPECT_EQ((std::vector<Seg>{{Logic(0, 1), Logic(2, -1)}, {Logic(2, 1), Logic(0, -1)}}), dc.Segments());
}
