// The vector walk's allocations: a step of the spot, and the segment it belongs to, allocate nothing.
#include "platform/system/tests/allocationcount.h"
#include "scan_engine/tests/vectoroutputtest.h"

namespace {

class VectorWalkAllocations : public CVectorOutputTest {
protected:
    void SetUp() override
    {
        CVectorOutputTest::SetUp();
        m_State.m_Mark.m_MarkStep = 3;
        m_State.m_Mark.m_JumpStep = 5;
        m_State.m_Mark.m_JumpSpeed = 1000;  // jumps are walked in steps too
    }
};

TEST_F(VectorWalkAllocations, WalkingASegmentAllocatesNothing)
{
    struct {
        int16_t pen;
        float x2, y2;
    } cases[] = {
        {-1, 300, 120},   // marked, mostly along x
        {-1, -40, -500},  // marked, mostly along y
        {0, 600, -90},    // jumped
    };
    CVectorOutput out = Out();
    for (const auto& c : cases) {
        m_State.m_Pen = c.pen;
        const float x1 = static_cast<float>(m_State.m_CurX), y1 = static_cast<float>(m_State.m_CurY);
        CAllocationCount count;
        out.MoveMarkTo(x1, y1, c.x2, c.y2);
        EXPECT_EQ(0, count.Since()) << "pen " << c.pen << " to " << c.x2 << "," << c.y2;
        EXPECT_EQ(static_cast<int32_t>(c.x2), m_State.m_CurX);
    }
}

}  // namespace
