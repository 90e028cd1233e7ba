/*
 * Table-driven tests pin down the shared geometry helpers: tolerance comparisons, digit counts,
 * boxes, angles, segment crossings, arc sampling, number parsing and byte packing. Most tests loop
 * over an array of inputs and expected results, and label each check with SCOPED_TRACE or a
 * streamed name so a failure names its case. Arc tests use the GeometryArc fixture, which samples
 * arcs around a fixed off-origin centre and clears any installed core services after each test.
 * The two tests at the end check that point counts stay within kMaxArcPtCnt even for absurd
 * counts, radii and spans.
 */
#include "core/geometry.h"

#include "core/coreservices.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNear = 1e-9;

// Compares each coordinate within tol, which defaults to 1e-9, and prints both whole points on
// failure so a near miss shows which axis drifted.
void ExpectNearPt(const Dbxy& expected, const Dbxy& actual, double tol = kNear)
{
    EXPECT_NEAR(expected.x, actual.x, tol) << "expected (" << expected.x << ", " << expected.y << ") got ("
                                           << actual.x << ", " << actual.y << ")";
    EXPECT_NEAR(expected.y, actual.y, tol) << "expected (" << expected.x << ", " << expected.y << ") got ("
                                           << actual.x << ", " << actual.y << ")";
}

// Uses ULP-level equality, not a tolerance. The argument order is left, right, top, bottom, the
// same order the DbRect constructor takes throughout these tests, with top as the larger y.
void ExpectRect(const DbRect& r, double left, double right, double top, double bottom)
{
    EXPECT_DOUBLE_EQ(left, r.left);
    EXPECT_DOUBLE_EQ(right, r.right);
    EXPECT_DOUBLE_EQ(top, r.top);
    EXPECT_DOUBLE_EQ(bottom, r.bottom);
}

// ---------------------------------------------------------------- tolerance and numbers

TEST(GeometryNumber, StrictAndInclusiveTolerances)
{
    struct Case {
        double a, b;
        bool bDbEqual, bEqual;
    };
    // The table separates two rules at the 0.00001 boundary. IsDbEqual and Dbxy's == are strict
    // and reject a difference of exactly 0.00001. IsEqual, IsZero and IsZeroPt include the
    // boundary. Both rules accept 0.000009, and both reject 0.000011.
    const Case cases[] = {
        {0.0, 0.00001, false, true},  // exactly the tolerance: only IsEqual accepts it
        {0.0, -0.00001, false, true},
        {0.0, 0.000009, true, true},
        {0.0, 0.000011, false, false},
        {5.0, 5.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(c.bDbEqual, IsDbEqual(c.a, c.b));
        EXPECT_EQ(c.bEqual, IsEqual(c.a, c.b));
        EXPECT_EQ(c.bEqual, IsZero(c.b - c.a));
        EXPECT_EQ(c.bDbEqual, Dbxy(c.a, 1.0) == Dbxy(c.b, 1.0));
        EXPECT_EQ(c.bDbEqual, Dbxy(1.0, c.a) == Dbxy(1.0, c.b));
        EXPECT_EQ(c.bEqual, IsZeroPt(c.b - c.a, 0.0));
        EXPECT_EQ(c.bEqual, IsZeroPt(0.0, c.b - c.a));
    }
    // These overloads take their own tolerance and include it: |1.5 - 1.0| = 0.5 passes, but 0.6
    // fails. A point fails as soon as either axis exceeds the tolerance.
    EXPECT_TRUE(IsEqualTol(1.0, 1.5, 0.5));
    EXPECT_FALSE(IsEqualTol(1.0, 1.6, 0.5));
    EXPECT_TRUE(IsPtEqualTol(0, 0, 0.5, -0.5, 0.5));
    EXPECT_FALSE(IsPtEqualTol(0, 0, 0.5, 0.6, 0.5));
    EXPECT_FALSE(IsPtEqualTol(0, 0, 0.6, 0.5, 0.5));
}

TEST(GeometryNumber, RangeAndDigitCount)
{
    // Both ends of the range count as inside.
    EXPECT_TRUE(IsInRange(1, 1, 3));
    EXPECT_TRUE(IsInRange(3, 1, 3));
    EXPECT_FALSE(IsInRange(0, 1, 3));
    EXPECT_FALSE(IsInRange(4, 1, 3));

    struct Case {
        int n, digits;
    };
    // The sign is not counted, so -120 has 3 digits and 0 has one. INT_MIN is expected to give 10
    // even though its magnitude does not fit in an int.
    const Case cases[] = {{0, 1}, {9, 1}, {10, 2}, {-9, 1}, {-120, 3}, {99999, 5}, {INT_MAX, 10}, {INT_MIN, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(c.digits, GetDigitCnt(c.n)) << c.n;
}

TEST(GeometryNumber, PointHelpers)
{
    Dbxy a(1, 2), b(3, 4);
    SwapPt(a, b);
    ExpectNearPt({3, 4}, a);
    ExpectNearPt({1, 2}, b);
    // A 3-4-5 triangle: dx 3 and dy 4 give 5 in either argument order. The midpoint of (1,1) and
    // (3,-3) is ((1+3)/2, (1-3)/2) = (2,-1).
    EXPECT_DOUBLE_EQ(5.0, CalDistance(1, 1, 4, 5));
    EXPECT_DOUBLE_EQ(5.0, CalDistance(Dbxy(4, 5), Dbxy(1, 1)));
    ExpectNearPt({2, -1}, GetMidPt(1, 1, 3, -3));
}

// ---------------------------------------------------------------- boxes

TEST(GeometryRect, DefaultBoxIsEmptyAndFirstPointReplacesIt)
{
    DbRect r;
    EXPECT_TRUE(r.IsEmpty());
    ExpectNearPt({0, 0}, r.GetCenterPt());
    EXPECT_DOUBLE_EQ(0.0, r.GetSize().w);
    EXPECT_DOUBLE_EQ(0.0, r.GetSize().h);

    // The first point replaces the default box instead of growing it. If it grew the box, the
    // result would stretch back towards the origin.
    ExtendRect(r, 5, 7);
    ExpectRect(r, 5, 5, 7, 7);
    EXPECT_TRUE(r.IsEmpty()); // flat on both axes, yet a real box: the next point grows it
    EXPECT_DOUBLE_EQ(0.0, r.GetSize().w);
    EXPECT_DOUBLE_EQ(0.0, r.GetSize().h);
    ExpectNearPt({5, 7}, r.GetCenterPt());

    ExtendRect(r, Dbxy(-1, 9));
    ExtendRect(r, 2, -3);
    // After (-1,9) and (2,-3), the box spans x from -1 to 5 and y from -3 to 9, so top holds 9 and
    // bottom holds -3.
    ExtendRect(r, 3, 3); // inside: no change
    ExpectRect(r, -1, 5, 9, -3);

    // A default DbRectSet starts with an empty box and no points.
    EXPECT_TRUE(DbRectSet().m_Rect.IsEmpty());
    EXPECT_TRUE(DbRectSet().m_PtVec.empty());
}

TEST(GeometryRect, SizeCentreAndEmptiness)
{
    struct Case {
        DbRect r;
        bool bEmpty;
        double w, h;        // GetSize
        double width, height;
        Dbxy centre;
    };
    // GetSize clamps a negative extent to 0, while Width and Height keep the sign of right-left
    // and top-bottom. IsEmpty is true only when both clamped sizes are 0. Each expected centre
    // equals the lower edge plus half the clamped size. For example, (4,0,2,0) gives min(4,0)+0 =
    // 0 in x and min(2,0)+2/2 = 1 in y.
    const Case cases[] = {
        {DbRect(0, 4, 2, 0), false, 4, 2, 4, 2, {2, 1}},
        {DbRect(4, 0, 0, 2), true, 0, 0, -4, -2, {0, 0}},   // inverted on both axes
        {DbRect(4, 0, 2, 0), false, 0, 2, -4, 2, {0, 1}},   // inverted in x only
        {DbRect(0, 4, 0, 2), false, 4, 0, 4, -2, {2, 0}},   // inverted in y only
        {DbRect(3, 3, 1, 1), true, 0, 0, 0, 0, {3, 1}},     // flat on both axes
        {DbRect(3, 3, 5, 1), false, 0, 4, 0, 4, {3, 3}},    // flat in x only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r.left << " " << c.r.right << " " << c.r.top << " " << c.r.bottom);
        EXPECT_EQ(c.bEmpty, c.r.IsEmpty());
        EXPECT_DOUBLE_EQ(c.w, c.r.GetSize().w);
        EXPECT_DOUBLE_EQ(c.h, c.r.GetSize().h);
        EXPECT_DOUBLE_EQ(c.width, c.r.Width());
        EXPECT_DOUBLE_EQ(c.height, c.r.Height());
        ExpectNearPt(c.centre, c.r.GetCenterPt());
    }
}

TEST(GeometryRect, BoxesAroundACentre)
{
    // InitByCenter puts the same half-size on every side: 10±3 in x and 20±3 in y. FromCenterSize
    // halves the width 4 and the height 6 separately, so x runs from 8 to 12 and y from 17 to 23.
    ExpectRect(DbRect::InitByCenter(10, 20, 3), 7, 13, 23, 17);
    const DbRect r = DbRect::FromCenterSize(10, 20, 4, 6);
    ExpectRect(r, 8, 12, 23, 17);
    ExpectNearPt({10, 17}, r.GetBottomCenterPt());
}

TEST(GeometryRect, UniteAddsTheCornersAsTheyAre)
{
    DbRect r;
    // Uniting into a default box takes the other box exactly as given, the same way the first
    // ExtendRect point does.
    UniteRect(r, DbRect(-1, 2, 3, -4));
    ExpectRect(r, -1, 2, 3, -4);
    // The four-number form widens only the sides it exceeds: right grows from 2 to 5, while 0 and
    // 1 already lie inside the x and y spans.
    UniteRect(r, 0, 5, 1, 0);
    ExpectRect(r, -1, 5, 3, -4);

    // An empty default box contributes its corners (0.1, 0) and (0, 0.1).
    DbRect p;
    // With p at x 5 and y 7, the default box's corners pull left to min(5, 0.1, 0) = 0 and bottom
    // to 0, while right and top stay at 5 and 7.
    ExtendRect(p, 5, 7);
    UniteRect(p, DbRect());
    ExpectRect(p, 0, 5, 7, 0);
}

TEST(GeometryRect, PointInBoxIncludesTheEdges)
{
    // The box spans x from 0 to 10 and y from -5 to 5. Points on an edge count as inside, and
    // 0.001 beyond an edge counts as outside.
    const DbRect box(0, 10, 5, -5);
    struct Case {
        double x, y;
        bool bIn;
    };
    const Case cases[] = {
        {0, 0, true},  {10, 0, true}, {5, 5, true},     {5, -5, true},  {0, 5, true},
        {5, 0, true},  {-0.001, 0, false}, {10.001, 0, false}, {5, 5.001, false}, {5, -5.001, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bIn, IsPtInRect(c.x, c.y, box.left, box.right, box.top, box.bottom)) << c.x << ", " << c.y;
        EXPECT_EQ(c.bIn, IsPtInRect(Dbxy(c.x, c.y), box)) << c.x << ", " << c.y;
    }
}

TEST(GeometryRect, RectCrossLooksAtTheSecondBoxsEdges)
{
    const DbRect a(0, 10, 10, 0);
    struct Case {
        const char* name;
        DbRect b;
        bool bAB, bBA;
    };
    // The expectations are one-sided. A second box that encloses a, or sticks out past three of
    // its sides, counts as crossing only when it is passed first. Overlaps that leave a corner of
    // each box in or on the other count in both orders.
    const Case cases[] = {
        {"b encloses a", DbRect(-5, 15, 15, -5), false, true},
        {"b encloses a, same x span", DbRect(0, 10, 15, -5), false, true},
        {"b encloses a, same y span", DbRect(-5, 15, 10, 0), false, true},
        {"same box", a, true, true},
        {"corner overlap", DbRect(5, 15, 15, 5), true, true},
        {"shared edge", DbRect(10, 20, 10, 0), true, true},
        {"shared corner", DbRect(10, 20, 20, 10), true, true},
        {"b sticks out on three sides", DbRect(5, 20, 15, -5), false, true},
        {"disjoint in x", DbRect(11, 20, 10, 0), false, false},
        {"disjoint in y", DbRect(0, 10, 30, 20), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bAB, IsRectCross(a, c.b)) << c.name;
        EXPECT_EQ(c.bBA, IsRectCross(c.b, a)) << c.name;
    }
}

TEST(GeometryRect, PlusShapedBoxesCross)
{
    struct Case {
        DbRect wide, tall;
    };
    // In these plus shapes neither box has a corner inside the other, yet both orders are expected
    // to report a crossing.
    const Case cases[] = {
        {DbRect(0, 10, 6, 4), DbRect(4, 6, 10, 0)},
        {DbRect(-100, 100, 1, -1), DbRect(-1, 1, 100, -100)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(IsRectCross(c.wide, c.tall));
        EXPECT_TRUE(IsRectCross(c.tall, c.wide));
    }
    // Near-misses of a plus sign stay apart.
    EXPECT_FALSE(IsRectCross(DbRect(0, 10, 6, 4), DbRect(11, 12, 10, 0)));
    // The tall box starts at y 11, above the wide box's top at 6.
    EXPECT_FALSE(IsRectCross(DbRect(0, 10, 6, 4), DbRect(4, 6, 20, 11)));
}

// ---------------------------------------------------------------- angles

TEST(GeometryAngle, RadianToAngleNegatesIntoHalfOpenRange)
{
    struct Case {
        double rad, deg;
    };
    // RadianToAngle negates, converts to degrees and wraps into (-180, 180]. So pi maps to -180
    // and then to 180, and -pi also maps to 180. 3pi/2 becomes -270 and wraps to 90. AngleToRadian
    // does not negate.
    const Case cases[] = {
        {0, 0}, {kPi, 180}, {-kPi, 180}, {-kPi / 2, 90}, {kPi / 2, -90}, {kPi / 4, -45}, {3 * kPi / 2, 90},
        {-3 * kPi / 2, -90},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.deg, RadianToAngle(c.rad), kNear) << c.rad;
    EXPECT_NEAR(kPi, AngleToRadian(180), kNear);
    EXPECT_NEAR(-kPi / 4, AngleToRadian(-45), kNear);
}

TEST(GeometryAngle, IncludedAngleFromVerticalRay)
{
    const Dbxy o(0, 0);
    // Turning clockwise from the upward ray to (1,0) gives +pi/2, which RadianToAngle then reports
    // as -90. Turning the other way to (-1,0) flips both signs.
    EXPECT_NEAR(kPi / 2, CalIncludedAngle(o, {0, 1}, {1, 0}), kNear);
    EXPECT_NEAR(-90, RadianToAngle(CalIncludedAngle(o, {0, 1}, {1, 0})), kNear);
    EXPECT_NEAR(-kPi / 2, CalIncludedAngle(o, {0, 1}, {-1, 0}), kNear);
    EXPECT_NEAR(90, RadianToAngle(CalIncludedAngle(o, {0, 1}, {-1, 0})), kNear);
    // Not normalised: from straight down to the lower left.
    EXPECT_NEAR(-kPi / 2 - 5 * kPi / 4, CalIncludedAngle(o, {0, -1}, {-1, -1}), kNear);
}

TEST(GeometryAngle, LineAngle)
{
    const Dbxy p(100, 0);
    struct Case {
        Dbxy to;
        double deg;
    };
    // The angle is measured counter-clockwise from +x in degrees. (98,-2) lies 2 left and 2 below,
    // giving -135, and a zero-length line gives 0.
    const Case cases[] = {
        {{101, 0}, 0}, {{100, 1}, 90}, {{99, 0}, 180}, {{100, -1}, -90}, {{100, 0}, 0},
        {{102, 2}, 45}, {{98, -2}, -135}, {{98, 2}, 135},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.deg, CalLineAngle(p, c.to), kNear) << c.to.x << ", " << c.to.y;
    EXPECT_FALSE(std::signbit(CalLineAngle(p, {101, 0})));  // shown as "0", never "-0"
}

TEST(GeometryAngle, PolarRotationAndLineAngleAgree)
{
    const Dbxy c(12.5, -3.0);
    // Stepping 15 degrees from -165 to 180 covers every multiple of 15 in the half-open range
    // CalLineAngle returns, so each deg can be compared directly.
    for (int deg = -165; deg <= 180; deg += 15) {
        SCOPED_TRACE(deg);
        const double a = AngleToRadian(deg);
        const Dbxy polar = GetPolarPt(c.x, c.y, 4.0, a);
        EXPECT_NEAR(4.0, CalDistance(c, polar), kNear);
        EXPECT_NEAR(deg, CalLineAngle(c, polar), 1e-7);

        // Rotating the point 4 to the right of c by the same angle must land on the polar point,
        // so a positive angle turns counter-clockwise.
        const Dbxy turned = RotatePoint(c.x + 4.0, c.y, a, c.x, c.y);
        ExpectNearPt(polar, turned);
    }
    ExpectNearPt({0, 1}, RotatePoint(1, 0, kPi / 2, 0, 0));
    // (2,1) lies 1 right of (1,1), so half a turn about (1,1) puts it 1 left, at (0,1).
    ExpectNearPt({0, 1}, RotatePoint(2, 1, kPi, 1, 1));
}

TEST(GeometryAngle, CrossProductSign)
{
    // Swapping the first two points flips the sign from 1 to -1. Three collinear points give 0,
    // and the Dbxy overload matches the six-number form.
    EXPECT_DOUBLE_EQ(1.0, CrossProduct(1, 0, 0, 1, 0, 0));
    EXPECT_DOUBLE_EQ(-1.0, CrossProduct(0, 1, 1, 0, 0, 0));
    EXPECT_DOUBLE_EQ(0.0, CrossProduct(Dbxy(2, 2), Dbxy(4, 4), Dbxy(1, 1)));
    EXPECT_DOUBLE_EQ(CrossProduct(3, 1, 2, 5, -1, 2), CrossProduct(Dbxy(3, 1), Dbxy(2, 5), Dbxy(-1, 2)));
}

// ---------------------------------------------------------------- segments

TEST(GeometrySegment, PointOnSegment)
{
    const Dbxy a(0, 0), b(10, 5);
    struct Case {
        Dbxy p;
        bool bOn;
    };
    // The point must lie on the segment itself, ends included, not on its extension. (12,6) is on
    // the line but past the end, and (4,2.1) is 0.1 off the line.
    const Case cases[] = {
        {{0, 0}, true}, {{10, 5}, true}, {{4, 2}, true}, {{12, 6}, false}, {{-2, -1}, false}, {{4, 2.1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bOn, IsPtOnLine(c.p, a, b)) << c.p.x << ", " << c.p.y;
        EXPECT_EQ(c.bOn, IsPtOnLine(c.p, b, a)) << c.p.x << ", " << c.p.y;
    }
    EXPECT_TRUE(IsPtOnLine({3, 7}, {3, 0}, {3, 10}));   // vertical
    EXPECT_FALSE(IsPtOnLine({3, 11}, {3, 0}, {3, 10}));
}

// One table shared by the crossing test and the crossing-point test.
struct SegmentCase {
    const char* name;
    Dbxy a1, a2, b1, b2;
    bool bCross;
};

// Touching counts as crossing: a shared end, a T, and collinear overlap or containment all count.
// A collinear gap, parallel lines, or lines that meet beyond either segment do not.
const SegmentCase kSegmentCases[] = {
    {"X", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
    {"shared end only", {0, 0}, {5, 5}, {5, 5}, {10, 0}, true},
    {"T touch", {0, 0}, {10, 0}, {5, 0}, {5, 8}, true},
    {"collinear apart", {0, 0}, {4, 0}, {5, 0}, {9, 0}, false},
    {"collinear overlapping", {0, 0}, {6, 0}, {4, 0}, {9, 0}, true},
    {"collinear contained", {0, 0}, {10, 10}, {2, 2}, {3, 3}, true},
    {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false},
    {"lines cross outside b", {0, 0}, {10, 10}, {0, 10}, {4, 6.5}, false},
    {"lines cross outside both", {0, 0}, {1, 1}, {5, 0}, {6, -1}, false},
};

TEST(GeometrySegment, LineCross)
{
    // Each case is also run with the segments swapped and with both segments reversed, so the
    // answer must not depend on argument order.
    for (const SegmentCase& c : kSegmentCases) {
        EXPECT_EQ(c.bCross, IsLineCross(c.a1, c.a2, c.b1, c.b2)) << c.name;
        EXPECT_EQ(c.bCross, IsLineCross(c.b1, c.b2, c.a1, c.a2)) << c.name << " (swapped)";
        EXPECT_EQ(c.bCross, IsLineCross(c.a2, c.a1, c.b2, c.b1)) << c.name << " (reversed)";
    }
}

TEST(GeometrySegment, CrossPointLiesOnBothSegments)
{
    for (const SegmentCase& c : kSegmentCases) {
        // Only crossing cases are checked. The point returned must lie on both segments, including
        // collinear overlaps where many points qualify.
        if (!c.bCross)
            continue;
        const Dbxy pt = GetLineCrossPt(c.a1, c.a2, c.b1, c.b2);
        EXPECT_TRUE(IsPtOnLine(pt, c.a1, c.a2)) << c.name << ": " << pt.x << ", " << pt.y;
        EXPECT_TRUE(IsPtOnLine(pt, c.b1, c.b2)) << c.name << ": " << pt.x << ", " << pt.y;
    }
    ExpectNearPt({5, 5}, GetLineCrossPt({0, 0}, {10, 10}, {0, 10}, {10, 0}));
    ExpectNearPt({2, 4}, GetLineCrossPt({2, 0}, {2, 1}, {0, 4}, {1, 4})); // lines beyond the segments
}

TEST(GeometrySegment, CrossPointOfParallelOrCollinearSegmentsIsFinite)
{
    struct Case {
        const char* name;
        Dbxy a1, a2, b1, b2;
        bool bOverlap; // the result must then lie on both segments
    };
    // Parallel or collinear pairs have no single intersection, so the only hard rule is a finite
    // result. Degenerate zero-length segments are included.
    const Case cases[] = {
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false},
        {"parallel slanted", {0, 0}, {3, 4}, {1, 0}, {4, 4}, false},
        {"collinear apart", {0, 0}, {4, 0}, {5, 0}, {9, 0}, false},
        {"collinear overlapping", {0, 0}, {6, 0}, {4, 0}, {9, 0}, true},
        {"b inside a", {0, 0}, {10, 10}, {2, 2}, {3, 3}, true},
        {"a inside b", {2, 2}, {3, 3}, {0, 0}, {10, 10}, true},
        {"same segment", {1, 2}, {5, 7}, {1, 2}, {5, 7}, true},
        {"point on segment", {2, 0}, {2, 0}, {0, 0}, {5, 0}, true},
        {"both points", {1, 1}, {1, 1}, {1, 1}, {1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dbxy pt = GetLineCrossPt(c.a1, c.a2, c.b1, c.b2);
        ASSERT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y)) << pt.x << ", " << pt.y;
        if (c.bOverlap) {
            EXPECT_TRUE(IsPtOnLine(pt, c.a1, c.a2)) << pt.x << ", " << pt.y;
            EXPECT_TRUE(IsPtOnLine(pt, c.b1, c.b2)) << pt.x << ", " << pt.y;
        } else {
            // Without an overlap, the expected result is a1 itself.
            ExpectNearPt(c.a1, pt);
        }
    }
}

TEST(GeometrySegment, AddLineCrossPtFillsAlternately)
{
    const Dbxy keep(-7, -7);
    // The toggle chooses the slot. True writes out1 and flips to false, while false writes out2
    // and flips back to true.
    bool toggle = true;
    Dbxy out1 = keep, out2 = keep;
    AddLineCrossPt(toggle, out1, out2, {0, 0}, {10, 10}, {0, 10}, {10, 0});
    ExpectNearPt({5, 5}, out1);
    ExpectNearPt(keep, out2);
    EXPECT_FALSE(toggle);

    // The segment at x 20 never reaches the diagonal, which ends at x 10, so nothing is written
    // and the toggle stays false.
    AddLineCrossPt(toggle, out1, out2, {0, 0}, {10, 10}, {20, 0}, {20, 10}); // no crossing
    EXPECT_FALSE(toggle);
    ExpectNearPt(keep, out2);

    AddLineCrossPt(toggle, out1, out2, {0, 0}, {10, 10}, {2, 0}, {2, 10});
    ExpectNearPt({2, 2}, out2);
    ExpectNearPt({5, 5}, out1);
    EXPECT_TRUE(toggle);
}

TEST(GeometrySegment, CentreOfTheSegmentPartInsideABox)
{
    const DbRect box(0, 10, 10, 0);
    struct Case {
        Dbxy p1, p2, centre;
    };
    const Case cases[] = {
        {{-5, 2}, {15, 2}, {5, 2}},      // left and right edge
        {{3, -5}, {3, 15}, {3, 5}},      // bottom and top edge
        {{-2, 4}, {4, 13}, {1, 8.5}},    // left edge at (0, 7), top edge at (2, 10)
        {{12, 4}, {4, -4}, {9, 1}},      // right edge at (10, 2), bottom edge at (8, 0)
    };
    for (const Case& c : cases) {
        // Both overloads and both end orders must give the midpoint of the two edge crossings. For
        // example, (0,7) and (2,10) give (1,8.5), and (10,2) and (8,0) give (9,1).
        ExpectNearPt(c.centre, GetLineRectCrossCenter(c.p1, c.p2, box));
        ExpectNearPt(c.centre, GetLineRectCrossCenter(c.p2, c.p1, box.left, box.right, box.top, box.bottom));
    }
}

TEST(GeometrySegment, LineInBox)
{
    const DbRect box(0, 10, 10, 0);
    struct Case {
        const char* name;
        Dbxy p1, p2;
        bool bIn;
    };
    // Any contact counts, including one end inside or a run along an edge. The corner case runs
    // along x+y = 21, which never reaches the corner (10,10) where x+y = 20.
    const Case cases[] = {
        {"through the box", {-5, 2}, {15, 2}, true},
        {"short and wholly inside", {1, 2}, {2, 1}, true},
        {"one end inside", {9, 9}, {20, 30}, true},
        {"along an edge", {0, -5}, {0, 15}, true},
        {"past a corner", {9, 12}, {12, 9}, false},
        {"outside", {-5, -5}, {-1, 20}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bIn, IsLineInRect(c.p1, c.p2, box)) << c.name;
        EXPECT_EQ(c.bIn, IsLineInRect(c.p2, c.p1, box.left, box.right, box.top, box.bottom)) << c.name;
    }
}

// ---------------------------------------------------------------- arcs

// Core services whose automatic circle count is a fixed answer; they remember the radius asked.
class CFixedCountServices : public CCoreServices {
public:
    explicit CFixedCountServices(int count) : m_Count(count) {}
    // The radius is recorded so a test can tell whether CreateArcPoints asked the services at all.
    int CirclePtCnt(double radius) override
    {
        m_AskedRadius = radius;
        return m_Count;
    }
    int m_Count;
    double m_AskedRadius = -1;
};

// TearDown clears the services even when an ASSERT ends a test early. Without that, the global
// would still point at a CFixedCountServices object that lived on that test's stack.
class GeometryArc : public testing::Test {
protected:
    void TearDown() override { SetCoreServices(nullptr); }

    // Samples the arc around (cx, cy). start and end are in degrees, and count is the number of
    // points per full circle.
    static std::vector<Dbxy> Arc(double r, int count, bool bClose, double start, double end)
    {
        std::vector<Dbxy> out{Dbxy(99, 99)}; // stale content must go
        CreateArcPoints(cx, cy, r, count, bClose, start, end, out);
        return out;
    }
    // The expected point at deg degrees on the circle of radius r around the fixture's centre.
    static Dbxy At(double r, double deg)
    {
        return GetPolarPt(cx, cy, r, AngleToRadian(deg));
    }
    static void ExpectAngles(const std::vector<Dbxy>& pts, double r, const std::vector<double>& degs)
    {
        // The sizes must match first, or the loop below would compare points that do not line up.
        ASSERT_EQ(degs.size(), pts.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "point " << i << " at " << degs[i]);
            ExpectNearPt(At(r, degs[i]), pts[i]);
        }
    }

    static constexpr double cx = 3.0;
    static constexpr double cy = -2.0;
};

TEST_F(GeometryArc, WholeDegreeSteps)
{
    struct Case {
        int count;
        bool bClose;
        double start, end;
        std::vector<double> degs;
    };
    // When 360/count is at least one degree it is truncated to whole degrees: 100 gives 3, 7 gives
    // 51 and 181 gives 1. Points step from start while they stay at or below the end, the end is
    // added if the last step fell short, and bClose repeats the start point. A start more than
    // 0.001 above the end gives no points at all, even when closed.
    const Case cases[] = {
        {36, false, 0, 90, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {36, true, 0, 90, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0}},
        {36, false, 0, 95, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95}},
        {100, false, 0, 10, {0, 3, 6, 9, 10}},      // 3.6 rounds down to 3
        {181, false, 10, 13, {10, 11, 12, 13}},
        {360, false, -2, 0, {-2, -1, 0}},
        {1, false, 0, 720, {0, 360, 720}},
        {7, false, 350, 370, {350, 370}},           // step 51 overshoots: the end comes next
        {36, false, 45, 45, {45}},
        {36, true, 45, 45, {45, 45}},
        {36, false, 90.0005, 90, {90.0005, 90}},   // start within the 0.001 slack above the end
        {36, false, 90.002, 90, {}},
        {36, true, 90, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " from " << c.start << " to " << c.end);
        ExpectAngles(Arc(2.5, c.count, c.bClose, c.start, c.end), 2.5, c.degs);
    }
}

TEST_F(GeometryArc, ZeroRadiusGivesTheCentre)
{
    const std::vector<Dbxy> pts = Arc(0.0, 36, true, 0, 360);
    // A full circle at 36 points gives 37 points from 0 to 360, and closing adds one more, for 38.
    // With zero radius every one of them is exactly the centre.
    ASSERT_EQ(38u, pts.size());
    for (const Dbxy& p : pts)
        ExpectNearPt({cx, cy}, p, 0.0);
}

TEST_F(GeometryArc, FineCountsReachTheEndAngle)
{
    for (int count : {361, 571, 720, 1000, 5000}) { // 571 * (360.0 / 571) falls just short of 360
        SCOPED_TRACE(count);
        const double step = 360.0 / count;
        const std::vector<Dbxy> pts = Arc(20.0, count, false, 0, 360);
        // Below one degree the step keeps its fraction, so count+1 points run from 0 to exactly
        // 360. Neighbouring points are all one chord of 2r·sin(step/2) apart.
        ASSERT_EQ(static_cast<size_t>(count) + 1, pts.size());
        ExpectNearPt(At(20.0, 0), pts.front());
        ExpectNearPt(At(20.0, 360), pts.back());
        const double chord = 2 * 20.0 * std::sin(AngleToRadian(step) / 2);
        for (size_t i = 1; i < pts.size(); ++i)
            ASSERT_NEAR(chord, CalDistance(pts[i - 1], pts[i]), 1e-9) << "between points " << i - 1 << " and " << i;
    }
    // A count of 720 gives a half-degree step, so the points are 10 and 10.5, and then the end at
    // 10.8 because the next step would pass it.
    ExpectAngles(Arc(1.0, 720, false, 10, 10.8), 1.0, {10, 10.5, 10.8});
}

TEST_F(GeometryArc, AutomaticCountFollowsTheDisplayDefaults)
{
    // Without display settings: at least 20 points, else trunc(5 * 2pi * r).
    struct Case {
        double r;
        int count;
    };
    // 5·2pi·1 = 31.4 truncates to 31, and 5·2pi·20 = 628.3 to 628. Radius 0.5 gives 15.7, which is
    // raised to the minimum of 20.
    const Case cases[] = {{0.0, 20}, {0.5, 20}, {1.0, 31}, {20.0, 628}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        const std::vector<Dbxy> expected = Arc(c.r, c.count, true, 0, 360);
        const std::vector<Dbxy> automatic = Arc(c.r, 0, true, 0, 360);
        ASSERT_EQ(expected.size(), automatic.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ExpectNearPt(expected[i], automatic[i]);
    }
}

TEST_F(GeometryArc, AutomaticCountComesFromTheInstalledServices)
{
    CFixedCountServices services(4);
    SetCoreServices(&services);
    // The services answer 4 points per circle, giving 90-degree steps and five points including
    // the end at 360. They are asked with the arc's radius of 7.
    ExpectAngles(Arc(7.0, 0, false, 0, 360), 7.0, {0, 90, 180, 270, 360});
    EXPECT_DOUBLE_EQ(7.0, services.m_AskedRadius);

    services.m_AskedRadius = -1;
    Arc(7.0, 12, false, 0, 360); // an explicit count asks nobody
    EXPECT_DOUBLE_EQ(-1, services.m_AskedRadius);
}

TEST_F(GeometryArc, NonPositiveCountsEnd)
{
    // A negative count is taken as "automatic".
    {
        const std::vector<Dbxy> automatic = Arc(1.0, 0, false, 0, 360);
        const std::vector<Dbxy> negative = Arc(1.0, -5, false, 0, 360);
        ASSERT_EQ(automatic.size(), negative.size());
        for (size_t i = 0; i < automatic.size(); ++i)
            ExpectNearPt(automatic[i], negative[i]);
    }
    // An automatic count of 0 or less falls back to the minimum of 20 points.
    const std::vector<Dbxy> minimum = Arc(1.0, 20, false, 0, 360);
    for (int answer : {0, -3}) {
        CFixedCountServices services(answer);
        SetCoreServices(&services);
        // Every count of 0 or below counts as automatic. Each service answer of 0 or -3 must then
        // fall back to the 20-point minimum.
        for (int count : {0, -1, INT_MIN}) {
            SCOPED_TRACE(count);
            const std::vector<Dbxy> pts = Arc(1.0, count, false, 0, 360);
            ASSERT_EQ(minimum.size(), pts.size());
            for (size_t i = 0; i < pts.size(); ++i)
                ExpectNearPt(minimum[i], pts[i]);
        }
        SetCoreServices(nullptr);
    }
}

// ---------------------------------------------------------------- text and bytes

TEST(GeometryText, NumberStr)
{
    // Strings made only of digits, '.', '-' and spaces pass in any order, including the empty
    // string and "..". An exponent, a comma, a letter or any other mark fails.
    for (const char* s : {"", "-1.5", "1 2", "..", "0123456789", "  -.5 "})
        EXPECT_TRUE(IsNumberStr(s)) << '"' << s << '"';
    for (const char* s : {"1e5", "1,2", "10mm", "X"})
        EXPECT_FALSE(IsNumberStr(s)) << '"' << s << '"';

    const std::string marks = "!@#$%^&*()_+=[]\\{}|;':\",/<>?";
    for (char m : marks)
        EXPECT_FALSE(IsNumberStr(std::string("12") + m + "3")) << m;
    for (char c = 'a'; c <= 'z'; ++c) {
        EXPECT_FALSE(IsNumberStr(std::string("1") + c)) << c;
        EXPECT_FALSE(IsNumberStr(std::string(1, static_cast<char>(c - 'a' + 'A')) + "1")) << c;
    }
}

TEST(GeometryText, ParseInputValue)
{
    constexpr double kUntouched = -999.0;
    struct Case {
        const char* text;
        int result;
        double a, b;
    };
    // Without a comma, the result is 1: a gets the leading number, or 0 if there is none, and b is
    // left alone. Exactly one comma gives 2 and parses both sides, with an empty side reading as
    // 0. A part that is not a number string, or a second comma, gives 0 and leaves both values
    // untouched.
    const Case cases[] = {
        {"", 1, 0, kUntouched},
        {"3.5", 1, 3.5, kUntouched},
        {"  -2", 1, -2, kUntouched},
        {"1 2", 1, 1, kUntouched},       // the leading number only
        {"..", 1, 0, kUntouched},        // no leading number
        {"3,4", 2, 3, 4},
        {"-2.5, 7.25", 2, -2.5, 7.25},
        {",", 2, 0, 0},
        {"3,x", 0, kUntouched, kUntouched},
        {"x,3", 0, kUntouched, kUntouched},
        {"1,2,3", 0, kUntouched, kUntouched},
        {"10mm", 0, kUntouched, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        double a = kUntouched, b = kUntouched;
        EXPECT_EQ(c.result, ParseInputValue(c.text, &a, &b));
        EXPECT_DOUBLE_EQ(c.a, a);
        EXPECT_DOUBLE_EQ(c.b, b);
    }
}

TEST(GeometryBytes, HexDigits)
{
    struct Case {
        char c;
        int v;
    };
    // Only 0-9, A-F and a-f have values. Characters next to those ranges, such as '/', ':', '@',
    // 'G' and 'g', give 0, which is why 'a' followed by 'z' gives 0xA0.
    const Case cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15},
                          {'G', 0}, {'g', 0}, {' ', 0}, {'/', 0}, {':', 0}, {'@', 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.v, HexCharValue(c.c)) << c.c;
    EXPECT_EQ(0x12, HexPairToByte('1', '2'));
    EXPECT_EQ(0xFF, HexPairToByte('F', 'f'));
    EXPECT_EQ(0xA0, HexPairToByte('a', 'z'));
}

TEST(GeometryBytes, TwoBytes)
{
    struct Case {
        int v;
        unsigned char hi, lo;
    };
    // Only the low 16 bits are kept, high byte first. So 0x12345 gives 0x23 and 0x45, -1 gives FF
    // FF and -2 gives FF FE. The 0x55 fill shows that both bytes are written.
    const Case cases[] = {{0x1234, 0x12, 0x34}, {-1, 0xFF, 0xFF}, {0, 0, 0}, {0x12345, 0x23, 0x45}, {-2, 0xFF, 0xFE}};
    for (const Case& c : cases) {
        char out[2] = {0x55, 0x55};
        IntToTwoBytes(c.v, out);
        EXPECT_EQ(c.hi, static_cast<unsigned char>(out[0])) << c.v;
        EXPECT_EQ(c.lo, static_cast<unsigned char>(out[1])) << c.v;
    }
    // TwoBytesToInt computes hi·256 + lo, so a hi of -1 gives -256 + 5.
    EXPECT_EQ(0x1234, TwoBytesToInt(0x12, 0x34));
    EXPECT_EQ(-256 + 5, TwoBytesToInt(-1, 5)); // the values as passed

    // Steps of 257 run from 0 to 255·257 = 0xFFFF, so both bytes take every equal value from 0x00
    // to 0xFF and each must survive the round trip.
    for (int v = 0; v <= 0xFFFF; v += 257) {
        char out[2];
        IntToTwoBytes(v, out);
        EXPECT_EQ(v, TwoBytesToInt(static_cast<unsigned char>(out[0]), static_cast<unsigned char>(out[1])));
    }
}

} // namespace

TEST(GeometryArcLimit, AbsurdCountsAndRadiiAreHeldToTheMostPointsOfOneCircle)
{
    std::vector<Dbxy> pts;
    // An INT_MAX count is held to the cap, and the +1 allows for the end point.
    CreateArcPoints(0, 0, 1.0, INT_MAX, false, 0, 360, pts);
    EXPECT_LE(pts.size(), size_t(kMaxArcPtCnt) + 1);
    // The +2 allows for the end point plus the closing point. The lower bound shows the cap limits
    // a huge automatic count rather than collapsing it to a few points.
    CreateArcPoints(0, 0, 1e30, 0, true, 0, 360, pts);  // an automatic count for a huge radius
    EXPECT_LE(pts.size(), size_t(kMaxArcPtCnt) + 2);
    EXPECT_GT(pts.size(), 1000u);
}

TEST(GeometryArcLimit, SpansOfManyTurnsDrawOneTurnWithinTheLimit)
{
    std::vector<Dbxy> pts;
    CreateArcPoints(0, 0, 1000.0, 0, false, 0, 1e9, pts);  // a DXF ARC with end angle 1e9
    EXPECT_LE(pts.size(), size_t(kMaxArcPtCnt) + 1);
    // The span of many turns is drawn as one turn, so both the first and the last point sit at
    // angle 0, at (1000,0).
    ASSERT_GT(pts.size(), 1u);
    ExpectNearPt(Dbxy(1000.0, 0.0), pts.front());
    ExpectNearPt(Dbxy(1000.0, 0.0), pts.back());

    CreateArcPoints(0, 0, 1.0, 4, false, 1e12 + 90.0, 1e15, pts);  // huge angles keep their place on the turn
    // A count of 4 gives quarter-turn steps, so one turn yields five points.
    ASSERT_EQ(pts.size(), 5u);
    ExpectNearPt(GetPolarPt(0, 0, 1.0, AngleToRadian(std::fmod(1e12 + 90.0, 360.0))), pts.front());

    CreateArcPoints(0, 0, 2.0, kMaxArcPtCnt, false, 0, 360.0 * 1.5, pts);  // half a turn too many for the limit
    // Half a turn beyond the cap is dropped, leaving exactly the cap plus the end point.
    EXPECT_EQ(pts.size(), size_t(kMaxArcPtCnt) + 1);
}
