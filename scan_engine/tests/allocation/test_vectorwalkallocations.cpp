// The vector walk's allocations: a step of the spot, and the segment it belongs to, allocate nothing.
#include "platform/system/tests/allocationcount.h"
#include "scan_engine/scanengine.h"
#include "scan_engine/tests/enginefixture.h"
#include "scan_engine/vectoroutput.h"

namespace {

class VectorWalkAllocations : public CEngineTest {
protected:
    void SetUp() override
    {
        CEngineTest::SetUp();
        ASSERT_EQ(0, m_Engine.MarkingInitPci(0x80, 0, 0, 3, 0, nullptr, 1));
        m_State.m_Sys.m_DataScale = 1.0f;
        m_State.m_Mark.m_MarkStep = 3;
        m_State.m_Mark.m_JumpStep = 5;
        m_State.m_Mark.m_JumpSpeed = 1000;  // jumps are walked in steps too
    }

    CEngineState m_State;
    CScanEngine m_Engine{m_State};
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
    CVectorOutput out(m_State);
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
