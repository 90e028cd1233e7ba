// The mark-area command reaches its area by index under the list's lock; the repetition of polylines; the
// work start and end of the device modules; the message command.
#include "core/modulemgr.h"
#include "core/tests/exceptiontext.h"
#include "flows/tests/flowstest.h"
#include "marking/laserdevicemgr.h"

namespace {

using Line = std::vector<Dbxy>;

// Writes each point as "x,y" with both values truncated to int, separated by spaces. An empty line
// gives "".
std::string Text(const Line& line)
{
    std::string s;
    for (const Dbxy& p : line)
        s += (s.empty() ? "" : " ") + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
    return s;
}

// No segment joins an open polyline's end to its start.
TEST(RepeatPolylines, Table)
{
    // An open line is walked forward and back with no closing segment: 3 points at count 3 give 3
    // + 2 + 2 = 7. A closed line repeats without doubling its start: 4 points at count 3 give 4 +
    // 3 + 3 = 10. Counts 0 and 1, a single point and an empty line stay unchanged.
    struct {
        Line line;
        int count;
        const char* traced;
    } cases[] = {
        {{{0, 0}, {1, 0}, {2, 0}}, 3, "0,0 1,0 2,0 1,0 0,0 1,0 2,0"},
        {{{0, 0}, {1, 0}, {2, 0}}, 2, "0,0 1,0 2,0 1,0 0,0"},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, 3, "0,0 1,0 1,1 0,0 1,0 1,1 0,0 1,0 1,1 0,0"},
        {{{0, 0}, {1, 0}, {2, 0}}, 1, "0,0 1,0 2,0"},
        {{{0, 0}, {1, 0}, {2, 0}}, 0, "0,0 1,0 2,0"},
        {{{5, 5}}, 3, "5,5"},
        {{}, 3, ""},
    };
    for (const auto& c : cases) {
        std::vector<Line> data{c.line};
        // RepeatedPtCnt is taken before the repetition and must equal the size RepeatPolylines
        // produces.
        const size_t ptCnt = RepeatedPtCnt(data, c.count);
        RepeatPolylines(data, c.count);
        EXPECT_EQ(Text(data[0]), c.traced) << c.count;
        EXPECT_EQ(ptCnt, data[0].size()) << c.count;
    }
}

class MarkCmdTest : public FlowsTest {
protected:
    void SetUp() override
    {
        FlowsTest::SetUp();
        SetDebugMode();
        // The three areas are placed at x 0, 40 and 80, so their order in the list matches their
        // indexes 0, 1 and 2.
        AddArea({0, 0});
        AddArea({40, 0});
        AddArea({80, 0});
    }
    static std::vector<bool> Selection()
    {
        std::vector<bool> sel;
        // The areas are read under the manager's lock, the same way the command reaches them.
        auto lock = g_pMarkAreaMgr->LockAreas();
        for (const CMarkArea& area : g_pMarkAreaMgr->GetAreaVec())
            sel.push_back(area.IsSel());
        return sel;
    }
};

// The list changed after the command was built: the command takes the area that now has its index, and an
// index no longer in the list fails the command instead of reaching freed memory.
TEST_F(MarkCmdTest, TheAreaIsReachedByIndexWhenTheCommandRuns)
{
    // Both commands are built while three areas exist. After area 0 is deleted, first (index 1)
    // selects the area that was at 2, and last (index 2) is out of range.
    CWorkCmdMarkArea first(1), last(2);
    int idx = 0;
    g_pMarkAreaMgr->DelArea(idx);
    EXPECT_TRUE(first.Execute());
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true}));
    EXPECT_EQ(ThrownText([&] { last.Execute(); }), "加工区域不存在");
    EXPECT_EQ(ThrownText([] { CWorkCmdMarkArea(-1).Execute(); }), "加工区域不存在");
}

TEST_F(MarkCmdTest, AnAreaOfTheCallersOwnIsMarkedAndSelectedAlone)
{
    // own lives outside the manager. Area 0 is selected first, so the all-false result shows that
    // marking own clears every managed selection.
    CMarkArea own({0, 0}, DbSize(100, 100));
    CWorkCmdMarkArea(0).Execute();
    CWorkCmdMarkArea cmd(&own);
    EXPECT_TRUE(cmd.Execute());
    EXPECT_TRUE(own.IsSel());
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false}));
}

TEST_F(MarkCmdTest, WorkStartAndEndReachEveryDeviceModuleInOrder)
{
    struct CProbe : CModule {
        explicit CProbe(std::vector<std::string>& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
        void OnWorkStart() override { m_Log.push_back(m_Name + " start"); }
        void OnWorkEnd() override { m_Log.push_back(m_Name + " end"); }
        std::vector<std::string>& m_Log;
        std::string m_Name;
    };
    std::vector<std::string> log;
    CProbe a(log, "a"), b(log, "b");
    // The module list is shrunk back to its earlier length afterwards, so the stack-local probes a
    // and b don't stay in the global manager.
    auto& modules = const_cast<std::vector<CModule*>&>(g_ModuleDeviceMgr.GetModules());
    const size_t before = modules.size();
    g_ModuleDeviceMgr.AddModule(&a);
    g_ModuleDeviceMgr.AddModule(&b);
    CWorkCmdWorkStart().Run(false);
    CWorkCmdWorkEnd().Run(false);
    modules.resize(before);
    // Every module gets its start in the order it was added before any module gets its end.
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "b start", "a end", "b end"}));
    EXPECT_TRUE(m_Log.Mentions("[WorkCmd]CWorkCmdWorkStart"));
    EXPECT_TRUE(m_Log.Mentions("[WorkCmd]CWorkCmdWorkEnd"));
}

// The cutting laser's port leads nowhere: the run's box names the step in words and the laser with its port, as
// the log does.
TEST_F(FlowsTest, AWorkStartWhoseLaserCannotBeReachedIsShownWithTheLaserAndItsPort)
{
    // COM11 points at a path that cannot be opened. The assert checks that the laser manager
    // picked up port 11 from this file.
    const std::string ports = "COM1=" + m_Com1.SlavePath() + "\nCOM11=/dev/null/nowhere\n";
    m_Dir.WriteBytes("ComPorts.txt", std::vector<uint8_t>(ports.begin(), ports.end()));
    ASSERT_EQ(g_pLaserDeviceMgr->m_Com, 11);
    auto& modules = const_cast<std::vector<CModule*>&>(g_ModuleDeviceMgr.GetModules());
    const size_t before = modules.size();
    g_ModuleDeviceMgr.AddModule(g_pLaserDeviceMgr);
    AddWorkCmd(GetWorkCmdList(), new CWorkCmdWorkStart);
    CWorkCmdInvoker invoker;
    invoker.Excute(true);
    // The laser manager is taken out of the module list again before the checks, leaving the
    // manager as it was.
    modules.resize(before);
    EXPECT_TRUE(invoker.IsStop());
    EXPECT_EQ(m_Ui.Messages(),
              std::vector<std::string>{"第 1 条命令(加工开始)执行失败: 激光器串口通信失败: Spectra-Physics COM11"});
    EXPECT_TRUE(m_Log.Mentions("激光器串口通信失败: Spectra-Physics COM11"));
}

// Each kind of command names its step in the operator's words.
TEST_F(FlowsTest, EachKindOfCommandNamesItsStepInWords)
{
    CMotor* pX = m_X.get();
    auto* pWait = new CWorkCmdWaitMotorStop;
    // Each axis that is waited for adds its letter to the step name, so X and Y give "等待电机XY停止".
    pWait->SetWaitX(true);
    pWait->SetWaitY(true);
    auto* pSpeed = new CWorkCmdSetMotorSpeed;
    pSpeed->SetMotorZ(true);
    const struct {
        Sptr<CWorkCmd> cmd;
        const char* words;
    } cases[] = {
        {Sptr<CWorkCmd>(new CWorkCmdWorkStart), "加工开始"},
        {Sptr<CWorkCmd>(new CWorkCmdWorkEnd), "加工结束"},
        {Sptr<CWorkCmd>(new CWorkCmdMarkArea(0)), "振镜标刻"},
        {Sptr<CWorkCmd>(new CWorkCmdCameraCatch(nullptr)), "相机抓取定位点"},
        {Sptr<CWorkCmd>(new CWorkCmdMsg("换料")), "提示信息"},
        {Sptr<CWorkCmd>(PlatformMoveCmd({0, 0}, {1, 1})), "平台移动"},
        {Sptr<CWorkCmd>(pWait), "等待电机XY停止"},
        {Sptr<CWorkCmd>(pSpeed), "设置电机Z速度"},
        {Sptr<CWorkCmd>(new CWorkCmdMoveMotor(pX, 5)), "马达X移动"},
        {Sptr<CWorkCmd>(new CWorkCmdMotorToMachineOrigin(pX)), "马达X返回机械原点"},
        {Sptr<CWorkCmd>(new CWorkCmdMotorToOffsetPos(pX)), "马达X移动到指定位置"},
        {Sptr<CWorkCmd>(new CWorkCmdResetAllMotorErr), "电机错误复位"},
        {Sptr<CWorkCmd>(new CWorkCmdDeviceParReset), "设备参数复位"},
        {Sptr<CWorkCmd>(new CWorkCmdPciPortSwitch("激光", true)), "开激光"},
        {Sptr<CWorkCmd>(new CWorkCmdPciPortSwitch("绿灯", false)), "关绿灯"},
        {Sptr<CWorkCmd>(new CWorkCmdPciPortCheck("气压", true)), "检查端口气压"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cmd->GetStepName(), c.words);
}

TEST_F(MarkCmdTest, TheMessageCommandLogsAndShowsItsText)
{
    // Run(false) logs "[WorkCmd]" followed by the text and shows the text in a box.
    CWorkCmdMsg("换料").Run(false);
    EXPECT_TRUE(m_Log.Mentions("[WorkCmd]换料"));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"换料"});
}

}  // namespace
