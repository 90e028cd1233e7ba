/*
 * Keeps the current level and user, the accounts read from the user file, and the factory login.
 * Init loads the factory login, then the accounts, then raises the level to 3 when m_AutoFactory
 * is set. Login tries the factory login before the accounts. Every account change re-sorts the
 * list and writes the whole file again; once a damaged file could not be moved aside,
 * KeepDamagedFile blocks those writes for the rest of the run.
 */
#include "core/authoritymgr.h"

#include "platform/system/archive.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/passwordhash.h"
#include "core/propertie.h"
#include "core/tipmsg.h"
#include "platform/system/clock.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

CAuthorityMgr* g_pAuthorityMgr = new CAuthorityMgr;

namespace {

const char* const kUserFile = "\\Parameter\\Authority\\Authority.par";
const char* const kFactoryFile = "\\Parameter\\Authority\\FactoryLogin.txt";
// The login delivered with the machine; the installation replaces it through kFactoryFile.
const char* const kDefaultFactoryName = "dorvi";
const char* const kDefaultFactoryHash = "$y$j9T$s4ZagBhRO.TdIN6Vdr/bX/$We9Dbk/mKcRw2xfmhIY6skFuShnSHFYCO.o0T.QlW6.";
// Level, then two strings of at least their one length byte.
const size_t kMinRecordBytes = 6;
const char* const kSaveFailedText = "权限文件保存失败";

void Tell(const std::string& text) { CTipMsg().ShowMsg(text); }

// The count and the records as they stand; false when the file is short or its count cannot be right.
bool ParseUserFile(std::vector<uint8_t> bytes, std::vector<CAccount>& accounts)
{
    CArchive ar(std::move(bytes));
    const int32_t count = ar.ReadInt();
    // The count is checked against the bytes left before the resize, since each record needs at
    // least kMinRecordBytes; for example, 30 bytes left allow at most 5 records, so a damaged
    // count cannot size the vector beyond the file.
    if (!ar.IsOk() || count < 0 || static_cast<size_t>(count) > ar.Remaining() / kMinRecordBytes)
        return false;
    accounts.resize(count);
    for (CAccount& account : accounts) {
        account.m_Level = ar.ReadInt();
        account.m_Name = ar.ReadString();
        account.m_Password = ar.ReadString();
    }
    // The records are read with no checks between them, so this single IsOk decides for all of
    // them.
    return ar.IsOk();
}

// A record as the program writes it: a level of 0 to 3 and a salted password hash.
bool IsValidRecord(const CAccount& account)
{
    return account.m_Level >= 0 && account.m_Level <= 3 && IsPasswordHash(account.m_Password);
}

// The local time as YYYY_MM_DD_HH_MM_SS.
std::string TimeStamp()
{
    const std::tm tm = GetClock().LocalTime();
    char text[96];
    // The fields are zero-padded to fixed widths, and the buffer leaves room well beyond the 19
    // characters a four-digit year gives.
    std::snprintf(text, sizeof text, "%04d_%02d_%02d_%02d_%02d_%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace

// Starts with the delivered factory login, which LoadFactoryLogin either restores or replaces.
CAuthorityMgr::CAuthorityMgr() : m_FactoryName(kDefaultFactoryName), m_FactoryPasswordHash(kDefaultFactoryHash) {}

void CAuthorityMgr::Init()
{
    LoadFactoryLogin();
    SerializeUsers(false);
    // Only the start-up level is raised here; StartModules logs out later unless m_AutoFactory is
    // set.
    if (m_AutoFactory)
        m_CurLevel = 3;
}

std::string CAuthorityMgr::GetLevelName(int level)
{
    switch (level) {
    case 1: return "操作员";
    case 2: return "管理员";
    case 3: return "厂家";
    default: return "未登录";
    }
}

bool CAuthorityMgr::HasRight(int level, bool bShowMsg)
{
    if (m_CurLevel >= level)
        return true;
    if (bShowMsg)
        CTipMsg().ShowMsg("需要[" + GetLevelName(level) + "]权限!", true);
    return false;
}

void CAuthorityMgr::Logout()
{
    m_CurLevel = 0;
    m_CurUserName.clear();
}

bool CAuthorityMgr::Login(const std::string& name, const std::string& password)
{
    // The factory login bypasses the account list and always gives level 3.
    int level = 3;
    if (!IsFactoryLogin(name, password)) {
        const CAccount* pAccount = FindAccount(name);
        if (!pAccount) {
            // An unknown name and a wrong password produce different messages.
            Tell("账号或密码错误!");
            return false;
        }
        if (!CheckPassword(password, pAccount->m_Password)) {
            Tell("密码和账号不匹配");
            return false;
        }
        level = pAccount->m_Level;
    }
    m_CurLevel = level;
    m_CurUserName = name;
    Tell("登录成功---->[Type:" + GetLevelName(level) + "][Name:" + name + "]");
    return true;
}

bool CAuthorityMgr::IsFactoryLogin(const std::string& name, const std::string& password) const
{
    // An empty or malformed stored hash refuses the factory login before any name or password is
    // compared.
    return IsPasswordHash(m_FactoryPasswordHash) && name == m_FactoryName &&
           CheckPassword(password, m_FactoryPasswordHash);
}

const CAccount* CAuthorityMgr::FindAccount(const std::string& name) const
{
    auto it = std::find_if(m_Accounts.begin(), m_Accounts.end(),
                           [&](const CAccount& account) { return account.m_Name == name; });
    // Names are compared exactly; when names are duplicated, the first in list order wins.
    return it == m_Accounts.end() ? nullptr : &*it;
}

bool CAuthorityMgr::CreateUser(const CAccount& account)
{
    if (FindAccount(account.m_Name)) {
        Tell("用户:" + account.m_Name + "已存在!");
        return false;
    }
    CAccount stored = account;
    stored.m_Password = HashPassword(account.m_Password);
    // An empty result means HashPassword failed, and nothing is added.
    if (stored.m_Password.empty()) {
        CTipMsg().ShowMsg(kSaveFailedText, true);
        return false;
    }
    m_Accounts.push_back(std::move(stored));
    SortAccounts();
    // A failed save still returns true: the account stays in the list for this run, and SaveUsers
    // has already told the operator.
    if (SaveUsers())
        Tell("创建成功!");
    return true;
}

bool CAuthorityMgr::DeleteUser(int index)
{
    if (!HasRight(2, true))
        return false;
    // The index refers to m_Accounts, which is sorted highest level first, so it matches the rows
    // of FillUserList.
    if (index < 0 || index >= static_cast<int>(m_Accounts.size()))
        return false;
    const CAccount& account = m_Accounts[index];
    // Users may delete accounts of their own level; only accounts of a higher level are protected.
    if (m_CurLevel < account.m_Level) {
        Tell("不能删除更高级的用户!");
        return false;
    }
    if (!CTipMsg().AskOkCancel("删除" + account.m_Name + "?"))
        return false;
    m_Accounts.erase(m_Accounts.begin() + index);
    SortAccounts();
    // A failed save leaves the account removed for this run, and the result is still true.
    SaveUsers();
    return true;
}

void CAuthorityMgr::FillUserList(std::vector<CUserRow>& rows) const
{
    for (const CAccount& account : m_Accounts)
        rows.push_back({GetLevelName(account.m_Level), account.m_Name});
}

void CAuthorityMgr::SortAccounts()
{
    // stable_sort keeps the read or insertion order among accounts of the same level, so a new
    // account goes after the existing ones of its level and FindAccount's first match does not
    // change.
    std::stable_sort(m_Accounts.begin(), m_Accounts.end(),
                     [](const CAccount& a, const CAccount& b) { return a.m_Level > b.m_Level; });
}

bool CAuthorityMgr::SerializeUsers(bool bStore) { return bStore ? WriteUsers() : ReadUsers(); }

bool CAuthorityMgr::ReadUsers()
{
    CFileMgr fm;
    const std::string path = fm.GetFullFilePath(kUserFile);
    std::vector<uint8_t> bytes;
    std::vector<CAccount> accounts;
    // A missing file also ends here and is logged as a read failure, but only an existing file is
    // moved aside; m_Accounts is left as it was.
    if (!fm.ReadFileBytes(path, bytes) || !ParseUserFile(std::move(bytes), accounts)) {
        GetLog().Log("权限文件读取失败", 1);
        if (fm.IsFileExist(path))
            KeepDamagedFile(path);
        return false;
    }
    m_Accounts.clear();
    bool bSkipped = false;
    for (size_t i = 0; i < accounts.size(); ++i) {
        if (IsValidRecord(accounts[i])) {
            m_Accounts.push_back(std::move(accounts[i]));
            continue;
        }
        GetLog().Log("权限文件账号记录无效,已跳过: 第" + std::to_string(i + 1) + "条", 1);
        bSkipped = true;
    }
    // The next save would drop the skipped records: the file as it was is kept.
    if (bSkipped)
        KeepDamagedFile(path);
    SortAccounts();
    return true;
}

void CAuthorityMgr::KeepDamagedFile(const std::string& path)
{
    // A link never replaces a file that has the name already.
    const std::string aside = path + ".damaged_" + TimeStamp();
    // Linking first and unlinking afterwards keeps the file under at least one name for the whole
    // move.
    if (link(path.c_str(), aside.c_str()) == 0) {
        unlink(path.c_str());
        CTipMsg().ShowMsg("权限文件已损坏,已移至: " + aside, true);
        return;
    }
    // From here on, every WriteUsers returns false for the rest of the run, so account changes
    // stay in memory only.
    m_bDamagedFileInPlace = true;
    CTipMsg().ShowMsg("权限文件已损坏且无法移开,账号修改不会保存: " + path, true);
}

bool CAuthorityMgr::WriteUsers()
{
    if (m_bDamagedFileInPlace)
        return false;
    CArchive ar;
    // The layout mirrors ParseUserFile: the count, then each account's level, name and hashed
    // password.
    ar.WriteInt(static_cast<int32_t>(m_Accounts.size()));
    for (const CAccount& account : m_Accounts) {
        ar.WriteInt(account.m_Level);
        ar.WriteString(account.m_Name);
        ar.WriteString(account.m_Password);
    }
    CFileMgr fm;
    // Accounts and their passwords: a new file is the owner's alone.
    return fm.WriteFileAtomic(fm.GetFullFilePath(kUserFile), ar.Bytes(), EFileAccess::kPrivate);
}

bool CAuthorityMgr::SaveUsers()
{
    if (WriteUsers())
        return true;
    CTipMsg().ShowMsg(kSaveFailedText, true);
    return false;
}

void CAuthorityMgr::LoadFactoryLogin()
{
    CFileMgr fm;
    const std::string path = fm.GetFullFilePath(kFactoryFile);
    m_FactoryName = kDefaultFactoryName;
    m_FactoryPasswordHash = kDefaultFactoryHash;
    std::vector<std::string> lines;
    // A missing file keeps the delivered login. A file that exists but cannot be read falls
    // through and disables the factory login unless it yielded a valid name and hash.
    if (!fm.ReadFileLines(path, lines) && !fm.IsFileExist(path))
        return;
    // Lines after the second are ignored.
    if (lines.size() >= 2 && !lines[0].empty() && IsPasswordHash(lines[1])) {
        m_FactoryName = lines[0];
        m_FactoryPasswordHash = lines[1];
        return;
    }
    // Clearing the hash is what disables the factory login, because IsFactoryLogin refuses an
    // empty hash.
    m_FactoryName.clear();
    m_FactoryPasswordHash.clear();
    GetLog().Log("厂家登录设置无效", 1);
}

CPropertyGridProperty* CAuthorityMgr::CreatePropertyGroup()
{
    auto* pGroup = new CPropertyGridProperty("程序权限");
    AddParam(pGroup, g_DevicePropertieMap, this, "AuthorityMgr", "m_AutoFactory", m_AutoFactory, "厂家权限",
             "打开软件时自动获得厂家权限,调试用", 3);
    return pGroup;
}
