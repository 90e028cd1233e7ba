#pragma once
// Users and rights: the current level and user name, the user accounts of "\Parameter\Authority\Authority.par"
// and the factory login; every command, panel action and parameter page asks HasRight whether the current
// level suffices.
//
// The factory login is a setting of the installation, kept in "\Parameter\Authority\FactoryLogin.txt": the
// user name on the first line, a crypt(3) hash of the password ("$y$..." or "$6$...", e.g. made with
// `mkpasswd -m yescrypt`) on the second. Without that file the delivered login holds. A file that cannot be read
// or does not hold a name and such a hash disables the factory login. It is never part of the account list.
#include "core/module.h"

#include <string>
#include <vector>

// One user account. In the list the password field holds a salted hash (HashPassword), never clear text.
struct CAccount {
    int m_Level = 0;
    std::string m_Name;
    std::string m_Password;
};

// One row of the user list: column 0 and column 1.
struct CUserRow {
    std::string m_LevelName;
    std::string m_UserName;
};

class CAuthorityMgr : public CModule {
public:
    CAuthorityMgr();

    void Init() override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 27; }

    // Level names: 1 "操作员", 2 "管理员", 3 "厂家", anything else "未登录".
    static std::string GetLevelName(int level);
    // False when the current level is below `level`; with bShowMsg the operator is told the level needed.
    bool HasRight(int level, bool bShowMsg);
    bool IsLogin() const { return m_CurLevel != 0; }
    int GetCurLevel() const { return m_CurLevel; }
    void SetCurLevel(int level) { m_CurLevel = level; }
    void Logout();
    bool IsAutoFactory() const { return m_AutoFactory; }
    std::string GetCurLevelName() const { return GetLevelName(m_CurLevel); }
    std::string GetCurUserName() const { return m_CurUserName; }

    // Factory login first, then the first account of that exact name; tells the operator the outcome.
    // A failure leaves the current level and user as they were.
    bool Login(const std::string& name, const std::string& password);
    // Adds the account (password in clear text; it is kept hashed) and writes the file.
    // False, after telling the operator, when the name is taken or the password could not be hashed.
    bool CreateUser(const CAccount& account);
    // Removes the account at `index` of the sorted list after the rights checks and the operator's OK.
    // True when it was removed.
    bool DeleteUser(int index);
    // Appends one row per account, in list order (highest level first).
    void FillUserList(std::vector<CUserRow>& rows) const;
    // Writes (bStore) or reads Authority.par; false when the file could not be written or read. Reading skips,
    // and logs, a record whose level is not 0 to 3 or whose password is no salted hash. A file that is there but
    // cannot be read whole, or whose records were skipped, is kept (KeepDamagedFile).
    bool SerializeUsers(bool bStore);
    // Reads the factory login setting; without its file the delivered login holds.
    void LoadFactoryLogin();

    bool m_AutoFactory = false;  // keep factory level after start-up (for commissioning)

protected:
    void SortAccounts();
    const CAccount* FindAccount(const std::string& name) const;
    bool IsFactoryLogin(const std::string& name, const std::string& password) const;
    bool ReadUsers();
    // Moves the damaged user file aside, named with the time, and tells the operator. When it cannot be moved,
    // it stays where it is, the operator is told, and no save writes over it.
    void KeepDamagedFile(const std::string& path);
    bool WriteUsers();
    // Writes the file; tells the operator and returns false when that failed (the list keeps its change).
    bool SaveUsers();

    int m_CurLevel = 1;
    std::string m_CurUserName;
    std::vector<CAccount> m_Accounts;
    std::string m_FactoryName;
    std::string m_FactoryPasswordHash;  // empty: factory login disabled
    bool m_bDamagedFileInPlace = false;
};

extern CAuthorityMgr* g_pAuthorityMgr;
