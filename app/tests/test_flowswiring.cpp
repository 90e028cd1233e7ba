// The program's services that reach the flows: the cut speed of marking jobs, the mark areas' flow offsets,
// the motion modules' jogs and command lines as runs of the command runner, the auto focus.
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "core/tests/logcapture.h"
#include "flows/commonflowmgr.h"
#include "flows/workcmd.h"
#include "flows/workcmdmotion.h"
#include "marking/laser.h"
#include "marking/markingservices.h"
#include "motion/devicestate.h"
#include "motion/motionservices.h"
#include "motion/motor.h"
#include "platform/system/clock.h"
#include "platform/system/uiservices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Each test runs on a virtual clock, the scripted UI and the program's services and module lists.
// TearDown sets every service pointer back to null, the clock last, so no global still points at
// this fixture's members once they are destroyed.
class FlowsWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&m_Clock);
        SetUiServices(&m_Ui);
        InstallProgramServices();
        InstallModuleLists();
    }
    void TearDown() override
    {
        SetCoreServices(nullptr);
        SetObjectsServices(nullptr);
        SetEditorServices(nullptr);
        SetMarkingServices(nullptr);
        SetMotionServices(nullptr);
        SetFlowsServices(nullptr);
        SetUiServices(nullptr);
        SetClock(nullptr);
    }
    CVirtualClock m_Clock;
    CScriptedUiServices m_Ui;
    CLogCapture m_Log;
};

TEST_F(FlowsWiringTest, TheMarkAreasReadTheFlowOffsetsModesAndCutSpeed)
{
    // The cut parameters go in through the flow manager and are read back through the marking
    // services, so both sides must see the same value: 650 set, 650 read.
    CCutPar par = g_pCommonFlowMgr->GetCutPar();
    par.m_CutSpeed = 650;
    ASSERT_TRUE(g_pCommonFlowMgr->SetCutPar(par));
    EXPECT_EQ(GetMarkingServices().GetCutSpeed(), 650);
    par.m_CutSpeed = 800;
    ASSERT_TRUE(g_pCommonFlowMgr->SetCutPar(par));
    g_pCommonFlowMgr->m_AdjustOffset = {1.5, -2};
    g_pCommonFlowMgr->SetOffsetWorkPt(3, 4);
    EXPECT_DOUBLE_EQ(GetMarkingServices().GetAdjustOffset().x, 1.5);
    EXPECT_DOUBLE_EQ(GetMarkingServices().GetOffsetWorkPt().y, 4);
    // The mark areas' special-object switch must land in the flow manager's special mode.
    GetMarkingServices().SetCollectSpecialObj(true);
    EXPECT_TRUE(g_pCommonFlowMgr->IsSpecialMode());
    GetMarkingServices().SetCollectSpecialObj(false);
    // The flow manager is a global, so its offsets are put back to zero for the tests that follow.
    g_pCommonFlowMgr->m_AdjustOffset = {};
    g_pCommonFlowMgr->SetOffsetWorkPt(0, 0);
}

TEST_F(FlowsWiringTest, CommandLinesRunAsOneRunAndAreRefusedWhileAnotherRuns)
{
    // Cleared first, so IsInited after the run shows that the reset command really ran.
    GetDeviceState()->SetInited(false);
    EXPECT_TRUE(RunCmdLines({kCmdDeviceParReset}));
    EXPECT_TRUE(GetDeviceState()->IsInited());
    EXPECT_TRUE(m_Log.Mentions("[WorkCmd][设备参数复位]"));
    GetDeviceState()->SetInited(false);
    std::atomic<bool> bTaken{false}, bRelease{false};
    // The holder thread keeps a MoveAxis work guard until bRelease is set, so the runs below meet
    // a machine that is already at work.
    std::thread holder([&] {
        CWorkRunGuard guard(EMachineAction::MoveAxis);
        bTaken = true;
        while (!bRelease)
            std::this_thread::yield();
    });
    // Without this wait the command line could run before the guard is taken, and it would not be
    // refused.
    while (!bTaken)
        std::this_thread::yield();
    EXPECT_FALSE(RunCmdLines({kCmdDeviceParReset}, true));
    CMotorJog jog;
    jog.m_pMotor = GetMotorByName("Y");
    jog.m_Dis = 5;
    RunJog(jog);
    bRelease = true;
    holder.join();
    EXPECT_FALSE(GetDeviceState()->IsInited());
    size_t refusals = 0;
    for (const std::string& line : m_Log.Lines())
        refusals += line.find("error : 设备工作中") != std::string::npos;
    // Two refusals: the command line logs one and the jog logs one.
    EXPECT_EQ(refusals, 2u);
}

TEST_F(FlowsWiringTest, AutoFocusAppendsAnAbsoluteZMoveToTheGlobalList)
{
    GetWorkCmdList().clear();
    GetMotorByName("Z")->SetCurCoord(0);
    g_pLaser->m_WorkThickness = 2;
    g_pLaser->m_BaseThickness = 0.5;
    // With Z at 0, a work thickness of 2 and a base of 0.5, the one move expected is absolute and
    // 1.5 long.
    g_pLaser->AutoFocus();
    ASSERT_EQ(GetWorkCmdList().size(), 1u);
    auto* pMove = dynamic_cast<CWorkCmdMoveMotor*>(GetWorkCmdList()[0].GetPtr());
    ASSERT_TRUE(pMove);
    EXPECT_FALSE(pMove->IsRelative());
    EXPECT_DOUBLE_EQ(pMove->GetMoveDis(), 1.5);
    GetWorkCmdList().clear();
    g_pLaser->m_WorkThickness = g_pLaser->m_BaseThickness = 0;
}

}  // namespace
