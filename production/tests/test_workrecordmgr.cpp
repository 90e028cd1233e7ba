/*
 * Tests the work record manager. Each cut sets a fake clock, the shared work-time timer and the
 * manager's setters in the order the cutting program uses them, then checks the day's record file
 * byte for byte or by a short hash. The fixture gives every test a "Records" folder below the
 * program folder, product type "part1", an empty start date and a logged-out user at level 3. Each
 * write appends one line to a file named by the clock's date at write time. A missing or unset
 * folder, or a file that cannot be opened, makes the write return false and log an error.
 */
#include "marking/worktime.h"
#include "production/tests/productiontest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class WorkRecordTest : public ProductionTest {
protected:
    // The folder is created here because a write into a missing folder fails. The start date is
    // cleared so that a date left over from another test cannot stamp this one.
    void SetUp() override
    {
        ProductionTest::SetUp();
        std::filesystem::create_directory(m_Dir.File("Records"));
        Mgr().m_RecordFilePath = "Records";
        Mgr().SetProductType("part1");
        Mgr().SetStartDate("");
        g_pAuthorityMgr->Logout();
        g_pAuthorityMgr->SetCurLevel(3);
    }
    CWorkRecordMgr& Mgr() { return *g_pWorkRecordMgr; }
    // One product cut from start to end, the record stamped as the cutting program stamps it.
    bool Cut(const std::tm& start, const std::tm& end)
    {
        // Start time and date are read while the clock stands at the start, and only then is the
        // clock moved. The elapsed text is read before Stop, so 08:00:00 to 08:01:05 gives
        // "00:01:05".
        m_Clock.SetLocalTime(start);
        g_WorkTime.Start();
        Mgr().SetStartTime(CWorkTime::GetTimeText(":"));
        Mgr().SetStartDate(CWorkTime::GetDateText("/"));
        m_Clock.SetLocalTime(end);
        Mgr().SetEndTime(CWorkTime::GetTimeText(":"));
        Mgr().SetWorkTime(g_WorkTime.GetElapsedText());
        g_WorkTime.Stop();
        return Mgr().WriteRecordToFile();
    }
};

TEST_F(WorkRecordTest, ACutOnOneDayIsTheGoldenLine)
{
    ASSERT_TRUE(Cut(LocalAt(2024, 5, 9, 8, 0, 0), LocalAt(2024, 5, 9, 8, 1, 5)));
    const Bytes bytes = m_Dir.ReadBytes("Records/2024_05_09.rcd");
    // 108 bytes is one whole record line, including its closing CR LF.
    EXPECT_EQ(bytes.size(), 108u);
    EXPECT_EQ(Sha8(bytes), "a4872cad");
    EXPECT_TRUE(m_Log.HasLine("func:WriteRecordToFile--->OK"));
}

// A cut across midnight stamps its start with the start's date and goes to the new day's file.
TEST_F(WorkRecordTest, ACutAcrossMidnightStampsTheStartWithItsOwnDate)
{
    ASSERT_TRUE(Cut(LocalAt(2024, 5, 9, 23, 59, 50), LocalAt(2024, 5, 10, 0, 0, 5)));
    const Bytes bytes = m_Dir.ReadBytes("Records/2024_05_10.rcd");
    ASSERT_EQ(bytes.size(), 108u);
    // The first eight bytes are compared with a fixed sequence that begins the line.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), Hex("5B D3 C3 BB A7 5D 09 09"));
    EXPECT_EQ(Sha8(bytes), "a8343df6");
    // The file is named by the end of the cut, so no file is made for the start's day.
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("Records/2024_05_09.rcd")));
}

TEST_F(WorkRecordTest, TheDaysFileIsCreatedAndThenAppendedTo)
{
    ASSERT_TRUE(Cut(LocalAt(2024, 5, 9, 8, 0, 0), LocalAt(2024, 5, 9, 8, 1, 5)));
    ASSERT_TRUE(Cut(LocalAt(2024, 5, 9, 9, 0, 0), LocalAt(2024, 5, 9, 9, 0, 30)));
    const Bytes bytes = m_Dir.ReadBytes("Records/2024_05_09.rcd");
    EXPECT_EQ(bytes.size(), 216u);
    // The first 108 bytes still match the single-cut hash, which shows the second line was
    // appended after the first rather than replacing it.
    EXPECT_EQ(Sha8(Bytes(bytes.begin(), bytes.begin() + 108)), "a4872cad");
}

// A folder named with "[...]" is a folder like any other: every cut appends its line to the day's file.
TEST_F(WorkRecordTest, AFolderWithBracketsKeepsEveryLine)
{
    std::filesystem::create_directory(m_Dir.File("Rec[1]"));
    Mgr().m_RecordFilePath = "Rec[1]";
    for (int piece = 0; piece < 3; ++piece)
        ASSERT_TRUE(Cut(LocalAt(2024, 5, 9, 8, 0, 0), LocalAt(2024, 5, 9, 8, 1, 5)));
    const Bytes bytes = m_Dir.ReadBytes("Rec[1]/2024_05_09.rcd");
    EXPECT_EQ(bytes.size(), 3 * 108u);
}

// Tabs and line ends in a drawing's or a user's name cannot forge fields or lines: every control character of a
// field is a blank in the record, whose form stays as it was.
TEST_F(WorkRecordTest, ControlCharactersInAFieldBecomeBlanks)
{
    ASSERT_TRUE(g_pAuthorityMgr->CreateUser(CAccount{2, "op\r\nX", "pw"}));
    ASSERT_TRUE(g_pAuthorityMgr->Login("op\r\nX", "pw"));
    // Tab, CR, LF and DEL each turn into one blank, so "op\r\nX" is written as "op  X" and CR LF
    // inside the type becomes two blanks.
    Mgr().SetProductType("A\tB\r\n[用户]\tx\x7F");
    ASSERT_TRUE(Cut(LocalAt(2024, 5, 9, 8, 0, 0), LocalAt(2024, 5, 9, 8, 1, 5)));
    const std::string golden = "[\xD3\xC3\xBB\xA7]\top  X\t[\xB2\xFA\xC6\xB7\xD0\xCD\xBA\xC5]\tA B  [\xD3\xC3\xBB\xA7] x "
                               "\t[\xBF\xAA\xCA\xBC\xCA\xB1\xBC\xE4]\t2024/05/09 08:00:00"
                               "\t[\xBD\xE1\xCA\xF8\xCA\xB1\xBC\xE4]\t2024/05/09 08:01:05"
                               "\t[\xBC\xD3\xB9\xA4\xCA\xB1\xBC\xE4]\t00:01:05\r\n";
    EXPECT_EQ(m_Dir.ReadBytes("Records/2024_05_09.rcd"), Bytes(golden.begin(), golden.end()));
    g_pAuthorityMgr->Logout();
}

TEST_F(WorkRecordTest, AMissingOrUnsetFolderWritesNothing)
{
    Mgr().m_RecordFilePath = "Nowhere";
    EXPECT_FALSE(Cut(LocalAt(2024, 5, 9, 8, 0, 0), LocalAt(2024, 5, 9, 8, 1, 5)));
    // For a set folder, the error quotes the setting and then its resolved path.
    EXPECT_TRUE(m_Log.HasLine("Error---->日志目录不存在: 存储路径 m_RecordFilePath = \"Nowhere\" (" +
                              m_Dir.File("Nowhere") + ")"));
    Mgr().m_RecordFilePath.clear();
    // Old lines are cleared so that the next check can only match the empty-setting attempt.
    m_Log.ClearLines();
    EXPECT_FALSE(Mgr().WriteRecordToFile());
    EXPECT_TRUE(m_Log.HasLine("Error---->日志目录不存在: 存储路径 m_RecordFilePath = \"\""));
}

// Relative folders lie below the program folder; "\" counts as "/" and no separator is doubled.
TEST_F(WorkRecordTest, TheFolderSettingIsNormalised)
{
    const struct {
        const char* setting;
        std::string dir;
    } cases[] = {
        {"Records", m_Dir.Path() + "/Records"},
        {"Records\\", m_Dir.Path() + "/Records"},
        {"\\Records\\Day\\", m_Dir.Path() + "/Records/Day"},
        {"/var/rcd/", "/var/rcd"},
        {"", ""},
    };
    // A leading "\" still counts as relative, while "/var/rcd/" stays absolute, and trailing
    // separators are dropped.
    for (const auto& c : cases) {
        Mgr().m_RecordFilePath = c.setting;
        EXPECT_EQ(Mgr().GetRecordDir(), c.dir) << c.setting;
    }
    // A setting that ends in "\" still writes into Records itself.
    Mgr().m_RecordFilePath = "Records\\";
    ASSERT_TRUE(Cut(LocalAt(2024, 5, 9, 8, 0, 0), LocalAt(2024, 5, 9, 8, 1, 5)));
    EXPECT_TRUE(std::filesystem::exists(m_Dir.File("Records/2024_05_09.rcd")));
}

TEST_F(WorkRecordTest, AFileThatCannotBeWrittenIsAnError)
{
    // A folder at the file's path makes opening the file for appending fail.
    std::filesystem::create_directory(m_Dir.File("Records/2024_05_09.rcd"));
    EXPECT_FALSE(Cut(LocalAt(2024, 5, 9, 8, 0, 0), LocalAt(2024, 5, 9, 8, 1, 5)));
    EXPECT_TRUE(m_Log.Mentions("[Error]"));
}

TEST_F(WorkRecordTest, TheLineNamesTheLoggedInUser)
{
    m_Dir.WriteBytes("Parameter/Authority/Authority.par", {0, 0, 0, 0});  // no accounts, also on a repeat
    ASSERT_TRUE(g_pAuthorityMgr->SerializeUsers(false));
    ASSERT_TRUE(g_pAuthorityMgr->CreateUser(CAccount{2, "张三", "pw"}));
    ASSERT_TRUE(g_pAuthorityMgr->Login("张三", "pw"));
    m_Clock.SetLocalTime(LocalAt(2024, 5, 9, 8, 0, 0));
    Mgr().SetStartTime("07:59:00");
    Mgr().SetEndTime("08:00:00");
    Mgr().SetWorkTime("00:01:00");
    // Because SetUp left the start date empty, both times carry the clock's date. The fields are
    // joined by tabs, and no line end follows the last one.
    EXPECT_EQ(Mgr().GetRecordText(), "[用户]\t张三\t[产品型号]\tpart1\t[开始时间]\t2024/05/09 07:59:00\t[结束时间]\t"
                                     "2024/05/09 08:00:00\t[加工时间]\t00:01:00");
    g_pAuthorityMgr->Logout();
}

}  // namespace
