// Marking jobs through the scan engine itself, created by ProgID through COM: on the simulated galvo card
// (PCI path) and to a scripted offline controller on a pseudo-terminal (controller path). Every engine wait
// runs on the scripted host's virtual counter.
#include "marking/tests/pcimarktest.h"
#include "platform/ch365/ch365dll.h"
#include "platform/com/tests/scriptedcontroller.h"
#include "platform/system/fileio.h"

#include <string>
#include <thread>
#include <vector>

namespace {

class PciMarkEngineTest : public PciMarkTest {
protected:
    void SetUp() override
    {
        PciMarkTest::SetUp();
        RegisterEngine(DORVI_VORKEL);
        SetHostServices(&m_Host);
        CH365Sim_Reset();
        CH365Sim_SetAbsent(0);
        g_pMirror->m_LaserSwitch = true;  // the laser is on while output 7 is low
        g_pMirror->m_MirrorStep = 1000.0 / 280.0;
        m_Services.m_CutSpeed = 1000;
    }
    void TearDown() override
    {
        SetHostServices(nullptr);
        PciMarkTest::TearDown();
    }

    // The job on a runner thread of its own, as the command runner starts it.
    std::string RunJob(const PolylineList& listA, const PolylineList& listB, int repeat)
    {
        std::string error;
        std::thread([&] { error = JobError(listA, listB, repeat); }).join();
        return error;
    }

    // The card's writes as galvo and laser events: "X1400" / "Y-1400" a DAC code loaded into channel 0 / 1,
    // "L1" / "L0" output 7 written low / high.
    static std::vector<std::string> GalvoEvents()
    {
        std::vector<std::string> events;
        int low = 0, high = 0;
        for (size_t i = 0; i < CH365Sim_GetTraceCount(); ++i) {
            CH365SimTraceEntry e{};
            CH365Sim_GetTraceEntry(i, &e);
            if (e.op != 'W')
                continue;
            if (e.busAddress == 0xFFDB)
                low = e.value;
            else if (e.busAddress == 0xFFD7)
                high = e.value;
            else if (e.busAddress == 0xFFCF && (e.value == 0xC8 || e.value == 0x8C))
                events.push_back((e.value == 0xC8 ? "X" : "Y") + std::to_string(static_cast<int16_t>(high << 8 | low)));
            else if (e.busAddress == 0xFFDE)
                events.push_back((e.value & 0x80) ? "L0" : "L1");
        }
        return events;
    }

    CControllerHost m_Host;
    const PolylineList m_Square{{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}, {-5, -5}}};
};

TEST_F(PciMarkEngineTest, ASquareIsMarkedOnTheSimulatedCardAndTheGalvoComesHome)
{
    ASSERT_EQ("", RunJob(m_Square, {}, 1));
    std::vector<std::string> events = GalvoEvents();
    auto firstOn = std::find(events.begin(), events.end(), "L1");
    ASSERT_NE(events.end(), firstOn);
    EXPECT_EQ(1, std::count(events.begin(), events.end(), "L1")) << "one polyline, one laser-on";
    auto lastOff = std::find(events.rbegin(), events.rend(), "L0").base() - 1;
    ASSERT_TRUE(lastOff > firstOn);
    // Before the laser goes on the galvo jumps to the first corner; while it is on it steps through the others.
    auto reached = [&](auto from, auto to, const std::string& code) { return std::find(from, to, code) != to; };
    EXPECT_TRUE(reached(events.begin(), firstOn, "X-1400"));
    EXPECT_TRUE(reached(events.begin(), firstOn, "Y-1400"));
    EXPECT_TRUE(reached(firstOn, lastOff, "X1400"));
    EXPECT_TRUE(reached(firstOn, lastOff, "Y1400"));
    EXPECT_GT(std::count_if(firstOn, lastOff, [](const std::string& e) { return e[0] == 'X'; }), 40)
        << "the sides are walked in steps";
    EXPECT_EQ(0, CH365Sim_GetDac(0));
    EXPECT_EQ(0, CH365Sim_GetDac(1));
    EXPECT_EQ(0x12 | 0x80, CH365Sim_GetRegister(0xFFDE)) << "outputs 0-7 as the I/O card left them, laser off";
    EXPECT_EQ(0x34 | 0x80, CH365Sim_GetRegister(0xFFDD)) << "outputs 8-14 as the I/O card left them, 15 set up";
    EXPECT_TRUE(m_Host.Boxes().empty());
}

TEST_F(PciMarkEngineTest, AnEmptyListAFailsOnThePciPath)
{
    EXPECT_EQ("Subscript out of range", RunJob({}, m_Square, 1));
    EXPECT_EQ(0, CH365Sim_GetDac(0));
}

TEST_F(PciMarkEngineTest, AGalvoCardTheEngineCannotOpenEndsTheJobWithItsText)
{
    CH365Sim_SetAbsent(1);
    EXPECT_EQ("IO port don't use,reset computer!", RunJob(m_Square, {}, 1));
    EXPECT_TRUE(m_Host.Boxes().empty()) << "the failure ends the job, no box holds it";
}

// The engine library reads its calibration grid from the one program folder of the process: the folder the
// fixture set once, whose class table also created the engine.
TEST_F(PciMarkEngineTest, TheEngineReadsTheGridOfTheProgramFolder)
{
    const std::string damaged = "\"Marking calibrate Data Ver 1.0\"\r\n20,20,32,32\r\nx,1\r\n";
    m_Dir.WriteBytes("grid_data.dat", std::vector<uint8_t>(damaged.begin(), damaged.end()));
    const std::string error = RunJob(m_Square, {}, 1);
    EXPECT_NE(std::string::npos, error.find("grid_data.dat line 3")) << error;
}

// The operator's stop ends the job in the engine, on the job's own thread (the stop question holds it there):
// the job reports its area as not marked whole and sends no list after the stop. A Shift held as the pen goes
// down keeps the laser off; Space asks at the pen-up, where No goes on.
TEST_F(PciMarkEngineTest, AJobTheOperatorStoppedIsNotMarkedWhole)
{
    struct {
        const char* name;
        bool bShift, bSpace;
        EMsgBoxAnswer answer;
        bool bMarked;
        long laserOns;
    } cases[] = {
        {"Shift held", true, false, EMsgBoxAnswer::Yes, false, 0},
        {"Space, Yes", false, true, EMsgBoxAnswer::Yes, false, 1},
        {"Space, No", false, true, EMsgBoxAnswer::No, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CControllerHost host;
        SetHostServices(&host);
        host.SetKeyDown(EHostKey::Shift, c.bShift);
        host.SetKeyDown(EHostKey::Space, c.bSpace);
        for (int i = 0; i < 4; ++i)
            host.QueueAnswer(c.answer);
        CH365Sim_ClearTrace();
        bool bMarked = !c.bMarked;
        std::string error;
        std::thread([&] { error = ThrownText([&] { bMarked = CPciMark().StartMarkPci(m_Square, m_Square, 2); }); }).join();
        EXPECT_EQ("", error);
        EXPECT_EQ(c.bMarked, bMarked);
        std::vector<std::string> events = GalvoEvents();
        EXPECT_EQ(c.laserOns, std::count(events.begin(), events.end(), "L1"));
        if (c.bSpace) {
            std::vector<CScriptedHostServices::CBox> boxes = host.Boxes();
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(" yes=exit,no=continue.", boxes[0].text);
            EXPECT_EQ("marking system", boxes[0].title);
        }
        EXPECT_EQ(0x12 | 0x80, CH365Sim_GetRegister(0xFFDE)) << "the laser off";
        EXPECT_EQ(0, CH365Sim_GetDac(0));
        SetHostServices(&m_Host);
    }
}

TEST_F(PciMarkEngineTest, WithoutThePciCardNothingReachesTheCard)
{
    m_Services.m_bCardOpen = false;
    EXPECT_EQ("Func : StartMarkPci ---->Pci Card Not Init", RunJob(m_Square, {}, 1));
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
}

TEST_F(PciMarkEngineTest, AnOfflineJobIsTransferredToTheControllerAndRun)
{
    CScriptedController controller;
    ASSERT_FALSE(controller.SlavePath().empty());
    std::string map = "COM3=" + controller.SlavePath() + "\r\n";
    ASSERT_TRUE(WriteFileAtomic(m_Dir.File("ComPorts.txt"), Bytes(map.begin(), map.end())));
    m_Host.m_Controllers.push_back(&controller);
    g_pMirror->m_bUsePciCard = false;
    g_pSinglechipCardMgr->m_CardCnt = 1;
    g_pSinglechipCardMgr->m_CardVec[0].m_Com = 3;
    controller.ExpectTransfer(1);
    controller.Expect(5, {0xCC});                    // system data command
    controller.Expect(528, {0xAA, 0, 0, 0, 0});      // system page
    controller.Expect(5, {0xAA, 0, 0, 0, 0});        // run

    EXPECT_EQ("", RunJob(m_Square, {}, 1));
    ASSERT_EQ(7u, controller.m_Frames.size());
    EXPECT_EQ((Bytes{0x07, 0x00, 0x01, 0x00, 0x00}), controller.m_Frames[0]) << "write file 0, one data page";
    EXPECT_EQ((Bytes{0x1C, 0, 0, 0, 0}), controller.m_Frames[4]);
    const Bytes& system = controller.m_Frames[5];
    EXPECT_EQ((Bytes{0, 8, 3, 1, 1}), Bytes(system.begin(), system.begin() + 5))
        << "last file 0, MarkM 8, laser type 3, m_sel 1, one file";
    EXPECT_EQ((Bytes{0x02, 0x64, 0x00, 0, 0}), controller.m_Frames[6]);
    EXPECT_TRUE(controller.m_Inbox.empty());
    EXPECT_EQ(0u, CH365Sim_GetTraceCount()) << "the galvo card is not touched";
    EXPECT_TRUE(m_Host.Boxes().empty());
}

TEST_F(PciMarkEngineTest, ASilentControllerEndsTheOfflineJobAsAnError)
{
    CScriptedController controller;
    std::string map = "COM3=" + controller.SlavePath() + "\r\n";
    ASSERT_TRUE(WriteFileAtomic(m_Dir.File("ComPorts.txt"), Bytes(map.begin(), map.end())));
    m_Host.m_Controllers.push_back(&controller);
    g_pMirror->m_bUsePciCard = false;
    g_pSinglechipCardMgr->m_CardCnt = 1;
    g_pSinglechipCardMgr->m_CardVec[0].m_Com = 3;
    controller.Expect(5);  // the write-file command goes unanswered

    EXPECT_EQ("传输写文件命令出错,请重新传送", RunJob(m_Square, {}, 1));
    ASSERT_EQ(1u, controller.m_Frames.size()) << "no file table, no run";
    EXPECT_EQ(0x07, controller.m_Frames[0][0]);
}

}  // namespace
