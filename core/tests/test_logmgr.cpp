/*
 * Exercises CLogMgr through a fixture that pins a virtual clock, initialises the log and attaches
 * a sink in place of the log pane. Pane lines carry a time stamp and go to the sink with a limit
 * of 1000. File lines go bare to Debug.txt in the temporary directory, in GBK with CRLF endings,
 * and FileLines reads them back. The tests cover level prefixes, file-only detail and value lines,
 * the two output switches and their property page, the exit flag silencing all writes, whole lines
 * under concurrent logging, and CTipMsg logging with and without a log manager.
 */
#include "platform/system/clock.h"
#include "core/authoritymgr.h"
#include "core/logmgr.h"
#include "core/propertie.h"
#include "core/tests/tempdir.h"
#include "core/tipmsg.h"
#include "platform/system/uiservices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

namespace {

// Stands in for the pane: keeps every line it is given and the last line limit passed with it.
class CListSink : public CLogListSink {
public:
    void AddLogLine(const std::string& text, int maxLines) override
    {
        m_Lines.push_back(text);
        m_MaxLines = maxLines;
    }
    std::vector<std::string> m_Lines;
    int m_MaxLines = -1;
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::tm tm{};
        // tm_mon counts from zero, so 2 is March; the pane stamp reads "03月07日 09:05:03".
        tm.tm_mon = 2;
        tm.tm_mday = 7;
        tm.tm_hour = 9;
        tm.tm_min = 5;
        tm.tm_sec = 3;
        m_Clock.SetLocalTime(tm);
        // The clock is installed before Init so that every line in a test gets the same fixed
        // stamp.
        SetClock(&m_Clock);
        m_Log.Init();
        m_Log.SetLogList(&m_Sink);
    }
    void TearDown() override
    {
        // g_bAppExit and the clock are globals, and one test sets the flag. Both are reset here so
        // later tests start clean, and the clock pointer never outlives m_Clock.
        g_bAppExit = false;
        SetClock(nullptr);
    }
    std::vector<std::string> FileLines()
    {
        std::vector<std::string> lines;
        CFileMgr().ReadFileLines(m_Dir.File("Debug.txt"), lines);
        return lines;
    }

    // Members are built in declaration order, so the temporary directory exists before m_Log and
    // is destroyed after it.
    CTempDir m_Dir;
    CVirtualClock m_Clock;
    CListSink m_Sink;
    CLogMgr m_Log;
};

// Level 1 adds "[Error]", level 2 adds "[Function]" and level 7 adds nothing. The pane gets the
// stamp and padding in front, while the file gets only the prefixed text.
TEST_F(LogTest, LevelsGoToPaneWithTimeAndToFileBareInGbkWithCrLf)
{
    m_Log.Log("打开", 1);
    m_Log.Log("func : Init", 2);
    m_Log.Log("plain", 7);
    EXPECT_EQ(m_Sink.m_Lines, (std::vector<std::string>{"[03月07日 09:05:03]       [Error]打开",
                                                         "[03月07日 09:05:03]       [Function]func : Init",
                                                         "[03月07日 09:05:03]       plain"}));
    EXPECT_EQ(m_Sink.m_MaxLines, 1000);
    // "打开" in GBK is B4 F2 BF AA.
    std::string expected = "[Error]\xB4\xF2\xBF\xAA\r\n[Function]func : Init\r\nplain\r\n";
    EXPECT_EQ(m_Dir.ReadBytes("Debug.txt"), std::vector<uint8_t>(expected.begin(), expected.end()));
}

// LogDetail writes only to the file. Each non-empty extra part is wrapped in angle brackets after
// " :  ", and with both parts empty the bare text is written.
TEST_F(LogTest, DetailLinesAreFileOnly)
{
    struct Case {
        std::string a, b, line;
    } cases[] = {
        {"", "", "pt"},
        {"1.0", "", "pt :  <1.0>"},
        {"", "2", "pt :  <2>"},
        {"1", "2", "pt :  <1><2>"},
    };
    for (const Case& c : cases)
        m_Log.LogDetail("pt", c.a, c.b);
    EXPECT_TRUE(m_Sink.m_Lines.empty());
    std::vector<std::string> expected;
    for (const Case& c : cases)
        expected.push_back(c.line);
    EXPECT_EQ(FileLines(), expected);
}

TEST_F(LogTest, ValuesAndBits)
{
    // LogValue writes "prefix[name] = %lf". LogValues with an empty prefix writes two pairs
    // separated by three spaces. LogBits(5) writes eight bits, lowest first: 5 is binary 101,
    // giving "10100000".
    m_Log.LogValue("pos", "x", 1.5);
    m_Log.LogValues("", "x", "y", -2, 0.125);
    m_Log.LogBits(5);
    EXPECT_EQ(FileLines(), (std::vector<std::string>{"pos[x] = 1.500000", "[x] = -2.000000   [y] = 0.125000",
                                                     "10100000"}));
}

// m_bWriteDebugLog gates the file and m_bWriteToLogList gates the pane. With both off, neither Log
// nor LogDetail writes anything, so the sink holds only "pane only" and the file holds only "file
// only".
TEST_F(LogTest, OutputSwitches)
{
    m_Log.m_bWriteDebugLog = false;
    m_Log.Log("pane only");
    m_Log.m_bWriteToLogList = false;
    m_Log.Log("nowhere");
    m_Log.LogDetail("nowhere either");
    m_Log.m_bWriteDebugLog = true;
    m_Log.Log("file only");
    EXPECT_EQ(m_Sink.m_Lines.size(), 1u);
    EXPECT_EQ(FileLines(), std::vector<std::string>{"file only"});
}

// The pane sets the switches while worker threads log; the switches are read without the log's lock.
TEST_F(LogTest, PaneSwitchesReachThreadsThatAreLogging)
{
    // A stored byte 0 makes the pane switch start off once the property group is created and reads
    // it.
    m_Dir.WriteBytes("Parameter/LogMgr/m_bWriteToLogList.var", {0});
    const int oldLevel = g_pAuthorityMgr->GetCurLevel();
    const bool bOldCollect = g_DevicePropertieMap.IsCollectMode();
    // Level and collect mode are global, so both are saved here and restored at the end.
    g_pAuthorityMgr->SetCurLevel(3);
    g_DevicePropertieMap.SetCollectMode(false);
    std::unique_ptr<CPropertyGridProperty> pGroup(m_Log.CreatePropertyGroup());
    EXPECT_FALSE(m_Log.m_bWriteToLogList);  // read from its file

    std::atomic<bool> bStop{false};
    std::thread worker([&] {
        while (!bStop)
            m_Log.Log("worker");
    });
    CPropertyGridProperty* pList = pGroup->FindByName("日志列表");
    CPropertyGridProperty* pFile = pGroup->FindByName("日志文件");
    // Even rounds turn the pane on and the file off, and odd rounds do the reverse. The last
    // round, i = 19, leaves the pane off and the file on, and both values are saved to their .var
    // files.
    for (int i = 0; i < 20; ++i) {
        pList->SetValue(CPropValue(i % 2 == 0));
        g_DevicePropertieMap.OnPropertyChanged(pList);
        pFile->SetValue(CPropValue(i % 2 == 1));
        g_DevicePropertieMap.OnPropertyChanged(pFile);
    }
    bStop = true;
    worker.join();
    EXPECT_FALSE(m_Log.m_bWriteToLogList);
    EXPECT_TRUE(m_Log.m_bWriteDebugLog);
    EXPECT_EQ(m_Dir.ReadBytes("Parameter/LogMgr/m_bWriteToLogList.var"), std::vector<uint8_t>{0});
    EXPECT_EQ(m_Dir.ReadBytes("Parameter/LogMgr/bWriteDebugLog.var"), std::vector<uint8_t>{1});

    const size_t paneLines = m_Sink.m_Lines.size();
    // A thread started after the toggling sees the final switches: it adds nothing to the pane and
    // writes its line to the file.
    std::thread([this] { m_Log.Log("file only"); }).join();
    EXPECT_EQ(m_Sink.m_Lines.size(), paneLines);
    EXPECT_EQ(FileLines().back(), "file only");

    // Removes the entries the property group added to the global map.
    g_DevicePropertieMap.DeleteMapItems();
    g_DevicePropertieMap.SetCollectMode(bOldCollect);
    g_pAuthorityMgr->SetCurLevel(oldLevel);
}

TEST_F(LogTest, NothingIsWrittenOnceExitWasRequested)
{
    // Once the flag is set, Log, LogDetail and WriteDebugFile write nothing, from the test thread
    // or from a worker.
    g_bAppExit = true;
    m_Log.Log("late");
    m_Log.LogDetail("late");
    m_Log.WriteDebugFile("late");
    std::thread worker([this] { m_Log.Log("late from a worker"); });
    worker.join();
    EXPECT_TRUE(m_Sink.m_Lines.empty());
    EXPECT_TRUE(FileLines().empty());
}

TEST_F(LogTest, LinesFromSeveralThreadsAreWholeAndInOrderPerThread)
{
    // With no sink, only the file is checked. Eight threads each write 300 lines that end in 40
    // 'x' characters.
    m_Log.SetLogList(nullptr);
    const int threads = 8, lines = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([this, t] {
            for (int i = 0; i < lines; ++i)
                m_Log.Log("线程" + std::to_string(t) + " 行" + std::to_string(i) + std::string(40, 'x'));
        });
    for (std::thread& w : workers)
        w.join();
    std::vector<std::string> file = FileLines();
    ASSERT_EQ(file.size(), size_t(threads * lines));
    std::map<int, int> next;
    for (const std::string& line : file) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "线程%d 行%d", &t, &i), 2) << line;
        // The first 'x' must sit exactly 40 characters from the end, so no line was cut short or
        // had text from another thread appended.
        ASSERT_EQ(line.size(), line.find('x') + 40) << line;
        // next[t] is the next index expected from thread t, which checks that each thread's lines
        // stay in order.
        EXPECT_EQ(i, next[t]++) << line;
    }
}

// With g_pLogMgr null, GetLog() and ShowMsg must still return normally, and no Debug.txt is
// created.
TEST(LogBeforeStart, LoggingWithoutLogModuleDoesNotCrash)
{
    CTempDir dir;
    ASSERT_EQ(g_pLogMgr, nullptr);
    GetLog().Log("before the log module exists", 1);
    CTipMsg().ShowMsg("message before the log", true);
    EXPECT_FALSE(CFileMgr().IsFileExist(dir.File("Debug.txt")));
}

TEST(TipMsg, ShowMsgLogsFirstQuestionsAreNotLogged)
{
    CTempDir dir;
    CLogMgr log;
    log.Init();
    // Installs the local log as the global one and clears it again before the checks, since it
    // dies with this test.
    g_pLogMgr = &log;
    CScriptedUiServices ui;
    SetUiServices(&ui);
    // Only one answer is queued: the first question gets true and the second gets false.
    ui.QueueAnswer(true);
    CTipMsg().ShowMsg("提示", false);
    CTipMsg().ShowMsg("错误", true);
    EXPECT_TRUE(CTipMsg().AskOkCancel("继续?"));
    EXPECT_FALSE(CTipMsg().AskOkCancel("再继续?"));
    SetUiServices(nullptr);
    g_pLogMgr = nullptr;
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"提示", "错误"}));
    std::vector<std::string> lines;
    CFileMgr().ReadFileLines(dir.File("Debug.txt"), lines);
    // The error message is logged with "[Error]". The two questions appear neither in the file nor
    // among the shown messages.
    EXPECT_EQ(lines, (std::vector<std::string>{"提示", "[Error]错误"}));
}

}  // namespace
