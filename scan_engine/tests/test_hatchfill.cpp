/*
 * Tests the hatch fill that turns closed outlines into vertical fill lines: a table of segment
 * intersections with their rounding, then a hand-checked square, diamond and holed ring, too-small
 * outlines and scaling. Finally 450 random star outlines have their fill lines compared with
 * crossings worked out separately. COutline builds the point and type arrays that
 * BuildOutlineEdges takes along with the last point's index and a scale. FillLines then gives,
 * scan line by scan line at multiples of the spacing, segments whose direction alternates.
 */
#include "scan_engine/hatchfill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {
struct COutline {
    std::vector<CHatchPoint> points;
    std::vector<uint8_t> types;
    // A closed figure through the corners.
    void Figure(std::initializer_list<CHatchPoint> corners)
    {
        // The first corner opens the figure, the last closes it back to the first and the rest are
        // lines: four corners give MOVE_TO, LINE_TO, LINE_TO, CLOSE.
        uint8_t type = OUTLINE_MOVE_TO;
        size_t i = 0;
        for (const CHatchPoint& p : corners) {
            points.push_back(p);
            types.push_back(++i == corners.size() ? static_cast<uint8_t>(OUTLINE_CLOSE) : type);
            type = OUTLINE_LINE_TO;
        }
    }
    // Index of the last point, the value BuildOutlineEdges is given; -1 for an empty outline.
    int32_t Last() const { return static_cast<int32_t>(points.size()) - 1; }
};

// Exact comparison of both end points, direction included, so an upward line and a downward line
// differ.
bool operator==(const CHatchSegment& a, const CHatchSegment& b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
}  // namespace

TEST(HatchFillTest, IntersectionTable)
{
    // Each case holds two segments, the expected kind and, unless NONE, the point reported.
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
    // Crossings round halves to the even whole number (1.5 to 2, 2.5 to 2, 3.5 to 4); for
    // collinear overlaps the point reported is the second segment's end; the last case's lines
    // would cross at (3, 3), outside the second segment.
    for (const Case& c : cases) {
        // The point is reset for each case and checked only when a crossing is reported.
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
    // Scale 1.0 keeps the coordinates as given; the call returns false for an outline it will not
    // fill.
    ASSERT_TRUE(fill.BuildOutlineEdges(square.points, square.types, square.Last(), 1.0f));
    std::vector<CHatchSegment> full;
    for (const CHatchSegment& s : fill.FillLines()) {
        // Scan lines at x = 0 and 100 lie along the square's sides and give at most a point, so
        // they are set aside.
        if (s.x1 == 0 || s.x1 == 100) {
            EXPECT_EQ(s.y1, s.y2) << "a line on a vertical edge is at most a point";
            continue;
        }
        full.push_back(s);
    }
    // Nine full lines remain, x = 10 to 90.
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
    // Spacing 50 meets the diamond at x = 0, 50 and 100: the two side corners give point-long
    // lines, and the middle line runs the full 100 downward.
    ASSERT_TRUE(fill.BuildOutlineEdges(diamond.points, diamond.types, diamond.Last(), 1.0f));
    ASSERT_EQ(fill.FillLines().size(), 3u);
    EXPECT_TRUE(fill.FillLines()[0] == (CHatchSegment{0, 50, 0, 50}));
    EXPECT_TRUE(fill.FillLines()[1] == (CHatchSegment{50, 100, 50, 0}));
    EXPECT_TRUE(fill.FillLines()[2] == (CHatchSegment{100, 50, 100, 50}));

    COutline ring;
    ring.Figure({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    // A second figure inside the first is a hole: the line at x = 50 is cut into 0–30 and 70–100,
    // each 30 long.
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
    // Three points with the last equal to the first: two edges that enclose nothing.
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
// Where the vertical line at x crosses the outline, found apart from the fill: every edge of every closed
// figure (the closing edge included) that has x strictly between its end points, in doubles, sorted by y.
std::vector<double> CrossingsAt(const COutline& outline, double x)
{
    std::vector<double> ys;
    size_t start = 0;
    for (size_t i = 0; i < outline.points.size(); ++i) {
        if (outline.types[i] == OUTLINE_MOVE_TO)
            start = i;
        const bool bClose = outline.types[i] == OUTLINE_CLOSE;
        const CHatchPoint& a = outline.points[i];
        // A CLOSE point's edge returns to its figure's MOVE_TO point; any other point's edge goes
        // to the next point.
        const CHatchPoint& b = bClose ? outline.points[start] : outline.points[i + 1];
        // The strict test leaves out vertical edges and edges with an end point on the line, so
        // b.x - a.x is never zero in the division.
        if ((x - a.x) * (x - b.x) < 0)
            ys.push_back(a.y + (b.y - a.y) * (x - a.x) / double(b.x - a.x));
    }
    std::sort(ys.begin(), ys.end());
    return ys;
}

// A glyph-like outline of a few closed star figures (self-crossing ones too) in the positive quadrant, some
// edges vertical or horizontal, no corner on a scan line (a multiple of the spacing) and no edge of zero
// length, so that every scan line crosses the outline at points of plain edges.
COutline RandomOutline(uint32_t& seed, int32_t spacing)
{
    // Linear congruential step on the caller's seed, so each call continues the sequence; the low
    // 8 bits are dropped because they repeat quickly, and the result is 0..n-1.
    auto next = [&seed](int32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
    };
    COutline outline;
    int figures = 1 + next(3);
    for (int f = 0; f < figures; ++f) {
        // Centres of 400..1399 and radii of 50..349 keep every corner positive, at 51 or more.
        int32_t cx = 400 + next(1000), cy = 400 + next(1000);
        int corners = 3 + next(12);
        std::vector<CHatchPoint> points;
        for (int i = 0; i < corners; ++i) {
            double angle = 6.283185307179586 * i / corners;
            int32_t radius = 50 + next(300);
            int32_t x = cx + static_cast<int32_t>(radius * std::cos(angle));
            int32_t y = cy + static_cast<int32_t>(radius * std::sin(angle));
            // About one corner in five repeats the previous x for a vertical edge, and one in five
            // of the rest repeats the previous y for a horizontal one.
            if (next(5) == 0 && !points.empty())
                x = points.back().x;
            else if (next(5) == 0 && !points.empty())
                y = points.back().y;
            // A corner on a scan line moves one unit right, to a remainder of 1.
            if (x % spacing == 0)
                ++x;
            // Repeated corners would make zero-length edges, so they are skipped.
            if (!points.empty() && x == points.back().x && y == points.back().y)
                continue;
            points.push_back({x, y});
        }
        // A last corner equal to the first would give a zero-length closing edge.
        if (points.size() > 1 && points.back().x == points.front().x && points.back().y == points.front().y)
            points.pop_back();
        // Figures left with fewer than three corners are dropped.
        if (points.size() < 3)
            continue;
        for (size_t i = 0; i < points.size(); ++i) {
            outline.points.push_back(points[i]);
            outline.types.push_back(i == 0 ? OUTLINE_MOVE_TO : i + 1 == points.size() ? OUTLINE_CLOSE : OUTLINE_LINE_TO);
        }
    }
    return outline;
}
}  // namespace

// Each scan line's fill lines are the stretches inside the outline (even-odd), as its crossings found apart
// from the fill give them: the same count, each end within the rounding of a whole unit.
TEST(HatchFillTest, FillLinesCoverWhatLiesInsideTheOutline)
{
    uint32_t seed = 12345;
    int checkedLines = 0;
    // 150 outlines per spacing from one fixed seed, so every run checks the same outlines.
    for (int32_t spacing : {7, 20, 50}) {
        for (int g = 0; g < 150; ++g) {
            COutline outline = RandomOutline(seed, spacing);
            CHatchFill fill(spacing);
            // Outlines the fill rejects are skipped.
            if (!fill.BuildOutlineEdges(outline.points, outline.types, outline.Last(), 1.0f))
                continue;
            std::map<int32_t, std::vector<std::pair<double, double>>> byX;
            for (const CHatchSegment& s : fill.FillLines()) {
                ASSERT_EQ(s.x1, s.x2) << "glyph " << g;
                // Lines are grouped by x, each stored low end first, since the fill alternates
                // direction.
                byX[s.x1].push_back({std::min(s.y1, s.y2), std::max(s.y1, s.y2)});
            }
            int32_t maxX = 0;
            for (const CHatchPoint& p : outline.points)
                maxX = std::max(maxX, p.x);
            // Every scan position up to the rightmost corner is checked, including those where the
            // fill gave no line, where byX[x] is then empty.
            for (int32_t x = 0; x <= maxX; x += spacing) {
                const std::vector<double> ys = CrossingsAt(outline, x);
                // Crossings of closed figures must come in pairs, each pair bounding a stretch
                // inside the outline.
                ASSERT_EQ(ys.size() % 2, 0u) << "glyph " << g << " x " << x;
                std::vector<std::pair<double, double>>& lines = byX[x];
                std::sort(lines.begin(), lines.end());
                ASSERT_EQ(lines.size(), ys.size() / 2) << "glyph " << g << " spacing " << spacing << " x " << x;
                for (size_t i = 0; i < lines.size(); ++i) {
                    // The i-th line must span the i-th pair of crossings, to within the 0.5 of
                    // rounding to whole units.
                    EXPECT_NEAR(lines[i].first, ys[2 * i], 0.5) << "glyph " << g << " x " << x;
                    EXPECT_NEAR(lines[i].second, ys[2 * i + 1], 0.5) << "glyph " << g << " x " << x;
                }
                checkedLines += static_cast<int>(lines.size());
            }
        }
    }
    // Requires enough lines overall for the comparison to have been exercised.
    EXPECT_GT(checkedLines, 10000);
}
