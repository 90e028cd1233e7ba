/*
 * Tests CModuleMgr and CModuleDeviceMgr with journal modules that append "<name>.<operation>" to a
 * shared vector, so the order of calls can be checked. A test registry registers eleven such
 * modules with device ids, and a caption pane records which property groups a page shows. The
 * tests cover startup order, page contents, block routing by id, the settings report format, exit
 * handling with its two-second wait on a virtual clock, and logging while exit runs. AppPriority
 * is tested at the end for logging its result only when switched on.
 */
#include "core/apppriority.h"
#include "core/authoritymgr.h"
#include "platform/system/clock.h"
#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "core/paramdecl.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "core/tipmsg.h"
#include "platform/system/uiservices.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace {

// Records every call into a shared journal as "<name>.<operation>".
class CJournalModule : public CModule {
public:
    // Holds the journal by reference, so the vector must outlive the module; even the destructor
    // writes to it.
    CJournalModule(std::string name, int id, std::vector<std::string>& journal)
        : m_Name(std::move(name)), m_Id(id), m_Journal(journal)
    {
    }
    ~CJournalModule() override { m_Journal.push_back(m_Name + ".delete"); }
    void Init() override { m_Journal.push_back(m_Name + ".Init"); }
    CPropertyGridProperty* CreatePropertyGroup() override
    {
        m_Journal.push_back(m_Name + ".Group");
        return new CPropertyGridProperty(m_Name);
    }
    int GetModuleId() override { return m_Id; }
    void LoadFromDocument(TaggedValueBlock& block) override
    {
        // Records how many values the block spans, ends inclusive: a block from 0 to 2 gives
        // "Load3".
        m_Journal.push_back(m_Name + ".Load" + std::to_string(block.GetEndIdx() - block.GetBeginIdx() + 1));
    }
    void DeclareParams(CParamDecls& decls) override
    {
        decls.Section("Journal");
        // One reported parameter, so the settings report has exactly one line under the header.
        decls.Add("m_Value", m_Value, "值", "", 0).Report();
    }
    void WriteSettingsReport(std::ostream& os) override { WriteDeclaredReport(os, m_Name, DeclaredParams(*this)); }
    void OnWorkStart() override { m_Journal.push_back(m_Name + ".WorkStart"); }
    // "(flag)" shows that g_bAppExit was already set when OnExit ran.
    void OnExit() override { m_Journal.push_back(m_Name + ".Exit" + (g_bAppExit ? "(flag)" : "")); }

private:
    std::string m_Name;
    int m_Id;
    std::vector<std::string>& m_Journal;
    double m_Value = 1.5;
};

// A pane that keeps the captions of the groups it was given.
class CCaptionPane : public CPropertyPageSink {
public:
    // The pane owns each group it receives: it keeps the name and deletes the group.
    void AddPropertyGroup(CPropertyGridProperty* pGroup) override
    {
        m_Captions.push_back(pGroup->GetName());
        delete pGroup;
    }
    std::vector<std::string> m_Captions;
};

// A device registry whose modules are journal modules with the ids of the real device order.
class CTestDeviceMgr : public CModuleDeviceMgr {
public:
    explicit CTestDeviceMgr(std::vector<std::string>& journal) : m_Journal(journal) {}
    void RegisterModules() override
    {
        // Four modules share id 8, and camera (44) is registered before devices (31), so page
        // contents show registration order rather than id order.
        const std::pair<const char*, int> modules[] = {
            {"log", 2},  {"users", 27}, {"X", 8},       {"X2", 8},     {"Y", 8},      {"Z", 8},
            {"galvo", 17}, {"laser", 23}, {"camera", 44}, {"devices", 31}, {"plc", 46},
        };
        for (auto [name, id] : modules)
            AddModule(new CJournalModule(name, id, m_Journal));
    }

private:
    std::vector<std::string>& m_Journal;
};

class ModuleMgrTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        g_bAppExit = false;
        SetClock(nullptr);
    }
    std::vector<std::string> m_Journal;
};

// Startup must register modules, build every group (which loads each module) and then call Init
// once per module in registration order. With eleven modules, journal entries 0 to 10 are Group
// entries and entry 11 is the first Init.
TEST_F(ModuleMgrTest, StartupRegistersLoadsInitsOnceEachInOrderThenShowsPageZero)
{
    CCaptionPane pane;
    {
        CTestDeviceMgr mgr(m_Journal);
        mgr.SetPropertyPane(&pane);
        mgr.Startup();
        std::vector<std::string> inits;
        for (const std::string& entry : m_Journal)
            if (entry.ends_with(".Init"))
                inits.push_back(entry);
        EXPECT_EQ(inits, (std::vector<std::string>{"log.Init", "users.Init", "X.Init", "X2.Init", "Y.Init", "Z.Init",
                                                   "galvo.Init", "laser.Init", "camera.Init", "devices.Init",
                                                   "plc.Init"}));
        // Every group is built (and so loaded) before the first Init.
        EXPECT_EQ(m_Journal[0], "log.Group");
        EXPECT_EQ(m_Journal[11], "log.Init");
        EXPECT_TRUE(pane.m_Captions.empty());  // page 0 "无" shows nothing
        // Clears the journal inside the scope so that only the destructor entries remain when mgr
        // is destroyed.
        m_Journal.clear();
    }
    EXPECT_EQ(m_Journal.size(), 11u);  // the registry deleted every module
    // log.delete comes first, so the registry deletes modules in registration order.
    EXPECT_EQ(m_Journal.front(), "log.delete");
}

TEST_F(ModuleMgrTest, PagesShowTheirModulesInRegistrationOrder)
{
    CTestDeviceMgr mgr(m_Journal);
    mgr.RegisterModules();
    CCaptionPane pane;
    mgr.SetPropertyPane(&pane);
    // From the expected captions, page 3 holds id 8, page 5 holds ids 17, 23, 44, 31 and 46, and
    // page 7 holds ids 2 and 27. Page 0 and the out-of-range pages 10 and -1 show nothing.
    struct Case {
        int page;
        std::vector<std::string> captions;
    } cases[] = {
        {3, {"X", "X2", "Y", "Z"}},
        {5, {"galvo", "laser", "camera", "devices", "plc"}},  // 44 before 31: registration order
        {7, {"log", "users"}},
        {0, {}},
        {10, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        pane.m_Captions.clear();
        mgr.ShowPropertyPage(c.page);
        EXPECT_EQ(pane.m_Captions, c.captions) << "page " << c.page;
    }
}

TEST_F(ModuleMgrTest, PageCaptionsOfBothPanes)
{
    std::vector<std::string> device;
    // The device pane has ten pages. The draw pane has two, and its page 1 groups ids 1, 14, 15,
    // 20 and 22.
    for (const CPropertyPageDef& page : CModuleDeviceMgr::GetPages())
        device.push_back(page.m_Caption);
    EXPECT_EQ(device, (std::vector<std::string>{"无", "PCI 控制卡", "PCI1245运动 控制卡", "电机马达", "XY 平台",
                                                "硬件属性", "加工管理", "其他属性", "特殊设备属性", "常用流程控制"}));
    ASSERT_EQ(CModuleDrawMgr::GetPages().size(), 2u);
    EXPECT_EQ(CModuleDrawMgr::GetPages()[1].m_ModuleIds, (std::set<int>{1, 14, 15, 20, 22}));
}

TEST_F(ModuleMgrTest, BlockGoesToTheFirstModuleWithItsId)
{
    CTestDeviceMgr mgr(m_Journal);
    mgr.RegisterModules();
    m_Journal.clear();
    // The value under tag 3 carries the module id. Id 8 matches X, X2, Y and Z, and only X, the
    // first registered, receives the block.
    std::vector<TaggedValue> values{TaggedValue(5, 1.0), TaggedValue(3, 8), TaggedValue(9, 2)};
    // The block spans indices 0 to 2, so X logs "Load3".
    TaggedValueBlock motorBlock(&values, 0, 2);
    EXPECT_TRUE(mgr.LoadModuleBlock(motorBlock));
    EXPECT_EQ(m_Journal, std::vector<std::string>{"X.Load3"});

    std::vector<TaggedValue> unknown{TaggedValue(3, 99)};
    TaggedValueBlock unknownBlock(&unknown, 0, 0);
    // An id no module has, or a block without tag 3, returns false and loads nothing, so the
    // journal keeps its one entry.
    EXPECT_FALSE(mgr.LoadModuleBlock(unknownBlock));
    std::vector<TaggedValue> noId{TaggedValue(4, 8)};
    TaggedValueBlock noIdBlock(&noId, 0, 0);
    EXPECT_FALSE(mgr.LoadModuleBlock(noIdBlock));
    EXPECT_EQ(m_Journal.size(), 1u);
}

TEST_F(ModuleMgrTest, SettingsReportLines)
{
    CModuleMgr mgr;
    mgr.AddModule(new CJournalModule("CTest", 0, m_Journal));
    std::ostringstream os;
    mgr.WriteSettingsReport(&os);
    // The header is "[模块] [name]" followed by 48 dashes and CRLF, then one "[caption][name] =
    // value" line per reported parameter; 1.5 prints as "1.5".
    EXPECT_EQ(os.str(), "[模块] [CTest]" + std::string(48, '-') + "\r\n[值][m_Value] = 1.5\r\n");
    mgr.WriteSettingsReport(nullptr);  // no stream: nothing, no crash

    std::ostringstream real;
    CAppPriorityMgr priority;
    priority.m_bGetHighestPriority = true;
    // The real AppPriority and log modules each report one flag in the same format, and the flags
    // print as 1.
    priority.WriteSettingsReport(real);
    CLogMgr log;
    log.WriteSettingsReport(real);
    EXPECT_EQ(real.str(), "[模块] [CAppPriorityMgr]" + std::string(48, '-') + "\r\n[最高优先级][m_bGetHighestPriority] = 1\r\n" +
                              "[模块] [CLogMgr]" + std::string(48, '-') + "\r\n[输出调试日志][m_bWriteDebugLog] = 1\r\n");
}

TEST_F(ModuleMgrTest, ExitSetsTheFlagStopsModulesInOrderAndWaitsTwoSeconds)
{
    CVirtualClock clock;
    SetClock(&clock);
    CModuleMgr mgr;
    mgr.AddModule(new CJournalModule("a", 0, m_Journal));
    mgr.AddModule(new CJournalModule("b", 0, m_Journal));
    mgr.OnWorkStartAll();
    // OnExitAll sets g_bAppExit before any OnExit, so both entries carry "(flag)". It calls the
    // modules in registration order and then sleeps 2000 ms on the virtual clock, so the test does
    // not wait.
    mgr.OnExitAll();
    EXPECT_TRUE(g_bAppExit);
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"a.WorkStart", "b.WorkStart", "a.Exit(flag)", "b.Exit(flag)"}));
    EXPECT_EQ(clock.TotalSleptMs(), 2000);
}

// A module whose exit sends its frames and reports a failure; a worker of it logs while the exit runs.
class CExitReportModule : public CModule {
public:
    // Logs a line, shows a message, then starts a worker that tries to log and waits for it.
    void OnExit() override
    {
        GetLog().Log("SendMsgToPlc--->$(KQD)#");
        CTipMsg().ShowMsg("上料机通信 失败");
        std::thread worker([] { GetLog().Log("late worker line"); });
        worker.join();
    }
};

// The modules' exit still logs its lines and shows its messages; every other thread is silent once exit began.
TEST_F(ModuleMgrTest, ExitOfTheModulesIsLoggedAndShownWhileOtherThreadsAreSilent)
{
    // The virtual clock absorbs the exit wait, the scripted UI records the message, and InitFile
    // makes the capture also write Debug.txt in the temporary directory.
    CTempDir dir;
    CVirtualClock clock;
    SetClock(&clock);
    CScriptedUiServices ui;
    SetUiServices(&ui);
    CLogCapture log;
    log.InitFile();
    CModuleMgr mgr;
    mgr.AddModule(new CExitReportModule);
    mgr.OnExitAll();
    GetLog().Log("after the exit");
    SetUiServices(nullptr);
    std::vector<std::string> lines;
    CFileMgr().ReadFileLines(dir.File("Debug.txt"), lines);
    // Only the two lines from the thread running the exit reach the file and the capture. The
    // worker's line and the line logged after the exit are dropped.
    EXPECT_EQ(lines, (std::vector<std::string>{"SendMsgToPlc--->$(KQD)#", "上料机通信 失败"}));
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"上料机通信 失败"});
}

}  // namespace

namespace {

TEST(AppPriority, ResultIsLoggedOnlyWhenSwitchedOn)
{
    CLogCapture log;
    CAppPriorityMgr priority;
    // With the switch off, Init logs nothing. With it on, Init logs one result line, whose text
    // depends on whether RaiseProcessPriority succeeds on this machine.
    priority.Init();
    priority.m_bGetHighestPriority = true;
    priority.Init();
    ASSERT_EQ(log.Lines().size(), 1u);
    std::string expected = RaiseProcessPriority() ? "[result] [进程获取系统最高优先级OK]成功"
                                                  : "[Error][result] [进程获取系统最高优先级OK]失败";
    EXPECT_TRUE(log.HasLine(expected)) << log.Lines()[0];
}

}  // namespace
