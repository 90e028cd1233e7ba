/*
 * Tests the account manager against a real user file in a temporary program folder, with scripted
 * dialogs and a captured log. CBytes builds user files by hand and ParseUserFile reads them back
 * as raw records, so the tests check stored bytes rather than relying on the manager's own reader.
 * Fixture members are constructed in declaration order, so the program folder is set before the
 * log capture and the manager are built. DamagedUserFileTest adds a fixed virtual clock so that
 * the name given to a damaged file moved aside can be predicted.
 */
#include "core/authoritymgr.h"

#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/passwordhash.h"
#include "core/tests/localtime.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "platform/system/clock.h"
#include "platform/system/uiservices.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Little-endian bytes of the user file, written by hand as stored files hold them.
class CBytes {
public:
    CBytes& Int(int32_t v)
    {
        // Bytes go least significant first: Int(258) gives 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    // A short string (< 255 bytes) of raw bytes, one length byte first.
    CBytes& Str(const std::string& raw)
    {
        // The cast keeps only the low 8 bits of the size, which is why strings here must stay
        // short.
        m_Bytes.push_back(static_cast<uint8_t>(raw.size()));
        m_Bytes.insert(m_Bytes.end(), raw.begin(), raw.end());
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
};

// One account record of the user file, its strings as raw bytes.
struct CRawRecord {
    int32_t m_Level;
    std::string m_Name;
    std::string m_Password;
};

int32_t TakeInt(const std::vector<uint8_t>& b, size_t& pos)
{
    // The top byte is cast before shifting because a uint8_t promotes to int, and shifting a byte
    // of 0x80 or more left by 24 would overflow a signed int.
    uint32_t v = b[pos] | b[pos + 1] << 8 | b[pos + 2] << 16 | static_cast<uint32_t>(b[pos + 3]) << 24;
    pos += 4;
    return static_cast<int32_t>(v);
}

std::string TakeShortString(const std::vector<uint8_t>& b, size_t& pos)
{
    size_t n = b.at(pos);
    EXPECT_LT(n, 255u);
    std::string s(b.begin() + pos + 1, b.begin() + pos + 1 + n);
    pos += 1 + n;
    return s;
}

// Parses the whole file; fails the test when bytes are left over.
std::vector<CRawRecord> ParseUserFile(const std::vector<uint8_t>& bytes)
{
    size_t pos = 0;
    // The count is read as signed; a negative count runs no records, and the leftover-bytes check
    // then fails on any record bytes.
    int32_t count = TakeInt(bytes, pos);
    std::vector<CRawRecord> records;
    for (int32_t i = 0; i < count; ++i) {
        CRawRecord r;
        r.m_Level = TakeInt(bytes, pos);
        r.m_Name = TakeShortString(bytes, pos);
        r.m_Password = TakeShortString(bytes, pos);
        records.push_back(r);
    }
    EXPECT_EQ(bytes.size(), pos);
    return records;
}

const std::string kGbkZhangSan = "\xD5\xC5\xC8\xFD";  // "张三"

class AuthorityMgrTest : public ::testing::Test {
protected:
    // Prompts and messages go to m_Ui instead of dialogs; TearDown removes it, so later tests
    // start with none.
    void SetUp() override { SetUiServices(&m_Ui); }
    void TearDown() override { SetUiServices(nullptr); }

    std::string UserFile() const { return m_Dir.Path() + "/Parameter/Authority/Authority.par"; }
    std::vector<uint8_t> ReadUserFile() const
    {
        std::vector<uint8_t> bytes;
        CFileMgr().ReadFileBytes(UserFile(), bytes);
        return bytes;
    }
    void WriteUserFile(const std::vector<uint8_t>& bytes)
    {
        // An ASSERT inside a void helper ends only this helper, not the calling test.
        ASSERT_TRUE(CFileMgr().WriteFileAtomic(UserFile(), bytes));
    }
    void WriteFactoryFile(const std::string& text)
    {
        fs::create_directories(m_Dir.Path() + "/Parameter/Authority");
        std::ofstream(m_Dir.Path() + "/Parameter/Authority/FactoryLogin.txt", std::ios::binary) << text;
    }
    std::vector<CUserRow> Rows() const
    {
        std::vector<CUserRow> rows;
        m_Mgr.FillUserList(rows);
        return rows;
    }
    std::string LastMessage() const
    {
        std::vector<std::string> msgs = m_Ui.Messages();
        // Only the last message is compared, so earlier messages from the same step go unchecked.
        return msgs.empty() ? "" : msgs.back();
    }
    // boss (3), admin (2), admin2 (2), op (1), in that list order.
    void AddStaff()
    {
        // The accounts are created out of level order; the list places them by level from highest
        // down, with admin ahead of admin2 as they were created.
        m_Mgr.CreateUser({2, "admin", "a-1"});
        m_Mgr.CreateUser({1, "op", "o-1"});
        m_Mgr.CreateUser({3, "boss", "b-1"});
        m_Mgr.CreateUser({2, "admin2", "a-2"});
        // Clearing drops the creation messages, so a test sees only its own.
        m_Ui.Clear();
    }

    CTempDir m_Dir;
    CScriptedUiServices m_Ui;
    CLogCapture m_Log;
    CAuthorityMgr m_Mgr;
};

// Only levels 1, 2 and 3 have names; 0, 4 and -1 all fall back to the not-logged-in name.
TEST(AuthorityLevelNames, EveryOtherValueIsNotLoggedIn)
{
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "操作员"}, {2, "管理员"}, {3, "厂家"}, {0, "未登录"}, {4, "未登录"}, {-1, "未登录"}};
    for (const auto& [level, name] : cases)
        EXPECT_EQ(name, CAuthorityMgr::GetLevelName(level)) << level;
}

TEST_F(AuthorityMgrTest, HasRightNamesTheLevelNeededAsAnError)
{
    // At level 1, asking for level 2 fails both times, but only the call with the report flag set
    // shows a message and logs it as an error.
    m_Mgr.SetCurLevel(1);
    EXPECT_TRUE(m_Mgr.HasRight(1, true));
    EXPECT_FALSE(m_Mgr.HasRight(2, false));
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_FALSE(m_Mgr.HasRight(2, true));
    EXPECT_EQ(std::vector<std::string>{"需要[管理员]权限!"}, m_Ui.Messages());
    EXPECT_TRUE(m_Log.HasLine("[Error]需要[管理员]权限!"));
}

TEST_F(AuthorityMgrTest, LoginTable)
{
    AddStaff();
    m_Mgr.CreateUser({0, "zero", "z-1"});
    struct Case {
        std::string name, password;
        bool bOk;
        int level;
        std::string message;
    };
    // A wrong password for an existing name gives its own message, which differs from the one for
    // an unknown name or a wrong built-in password. Names match case-sensitively, and the built-in
    // factory account's name matches the same way.
    const std::vector<Case> cases = {
        {"dorvi", "402913758", true, 3, "登录成功---->[Type:厂家][Name:dorvi]"},
        {"admin", "a-1", true, 2, "登录成功---->[Type:管理员][Name:admin]"},
        {"op", "o-1", true, 1, "登录成功---->[Type:操作员][Name:op]"},
        {"admin", "a-2", false, 1, "密码和账号不匹配"},
        {"admin", "", false, 1, "密码和账号不匹配"},
        {"nobody", "a-1", false, 1, "账号或密码错误!"},
        {"Admin", "a-1", false, 1, "账号或密码错误!"},
        {"DORVI", "402913758", false, 1, "账号或密码错误!"},
        {"dorvi", "402913759", false, 1, "账号或密码错误!"},
        {"zero", "z-1", true, 0, "登录成功---->[Type:未登录][Name:zero]"},
    };
    for (const Case& c : cases) {
        // Each case starts logged out at level 1, so a failed login leaves the level at 1 and the
        // name empty.
        m_Mgr.Logout();
        m_Mgr.SetCurLevel(1);
        EXPECT_EQ(c.bOk, m_Mgr.Login(c.name, c.password)) << c.name << "/" << c.password;
        EXPECT_EQ(c.level, m_Mgr.GetCurLevel()) << c.name;
        EXPECT_EQ(c.bOk ? c.name : "", m_Mgr.GetCurUserName()) << c.name;
        EXPECT_EQ(c.message, LastMessage()) << c.name;
        // The log line holds the message right after the time and its spaces, with no level tag,
        // and no password entered ever appears in the log.
        EXPECT_TRUE(m_Log.HasLine("]       " + c.message)) << "logged without prefix: " << c.message;
        if (!c.password.empty()) {
            EXPECT_FALSE(m_Log.Mentions(c.password)) << "password logged: " << c.password;
        }
    }
    // The last case logged in at level 0, and IsLogin is still false after it.
    EXPECT_FALSE(m_Mgr.IsLogin());
}

TEST_F(AuthorityMgrTest, DuplicateNameIsRefusedAndReported)
{
    AddStaff();
    // A refused duplicate leaves the stored file byte for byte as it was, while a name that
    // differs only in case is accepted.
    std::vector<uint8_t> before = ReadUserFile();
    EXPECT_FALSE(m_Mgr.CreateUser({1, "admin", "x-1"}));
    EXPECT_EQ("用户:admin已存在!", LastMessage());
    EXPECT_EQ(4u, Rows().size());
    EXPECT_EQ(before, ReadUserFile());
    EXPECT_TRUE(m_Mgr.CreateUser({1, "ADMIN", "x-1"}));
    EXPECT_EQ("创建成功!", LastMessage());
}

TEST_F(AuthorityMgrTest, DeleteTable)
{
    struct Case {
        int curLevel;
        int index;
        bool bAnswerOk;
        std::string removed;   // empty: nothing removed
        std::string question;  // empty: nothing asked
        std::string message;   // empty: nothing shown
    };
    // Indexes follow the list order boss, admin, admin2, op. A level-2 user is told it cannot
    // delete the level-3 boss, with no question asked, and a level-1 user is told the level
    // needed. Indexes -1 and 4 do nothing and show nothing, and a question answered no removes
    // nothing.
    const std::vector<Case> cases = {
        {2, 0, true, "", "", "不能删除更高级的用户!"},
        {2, 2, true, "admin2", "删除admin2?", ""},
        {2, 3, false, "", "删除op?", ""},
        {3, 0, true, "boss", "删除boss?", ""},
        {1, 3, true, "", "", "需要[管理员]权限!"},
        {2, -1, true, "", "", ""},
        {2, 4, true, "", "", ""},
    };
    for (const Case& c : cases) {
        CAuthorityMgr mgr;
        mgr.SetCurLevel(3);
        for (const CAccount& a : std::vector<CAccount>{{3, "boss", "b-1"}, {2, "admin", "a-1"}, {2, "admin2", "a-2"},
                                                        {1, "op", "o-1"}})
            mgr.CreateUser(a);
        m_Ui.Clear();
        // The queued answer is used only if DeleteUser asks; cases refused earlier leave it
        // unused.
        m_Ui.QueueAnswer(c.bAnswerOk);
        // The level under test is set only after the accounts are made and the UI cleared, so
        // creation does not mix into the case.
        mgr.SetCurLevel(c.curLevel);
        EXPECT_EQ(!c.removed.empty(), mgr.DeleteUser(c.index)) << c.index;
        std::vector<std::string> questions = m_Ui.Questions();
        EXPECT_EQ(c.question.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.question}, questions);
        std::vector<std::string> messages = m_Ui.Messages();
        EXPECT_EQ(c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message}, messages);
        // A second manager reads the file back, so the check is on what was saved, not on the
        // first manager's list.
        CAuthorityMgr reread;
        reread.SerializeUsers(false);
        std::vector<CUserRow> rows;
        reread.FillUserList(rows);
        EXPECT_EQ(c.removed.empty() ? 4u : 3u, rows.size()) << c.index;
        for (const CUserRow& row : rows)
            EXPECT_NE(c.removed, row.m_UserName);
    }
}

TEST_F(AuthorityMgrTest, DeletingHimselfKeepsTheLogin)
{
    AddStaff();
    ASSERT_TRUE(m_Mgr.Login("admin", "a-1"));
    m_Ui.QueueAnswer(true);
    // Index 1 is admin, the logged-in user. The session keeps its level and name, but the account
    // can no longer log in.
    EXPECT_TRUE(m_Mgr.DeleteUser(1));
    EXPECT_EQ(2, m_Mgr.GetCurLevel());
    EXPECT_EQ("admin", m_Mgr.GetCurUserName());
    EXPECT_FALSE(m_Mgr.Login("admin", "a-1"));
}

// Records are stored by level, highest first, each name in GBK and each password as a hash
// starting with $y$ that CheckPassword accepts. No clear-text password appears anywhere in the
// bytes.
TEST_F(AuthorityMgrTest, StoredFileHoldsCountAndRecordsWithHashedPasswords)
{
    m_Mgr.CreateUser({1, "张三", "pass-zs"});
    m_Mgr.CreateUser({3, "boss", "pass-boss"});
    std::vector<CRawRecord> records = ParseUserFile(ReadUserFile());
    ASSERT_EQ(2u, records.size());
    const std::vector<std::pair<int, std::string>> expected = {{3, "boss"}, {1, kGbkZhangSan}};
    const std::vector<std::string> passwords = {"pass-boss", "pass-zs"};
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(expected[i].first, records[i].m_Level);
        EXPECT_EQ(expected[i].second, records[i].m_Name);
        EXPECT_EQ(0u, records[i].m_Password.rfind("$y$", 0)) << records[i].m_Password;
        EXPECT_TRUE(CheckPassword(passwords[i], records[i].m_Password));
    }
    std::vector<uint8_t> bytes = ReadUserFile();
    std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(std::string::npos, text.find("pass-"));
}

// Accounts and their password hashes: the file is its owner's alone, also when an older file was not.
TEST_F(AuthorityMgrTest, UserFileIsReadableByItsOwnerOnly)
{
    // With umask 022 an ordinary write would come out 0644, so 0600 shows the manager sets the
    // mode itself. The second save shows it also resets a file that was made 0644.
    const mode_t oldMask = umask(022);
    m_Mgr.CreateUser({1, "op", "o-1"});
    struct stat st {};
    ASSERT_EQ(0, stat(UserFile().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    ASSERT_EQ(0, chmod(UserFile().c_str(), 0644));
    m_Mgr.CreateUser({2, "admin", "a-1"});
    ASSERT_EQ(0, stat(UserFile().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    umask(oldMask);
}

TEST_F(AuthorityMgrTest, HashedFileRoundTripsByteForByte)
{
    CBytes file;
    // A count of 2, then each record's level, name and hash; read and written again, these bytes
    // come out identical.
    file.Int(2).Int(2).Str("admin").Str(HashPassword("a-1")).Int(1).Str(kGbkZhangSan).Str(HashPassword("z-1"));
    WriteUserFile(file.m_Bytes);
    ASSERT_TRUE(m_Mgr.SerializeUsers(false));
    ASSERT_TRUE(m_Mgr.SerializeUsers(true));
    EXPECT_EQ(file.m_Bytes, ReadUserFile());
}

// A record edited by hand is taken only with a level of 0 to 3 and a salted password hash; any other is skipped
// and logged by its place in the file, the others are read.
TEST_F(AuthorityMgrTest, RecordsOutsideTheRulesAreSkippedAndLogged)
{
    const std::string hash = HashPassword("p-1");
    CBytes file;
    // Records 1 to 5 break the rules: levels 9, -5 and 4 are outside 0 to 3, one password is empty
    // and one is clear text. Records 6 to 8 are valid and are listed by level as boss, op, zero;
    // the log counts records from 1.
    file.Int(8)
        .Int(9).Str("nine").Str(hash)
        .Int(-5).Str("minus").Str(hash)
        .Int(3).Str("empty").Str("")
        .Int(3).Str("clear").Str("p-1")
        .Int(4).Str("four").Str(hash)
        .Int(1).Str("op").Str(hash)
        .Int(0).Str("zero").Str(hash)
        .Int(3).Str("boss").Str(hash);
    WriteUserFile(file.m_Bytes);
    m_Mgr.Init();
    std::vector<std::string> names;
    for (const CUserRow& row : Rows())
        names.push_back(row.m_UserName);
    EXPECT_EQ((std::vector<std::string>{"boss", "op", "zero"}), names);
    for (int n : {1, 2, 3, 4, 5})
        EXPECT_TRUE(m_Log.HasLine("[Error]权限文件账号记录无效,已跳过: 第" + std::to_string(n) + "条")) << n;
    EXPECT_FALSE(m_Log.Mentions("第6条"));
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"nine", "p-1"}, {"minus", "p-1"}, {"empty", ""}, {"clear", "p-1"}, {"four", "p-1"}};
    for (const auto& [name, password] : refused) {
        m_Mgr.Logout();
        EXPECT_FALSE(m_Mgr.Login(name, password)) << name;
        EXPECT_EQ(0, m_Mgr.GetCurLevel()) << name;
    }
    EXPECT_TRUE(m_Mgr.Login("boss", "p-1"));
}

// A password that is no hash of ours matches nothing, not even the same text.
TEST_F(AuthorityMgrTest, NoAccountHoldsAClearTextPassword)
{
    m_Mgr.CreateUser({1, "op", "o-1"});
    std::vector<CRawRecord> records = ParseUserFile(ReadUserFile());
    ASSERT_EQ(1u, records.size());
    // Using the stored hash as the password fails, because the stored value is checked as a hash,
    // never compared as text.
    EXPECT_TRUE(IsPasswordHash(records[0].m_Password));
    EXPECT_FALSE(m_Mgr.Login("op", records[0].m_Password));
    EXPECT_TRUE(m_Mgr.Login("op", "o-1"));
}

TEST_F(AuthorityMgrTest, EmptyFileGivesEmptyList)
{
    // A count of 0 with no records is a valid empty file, not a read failure.
    WriteUserFile(CBytes().Int(0).m_Bytes);
    EXPECT_TRUE(m_Mgr.SerializeUsers(false));
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(m_Log.Mentions("权限文件读取失败"));
}

TEST_F(AuthorityMgrTest, MissingOrDamagedFileIsLoggedAndLeavesAnEmptyList)
{
    // The damaged forms are: no bytes, a count with no records, a count higher than the records
    // present, a negative count, and a record cut off before its password.
    const std::vector<std::vector<uint8_t>> damaged = {
        {},
        CBytes().Int(1).m_Bytes,
        CBytes().Int(2).Int(1).Str("op").Str("o-1").m_Bytes,
        CBytes().Int(-1).m_Bytes,
        CBytes().Int(1).Int(1).Str("op").m_Bytes,
    };
    // No user file exists yet: the read failure is logged, and the built-in factory account still
    // logs in.
    m_Mgr.Init();
    EXPECT_TRUE(m_Log.HasLine("[Error]权限文件读取失败"));
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(m_Mgr.Login("dorvi", "402913758"));
    for (const std::vector<uint8_t>& bytes : damaged) {
        m_Log.ClearLines();
        WriteUserFile(bytes);
        // A fresh manager for each damaged file reports the failure through SerializeUsers' return
        // value and keeps an empty list.
        CAuthorityMgr mgr;
        EXPECT_FALSE(mgr.SerializeUsers(false)) << bytes.size();
        EXPECT_TRUE(m_Log.HasLine("[Error]权限文件读取失败")) << bytes.size();
        std::vector<CUserRow> rows;
        mgr.FillUserList(rows);
        EXPECT_TRUE(rows.empty());
    }
}

// At 2024-05-09 14:30:05 on the virtual clock.
class DamagedUserFileTest : public AuthorityMgrTest {
protected:
    void SetUp() override
    {
        AuthorityMgrTest::SetUp();
        // The time is set before the clock is installed, so the manager never sees any other time.
        m_Clock.SetLocalTime(LocalAt(2024, 5, 9, 14, 30, 5));
        SetClock(&m_Clock);
    }
    void TearDown() override
    {
        SetClock(nullptr);
        AuthorityMgrTest::TearDown();
    }
    // The user file's name with .damaged_ and the clock's time appended, year first, down to the
    // second.
    std::string AsideFile() const { return UserFile() + ".damaged_2024_05_09_14_30_05"; }

    CVirtualClock m_Clock;
};

// A damaged user file is kept aside under its time and the operator is told; the next account starts a new file
// and the old bytes stay as they were.
TEST_F(DamagedUserFileTest, ItIsKeptAsideAndTheOperatorTold)
{
    AddStaff();
    std::vector<uint8_t> damaged = ReadUserFile();
    // Cutting 10 bytes off the end leaves the file shorter than its records need.
    damaged.resize(damaged.size() - 10);
    WriteUserFile(damaged);
    const std::string aside = AsideFile();

    CAuthorityMgr mgr;
    mgr.Init();
    EXPECT_EQ(std::vector<std::string>{"权限文件已损坏,已移至: " + aside}, m_Ui.Messages());
    EXPECT_TRUE(m_Log.HasLine("[Error]权限文件读取失败"));
    // The file is moved, not copied: it is gone from its place, and the aside file holds the
    // damaged bytes unchanged.
    EXPECT_FALSE(fs::exists(UserFile()));
    std::vector<uint8_t> kept;
    ASSERT_TRUE(CFileMgr().ReadFileBytes(aside, kept));
    EXPECT_EQ(damaged, kept);

    // The next account starts a new file that holds only that account, and the aside file is left
    // untouched.
    EXPECT_TRUE(mgr.CreateUser({1, "new", "n-1"}));
    ASSERT_EQ(1u, ParseUserFile(ReadUserFile()).size());
    ASSERT_TRUE(CFileMgr().ReadFileBytes(aside, kept));
    EXPECT_EQ(damaged, kept);
}

// A file whose records were skipped is kept aside as it was, so that no later save loses them; its valid accounts
// log in and are written again by the next save.
TEST_F(DamagedUserFileTest, AFileWithSkippedRecordsIsKeptAsideWhole)
{
    // The first record, with a clear-text password, is skipped. Even though op reads fine, the
    // whole original is moved aside, and the next save writes op and the new account.
    const std::vector<uint8_t> original =
        CBytes().Int(2).Int(3).Str("clear").Str("p-1").Int(1).Str("op").Str(HashPassword("o-1")).m_Bytes;
    WriteUserFile(original);
    m_Mgr.Init();
    EXPECT_EQ(std::vector<std::string>{"权限文件已损坏,已移至: " + AsideFile()}, m_Ui.Messages());
    std::vector<uint8_t> kept;
    ASSERT_TRUE(CFileMgr().ReadFileBytes(AsideFile(), kept));
    EXPECT_EQ(original, kept);
    EXPECT_TRUE(m_Mgr.Login("op", "o-1"));
    EXPECT_TRUE(m_Mgr.CreateUser({1, "new", "n-1"}));
    EXPECT_EQ(2u, ParseUserFile(ReadUserFile()).size());
    ASSERT_TRUE(CFileMgr().ReadFileBytes(AsideFile(), kept));
    EXPECT_EQ(original, kept);
}

// When the damaged file cannot be moved aside it stays where it is and no save writes over it.
TEST_F(DamagedUserFileTest, ItIsNotOverwrittenWhenItCannotBeMoved)
{
    const std::vector<uint8_t> damaged = CBytes().Int(3).Int(1).Str("op").m_Bytes;
    WriteUserFile(damaged);
    // A folder at the aside name blocks the move, so the file stays where it is. CreateUser still
    // returns true, but the save is refused and reported, and the file's bytes stay unchanged.
    fs::create_directories(AsideFile());

    m_Mgr.Init();
    EXPECT_EQ(std::vector<std::string>{"权限文件已损坏且无法移开,账号修改不会保存: " + UserFile()}, m_Ui.Messages());
    m_Ui.Clear();
    EXPECT_TRUE(m_Mgr.CreateUser({1, "new", "n-1"}));
    EXPECT_EQ(std::vector<std::string>{"权限文件保存失败"}, m_Ui.Messages());
    EXPECT_EQ(damaged, ReadUserFile());
}

// A missing user file is no damage: it is logged, nothing is moved and no message is shown.
TEST_F(AuthorityMgrTest, MissingUserFileIsOnlyLogged)
{
    m_Mgr.Init();
    EXPECT_TRUE(m_Log.HasLine("[Error]权限文件读取失败"));
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_TRUE(m_Mgr.CreateUser({1, "op", "o-1"}));
    // Only the new user file is in the folder, which shows nothing was moved aside.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(m_Dir.Path() + "/Parameter/Authority"), fs::directory_iterator()));
}

TEST_F(AuthorityMgrTest, FailedSaveIsNotReportedAsSuccess)
{
    // A plain file where the Authority folder should be makes the save fail, yet the account still
    // joins the list and CreateUser returns true.
    fs::create_directories(m_Dir.Path() + "/Parameter");
    std::ofstream(m_Dir.Path() + "/Parameter/Authority") << "not a folder";
    EXPECT_TRUE(m_Mgr.CreateUser({1, "op", "o-1"}));
    EXPECT_EQ(std::vector<std::string>{"权限文件保存失败"}, m_Ui.Messages());
    EXPECT_TRUE(m_Log.HasLine("[Error]权限文件保存失败"));
    EXPECT_EQ(1u, Rows().size());
}

TEST_F(AuthorityMgrTest, InitSetsFactoryLevelOnlyWithAutoFactory)
{
    for (bool bAuto : {false, true}) {
        CAuthorityMgr mgr;
        // The flag is set before Init; with it, Init starts at factory level 3, and without it at
        // 1.
        mgr.m_AutoFactory = bAuto;
        mgr.Init();
        EXPECT_EQ(bAuto ? 3 : 1, mgr.GetCurLevel());
        EXPECT_EQ(bAuto, mgr.IsAutoFactory());
    }
}

TEST_F(AuthorityMgrTest, FactoryLoginIsNeitherListedNorStored)
{
    // While logged in as the built-in factory account, both the stored file and the list hold only
    // the created op account.
    ASSERT_TRUE(m_Mgr.Login("dorvi", "402913758"));
    m_Mgr.CreateUser({1, "op", "o-1"});
    std::vector<CRawRecord> records = ParseUserFile(ReadUserFile());
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("op", records[0].m_Name);
    ASSERT_EQ(1u, Rows().size());
    EXPECT_EQ("op", Rows()[0].m_UserName);
}

TEST_F(AuthorityMgrTest, InstallationReplacesTheFactoryLogin)
{
    // A name and a password hash on CRLF-ended lines; once Init reads them, they replace the
    // built-in factory login.
    WriteFactoryFile("service\r\n" + HashPassword("svc-9") + "\r\n");
    m_Mgr.Init();
    EXPECT_FALSE(m_Mgr.Login("dorvi", "402913758"));
    EXPECT_TRUE(m_Mgr.Login("service", "svc-9"));
    EXPECT_EQ(3, m_Mgr.GetCurLevel());
}

// The factory setting is found by reading it, as its path stands: a program folder named with "[...]" too.
TEST_F(AuthorityMgrTest, FactorySettingInAFolderWithBracketsReplacesTheFactoryLogin)
{
    const std::string folder = m_Dir.Path() + "/site[A]";
    fs::create_directories(folder + "/Parameter/Authority");
    std::ofstream(folder + "/Parameter/Authority/FactoryLogin.txt", std::ios::binary)
        << "service\r\n" << HashPassword("svc-9") << "\r\n";
    // The program folder is switched to a path with brackets inside the fixture's folder, then set
    // back at the end.
    SetProgramDir(folder);
    m_Mgr.Init();
    EXPECT_FALSE(m_Mgr.Login("dorvi", "402913758"));
    EXPECT_TRUE(m_Mgr.Login("service", "svc-9"));
    SetProgramDir(m_Dir.Path());
}

TEST_F(AuthorityMgrTest, FactorySettingWithoutHashDisablesTheFactoryLogin)
{
    // None of these holds a hash: a clear-text password line, a name alone, and an empty file.
    // Each one disables the built-in login and logs that the setting is invalid.
    for (const std::string& text : {std::string("dorvi\n402913758\n"), std::string("dorvi\n"), std::string("")}) {
        m_Log.ClearLines();
        WriteFactoryFile(text);
        CAuthorityMgr mgr;
        mgr.Init();
        EXPECT_FALSE(mgr.Login("dorvi", "402913758")) << text;
        EXPECT_TRUE(m_Log.HasLine("[Error]厂家登录设置无效")) << text;
    }
}

}  // namespace
