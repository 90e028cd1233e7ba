// A product marked on the simulated machine: the machine homed by the initialisation, then 10 areas marked
// by the scan engine (the recording stand-in) between platform moves, framed by the light tower; a held Shift
// asks "停止执行?" and OK stops the run.
#include "flows/tests/flowstest.h"
#include "flows/workcmdinvoker.h"
#include "marking/laser.h"
#include "marking/pcimark.h"
#include "marking/tests/fakevorkel/fakevorkel.h"
#include "motion/devicestate.h"
#include "motion/pcich365mgr.h"
#include "platform/ch365/ch365dll.h"
#include "platform/com/combase.h"
#include "platform/com/guid.h"
#include "platform/com/vorkelinterface.h"

namespace {

using S = std::vector<std::string>;

class MarkRunTest : public FlowsTest {
protected:
    // Registers the fake scan engine as the COM class under the test directory and gives axes 0, 1
    // and 3 limits of ±40000. It sets the motors' homing distances and a platform range of 150,
    // names the lamps on the simulated PCI I/O card, and lays out ten areas with one square each.
    void SetUp() override
    {
        FlowsTest::SetUp();
        // Kept so TearDown can point COM back at the previous folder for later tests.
        m_OldComFolder = CoGetProgramFolder();
        CoSetProgramFolder(m_Dir.Path());
        const std::string clsid = StringFromGuid(CLSID_vorkel_dll);
        CoRegSetValue("vorkel.vorkel_dll\\CLSID", clsid);
        // The class's in-process server is DORVI_FAKE_VORKEL, so marking records into
        // CFakeVorkel's calls.
        CoRegSetValue("CLSID\\" + clsid + "\\InprocServer32", DORVI_FAKE_VORKEL);
        CFakeVorkel::Reset();
        m_Squares.m_bPciCard = true;
        m_Squares.m_CutSpeed = 500;
        CAcmSimAxisMachine limits{40000, -40000, 0, 0};
        for (uint32_t axis : {0u, 1u, 3u})
            AcmSim_SetMachine(axis, &limits);
        StartCard();
        for (CMotor* pMotor : {m_X.get(), m_X2.get(), m_Y.get()}) {
            pMotor->m_bReverseMoveDis = 400;
            pMotor->m_OriginOffsetDis = -100;
        }
        m_Platform->m_bUsed = true;
        m_Platform->m_MaxDisL = m_Platform->m_MaxDisR = m_Platform->m_MaxDisU = m_Platform->m_MaxDisD = 150;
        const char* names[] = {"红灯", "黄灯", "绿灯", "蜂鸣器"};
        for (int i = 0; i < 4; ++i)
            m_Ports->m_PciPortVec[i].first = names[i];
        m_Flow.m_bSetLightState = true;
        // The PCI I/O card that switches the lamps: the simulated card, opened as the program starts it.
        CH365Sim_Reset();
        CH365Sim_SetAbsent(0);
        if (!g_pPciCh365Mgr->IsInit())
            g_pPciCh365Mgr->Init();
        ASSERT_TRUE(g_pPciCh365Mgr->IsInit());
        // No confirmation box, so InitDevice in the tests runs without a queued answer.
        m_Flow.m_bIniConfirmMsgBox = false;
        for (int i = 0; i < 10; ++i) {
            // Areas at x -90, -70, … 90, all within the platform range of 150.
            AddArea({-90.0 + 20 * i, 0});
            m_Squares.m_Centres.push_back({-90.0 + 20 * i, 0});
        }
        g_pLogMgr->m_bDebug = false;
    }
    void TearDown() override
    {
        CoSetProgramFolder(m_OldComFolder);
        FlowsTest::TearDown();
    }
    // Counts the fake engine's calls whose text starts with call.
    size_t Count(const std::string& call) const
    {
        size_t n = 0;
        for (const std::string& c : CFakeVorkel::Calls())
            n += c.compare(0, call.size(), call) == 0;
        return n;
    }
    // Lamp and buzzer command lines of the log, each cut to begin at "[WorkCmd][" so whatever
    // precedes it is ignored.
    std::vector<std::string> LampLines() const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Log.Lines())
            for (const char* lamp : {"灯]", "蜂鸣器]"})
                if (line.find("[WorkCmd][") != std::string::npos && line.find(lamp) != std::string::npos)
                    out.push_back(line.substr(line.find("[WorkCmd][")));
        return out;
    }
    std::string m_OldComFolder;
};

TEST_F(MarkRunTest, HomingThenTenJobsBetweenMovesFramedByTheLamps)
{
    ASSERT_TRUE(m_Flow.InitDevice());
    ASSERT_TRUE(GetDeviceState()->IsInited());
    m_Log.ClearLines();
    EXPECT_TRUE(m_Flow.MultipleAreaMark(nullptr, true));
    // One marking start per area: ten in all.
    EXPECT_EQ(Count("marking_start"), 10u);
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_EQ(LampLines(), (S{"[WorkCmd][关红灯]", "[WorkCmd][关黄灯]", "[WorkCmd][关绿灯]", "[WorkCmd][关蜂鸣器]",
                              "[WorkCmd][开绿灯]", "[WorkCmd][开黄灯]", "[WorkCmd][关红灯]", "[WorkCmd][关绿灯]",
                              "[WorkCmd][开蜂鸣器]", "[WorkCmd][关蜂鸣器]"}));
    size_t moves = 0;
    for (const std::string& line : m_Log.Lines())
        moves += line.find("[m_TargetPt.x]") != std::string::npos;
    EXPECT_EQ(moves, 11u);  // the first area's approach, then one per area
}

TEST_F(MarkRunTest, ShiftAsksAndOkStopsTheMarkingRun)
{
    ASSERT_TRUE(m_Flow.InitDevice());
    CFakeVorkel::Reset();
    // The key stub is set up for Shift during this run, and m_From is set back to 0 once the run
    // returns.
    m_Keys.m_Looks = 0;
    m_Keys.m_From = 12;
    // OK to the stop question ends the run: MultipleAreaMark returns false with fewer than ten
    // starts and the stop logged.
    m_Ui.QueueAnswer(true);
    EXPECT_FALSE(m_Flow.MultipleAreaMark(nullptr, true));
    m_Keys.m_From = 0;
    EXPECT_EQ(m_Ui.Questions(), S{"停止执行?"});
    EXPECT_LT(Count("marking_start"), 10u);
    EXPECT_TRUE(m_Log.Mentions("func : ExcuteAllCmd---->停止执行"));
}

}  // namespace
