#include "scan_engine/hatchfill.h"

#include <gtest/gtest.h>

namespace {
struct COutline {
    std::vector<CHatchPoint> points;
    std::vector<uint8_t> types;
    // A closed figure through the corners.
    void Figure(std::initializer_list<CHatchPoint> corners)
    {
        uint8_t type = OUTLINE_MOVE_TO;
        size_t i = 0;
        for (const CHatchPoint& p : corners) {
            points.push_back(p);
            types.push_back(++i == corners.size() ? static_cast<uint8_t>(OUTLINE_CLOSE) : type);
            type = OUTLINE_LINE_TO;
        }
    }
    int32_t Last() const { return static_cast<int32_t>(points.size()) - 1; }
};

bool operator==(const CHatchSegment& a, const CHatchSegment& b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
}  // namespace

TEST(HatchFillTest, IntersectionTable)
{
    struct Case {
        CHatchSegment a, b;
        EIntersection r;
        CHatchPoint p;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 10, 10, 0}, INTERSECT_POINT, {5, 5}},
        {{5, 100, 5, -100}, {0, 0, 10, 3}, INTERSECT_POINT, {5, 2}},     // 1.5 rounds to 2
        {{5, 100, 5, -100}, {0, 0, 10, 5}, INTERSECT_POINT, {5, 2}},     // 2.5 rounds to 2
        {{5, 100, 5, -100}, {0, 0, 10, 7}, INTERSECT_POINT, {5, 4}},     // 3.5 rounds to 4
        {{5, 1, 5, -1}, {0, 10, 10, 10}, INTERSECT_NONE, {0, 0}},
        {{0, 0, 0, 10}, {0, 5, 0, 20}, INTERSECT_OVERLAP, {0, 20}},
        {{0, 0, 0, 10}, {1, 5, 1, 20}, INTERSECT_NONE, {0, 0}},
        {{0, 0, 10, 10}, {5, 5, 20, 20}, INTERSECT_OVERLAP, {20, 20}},
        {{0, 0, 10, 10}, {0, 1, 10, 11}, INTERSECT_NONE, {0, 0}},
        {{0, 0, 10, 0}, {10, 0, 20, 5}, INTERSECT_POINT, {10, 0}},      // end points that meet
        {{3, 3, 3, 3}, {0, 0, 10, 10}, INTERSECT_NONE, {0, 0}},         // zero length meets nothing
        {{0, 0, 4, 4}, {6, 0, 10, -4}, INTERSECT_NONE, {0, 0}},
    };
    for (const Case& c : cases) {
        CHatchPoint p{0, 0};
        EXPECT_EQ(IntersectSegments(c.a, c.b, p), c.r) << c.a.x1 << "," << c.a.y1 << " " << c.b.x1 << "," << c.b.y1;
        if (c.r != INTERSECT_NONE) {
            EXPECT_EQ(p.x, c.p.x);
            EXPECT_EQ(p.y, c.p.y);
        }
    }
}

TEST(HatchFillTest, SquareGivesAlternatingLines)
{
    COutline square;
    square.Figure({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    CHatchFill fill(10);
    ASSERT_TRUE(fill.BuildOutlineEdges(square.points, square.types, square.Last(), 1.0f));
    std::vector<CHatchSegment> full;
    for (const CHatchSegment& s : fill.FillLines()) {
        if (s.x1 == 0 || s.x1 == 100) {
            EXPECT_EQ(s.y1, s.y2) << "a line on a vertical edge is at most a point";
            continue;
        }
        full.push_back(s);
    }
    ASSERT_EQ(full.size(), 9u);
    for (size_t i = 0; i < full.size(); ++i) {
        int32_t x = static_cast<int32_t>(10 * (i + 1));
        CHatchSegment up{x, 0, x, 100}, down{x, 100, x, 0};
        EXPECT_TRUE(full[i] == (i % 2 == 0 ? down : up)) << "x " << x;  // x = 0 runs upward, 10 downward
    }
}

TEST(HatchFillTest, DiamondCornerAndHoles)
{
    COutline diamond;
    diamond.Figure({{0, 50}, {50, 0}, {100, 50}, {50, 100}});
    CHatchFill fill(50);
    ASSERT_TRUE(fill.BuildOutlineEdges(diamond.points, diamond.types, diamond.Last(), 1.0f));
    ASSERT_EQ(fill.FillLines().size(), 3u);
    EXPECT_TRUE(fill.FillLines()[0] == (CHatchSegment{0, 50, 0, 50}));
    EXPECT_TRUE(fill.FillLines()[1] == (CHatchSegment{50, 100, 50, 0}));
    EXPECT_TRUE(fill.FillLines()[2] == (CHatchSegment{100, 50, 100, 50}));

    COutline ring;
    ring.Figure({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    ring.Figure({{30, 30}, {30, 70}, {70, 70}, {70, 30}});
    CHatchFill holed(10);
    ASSERT_TRUE(holed.BuildOutlineEdges(ring.points, ring.types, ring.Last(), 1.0f));
    int across = 0;
    for (const CHatchSegment& s : holed.FillLines())
        if (s.x1 == 50) {
            ++across;
            EXPECT_TRUE(std::abs(s.y2 - s.y1) == 30) << s.y1 << " " << s.y2;
        }
    EXPECT_EQ(across, 2);
}

TEST(HatchFillTest, TwoEdgesOrFewerAreNotFilledAndScaleApplies)
{
    COutline line;
    line.points = {{0, 0}, {100, 100}, {0, 0}};
    line.types = {OUTLINE_MOVE_TO, OUTLINE_LINE_TO, OUTLINE_CLOSE};
    CHatchFill fill(0);  // raised to 1
    EXPECT_FALSE(fill.BuildOutlineEdges(line.points, line.types, line.Last(), 1.0f));

    COutline square;
    square.Figure({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    CHatchFill scaled(25);
    ASSERT_TRUE(scaled.BuildOutlineEdges(square.points, square.types, square.Last(), 10.0f));
    EXPECT_TRUE(scaled.FillLines()[1] == (CHatchSegment{25, 100, 25, 0}));
}
