// The vector walk's allocations: a step of the spot (with its laser pulses in pulse mode), and the segment it
// belongs to, allocate nothing.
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
        float pulseWidth;  // µs, 0: the laser stays on along the segment
        float x2, y2;
    } cases[] = {
        {-1, 0, 300, 120},   // marked, mostly along x
        {-1, 0, -40, -500},  // marked, mostly along y
        {0, 0, 600, -90},    // jumped
        {-1, 5, 450, 30},    // marked in pulses: a burst after every step
    };
    m_State.m_Mark.m_PulsesPerStep = 2;
    m_State.m_Mark.m_PulseModeStep = 4;
    CVectorOutput out = Out();
    for (const auto& c : cases) {
        m_State.m_Pen = c.pen;
        m_State.m_Mark.m_PulseWidth = c.pulseWidth;
        const float x1 = static_cast<float>(m_State.m_CurX), y1 = static_cast<float>(m_State.m_CurY);
        CAllocationCount count;
        out.MoveMarkTo(x1, y1, c.x2, c.y2);
        EXPECT_EQ(0, count.Since()) << "pen " << c.pen << " pulse " << c.pulseWidth << " to " << c.x2 << "," << c.y2;
        EXPECT_EQ(static_cast<int32_t>(c.x2), m_State.m_CurX);
    }
}

}  // namespace
