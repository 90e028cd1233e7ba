/*
 * Exercises the polyline, point, circle and composite drawing objects through their public
 * methods. The tests cover outline construction, snap (catch) points, bounding boxes, record
 * writing and reading, drawing into a recording device context, transforms and the property-page
 * edits that feed back into an object. The helpers in the anonymous namespace build circle
 * parameters, measure outline segments and capture the circle edits an object reports to the
 * services scope. Tests that touch a property page open a page-map scope first, so the global
 * property map can route a changed value back to its object.
 */
#include "core/propertie.h"
#include "core/propertygrid.h"
#include "core/tests/pagemapscope.h"
#include "objects/objcircle.h"
#include "objects/objcomposite.h"
#include "objects/objpline.h"
#include "objects/objpoint.h"
#include "objects/tests/objtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Fills every field of a CCirclePar so each test states only radius and edge count. The defaults
// give a closed full turn from 0 to 360 degrees around the origin.
CCirclePar Circle(double r, int edges, Dbxy centre = {}, bool bClosed = true, double a0 = 0, double a1 = 360)
{
    CCirclePar par;
    par.m_CenterPt = centre;
    par.m_Radius = r;
    par.m_EdgeCnt = edges;
    par.m_bClosed = bClosed;
    par.m_StartAngle = a0;
    par.m_EndAngle = a1;
    return par;
}

// Lengths of all segments of the outline.
std::vector<double> EdgeLengths(const CObjBase& obj)
{
    std::vector<double> lengths;
    const std::vector<Dbxy> pts = PtsOf(obj.GetPtList());
    // With n points there are n - 1 segments, so the loop starts at the second point, and an empty
    // or one-point outline yields an empty vector.
    for (size_t i = 1; i < pts.size(); ++i)
        lengths.push_back(CalDistance(pts[i - 1], pts[i]));
    return lengths;
}

// Records the circle edits handed to the undo history.
struct CCircleEdit {
    double m_OldRadius, m_NewRadius;
    int m_OldEdges, m_NewEdges;
};
// Overrides only the circle-edit hook of the objects services scope. The tests create one before
// the edits they want to observe and then read m_Edits in call order.
class CCircleEditLog : public CObjectsServicesScope {
public:
    bool RecordCircleEdit(CObjCircle&, double oldRadius, int oldEdges, double newRadius, int newEdges) override
    {
        // Aggregate initialisation follows the declaration order of CCircleEdit (old radius, new
        // radius, old edges, new edges), which differs from the parameter order, so the arguments
        // are regrouped here.
        m_Edits.push_back({oldRadius, newRadius, oldEdges, newEdges});
        return false;  // recorded only: the circle rebuilds itself
    }
    std::vector<CCircleEdit> m_Edits;
};

} // namespace

// ---------------------------------------------------------------- polyline

TEST(ObjPline, RectangleBySizeAndByEdges)
{
    CObjPline rect;
    rect.CreatRectBySize(0, 0, 10, 5);
    // The outline starts at the given corner, runs up the left side, across the top and down the
    // right, and repeats the start to close: five points for four sides.
    ExpectPts({{0, 0}, {0, 5}, {10, 5}, {10, 0}, {0, 0}}, PtsOf(rect.GetPtList()));
    EXPECT_EQ(std::vector<bool>(5, true), NodeFlagsOf(rect.GetPtList()));
    // Snap points are the midpoints of the four sides, e.g. (0, 2.5) halfway up the left edge of
    // height 5.
    ExpectPts({{0, 2.5}, {5, 5}, {5, 0}, {10, 2.5}}, PtsOf(rect.GetCatchPtList()));
    const DbRect box = rect.GetRect();
    EXPECT_DOUBLE_EQ(0, box.left);
    EXPECT_DOUBLE_EQ(10, box.right);
    // Y grows upwards, so top holds the larger y.
    EXPECT_DOUBLE_EQ(5, box.top);
    EXPECT_DOUBLE_EQ(0, box.bottom);

    // A second CreatRectBySize discards the previous outline, so the count stays at five.
    rect.CreatRectBySize(1, 1, 1, 1);  // replaces
    EXPECT_EQ(5, rect.GetPtCnt());

    CObjPline edges;
    edges.CreatRectByEdges(0, 10, 5, 0);
    ExpectPts({{0, 0}, {0, 5}, {10, 5}, {10, 0}, {0, 0}}, PtsOf(edges.GetPtList()));
    // CreatRectByEdges adds to the existing list instead, so two calls give ten points, closing
    // points included.
    edges.CreatRectByEdges(0, 10, 5, 0);  // appends
    EXPECT_EQ(10, edges.GetPtCnt());
}

TEST(ObjPline, LineSnapPointsAndAppending)
{
    CObjPline line;
    line.CreatLine(0, 0, 4, 2);
    ExpectPts({{0, 0}, {4, 2}}, PtsOf(line.GetPtList()));
    // A straight line gets one snap point, its midpoint (2, 1), and that point is marked as a
    // node.
    ExpectPts({{2, 1}}, PtsOf(line.GetCatchPtList()));
    EXPECT_TRUE(line.GetCatchPtList()[0].IsNode());

    line.AddPt(CDataPoint(4, 6, false));
    // Adding a point does not refresh the snap points. UpdateCatchPts recomputes them, adding the
    // new segment's midpoint (4, 4) after the first.
    line.UpdateCatchPts();
    ExpectPts({{2, 1}, {4, 4}}, PtsOf(line.GetCatchPtList()));

    CObjPline joined;
    Sptr<CObjBase> other(MakePline({{0, 0}, {1, 0}}));
    // With true the other object's points are appended in reverse, so (0,0)-(1,0) arrives as (1,0)
    // then (0,0). With false the line follows in its own order, and its last point keeps its
    // non-node flag.
    joined.AppendObjPts(other, true);
    joined.AppendObjPts(line, false);
    ExpectPts({{1, 0}, {0, 0}, {0, 0}, {4, 2}, {4, 6}}, PtsOf(joined.GetPtList()));
    EXPECT_EQ((std::vector<bool>{true, true, true, true, false}), NodeFlagsOf(joined.GetPtList()));
    EXPECT_EQ("多线段", joined.GetTypeName());
}

TEST(ObjPline, CutOffsetPageEditsTheObject)
{
    // The page map must exist for the created page's items to be routed back to this line when
    // they change.
    CPageMapScope pageMap;
    CObjPline line;
    std::unique_ptr<CPropertyGridProperty> pPage(line.CreatSpecialProperty(nullptr));
    ASSERT_NE(nullptr, pPage);
    EXPECT_EQ("特殊属性", pPage->GetName());
    ASSERT_EQ(2u, pPage->GetSubItemsCount());
    CPropertyGridProperty* pX = pPage->GetSubItem(0);
    EXPECT_EQ("切割偏移X", pX->GetName());
    EXPECT_EQ("区域内的切割偏移x(单位:mm)", pX->GetDescription());
    EXPECT_EQ("切割偏移Y", pPage->GetSubItem(1)->GetName());
    pX->SetValue(2.5);
    // Setting the item's value alone does not reach the object; the property map's change handler
    // writes it into the cut offset.
    g_DrawPropertieMap.OnPropertyChanged(pX);
    EXPECT_DOUBLE_EQ(2.5, line.GetCutOffset_x());
}

// ---------------------------------------------------------------- point

TEST(ObjPoint, TwoCornersAroundThePosition)
{
    CObjPoint pt;
    pt.SetPt(3, 4);
    // A point is stored as two non-node corners 0.01 off the position, top-left and bottom-right.
    // Its centre, point data and transforms use the position itself.
    ExpectPts({{2.99, 4.01}, {3.01, 3.99}}, PtsOf(pt.GetPtList()));
    EXPECT_EQ((std::vector<bool>{false, false}), NodeFlagsOf(pt.GetPtList()));
    ExpectPts({{3, 4}}, {pt.GetCenterPt()});
    std::vector<std::vector<Dbxy>> data;
    pt.CollectPtData(data);
    ASSERT_EQ(1u, data.size());
    ExpectPts({{3, 4}}, data[0]);
    EXPECT_EQ("点", pt.GetTypeName());

    CTransformPar move;
    move.m_Offset_x = 1;
    pt.Transform(move);
    // An x offset of 1 moves the centre from (3, 4) to (4, 4).
    ExpectPts({{4, 4}}, {pt.GetCenterPt()});
}

TEST(ObjPoint, RecordsCarryThePositionOnly)
{
    CObjPoint pt;
    pt.SetPt(3, 4);
    std::vector<TaggedValue> values;
    pt.WriteData(values);
    // Only the x and y values are written, under tags 12 and 13.
    ExpectRecords({Dbl(12, 3), Dbl(13, 4)}, values);

    CObjPoint back;
    back.ReadData(WholeBlock(values));
    ExpectPts({{3, 4}}, {back.GetCenterPt()});
    // Reading rebuilds both corners from the position, so the count is two again.
    EXPECT_EQ(2, back.GetPtCnt());

    // A block without the position tags leaves the point at the origin.
    const std::vector<TaggedValue> bare = {TaggedValue(8, 2)};
    CObjPoint origin;
    origin.ReadData(WholeBlock(bare));
    ExpectPts({{0, 0}}, {origin.GetCenterPt()});
}

TEST(ObjPoint, CrossOfScreenConstantSizeEvenWhenInvisible)
{
    g_pGlobalDrawMgr->SetViewZoom(1.0);
    CObjPoint pt;
    pt.SetPt(0, 0);
    // Draw respects visibility and records nothing. DrawWithPen below still draws the cross of the
    // selected point while it is hidden.
    pt.SetVisible(false);
    CRecordingDC dc;
    pt.Draw(&dc);
    EXPECT_TRUE(dc.Ops().empty());
    pt.SetSelected(true);
    pt.DrawWithPen(&dc, CPen{PS_SOLID, 0, 5});
    // The diagonals of a square of half size 0.8 x 6 pixels; no node marks.
    using Seg = std::pair<CPoint, CPoint>;
    // At zoom 1 the half size h is in drawing units. Each diagonal spans 2h, which maps to 9
    // logical units across.
    const double h = 0.8 * 0.0006;
    EXPECT_EQ((std::vector<Seg>{{Logic(-h, h), Logic(h, -h)}, {Logic(h, h), Logic(-h, -h)}}), dc.Segments());
    EXPECT_EQ(9, dc.Segments()[0].second.x - dc.Segments()[0].first.x);
    EXPECT_EQ(4u, dc.Ops().size());
}

// ---------------------------------------------------------------- circle

TEST(ObjCircle, BuildsByEdgeCount)
{
    // Each case gives the parameters, the expected point count with the closing point, the edge
    // count the circle reports and the angle of the first step.
    struct Case {
        const char* name;
        CCirclePar par;
        size_t ptCnt;  // the closing point included
        int edges;     // as recorded
        double firstStep;  // degrees between the first two points
    };
    // Below 360 edges the step is whole degrees. For 7 edges, 360 / 7 = 51.4 is cut to 51, and
    // points 0, 51, ..., 357 make eight plus the closing one. The automatic 31 edges give 11.6 cut
    // to 11 and 34 points. From 360 edges up, the step is 360 / edges, e.g. 0.36 for 1000.
    const Case cases[] = {
        {"4 edges", Circle(1, 4), 5, 4, 90},
        {"7 edges: 51-degree steps up to 357", Circle(1, 7), 9, 7, 51},
        {"32 edges: 11-degree steps up to 352", Circle(1, 32), 34, 32, 11},
        {"0: automatic count for r = 1 (31 edges, 11-degree steps)", Circle(1, 0), 34, 31, 11},
        {"-5: automatic count too", Circle(1, -5), 34, 31, 11},
        {"360 edges", Circle(1, 360), 361, 360, 1},
        {"720 edges: half-degree steps", Circle(1, 720), 721, 720, 0.5},
        {"1000 edges", Circle(1, 1000), 1001, 1000, 0.36},
        {"open half arc of 8 edges", Circle(1, 8, {}, false, 0, 180), 4, 8, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjCircle circle;
        circle.Creat(c.par);
        const std::vector<Dbxy> pts = PtsOf(circle.GetPtList());
        ASSERT_EQ(c.ptCnt, pts.size());
        EXPECT_EQ(c.edges, circle.GetEdgeCnt());
        EXPECT_EQ(c.edges, circle.GetPageEdgeCnt());
        // The first point lies at 0 degrees around the origin centre, so the angle of the second
        // point is the first step.
        EXPECT_NEAR(c.firstStep, CalLineAngle(Dbxy(), pts[1]), 1e-9);
        // Only the first point starts a stroke; every later point continues it.
        EXPECT_TRUE(circle.GetPtList()[0].IsNode());
        for (size_t i = 1; i < pts.size(); ++i)
            EXPECT_FALSE(circle.GetPtList()[static_cast<int>(i)].IsNode()) << i;
        // Open arcs do not return to their start, so only closed cases compare the first and last
        // points.
        if (c.par.m_bClosed)
            ExpectPts({pts.front()}, {pts.back()});
    }
}

TEST(ObjCircle, SquareWithCornersOnTheAxes)
{
    CObjCircle circle;
    circle.Creat(Circle(1, 4));
    // With four edges the corners sit on the axes at 0, 90, 180 and 270 degrees; the tolerance
    // absorbs the cosine and sine rounding.
    ExpectPts({{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}}, PtsOf(circle.GetPtList()), 1e-12);
    // The only snap point is the centre.
    ExpectPts({{0, 0}}, PtsOf(circle.GetCatchPtList()));
    EXPECT_TRUE(circle.GetCatchPtList()[0].IsNode());
    EXPECT_DOUBLE_EQ(1, circle.GetRadius());
    EXPECT_DOUBLE_EQ(2, circle.GetDiameter());
    EXPECT_DOUBLE_EQ(2, circle.GetPageDiameter());
    EXPECT_EQ("圆", circle.GetTypeName());
}

TEST(ObjCircle, CircleWithMoreThan360EdgesEndsAndIsRegular)
{
    for (int edges : {361, 720, 1000, 4097}) {
        SCOPED_TRACE(edges);
        CObjCircle circle;
        circle.Creat(Circle(10, edges, {2, 3}));
        // There are edges + 1 points because the last one repeats the first.
        ASSERT_EQ(edges + 1, circle.GetPtCnt());
        const std::vector<double> lengths = EdgeLengths(circle);
        // Every chord of a regular n-gon of radius r has length 2 r sin(pi / n), about 0.174 for
        // 361 edges of radius 10. Equal lengths show the steps are even and the polygon closes on
        // its start.
        const double expected = 2 * 10 * std::sin(std::numbers::pi / edges);
        for (double len : lengths)
            ASSERT_NEAR(expected, len, 1e-9);
    }
}

TEST(ObjCircle, AbsurdEdgeCountsAreHeldToTheMostPointsOfOneCircle)
{
    CObjCircle circle;
    // Two billion edges would need as many points; the build is held to kMaxArcPtCnt plus the
    // closing point.
    circle.Creat(Circle(10, 2000000000, {0, 0}));
    EXPECT_EQ(kMaxArcPtCnt + 1, circle.GetPtCnt());
}

TEST(ObjCircle, AutomaticCountAboveOneTurnOfWholeDegreesStillEnds)
{
    // Radius 20 at the defaults: 628 edges, more than whole degrees can step.
    CObjCircle circle;
    circle.Creat(Circle(20, 0));
    EXPECT_EQ(628, circle.GetEdgeCnt());
    // The 628 edges are built with fractional steps: 628 points plus the closing one.
    EXPECT_EQ(629, circle.GetPtCnt());
}

TEST(ObjCircle, ZeroRadiusAndDegenerateAngles)
{
    CObjCircle dot;
    dot.Creat(Circle(0, 4, {3, 3}));
    // Radius zero still emits the four edges and the closing point, all at the centre.
    ExpectPts({{3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}}, PtsOf(dot.GetPtList()));

    CObjCircle none;
    none.Creat(Circle(1, 4, {}, true, 90, 90));
    // Equal start and end angles span nothing and build no points, though the centre snap point
    // remains.
    EXPECT_EQ(0, none.GetPtCnt());
    EXPECT_EQ(1, none.GetCatchPtList().GetCount());
    // An infinite end angle also builds no points.
    none.Creat(Circle(1, 4, {}, true, 0, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(0, none.GetPtCnt());
}

TEST(ObjCircle, ReCreatAroundTheBoxCentreAndByDiameter)
{
    CObjCircle circle;
    circle.CreatByDiameter(10, 4);
    EXPECT_DOUBLE_EQ(5, circle.GetRadius());
    ExpectPts({{0, 0}}, {circle.GetCenterPt()});

    CTransformPar stretch;
    stretch.m_Type = CTransformPar::STRETCH;
    // Stretching from base x = -5 by a size difference of 10 on an old size of 10 doubles the
    // width. The box then spans 20 units, half width 10.
    stretch.m_BasePt = {-5, 0};
    stretch.m_OldSize = 10;
    stretch.m_SizeDiff = 10;
    circle.Transform(stretch);  // an ellipse-shaped polygon, the radius stays
    EXPECT_DOUBLE_EQ(5, circle.GetRadius());
    EXPECT_NEAR(10, circle.GetRect().Width() / 2, 1e-9);
    // ReCreat rebuilds a circle of radius 2 and 8 edges around the box centre (5, 0), giving a
    // width of 4.
    circle.ReCreat(2, 8);
    ExpectPts({{5, 0}}, {circle.GetCenterPt()});
    EXPECT_NEAR(4, circle.GetRect().Width(), 1e-9);
    EXPECT_EQ(8, circle.GetEdgeCnt());
}

TEST(ObjCircle, PageEditRebuildsAndIsRecorded)
{
    CCircleEditLog log;
    CObjCircle circle;
    circle.Creat(Circle(5, 12, {1, 1}));

    // SetPagePar takes radius, diameter and edge count as the page shows them. Values equal to the
    // built ones record nothing.
    circle.SetPagePar(5, 10, 12);  // nothing changed
    circle.OnSpecialPropertyChanged();
    EXPECT_TRUE(log.m_Edits.empty());

    circle.SetPagePar(5, 20, 12);  // a diameter edit wins over the radius
    circle.OnSpecialPropertyChanged();
    // Diameter 20 becomes radius 10. It is recorded as one edit from radius 5 to 10 with the edge
    // count unchanged, and the centre stays at (1, 1).
    ASSERT_EQ(1u, log.m_Edits.size());
    EXPECT_DOUBLE_EQ(5, log.m_Edits[0].m_OldRadius);
    EXPECT_DOUBLE_EQ(10, log.m_Edits[0].m_NewRadius);
    EXPECT_EQ(12, log.m_Edits[0].m_OldEdges);
    EXPECT_EQ(12, log.m_Edits[0].m_NewEdges);
    EXPECT_DOUBLE_EQ(10, circle.GetRadius());
    ExpectPts({{1, 1}}, {circle.GetCenterPt()}, 1e-9);

    // The diameter now equals the previous page value of 20, so the changed radius 3 and edge
    // count 6 are the ones applied.
    circle.SetPagePar(3, 20, 6);
    circle.OnSpecialPropertyChanged();
    EXPECT_DOUBLE_EQ(3, circle.GetRadius());
    EXPECT_EQ(6, circle.GetEdgeCnt());
}

TEST(ObjCircle, PageShowsThePageValues)
{
    CPageMapScope pageMap;
    CObjCircle circle;
    circle.Creat(Circle(5, 16));
    std::unique_ptr<CPropertyGridProperty> pPage(circle.CreatSpecialProperty(nullptr));
    // The page has three items, in the order radius, diameter, edge count.
    ASSERT_EQ(3u, pPage->GetSubItemsCount());
    EXPECT_EQ("半径", pPage->GetSubItem(0)->GetName());
    EXPECT_EQ(CPropValue(5.0), pPage->GetSubItem(0)->GetValue());
    EXPECT_EQ("直径", pPage->GetSubItem(1)->GetName());
    EXPECT_EQ("边数", pPage->GetSubItem(2)->GetName());
    EXPECT_EQ(CPropValue(16), pPage->GetSubItem(2)->GetValue());
    pPage->GetSubItem(2)->SetValue(2);
    // Routing the change through the property map stores the new count in the page value.
    g_DrawPropertieMap.OnPropertyChanged(pPage->GetSubItem(2));
    EXPECT_EQ(2, circle.GetPageEdgeCnt());
}

TEST(ObjCircle, LoadedValuesBecomeTheBuiltOnes)
{
    CObjCircle circle;
    circle.Creat(Circle(2, 4));
    std::vector<TaggedValue> values;
    circle.WriteData(values);
    CObjCircle back;
    // Reading the block back rebuilds the circle: four edges of radius 2 give five points and a
    // diameter of 4.
    back.ReadData(WholeBlock(values));
    EXPECT_EQ(5, back.GetPtCnt());
    EXPECT_DOUBLE_EQ(2, back.GetRadius());
    EXPECT_DOUBLE_EQ(4, back.GetDiameter());
    EXPECT_EQ(4, back.GetEdgeCnt());
    // A page edit to the same values pushes nothing.
    CCircleEditLog log;
    // The log is created after the read, so only this notification can reach it.
    back.OnSpecialPropertyChanged();
    EXPECT_TRUE(log.m_Edits.empty());
}

// ---------------------------------------------------------------- composite

TEST(ObjComposite, EmptyCompositeHasNoBoxNoDataAndIsNeverHit)
{
    CObjComposite comp;
    EXPECT_TRUE(comp.GetRect().IsEmpty());
    std::vector<std::vector<Dbxy>> data;
    comp.CollectPtData(data);
    EXPECT_TRUE(data.empty());
    // With no children, the composite is hit under neither flag.
    EXPECT_FALSE(comp.IsInRect(DbRect(-10, 10, 10, -10), true));
    EXPECT_FALSE(comp.IsInRect(DbRect(-10, 10, 10, -10), false));
    EXPECT_EQ("组合对象", comp.GetTypeName());
}

TEST(ObjComposite, ChildrenDecideHitsBoxAndSelection)
{
    CObjComposite comp;
    comp.GetObjList().AddNewObj(MakePline({{0, 0}, {1, 1}}));
    comp.GetObjList().AddNewObj(MakePline({{20, 20}, {21, 21}}));
    EXPECT_TRUE(comp.IsInRect(DbRect(-1, 2, 2, -1), true));  // one child wholly inside is enough
    // Neither child lies in the 5..6 box, so the composite is not hit.
    EXPECT_FALSE(comp.IsInRect(DbRect(5, 6, 6, 5), false));
    const DbRect box = comp.GetRect();
    // The box is the union of the children: left 0 from the first, top 21 from the second.
    EXPECT_DOUBLE_EQ(0, box.left);
    EXPECT_DOUBLE_EQ(21, box.top);

    comp.GetObjList().GetObjVec()[1]->SetLocked(true);
    // Selecting the composite passes the selection to each child that is not locked.
    comp.SetSelected(true);
    EXPECT_TRUE(comp.IsSelected());
    EXPECT_TRUE(comp.GetObjList().GetObjVec()[0]->IsSelected());
    EXPECT_FALSE(comp.GetObjList().GetObjVec()[1]->IsSelected());  // its own lock applies
    comp.SetSelected(false);
    EXPECT_FALSE(comp.GetObjList().GetObjVec()[0]->IsSelected());

    std::vector<std::vector<Dbxy>> data;
    comp.CollectPtData(data);
    // Point data comes as one list per child, in child order.
    ASSERT_EQ(2u, data.size());
    ExpectPts({{20, 20}, {21, 21}}, data[1]);
}

TEST(ObjComposite, MoveAndRotateCarryTheBasePoints)
{
    CObjComposite comp;
    comp.SetBasePt(1, 1);
    // The second base point lies 10 to the right of the first.
    ExpectPts({{1, 1}, {11, 1}}, {comp.GetBasePt(), comp.GetSecondPt()});
    comp.GetObjList().AddNewObj(MakePline({{0, 0}, {1, 0}}));

    CTransformPar move;
    move.m_Offset_x = 1;
    move.m_Offset_y = 2;
    // A move shifts both base points and every child by (1, 2).
    comp.Transform(move);
    ExpectPts({{2, 3}, {12, 3}}, {comp.GetBasePt(), comp.GetSecondPt()});
    ExpectPts({{1, 2}, {2, 2}}, PtsOf(comp.GetObjList().GetObjVec()[0]->GetPtList()));

    CTransformPar mirror;
    mirror.m_Type = CTransformPar::MIRROR;
    // A default mirror negates the children's x, turning (1, 2) into (-1, 2), and leaves the base
    // points where they were.
    comp.Transform(mirror);
    ExpectPts({{2, 3}, {12, 3}}, {comp.GetBasePt(), comp.GetSecondPt()});
    ExpectPts({{-1, 2}, {-2, 2}}, PtsOf(comp.GetObjList().GetObjVec()[0]->GetPtList()));

    CTransformPar rotate;
    rotate.m_Type = CTransformPar::ROTATE;
    rotate.m_Angle = 90;
    // A 90-degree rotation about the origin turns base point (2, 3) into (-3, 2) and second point
    // (12, 3) into (-3, 12).
    comp.Transform(rotate);
    ExpectPts({{-3, 2}, {-3, 12}}, {comp.GetBasePt(), comp.GetSecondPt()});
}

TEST(ObjComposite, CloneClonesTheChildren)
{
    CObjComposite comp;
    comp.SetBasePt(4, 5);
    comp.GetObjList().AddNewObj(MakePline({{0, 0}, {1, 0}}));
    std::unique_ptr<CObjBase> pClone(comp.Clone());
    auto* pCopy = dynamic_cast<CObjComposite*>(pClone.get());
    ASSERT_NE(nullptr, pCopy);
    ExpectPts({{4, 5}}, {pCopy->GetBasePt()});
    ASSERT_EQ(1, pCopy->GetObjList().GetCount());
    // The copy holds its own child object, so editing it leaves the original's points unchanged.
    EXPECT_NE(comp.GetObjList().GetObjVec()[0].GetPtr(), pCopy->GetObjList().GetObjVec()[0].GetPtr());
    pCopy->GetObjList().GetObjVec()[0]->SetNodePt(0, 9, 9);
    ExpectPts({{0, 0}, {1, 0}}, PtsOf(comp.GetObjList().GetObjVec()[0]->GetPtList()));
}

TEST(ObjComposite, StrokePointsBuildPolylines)
{
    CObjComposite comp;
    comp.AddStrokePt(CDataPoint(5, 5));  // no child yet: dropped
    // A node point starts a new polyline child; later non-node points extend the last child.
    comp.AddStrokePt(CDataPoint(0, 0, true));
    comp.AddStrokePt(CDataPoint(1, 0));
    comp.AddStrokePt(CDataPoint(2, 2, true));
    comp.AddStrokePt(CDataPoint(3, 2));
    ASSERT_EQ(2, comp.GetObjList().GetCount());
    ExpectPts({{0, 0}, {1, 0}}, PtsOf(comp.GetObjList().GetObjVec()[0]->GetPtList()));
    EXPECT_EQ(CObjBase::OBJ_PLINE, comp.GetObjList().GetObjVec()[1]->GetType());
}

TEST(ObjComposite, SegmentsOfAllChildrenWithSnapPoints)
{
    CObjComposite comp;
    auto* pLine = new CObjPline;
    pLine->CreatLine(0, 0, 2, 0);
    pLine->SetSelected(true);
    comp.GetObjList().AddNewObj(pLine);
    std::vector<DbLine> lines;
    comp.GetLinesInRect(lines, DbRect(0.5, 1.5, 1, -1), false);
    EXPECT_EQ(2u, lines.size());  // the segment and its midpoint, whatever the flag and the selection
}

TEST(ObjComposite, UpdateHandsTheSelectionToTheChildren)
{
    CObjComposite comp;
    comp.GetObjList().AddNewObj(MakePline({{0, 0}, {1, 0}}));
    // Calling the base SetSelected marks only the composite itself; Update then hands the flag on
    // to the children.
    comp.CObjBase::SetSelected(true);
    comp.Update();
    EXPECT_TRUE(comp.GetObjList().GetObjVec()[0]->IsSelected());
}
