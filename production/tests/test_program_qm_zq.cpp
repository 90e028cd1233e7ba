#include "production/tests/linefixture.h"

#include "core/modulemgr.h"
#include "core/propertie.h"
#include "core/propertygrid.h"
#include "marking/markareamgr.h"
#include "motion/machinegate.h"
#include "motion/motioncard_pci1245.h"
#include "objects/taggedfile.h"
#include "production/dlgkt_zq_flow.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using LineProgram = LineFixture;

TEST_F(LineProgram, ModuleIdAndXPositions)
{
    CProgram_QM_ZQ& p = Program();
    EXPECT_EQ(p.GetModuleId(), 48);
    p.m_MotorXLoadCoord = 1;
    p.m_MotorX2LoadCoord = 2;
    p.m_MotorXWaitCoord = 3;
    p.m_MotorXUnLoadCoord = 4;
    p.m_MotorX2UnLoadCoord = 5;
    const struct { int m_Track, m_Pos; double m_X; } cases[] = {
        {1, 3, 1}, {2, 3, 2}, {1, 7, 3}, {2, 7, 3}, {1, 20, 4}, {2, 20, 5}, {1, 4, 0}, {2, 21, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.GetMotorXCoord(c.m_Track, c.m_Pos), c.m_X) << c.m_Track << "/" << c.m_Pos;
    double start = 0, end = 0, safe = 0;
    p.GetTrackYZone(2, start, end, safe);
    EXPECT_EQ(start, 30);
    EXPECT_EQ(end, 1000);
    EXPECT_EQ(safe, -90);
    EXPECT_EQ(&p.GetTrack(1), &g_Track1);
    EXPECT_EQ(&p.GetOtherTrack(1), &g_Track2);
    EXPECT_EQ(&p.GetTrack(7), &g_Track2);
}

TEST_F(LineProgram, StartNeedsAnInitialisedMachineAndSignalsTheLineThroughTrackOne)
{
    StartTracks();
    GetDeviceState()->SetInited(false);
    Program().StartAutoRun(2);
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"设备未初始化!"});
    EXPECT_FALSE(g_Track2.IsAutoRun());
    GetDeviceState()->SetInited(true);
    Program().StartAutoRun(2);
    EXPECT_TRUE(Program().IsAutoRun());
    // The start's frame goes out on the track's frames thread.
    ASSERT_TRUE(WaitFor([this] { return TrackFrames(1).size() == 1; }));
    Program().StartAutoRun(2);
    EXPECT_FALSE(Program().IsAutoRun());
    // The stop's frames go out on the track's worker thread: track 2's cancel, then the line's auto end.
    ASSERT_TRUE(WaitFor([this] { return TrackFrames(1).size() == 2; }));
    EXPECT_EQ(TrackFrames(1), (std::vector<std::string>{"$(KQ5)#", "$(KQ6)#"}));
}

// A track's "开始" and its "手动上料完成" are refused while an operator's run holds the working state, not while the
// other track's catch or cut holds it: the line loads one track while the other cuts.
TEST_F(LineProgram, ATracksStartIsRefusedByAnOperatorsRunNotByTheOtherTracksCut)
{
    Program().SetFullAuto(false);
    m_Work.m_bGantryWorkHoldsState = true;
    m_Work.m_CutMs = 10000;
    StartTracks();

    GetDeviceState()->SetState(1);  // an operator's run, while the window serves events
    Program().StartAutoRun(2);
    EXPECT_FALSE(g_Track2.IsAutoRun());
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"error : 设备工作中"});
    EXPECT_TRUE(m_Log.HasLine("[Error]error : 设备工作中"));
    GetDeviceState()->SetState(0);

    Program().StartAutoRun(1);
    Program().RunStep(1, _ETrack_Step_Load_End);
    ASSERT_TRUE(WaitFor([] {
        return g_Track1.GetStep() == _ETrack_Step_MarkProcess && GetDeviceState()->GetOwnerTrack() == 1;
    }));
    m_Ui.Clear();
    m_Log.ClearLines();
    Program().StartAutoRun(2);
    EXPECT_TRUE(g_Track2.IsAutoRun());
    Program().RunStep(2, _ETrack_Step_Load_End);
    EXPECT_TRUE(WaitFor([this] { return m_Work.HasCall("move X2 0"); }, 2000)) << "track 2 goes to its wait position";
    EXPECT_EQ(g_Track1.GetStep(), _ETrack_Step_MarkProcess) << "while track 1 cuts";
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_FALSE(m_Log.Mentions("[Error]"));
}

// "开始" and "手动上料完成" do not hold the window for the PLC frames' send delay: their frames go out on the track's
// worker thread in the order pressed, each followed by the send delay, and the track moves on from its load only
// once the tray's clamp frame went out.
TEST_F(LineProgram, StartAndManualLoadDoneReturnAtOnceTheirFramesFollowInOrder)
{
    Program().SetFullAuto(false);
    StartTracks();
    CDlgKT_ZQ_Flow& flow = *GetKT_ZQ_Flow();
    const int64_t start = GetClock().NowMs();
    flow.OnStartStop(1);
    EXPECT_EQ(GetClock().NowMs() - start, 0);
    flow.OnManualLoadDone(1);
    EXPECT_EQ(GetClock().NowMs() - start, 0);
    EXPECT_TRUE(g_Track1.IsAutoRun());
    ASSERT_TRUE(WaitFor([] { return g_Track1.GetStep() != _ETrack_Step_Load; }));
    const int64_t movedOn = GetClock().NowMs();
    EXPECT_EQ(TrackFrames(1), (std::vector<std::string>{"$(KQ5)#", "$(KQF)#"}));
    EXPECT_NEAR(TimeOf("track1", "$(KQF)#") - TimeOf("track1", "$(KQ5)#"), 500, CLinePeers::kTickMs);
    EXPECT_GE(movedOn, TimeOf("track1", "$(KQF)#"));
    EXPECT_TRUE(m_Ui.Messages().empty());
}

TEST_F(LineProgram, ManualStepFourNeedsNoFactoryLevel)
{
    Program().SetFullAuto(false);
    g_pAuthorityMgr->SetCurLevel(1);
    Program().RunStep(1, 10);
    EXPECT_EQ(g_Track1.GetStep(), 1);
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"需要[厂家]权限!"});
    Program().RunStep(1, 4);
    EXPECT_TRUE(WaitFor([] { return g_Track1.GetStep() == 4; }));  // after the tray's frame
}

TEST_F(LineProgram, TrayByHandThenVacuumHalfASecondLater)
{
    StartTracks();
    Program().SetTrayOpen(1, true);
    Program().SetTrayOpen(2, false);
    EXPECT_EQ(TrackFrames(1), (std::vector<std::string>{"$(KQG)#", "$(KQA)#"}));
    EXPECT_EQ(TrackFrames(2), (std::vector<std::string>{"$(KQH)#", "$(KQB)#"}));
    // The send delay after the tray frame, then the 500 ms wait.
    EXPECT_NEAR(TimeOf("track1", "$(KQA)#") - TimeOf("track1", "$(KQG)#"), 500 + 500, CLinePeers::kTickMs);
    // Refused while the track runs; the run starts without a step of its own that sends frames.
    Program().SetFullAuto(false);
    g_Track1.StartAutoRun();
    EXPECT_FALSE(Program().SetTrayOpen(1, false));
    EXPECT_EQ(TrackFrames(1).size(), 2u);
}

TEST_F(LineProgram, CountIsClearedOnlyAfterYes)
{
    g_Track1.ClearWorkCnt();
    m_Dir.WriteBytes("CutPar/TrackRecord1.txt", {9, 0, 0, 0});
    g_Track1.LoadWorkCnt();
    Program().ClearWorkCnt(1);
    EXPECT_EQ(Program().GetWorkCnt(1), 9);
    EXPECT_EQ(m_Ui.Questions(), std::vector<std::string>{"加工次数清零?"});
    m_Ui.QueueAnswer(true);
    Program().ClearWorkCnt(1);
    EXPECT_EQ(Program().GetWorkCnt(1), 0);
    EXPECT_EQ(m_Dir.ReadBytes("CutPar/TrackRecord1.txt"), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(LineProgram, DeviceInitialisationIsRefusedWhileRunningOrWithTheUnloaderOnATrack)
{
    StartTracks();
    Program().OpenLoaderComm();
    g_Track1.StartAutoRun();
    Program().InitDevice();
    g_Track1.StopAutoRun();
    g_pMotionCard->m_UnloaderPort = {5, 0, false};  // an input that cannot be read: the unloader counts as there
    Program().InitDevice();
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"自动运行中,不能初始化设备!", "下料机在轨道上,不能初始化设备!"}));
    EXPECT_FALSE(m_Work.HasCall("init"));
    Program().m_bCheckUnloadState = false;
    Program().InitDevice();
    g_pMotionCard->m_UnloaderPort = {};
    EXPECT_TRUE(m_Work.HasCall("init"));
    const std::vector<std::string> loader = LoaderFrames();
    EXPECT_EQ(loader, (std::vector<std::string>{"@00SC0252*", "@00SC0252*", "@00WD0506000151*", "@00WD0506000151*",
                                                "@00WD0506000050*", "@00WD0506000050*"}));
}

TEST_F(LineProgram, ExitCancelsBothUnloadRequestsAndResetsTheLoader)
{
    StartTracks();
    Program().OpenLoaderComm();
    const int64_t start = GetClock().NowMs();
    Program().OnExit();
    EXPECT_EQ(TrackFrames(1), std::vector<std::string>{"$(KQD)#"});
    EXPECT_EQ(TrackFrames(2), std::vector<std::string>{"$(KQE)#"});
    EXPECT_NEAR(TimeOf("track2", "$(KQE)#") - TimeOf("track1", "$(KQD)#"), 500 + 500, CLinePeers::kTickMs);
    const int64_t set1 = TimeOf("loader", "@00WD0506000151*");
    EXPECT_NEAR(TimeOf("loader", "@00WD0506000151*", 1) - set1, 100, CLinePeers::kTickMs);
    EXPECT_NEAR(TimeOf("loader", "@00WD0506000050*", 1) - TimeOf("loader", "@00WD0506000050*"), 100, CLinePeers::kTickMs);
    EXPECT_GT(set1, start);
}

int CountLeaves(CPropertyGridProperty* pGroup)
{
    int n = 0;
    for (size_t i = 0; i < pGroup->GetSubItemsCount(); ++i)
        n += pGroup->GetSubItem(i)->IsGroup() ? CountLeaves(pGroup->GetSubItem(i)) : 1;
    return n;
}

TEST_F(LineProgram, PageShowsTheSubGroupsTheLevelGrants)
{
    const struct { int m_Level; size_t m_Groups; int m_Items; } cases[] = {{3, 6, 29}, {2, 1, 4}, {1, 0, 0}};
    for (const auto& c : cases) {
        g_pAuthorityMgr->SetCurLevel(c.m_Level);
        std::unique_ptr<CPropertyGridProperty> pGroup(Program().CreatePropertyGroup());
        EXPECT_EQ(pGroup->GetName(), "双轨设备");
        EXPECT_EQ(pGroup->GetSubItemsCount(), c.m_Groups) << c.m_Level;
        EXPECT_EQ(CountLeaves(pGroup.get()), c.m_Items) << c.m_Level;
        if (c.m_Level == 2) {
            EXPECT_EQ(pGroup->GetSubItem(0)->GetName(), "加工偏移");
        }
        g_DevicePropertieMap.DeleteMapItems();
    }
}

// A stand-in of the common-flow module: its document block is two values.
class CFlowBlockModule : public CModule {
public:
    int GetModuleId() override { return 43; }
    void SaveToDocument(std::vector<TaggedValue>& values) override
    {
        values.emplace_back(50, m_Value);
        values.emplace_back(51, 2.5);
    }
    void LoadFromDocument(TaggedValueBlock& block) override
    {
        const int idx = block.FindTag(50);
        m_Value = idx < 0 ? -1 : block.GetInt(idx);
    }
    int m_Value = 7;
};

class CAreaBlockModule : public CModule {
public:
    int GetModuleId() override { return 28; }
    void SaveToDocument(std::vector<TaggedValue>& values) override { values.emplace_back(50, 99); }
    void LoadFromDocument(TaggedValueBlock&) override { m_bLoaded = true; }
    bool m_bLoaded = false;
};

// A module among the device modules while it lives, so that no test leaves its stand-in to the next.
class CModuleRegistration {
public:
    explicit CModuleRegistration(CModule* pModule) : m_pModule(pModule) { g_ModuleDeviceMgr.AddModule(pModule); }
    ~CModuleRegistration()
    {
        std::erase(const_cast<std::vector<CModule*>&>(g_ModuleDeviceMgr.GetModules()), m_pModule);
    }
    CModuleRegistration(const CModuleRegistration&) = delete;
    CModuleRegistration& operator=(const CModuleRegistration&) = delete;

private:
    CModule* m_pModule;
};

TEST_F(LineProgram, WithoutAProgramNoFileIsWrittenOrRead)
{
    Program().SaveCutPar();
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("CutPar")));
    Program().LoadCutPar();
    EXPECT_TRUE(m_Work.HasCall("clear offset"));
}

TEST_F(LineProgram, ProgramFilesHoldTheFlowBlockAndTheAreas)
{
    CFlowBlockModule flows;
    CModuleRegistration registered(&flows);
    m_Work.m_ProgramName = "P1";
    flows.m_Value = 7;
    {
        auto lock = g_pMarkAreaMgr->LockAreas();
        g_pMarkAreaMgr->ClearAllArea();
    }
    Program().SaveCutPar();
    EXPECT_EQ(m_Dir.ReadBytes("CutPar/P1.are"), (std::vector<uint8_t>{0, 0, 0, 0}));
    std::vector<TaggedValue> values;
    ASSERT_TRUE(CTaggedFile().ReadFile(m_Dir.File("CutPar/P1.par"), values));
    ASSERT_EQ(values.size(), 5u);  // marker 1, id 43, the two values, marker 2
    EXPECT_EQ(values[1].GetInt(), 43);
    flows.m_Value = 0;
    Program().LoadCutPar();
    EXPECT_EQ(flows.m_Value, 7);
    EXPECT_TRUE(m_Log.HasLine("OpenArea:" + m_Dir.File("CutPar/P1.are")));
}

// A name with "[...]" is a name like any other: the program loads the values it saved.
TEST_F(LineProgram, AProgramNamedWithBracketsLoadsItsCutPar)
{
    CFlowBlockModule flows;
    CModuleRegistration registered(&flows);
    m_Work.m_ProgramName = "Part[2]";
    flows.m_Value = 9;
    ASSERT_TRUE(Program().SaveCutPar());
    flows.m_Value = 1;
    Program().LoadCutPar();
    EXPECT_EQ(flows.m_Value, 9);
    EXPECT_TRUE(m_Log.HasLine("OpenArea:" + m_Dir.File("CutPar/Part[2].are")));
}

// The cutting files lie in CutPar/: a program name that would reach out of it gives no path and writes nothing.
TEST_F(LineProgram, CutParFilesStayInsideCutPar)
{
    CFlowBlockModule flows;
    CModuleRegistration registered(&flows);
    std::filesystem::create_directories(m_Dir.File("CutPar"));
    m_Dir.WriteBytes("Parameter/Authority/Authority.par", {1, 2, 3});
    for (const char* name : {"..\\Parameter\\Authority\\Authority", "../Parameter/Authority/Authority", "a\r\nb"}) {
        m_Work.m_ProgramName = name;
        std::string path;
        EXPECT_FALSE(Program().GetCutParFilePath("par", path)) << name;
        EXPECT_FALSE(Program().SaveCutPar()) << name;
    }
    EXPECT_EQ(m_Dir.ReadBytes("Parameter/Authority/Authority.par"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("Parameter/Authority/Authority.are")));
}

// Only the common-flow block of a program's .par file is taken; any other block is refused with an error.
TEST_F(LineProgram, LoadTakesOnlyTheFlowBlock)
{
    CFlowBlockModule flows;
    CAreaBlockModule areas;
    CModuleRegistration registeredFlows(&flows), registeredAreas(&areas);
    std::vector<TaggedValue> values;
    WriteModuleBlock(&areas, values);
    flows.m_Value = 11;
    WriteModuleBlock(&flows, values);
    std::filesystem::create_directories(m_Dir.File("CutPar"));
    ASSERT_TRUE(CTaggedFile().WriteFile(m_Dir.File("CutPar/P2.par"), values));
    m_Work.m_ProgramName = "P2";
    flows.m_Value = 0;
    Program().LoadCutPar();
    EXPECT_EQ(flows.m_Value, 11);
    EXPECT_FALSE(areas.m_bLoaded);
    EXPECT_TRUE(m_Log.Mentions("[Error]LoadCutPar: block of module 28 skipped"));
    // No .are file: the areas stay and nothing is logged for them.
    EXPECT_FALSE(m_Log.Mentions("OpenArea:"));
}

}  // namespace

namespace {

// The tray by hand holds the working state from its tray frame to its vacuum frame: a track's step that begins
// in between is refused.
TEST_F(LineProgram, ATrackStepBegunDuringTheTrayByHandIsRefused)
{
    StartTracks();
    std::string stepAnswer;
    std::thread step = StartClockThread([this, &stepAnswer] {
        while (m_Peers.FramesOf("track1").empty())
            GetClock().SleepMs(10);
        const CGateTrackScope actor(1);
        const CGateAnswer answer = CMachineGate::Ask(EMachineAction::RunTrack);
        stepAnswer = answer.IsYes() ? "yes" : answer.m_Msg;
    });
    EXPECT_TRUE(Program().SetTrayOpen(1, true));
    {
        const CClockWaitScope away;
        step.join();
    }
    EXPECT_EQ(stepAnswer, "error : 设备工作中");
    EXPECT_EQ(TrackFrames(1), (std::vector<std::string>{"$(KQG)#", "$(KQA)#"}));
}

}  // namespace
