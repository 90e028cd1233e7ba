// The mark-area command reaches its area by index under the list's lock; the repetition of polylines; the
// work start and end of the device modules; the message command.
#include "core/modulemgr.h"
#include "core/tests/exceptiontext.h"
#include "flows/tests/flowstest.h"

namespace {

using Line = std::vector<Dbxy>;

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
        AddArea({0, 0});
        AddArea({40, 0});
        AddArea({80, 0});
    }
    static std::vector<bool> Selection()
    {
        std::vector<bool> sel;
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
    auto& modules = const_cast<std::vector<CModule*>&>(g_ModuleDeviceMgr.GetModules());
    const size_t before = modules.size();
    g_ModuleDeviceMgr.AddModule(&a);
    g_ModuleDeviceMgr.AddModule(&b);
    CWorkCmdWorkStart().Run(false);
    CWorkCmdWorkEnd().Run(false);
    modules.resize(before);
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "b start", "a end", "b end"}));
    EXPECT_TRUE(m_Log.Mentions("[WorkCmd]CWorkCmdWorkStart"));
    EXPECT_TRUE(m_Log.Mentions("[WorkCmd]CWorkCmdWorkEnd"));
}

TEST_F(MarkCmdTest, TheMessageCommandLogsAndShowsItsText)
{
    CWorkCmdMsg("换料").Run(false);
    EXPECT_TRUE(m_Log.Mentions("[WorkCmd]换料"));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"换料"});
}

}  // namespace
