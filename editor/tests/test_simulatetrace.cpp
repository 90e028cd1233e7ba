/*
 * Tests the global trace simulation, which slows the drawing of point lists. While simulating,
 * each DelayStep sleeps m_Delay milliseconds on the injected clock. If Shift is held, it first
 * asks the operator whether to end. The fixture injects a virtual clock, key state and scripted
 * UI, then restores the delay and clears the simulate flag afterwards. The delay is also a stored
 * parameter whose line appears only from a certain authority level.
 */
#include "editor/simulatetrace.h"

#include "core/authoritymgr.h"
#include "platform/system/clock.h"
#include "platform/system/keystate.h"
#include "core/propertie.h"
#include "core/tests/tempdir.h"
#include "platform/system/uiservices.h"
#include "objects/sequentialpoint.h"
#include "objects/tests/objectsservicesscope.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CTestKeys : public CKeyStateProvider {
public:
    bool IsShiftDown() override
    {
        // Counts the calls so a test can prove the key state was never consulted.
        ++m_AskCnt;
        return m_bShift;
    }
    bool m_bShift = false;
    int m_AskCnt = 0;
};

class SimulateTraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&m_Clock);
        SetKeyStateProvider(&m_Keys);
        SetUiServices(&m_Ui);
        // The delay is global; tests change it and TearDown puts it back.
        m_Delay = g_pSimulateTrace->m_Delay;
    }
    void TearDown() override
    {
        g_pSimulateTrace->SetSimulate(false);
        g_pSimulateTrace->m_Delay = m_Delay;
        SetUiServices(nullptr);
        SetKeyStateProvider(nullptr);
        SetClock(nullptr);
    }

    CVirtualClock m_Clock;
    CTestKeys m_Keys;
    CScriptedUiServices m_Ui;
    int m_Delay = 0;
};

TEST_F(SimulateTraceTest, WithoutSimulationTheStepReturnsAtOnceAndIgnoresShift)
{
    m_Keys.m_bShift = true;
    g_pSimulateTrace->DelayStep();
    // Without simulation, DelayStep returns before reading Shift, sleeping or asking.
    EXPECT_EQ(m_Keys.m_AskCnt, 0);
    EXPECT_EQ(m_Clock.TotalSleptMs(), 0);
    EXPECT_TRUE(m_Ui.Questions().empty());
}

// The point lists' trace step reaches the simulation as the program wires it.
class CSimulatedTraceStep : public CObjectsServicesScope {
public:
    // Routes the point list's per-point trace hook to DelayStep, the way the program connects
    // them.
    void TraceStep() override { g_pSimulateTrace->DelayStep(); }
};

TEST_F(SimulateTraceTest, EveryDrawnPointWaitsTheDelayOnTheClock)
{
    CSimulatedTraceStep services;
    struct {
        int m_Delay;
        int64_t m_SleptMs;  // for three points
    } cases[] = {{10, 30}, {0, 0}, {250, 750}};
    for (const auto& c : cases) {
        // A fresh clock for each case keeps the totals apart; the fixture's clock is reinstalled
        // after each one.
        CVirtualClock clock;
        SetClock(&clock);
        g_pSimulateTrace->m_Delay = c.m_Delay;
        g_pSimulateTrace->SetSimulate(true);
        CSequentialPoint pts;
        for (int i = 0; i < 3; ++i)
            pts.AddPt(CDataPoint(i, 0, true));
        CRecordingDC dc;
        pts.Draw(&dc, CPen{});
        EXPECT_EQ(clock.TotalSleptMs(), c.m_SleptMs) << "delay " << c.m_Delay;
        SetClock(&m_Clock);
    }
}

TEST_F(SimulateTraceTest, ShiftAsksToStopUntilTheOperatorSaysOk)
{
    g_pSimulateTrace->SetSimulate(true);
    m_Keys.m_bShift = true;
    // The answers are used in order: the first question gets Cancel and the second gets OK.
    m_Ui.QueueAnswer(false);
    m_Ui.QueueAnswer(true);

    g_pSimulateTrace->DelayStep();  // Cancel: goes on waiting
    EXPECT_TRUE(g_pSimulateTrace->IsSimulate());
    // After Cancel, the step still sleeps one delay.
    EXPECT_EQ(m_Clock.TotalSleptMs(), g_pSimulateTrace->m_Delay);

    g_pSimulateTrace->DelayStep();  // OK: the simulation ends at once
    EXPECT_FALSE(g_pSimulateTrace->IsSimulate());
    // After OK, the simulation ends before sleeping, so the total stays at one delay.
    EXPECT_EQ(m_Clock.TotalSleptMs(), g_pSimulateTrace->m_Delay);

    g_pSimulateTrace->DelayStep();  // the rest runs at full speed
    // The third step no longer simulates, so it neither asks nor sleeps; the question was asked
    // twice in all.
    EXPECT_EQ(m_Ui.Questions(), (std::vector<std::string>{"结束?", "结束?"}));
    EXPECT_EQ(m_Clock.TotalSleptMs(), g_pSimulateTrace->m_Delay);
}

TEST_F(SimulateTraceTest, DelayIsAFactoryParameterOfSectionSimulate)
{
    CTempDir dir;
    // The value is stored as four bytes, low byte first, as the later write of 25 shows.
    dir.WriteBytes("Parameter/Simulate/m_Delay.var", {7, 0, 0, 0});
    int level = g_pAuthorityMgr->GetCurLevel();
    g_DrawPropertieMap.SetCollectMode(false);
    CSimulateTrace module;

    g_pAuthorityMgr->SetCurLevel(2);
    std::unique_ptr<CPropertyGridProperty> hidden(module.CreatePropertyGroup());
    EXPECT_EQ(hidden->GetName(), "轨迹模拟");
    // At level 2 the group is empty and m_Delay keeps 10 rather than the stored 7.
    EXPECT_EQ(hidden->GetSubItemsCount(), 0u);
    EXPECT_EQ(module.m_Delay, 10);

    g_pAuthorityMgr->SetCurLevel(3);
    std::unique_ptr<CPropertyGridProperty> group(module.CreatePropertyGroup());
    ASSERT_EQ(group->GetSubItemsCount(), 1u);
    CPropertyGridProperty* pLine = group->GetSubItem(0);
    EXPECT_EQ(pLine->GetName(), "模拟延时");
    EXPECT_EQ(pLine->GetDescription(), "延时越短，模拟速度越快(单位: 毫秒)");
    // At level 3 the line appears, and by then m_Delay holds the 7 read from the file.
    EXPECT_EQ(module.m_Delay, 7);

    pLine->SetValue(25);
    g_DrawPropertieMap.OnPropertyChanged(pLine);
    // A change through the property map updates the module and writes the new value back to the
    // file.
    EXPECT_EQ(module.m_Delay, 25);
    EXPECT_EQ(dir.ReadBytes("Parameter/Simulate/m_Delay.var"), (std::vector<uint8_t>{25, 0, 0, 0}));

    // Collect mode, map items and level are global, so they are restored for the tests that
    // follow.
    g_DrawPropertieMap.DeleteMapItems();
    g_DrawPropertieMap.SetCollectMode(true);
    g_pAuthorityMgr->SetCurLevel(level);
}

}  // namespace
