// The hatch fill's allocations: a fill hands its lines over in one block, however many there are.
#include "objects/objfill.h"
#include "platform/system/tests/allocationcount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Contours = std::vector<std::vector<Dbxy>>;

// A closed wavy ring of n segments around (0, 0) with mean radius r.
std::vector<Dbxy> Wavy(int n, double r)
{
    std::vector<Dbxy> pts;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * std::numbers::pi * (i % n) / n;
        const double rr = r * (1 + 0.2 * std::sin(12 * a));
        pts.emplace_back(rr * std::cos(a), rr * std::sin(a));
    }
    return pts;
}

struct CFillCount {
    int64_t allocations = 0;
    size_t lines = 0;
};

CFillCount CountFill(const Contours& contours, double spacing)
{
    DbRect box;
    for (const auto& c : contours)
        for (const Dbxy& p : c)
            ExtendRect(box, p);
    CFillPar par;
    par.m_bFill = true;
    par.m_LineGap = spacing;
    par.m_Angle = 30;
    std::vector<CSequentialPoint> lines;
    CAllocationCount count;
    ObjFillGenerator(par, box, contours, lines);
    return {count.Since(), lines.size()};
}

TEST(ObjFillAllocations, AFillAllocatesTheSameWhateverItsLineCount)
{
    const Contours ring = {Wavy(2000, 20)};
    // The fill's working lists grow once, to what the fills below need.
    CountFill(ring, 0.05);
    CountFill(ring, 2.0);
    const CFillCount few = CountFill(ring, 2.0);
    const CFillCount many = CountFill(ring, 0.05);
    ASSERT_GT(many.lines, 20 * few.lines);
    EXPECT_EQ(few.allocations, many.allocations);
    EXPECT_LE(many.allocations, 1);  // the list handed over
}

}  // namespace
