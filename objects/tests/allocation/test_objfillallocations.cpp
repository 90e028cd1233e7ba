// The hatch fill's allocations: a fill hands its lines over in one block, however many there are.
#include "objects/tests/filltest.h"
#include "platform/system/tests/allocationcount.h"

#include <gtest/gtest.h>

namespace {

struct CFillCount {
    int64_t allocations = 0;
    size_t lines = 0;
};

CFillCount CountFill(const Contours& contours, double spacing)
{
    CAllocationCount count;
    const size_t lineCnt = FillOf(contours, spacing, 30).size();
    return {count.Since(), lineCnt};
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
