// The machine's line work: what the track steps reach of the placed workpieces, the products, the common
// flows and the cutting program, and the drawing edits handed to the GUI thread.
#include "core/logmgr.h"
#include "core/tests/exceptiontext.h"
#include "flows/commonflowmgr.h"
#include "flows/workcmd.h"
#include "flows/workcmdwork.h"
#include "objects/objcircle.h"
#include "objects/objpline.h"
#include "production/linework.h"
#include "motion/tests/motionfixture.h"
#include "production/tests/productiontest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts the work handed to the GUI thread and whether a drawing edit ran inside it.
class CCountingUi : public CScriptedUiServices {
public:
    void RunOnGuiAndWait(std::function<void()> work) override
    {
        ++m_Handed;
        m_bInside = true;
        work();
        m_bInside = false;
    }
    std::atomic<int> m_Handed{0};
    std::atomic<bool> m_bInside{false};
};

class LineWorkTest : public ProductionTest {
protected:
    void SetUp() override
    {
        ProductionTest::SetUp();
        SetUiServices(&m_CountingUi);
        m_SavedPar = g_pCommonFlowMgr->GetCutPar();
    }
    void TearDown() override
    {
        g_pCommonFlowMgr->SetCutPar(m_SavedPar);
        g_pCommonFlowMgr->ClearOffsetPt();
        g_pCommonFlowMgr->SetOffsetWorkPt(0, 0);
        GetWorkCmdList().clear();
        SetUiServices(&m_Ui);
        ProductionTest::TearDown();
    }
    void AddSquare(double x, double y)
    {
        auto* pSquare = new CObjPline;
        pSquare->CreatRectBySize(x, y, 4, 4);
        GetObjContainer().AddObj(Sptr<CObjBase>(pSquare));
    }
    // Locating circles at x = -20 and 20, squares centred at (-5, 0) and (5, 4).
    void MakeProgram()
    {
        AddCircle(-20, 0);
        AddCircle(20, 0);
        AddSquare(-7, -2);
        AddSquare(3, 2);
        g_pProgramCutMgr->RebuildProgram(true, false);
    }

    CLineWork m_Work;
    CCountingUi m_CountingUi;
    CCutPar m_SavedPar;
};

TEST_F(LineWorkTest, ProductSideReadsTheWorkpiecesAndTheProducts)
{
    EXPECT_FALSE(m_Work.HasTwoMarks());
    MakeProgram();
    EXPECT_TRUE(m_Work.HasTwoMarks());
    EXPECT_FALSE(m_Work.HasMark3());
    g_pProductMgr->GetProduct(0).SetBasePt(Dbxy(30, -4));
    const Dbxy pos = m_Work.GetProductPos(0);
    EXPECT_DOUBLE_EQ(pos.x, 30);
    EXPECT_DOUBLE_EQ(pos.y, -4);
    // The box of the enabled workpieces: the squares only (the marks are disabled).
    const Dbxy centre = m_Work.CalEnabledCenter();
    EXPECT_NEAR(centre.x, 0, 1e-9);
    EXPECT_NEAR(centre.y, 2, 1e-9);
    EXPECT_EQ(m_Work.GetProgramName(), "");
    g_pProgramCutMgr->SetProgramName("plate");
    EXPECT_EQ(m_Work.GetProgramName(), "plate");
}

// An index outside the product list is no product: no position, not located, nothing cut.
TEST_F(LineWorkTest, UnknownProductsAreNeitherLocatedNorCut)
{
    MakeProgram();
    g_pProductMgr->GetProduct(0).SetBasePt(Dbxy(7, 8));
    for (int idx : {-1, 1, 5}) {
        const Dbxy pos = m_Work.GetProductPos(idx);
        EXPECT_TRUE(IsZeroPt(pos.x, pos.y)) << idx;
        EXPECT_FALSE(m_Work.IsLocated(idx)) << idx;
        EXPECT_FALSE(m_Work.HasRealMarkPt1(idx)) << idx;
        EXPECT_FALSE(m_Work.CameraCatchMark3(idx)) << idx;
        EXPECT_FALSE(m_Work.CutProduct(idx)) << idx;
    }
}

struct CLocateCase {
    bool m_bTwoMarks;
    int m_RealMarks;
    bool m_bNoMarkCanWork;
    bool m_bLocated;
};

TEST_F(LineWorkTest, LocatedAsTheCutRequires)
{
    const CLocateCase cases[] = {
        {true, 0, true, false}, {true, 1, true, false}, {true, 2, false, true},
        {false, 0, true, true}, {false, 0, false, false},
    };
    for (const CLocateCase& c : cases) {
        g_pObjComponentMgr->LockBindObj(false);
        GetObjContainer().DelAllObj();
        if (c.m_bTwoMarks)
            MakeProgram();
        else
            g_pProgramCutMgr->RebuildProgram(true, false);
        g_pCommonFlowMgr->m_NoMarkCanWork = c.m_bNoMarkCanWork;
        CProduct& product = g_pProductMgr->GetProduct(0);
        product.ClearRealMarkPt();
        product.SetTheoryMarkPt(Dbxy(-20, 0), Dbxy(20, 0));
        for (int i = 0; i < c.m_RealMarks; ++i)
            product.SetRealMarkPt(Dbxy(-20.0 + 40 * i, 1), CCorrectionPar());
        EXPECT_EQ(m_Work.IsLocated(0), c.m_bLocated) << c.m_bTwoMarks << c.m_RealMarks << c.m_bNoMarkCanWork;
        EXPECT_EQ(m_Work.HasRealMarkPt1(0), c.m_RealMarks > 0);
    }
    g_pCommonFlowMgr->m_NoMarkCanWork = true;
}

// The drawing's move and the workpieces' selection are handed to the GUI thread, one hand-over each.
TEST_F(LineWorkTest, DrawingEditsRunThroughTheGuiThread)
{
    MakeProgram();
    m_Work.MoveObjData(Dbxy(200, 100));
    EXPECT_EQ(m_CountingUi.m_Handed, 1);
    EXPECT_NEAR(Drawing().GetRect(false).GetCenterPt().x, 200, 1e-9);
    EXPECT_TRUE(m_Log.HasLine("CProgramCutMgr::MoveObjData"));
    m_Work.SelectAllComponents();
    EXPECT_EQ(m_CountingUi.m_Handed, 2);
    EXPECT_TRUE(g_pObjComponentMgr->HasSelObj());
    m_Work.UnselectAllComponents();
    EXPECT_EQ(m_CountingUi.m_Handed, 3);
    EXPECT_FALSE(g_pObjComponentMgr->HasSelObj());
}

TEST_F(LineWorkTest, OffsetsAndTheCommandListGoToTheCommonFlows)
{
    CCutPar par = g_pCommonFlowMgr->GetCutPar();
    par.m_OffsetPt = Dbxy(0.5, -0.5);
    ASSERT_TRUE(g_pCommonFlowMgr->SetCutPar(par));
    m_Work.SetOffsetWorkPt(Dbxy(1.5, 2));
    EXPECT_DOUBLE_EQ(g_pCommonFlowMgr->GetOffsetWorkPt().x, 2);
    EXPECT_DOUBLE_EQ(g_pCommonFlowMgr->GetOffsetWorkPt().y, 1.5);
    m_Work.ClearOffsetPt();
    const Dbxy offset = g_pCommonFlowMgr->GetCutPar().m_OffsetPt;
    EXPECT_TRUE(IsZeroPt(offset.x, offset.y));
    AddWorkCmd(GetWorkCmdList(), new CWorkCmdWorkEnd);
    m_Work.ClearWorkCmdList();
    EXPECT_TRUE(GetWorkCmdList().empty());
}

// The line's axes on the simulated card and the shared virtual clock: a move ends on its target or fails.
class LineAxisTest : public CMotionTest {
protected:
    void SetUp() override
    {
        CMotionTest::SetUp();
        // X2 (axis 3) has its negative limit switch at -341 mm.
        CAcmSimAxisMachine machine{200000, -68200, 0, 0};
        AcmSim_SetMachine(3, &machine);
        StartCard();
    }

    CLineWork m_Work;
};

TEST_F(LineAxisTest, AMoveEndsOnItsTargetOrFails)
{
    const struct {
        const char* name;
        double target;      // mm
        int64_t stopAfter;  // ms after the start another stops the axis; 0: nobody does
        const char* error;
    } cases[] = {
        {"arrives", -300, 0, ""},
        {"a limit switch on the way", -600, 0, "X2电机移动失败!"},
        {"stopped by another", 300, 2000, "X2电机移动失败!"},
    };
    for (const auto& c : cases) {
        std::thread stopper;
        if (c.stopAfter > 0)
            stopper = StartClockThread([this, &c] {
                GetClock().SleepMs(c.stopAfter);
                m_Card->StopAxis(m_X2.get());
            });
        EXPECT_EQ(ThrownText([&] { m_Work.MoveAxis("X2", c.target); }), c.error) << c.name;
        if (stopper.joinable()) {
            CClockWaitScope away;
            stopper.join();
        }
    }
}

// At the program's exit the card's axis states are no longer polled: a move ends at once, its axis stopped.
TEST_F(LineAxisTest, AMoveEndsAtTheProgramsExitWithItsAxisStopped)
{
    std::atomic<int64_t> exitAt{0};
    std::thread exiter = StartClockThread([&exitAt] {
        GetClock().SleepMs(2000);
        exitAt = GetClock().NowMs();
        g_bAppExit = true;
    });
    AcmSim_ClearTrace();
    EXPECT_EQ(ThrownText([this] { m_Work.MoveAxis("X2", -300); }), "X2电机移动失败!");
    const int64_t endedAt = GetClock().NowMs();
    {
        CClockWaitScope away;
        exiter.join();
    }
    g_bAppExit = false;
    EXPECT_LE(endedAt - exitAt, 300);
    EXPECT_EQ(TraceOf("Acm_AxStopDec"), std::vector<std::string>{"Acm_AxStopDec ax3"});
}

}  // namespace

namespace {

// The line work whose drive only records the moves that reached it.
class CDriveRecordingWork : public CLineWork {
public:
    void DriveAxisTo(const std::string& motor, double) override { m_Driven.push_back(motor); }
    std::vector<std::string> m_Driven;
};

// A track's moves ask the machine gate as the track: its own conveyor axis moves while the other track holds the
// gantry, Y only under its own claim, and nothing moves while an operator's run holds the working state.
TEST_F(LineAxisTest, ATracksMovesAskTheGateAsTheTrack)
{
    g_DeviceState.SetInited(true);
    CDriveRecordingWork work;
    CGateTrackScope actor(1);
    m_Services.m_GantryHolder = 2;
    EXPECT_EQ(ThrownText([&] { work.MoveAxis("X", 10); }), "");
    EXPECT_EQ(ThrownText([&] { work.MoveAxis("Y", 10); }), "Y电机移动失败!");
    m_Services.m_GantryHolder = 1;
    EXPECT_EQ(ThrownText([&] { work.MoveAxis("Y", 10); }), "");
    std::thread([] {
        CGateTrackScope operatorThread(0);
        EXPECT_TRUE(g_DeviceState.TryStartWork());
    }).join();
    EXPECT_EQ(ThrownText([&] { work.MoveAxis("X", 20); }), "X电机移动失败!");
    g_DeviceState.EndWork();
    EXPECT_EQ(work.m_Driven, (std::vector<std::string>{"X", "Y"}));
    EXPECT_TRUE(m_Log.HasLine("[Error]轨道1 轨道2占用平台,不能移动电机!"));
    EXPECT_TRUE(m_Log.HasLine("[Error]轨道1 error : 设备工作中"));
    EXPECT_TRUE(m_Ui.Messages().empty());
}

}  // namespace
