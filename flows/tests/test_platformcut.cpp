// Cutting by platform moves under a fixed laser ("平台切割" with 使用激光) on the simulated motion card and PCI
// I/O card: the output "激光" is off whenever the run's stop question is open, stays off after OK and comes on
// again right before the next move of a run that goes on.
#include "flows/tests/flowstest.h"
#include "motion/pcich365mgr.h"
#include "platform/ch365/ch365dll.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

using B = std::vector<bool>;

constexpr uint16_t kLowLatch = 0xFFDE;  // the bus address of outputs 0-7

// "激光" is output 0 of this machine, not inverted.
bool IsLaserPortOn() { return (CH365Sim_GetRegister(kLowLatch) & 1) != 0; }

// The latch's writes from trace entry `from` on that switched the output on.
int LaserOnWritesFrom(size_t from)
{
    int count = 0;
    for (size_t i = from; i < CH365Sim_GetTraceCount(); ++i) {
        CH365SimTraceEntry e{};
        count += CH365Sim_GetTraceEntry(i, &e) && e.op == 'W' && e.busAddress == kLowLatch && (e.value & 1) != 0;
    }
    return count;
}

// Shift goes down at the k-th look that finds the output on while the platform moves (the first is the runner's
// look before the wait command, the second the wait's own) and up when the operator answers.
class CShiftWhileCutting : public CKeyStateProvider {
public:
    explicit CShiftWhileCutting(int pressAt) : m_PressAt(pressAt) {}
    bool IsShiftDown() override
    {
        if (!m_bHeld && IsLaserPortOn() && !g_pMotionCard->IsMotorStop(g_pMotorX) && ++m_Looks == m_PressAt)
            m_bHeld = true;
        return m_bHeld;
    }
    void Release() { m_bHeld = false; }

private:
    const int m_PressAt;
    int m_Looks = 0;
    std::atomic<bool> m_bHeld{false};
};

// Answers "停止执行?" with the queued answer, noting the output's state while the question is open and where the
// card's trace stood; the operator's hand leaves Shift to answer.
class CQuestionUi : public CScriptedUiServices {
public:
    explicit CQuestionUi(CShiftWhileCutting& keys) : m_Keys(keys) {}
    bool AskOkCancel(const std::string& text) override
    {
        m_LaserWhileAsked.push_back(IsLaserPortOn());
        m_TraceAtQuestion = CH365Sim_GetTraceCount();
        m_Keys.Release();
        return CScriptedUiServices::AskOkCancel(text);
    }
    B m_LaserWhileAsked;
    size_t m_TraceAtQuestion = 0;

private:
    CShiftWhileCutting& m_Keys;
};

// The output's state after each command the run completed (a skipped command counts as completed).
class CLaserAfterEachCommand : public CObserver {
public:
    void Update() override
    {
        std::lock_guard lock(m_Mutex);
        m_States.push_back(IsLaserPortOn());
    }
    B States()
    {
        std::lock_guard lock(m_Mutex);
        return m_States;
    }

private:
    std::mutex m_Mutex;
    B m_States;
};

class PlatformCutTest : public FlowsTest {
protected:
    void SetUp() override
    {
        FlowsTest::SetUp();
        CAcmSimAxisMachine limits{400000, -400000, 0, 0};
        for (uint32_t axis : {0u, 1u, 3u})
            AcmSim_SetMachine(axis, &limits);
        StartCard();
        m_Platform->m_bUsed = true;
        m_Platform->m_bUseMoveRange = false;
        // The PCI I/O card opened afresh on a fresh simulated card, as the program starts it.
        CH365Sim_Reset();
        CH365Sim_SetAbsent(0);
        g_pPciCh365Mgr->Init();
        ASSERT_TRUE(g_pPciCh365Mgr->IsInit());
        m_Ports->m_PciPortVec[0].first = "激光";
        m_Flow.m_bUseLaser = true;
        // One 40 mm square: each side a move long enough for its wait to look while the platform moves.
        AddArea({0, 0});
        m_Squares.m_Centres = {{0, 0}};
        m_Squares.m_Half = 20;
    }
};

// The operator holds Shift while the platform cuts the square's first side: the question comes inside the axis
// wait, with the output already off. OK: the run ends stopped and the output never comes on again. Cancel: the
// output stays off while the wait ends, comes on again with the next move and the square is cut to its end.
TEST_F(PlatformCutTest, TheLaserIsOffWhileTheStopQuestionIsOpenAndBackOnlyForTheNextMove)
{
    struct {
        const char* name;
        bool bAnswer;
        bool bCut;
        B afterEachCommand;  // Move, Wait, On, Move, Wait (the question), Move, Wait, Move, Wait, Move, Wait, Off
        int onWritesAfterQuestion;
    } cases[] = {
        {"OK", true, false, {false, false, true, true, false, false, false, false, false, false, false}, 0},
        {"Cancel", false, true, {false, false, true, true, false, true, true, true, true, true, true, false}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CShiftWhileCutting keys(2);
        CQuestionUi ui(keys);
        ui.QueueAnswer(c.bAnswer);
        CLaserAfterEachCommand laser;
        SetKeyStateProvider(&keys);
        SetUiServices(&ui);
        SetWorkRunObserver(&laser);
        CH365Sim_ClearTrace();
        EXPECT_EQ(m_Flow.CutShapeByPlatform(nullptr, true), c.bCut);
        SetWorkRunObserver(&m_RanList);
        SetUiServices(&m_Ui);
        SetKeyStateProvider(&m_Keys);
        EXPECT_EQ(ui.Questions(), std::vector<std::string>{"停止执行?"});
        EXPECT_EQ(ui.m_LaserWhileAsked, B{false});
        EXPECT_EQ(laser.States(), c.afterEachCommand);
        EXPECT_EQ(LaserOnWritesFrom(ui.m_TraceAtQuestion), c.onWritesAfterQuestion);
        EXPECT_FALSE(IsLaserPortOn());
    }
}

}  // namespace
