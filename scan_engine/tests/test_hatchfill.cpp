#include "scan_engine/hatchfill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

namespace {
// The fill written out step by step: every edge of every contour against every scan line. The oracle of the
// swept fill.
std::vector<CHatchSegment> OracleFill(const std::vector<CHatchSegment>& edges, const std::vector<int32_t>& ends,
                                      int32_t spacing, int32_t maxX, int32_t maxY, int32_t minX, int32_t minY)
{
    std::vector<CHatchSegment> lines;
    bool bUpward = true;
    for (int64_t x = minX; x <= maxX; x += spacing) {
        CHatchSegment scan{static_cast<int32_t>(x), maxY, static_cast<int32_t>(x), minY};
        std::vector<CHatchPoint> hits;
        int32_t first = 0;
        for (int32_t last : ends) {
            CHatchPoint point{};
            for (int32_t j = first; j <= last; ++j) {
                const CHatchSegment& edge = edges[j];
                EIntersection r = IntersectSegments(scan, edge, point);
                if (r == INTERSECT_POINT) {
                    if (point.x == edge.x1 && point.y == edge.y1)
                        continue;
                    if (point.x != edge.x2 || point.y != edge.y2) {
                        hits.push_back(point);
                        continue;
                    }
                    int32_t k = j;
                    CHatchPoint scratch{};
                    for (int32_t n = 0; n <= last - first; ++n) {
                        k = (k == last) ? first : k + 1;
                        if (IntersectSegments(scan, edges[k], scratch) != INTERSECT_OVERLAP)
                            break;
                    }
                    CHatchSegment around{edge.x1, edge.y1, edges[k].x2, edges[k].y2};
                    hits.push_back(point);
                    if (IntersectSegments(scan, around, scratch) == INTERSECT_NONE)
                        hits.push_back(point);
                    if (k > j)
                        j = k - 1;
                } else if (r == INTERSECT_OVERLAP) {
                    while (j + 1 <= last && IntersectSegments(scan, edges[j + 1], point) == INTERSECT_OVERLAP)
                        ++j;
                    ++j;
                }
            }
            first = last + 1;
        }
        // Neighbour swaps until a pass swaps nothing.
        for (bool bSwapped = true; bSwapped;) {
            bSwapped = false;
            for (size_t i = 0; i + 1 < hits.size(); ++i)
                if (bUpward ? hits[i].y > hits[i + 1].y : hits[i].y < hits[i + 1].y) {
                    std::swap(hits[i], hits[i + 1]);
                    bSwapped = true;
                }
        }
        bUpward = !bUpward;
        for (size_t i = 0; i < hits.size(); i += 2) {
            const CHatchPoint& b = i + 1 < hits.size() ? hits[i + 1] : hits[i];
            lines.push_back({hits[i].x, hits[i].y, b.x, b.y});
        }
    }
    return lines;
}

// A glyph-like outline: a few closed figures of jittered star shapes, with corners often on scan lines
// (multiples of the spacing) and some vertical and horizontal runs.
COutline RandomOutline(uint32_t& seed, int32_t spacing)
{
    auto next = [&seed](int32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
    };
    COutline outline;
    int figures = 1 + next(3);
    for (int f = 0; f < figures; ++f) {
        int32_t cx = next(1000), cy = next(1000);
        int corners = 3 + next(12);
        std::vector<CHatchPoint> points;
        for (int i = 0; i < corners; ++i) {
            double angle = 6.283185307179586 * i / corners;
            int32_t radius = 50 + next(300);
            int32_t x = cx + static_cast<int32_t>(radius * std::cos(angle));
            int32_t y = cy + static_cast<int32_t>(radius * std::sin(angle));
            if (next(3) == 0)
                x -= x % spacing;
            if (next(5) == 0 && !points.empty())
                x = points.back().x;
            if (next(5) == 0 && !points.empty())
                y = points.back().y;
            points.push_back({x, y});
        }
        for (size_t i = 0; i < points.size(); ++i) {
            outline.points.push_back(points[i]);
            outline.types.push_back(i == 0 ? OUTLINE_MOVE_TO : i + 1 == points.size() ? OUTLINE_CLOSE : OUTLINE_LINE_TO);
        }
    }
    return outline;
}
}  // namespace

TEST(HatchFillTest, SweptFillEqualsTheStepByStepFill)
{
    uint32_t seed = 12345;
    for (int32_t spacing : {7, 20, 50}) {
        for (int g = 0; g < 150; ++g) {
            COutline outline = RandomOutline(seed, spacing);
            CHatchFill fill(spacing);
            fill.BuildOutlineEdges(outline.points, outline.types, outline.Last(), 1.0f);
            if (fill.Edges().size() <= 2)
                continue;
            int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
            for (const CHatchSegment& e : fill.Edges()) {
                minX = std::min({minX, e.x1, e.x2});
                maxX = std::max({maxX, e.x1, e.x2});
                minY = std::min({minY, e.y1, e.y2});
                maxY = std::max({maxY, e.y1, e.y2});
            }
            std::vector<CHatchSegment> oracle =
                OracleFill(fill.Edges(), fill.ContourEnds(), spacing, maxX, maxY, minX, minY);
            ASSERT_EQ(fill.FillLines().size(), oracle.size()) << "glyph " << g << " spacing " << spacing;
            for (size_t i = 0; i < oracle.size(); ++i)
                ASSERT_TRUE(fill.FillLines()[i] == oracle[i]) << "glyph " << g << " line " << i;
        }
    }
}
