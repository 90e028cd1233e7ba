/*
 * Tests the account-creation, user-list and login dialogs against a private CAuthorityMgr and
 * scripted UI services. The services record messages and questions instead of showing boxes, and
 * answer questions from a queue. Each test finds the dialog's controls by object name, fills or
 * clicks them, and then checks the dialog's visibility and result, the recorded texts, and the
 * accounts the manager lists. SetUp swaps the global manager and UI services in and TearDown puts
 * the old ones back, so dialogs built in a test see only that test's state.
 */
#include "core/authoritymgr.h"
#include "core/filemgr.h"
#include "core/tests/tempdir.h"
#include "platform/system/uiservices.h"
#include "core/ui/dlgauthoritymgr.h"
#include "core/ui/dlgcreataccount.h"
#include "core/ui/dlgusermgr.h"
#include "core/ui/mybttom.h"
#include "core/ui/tests/qttestapp.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// Finds the dialog's child by type and object name and records a failure naming it when there is
// none; the pointer is returned either way.
template <class T>
T* Child(QWidget& dlg, const char* name)
{
    T* p = dlg.findChild<T*>(name);
    EXPECT_NE(nullptr, p) << name;
    return p;
}

// Sends only a key press, synchronously and straight to the target, with no release and no routing
// through the focus widget.
void PressKey(QWidget* pTarget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &press);
}

class AuthorityDialogTest : public CQtTest {
protected:
    // The top level by default, so the dialogs' rights checks pass unless a test lowers it.
    void SetUp() override
    {
        SetUiServices(&m_Ui);
        m_pOldMgr = g_pAuthorityMgr;
        g_pAuthorityMgr = &m_Mgr;
        m_Mgr.SetCurLevel(3);
    }
    void TearDown() override
    {
        g_pAuthorityMgr = m_pOldMgr;
        SetUiServices(nullptr);
    }

    // boss (3), admin (2), admin2 (2), op (1), in that list order.
    void AddStaff()
    {
        // Created in a different order from the listed one, so the list order (by level
        // descending, same levels in creation order) comes from the manager rather than from
        // insertion.
        for (const CAccount& a : std::vector<CAccount>{{2, "admin", "a-1"}, {1, "op", "o-1"}, {3, "boss", "b-1"},
                                                        {2, "admin2", "a-2"}})
            m_Mgr.CreateUser(a);
        // Cleared so the messages of these creations do not count in the tests.
        m_Ui.Clear();
    }
    std::vector<std::string> UserNames() const
    {
        std::vector<CUserRow> rows;
        m_Mgr.FillUserList(rows);
        std::vector<std::string> names;
        for (const CUserRow& row : rows)
            names.push_back(row.m_UserName);
        return names;
    }
    std::vector<std::string> ListNames(QTableWidget* pList) const
    {
        std::vector<std::string> names;
        // Column 1 holds the user name; column 0 holds the level name.
        for (int i = 0; i < pList->rowCount(); ++i)
            names.push_back(pList->item(i, 1)->text().toStdString());
        return names;
    }
    void FillCreate(QWidget& dlg, const char* name, const char* password, const char* confirm)
    {
        Child<QLineEdit>(dlg, "editName")->setText(name);
        Child<QLineEdit>(dlg, "editPassword")->setText(password);
        Child<QLineEdit>(dlg, "editConfirm")->setText(confirm);
    }

    CTempDir m_Dir;
    CScriptedUiServices m_Ui;
    CAuthorityMgr m_Mgr;
    CAuthorityMgr* m_pOldMgr = nullptr;
};

TEST_F(AuthorityDialogTest, CreateAccountRefusalsKeepTheDialogOpen)
{
    AddStaff();
    struct Case {
        int level;
        const char* name;
        const char* password;
        const char* confirm;
        std::string message;
    };
    // Each refusal leaves exactly one message, keeps the dialog open and adds no account. Level 1
    // is refused with valid fields, and the last case collides with an existing user.
    const std::vector<Case> cases = {
        {1, "new", "p-1", "p-1", "当前权限不能创建账号!"},
        {2, "", "p-1", "p-1", "用户名不能为空!"},
        {2, "new", "", "", "密码不能为空!"},
        {2, "new", "p-1", "p-2", "确认密码不一致!"},
        {2, "admin", "p-1", "p-1", "用户:admin已存在!"},
    };
    for (const Case& c : cases) {
        m_Ui.Clear();
        m_Mgr.SetCurLevel(c.level);
        CDlgCreatAccount dlg;
        EXPECT_EQ("创建账号", dlg.windowTitle().toStdString());
        // Shown so isVisible can tell whether the OK handler closed the dialog.
        dlg.show();
        FillCreate(dlg, c.name, c.password, c.confirm);
        Child<QPushButton>(dlg, "btnOk")->click();
        EXPECT_TRUE(dlg.isVisible()) << c.message;
        EXPECT_EQ(std::vector<std::string>{c.message}, m_Ui.Messages());
        // Still only the four staff accounts.
        EXPECT_EQ(4u, UserNames().size());
    }
}

TEST_F(AuthorityDialogTest, CreateAccountOffersLevelsUpToTheCreators)
{
    struct Case {
        int level;
        std::vector<std::string> items;
        int selected;
    };
    // Levels 0 and 1 get an empty combo with no current index. Level 2 offers two levels and level
    // 3 adds the top one, and both start at index 1.
    const std::vector<Case> cases = {
        {0, {}, -1},
        {1, {}, -1},
        {2, {"操作员", "管理员"}, 1},
        {3, {"操作员", "管理员", "厂家"}, 1},
    };
    for (const Case& c : cases) {
        m_Mgr.SetCurLevel(c.level);
        CDlgCreatAccount dlg;
        QComboBox* pCombo = Child<QComboBox>(dlg, "comboLevel");
        std::vector<std::string> items;
        for (int i = 0; i < pCombo->count(); ++i)
            items.push_back(pCombo->itemText(i).toStdString());
        EXPECT_EQ(c.items, items) << c.level;
        EXPECT_EQ(c.selected, pCombo->currentIndex()) << c.level;
    }
}

TEST_F(AuthorityDialogTest, CreateAccountGivesTheChosenLevelAndCloses)
{
    // Each tuple is the creator's level, the combo index chosen and the level name the new account
    // must be listed with. The last case has level 0 and no index and expects the not-logged-in
    // level name.
    const std::vector<std::tuple<int, int, std::string>> cases = {
        {3, 2, "厂家"}, {3, 0, "操作员"}, {2, 1, "管理员"}, {0, -1, "未登录"}};
    int n = 0;
    for (const auto& [level, index, levelName] : cases) {
        m_Ui.Clear();
        m_Mgr.SetCurLevel(level);
        CDlgCreatAccount dlg;
        dlg.show();
        Child<QComboBox>(dlg, "comboLevel")->setCurrentIndex(index);
        // Names user0 to user3, so no case trips the duplicate-name check.
        std::string name = "user" + std::to_string(n++);
        FillCreate(dlg, name.c_str(), "p-1", "p-1");
        Child<QPushButton>(dlg, "btnOk")->click();
        EXPECT_FALSE(dlg.isVisible()) << name;
        EXPECT_EQ(QDialog::Accepted, dlg.result()) << name;
        EXPECT_EQ(std::vector<std::string>{"创建成功!"}, m_Ui.Messages());
        std::vector<CUserRow> rows;
        m_Mgr.FillUserList(rows);
        bool bFound = false;
        for (const CUserRow& row : rows)
            bFound = bFound || (row.m_UserName == name && row.m_LevelName == levelName);
        EXPECT_TRUE(bFound) << name << " as " << levelName;
    }
    // user3 was created in the level-0 case: its login succeeds, yet IsLogin stays false.
    m_Mgr.SetCurLevel(1);
    EXPECT_TRUE(m_Mgr.Login("user3", "p-1"));
    EXPECT_FALSE(m_Mgr.IsLogin());
}

TEST_F(AuthorityDialogTest, UserListShowsTheAccountsInListOrder)
{
    AddStaff();
    CDlgUserMgr dlg;
    EXPECT_EQ("用户管理", dlg.windowTitle().toStdString());
    QTableWidget* pList = Child<QTableWidget>(dlg, "listUsers");
    EXPECT_EQ("类型", pList->horizontalHeaderItem(0)->text().toStdString());
    EXPECT_EQ("用户名", pList->horizontalHeaderItem(1)->text().toStdString());
    // The manager's order, not the creation order of AddStaff.
    EXPECT_EQ((std::vector<std::string>{"boss", "admin", "admin2", "op"}), ListNames(pList));
    EXPECT_EQ("厂家", pList->item(0, 0)->text().toStdString());
    EXPECT_EQ("操作员", pList->item(3, 0)->text().toStdString());
}

TEST_F(AuthorityDialogTest, UserListDeletesTheSelectedAccountNotAStaleRow)
{
    AddStaff();
    m_Mgr.SetCurLevel(2);
    CDlgUserMgr dlg;
    dlg.show();
    QTableWidget* pList = Child<QTableWidget>(dlg, "listUsers");
    QPushButton* pDelete = Child<QPushButton>(dlg, "btnDelete");
    // Row 2 is admin2.
    pList->selectRow(2);
    m_Ui.QueueAnswer(true);
    pDelete->click();
    EXPECT_EQ(std::vector<std::string>{"删除admin2?"}, m_Ui.Questions());
    EXPECT_EQ((std::vector<std::string>{"boss", "admin", "op"}), ListNames(pList));

    // Pressed again without picking a row: the row now at the old index (op) is not deleted.
    m_Ui.QueueAnswer(true);
    pDelete->click();
    // Still one question: with the deleted row the selection went too, so the second press asks
    // nothing.
    EXPECT_EQ(1u, m_Ui.Questions().size());
    EXPECT_EQ((std::vector<std::string>{"boss", "admin", "op"}), UserNames());

    // A row selected and then cleared counts as no selection: nothing is asked or deleted.
    pList->selectRow(1);
    pList->clearSelection();
    pDelete->click();
    EXPECT_EQ(1u, m_Ui.Questions().size());
    EXPECT_EQ(3u, UserNames().size());
}

TEST_F(AuthorityDialogTest, UserListNewNeedsAdministrator)
{
    // Level 1 is below the administrator level the New button requires.
    m_Mgr.SetCurLevel(1);
    CDlgUserMgr dlg;
    Child<QPushButton>(dlg, "btnNew")->click();
    EXPECT_EQ(std::vector<std::string>{"需要[管理员]权限!"}, m_Ui.Messages());
}

TEST_F(AuthorityDialogTest, LoginDialogLogsInOrStaysOpen)
{
    AddStaff();
    ASSERT_TRUE(m_Mgr.Login("admin", "a-1"));
    m_Ui.Clear();
    CDlgAuthorityMgr dlg;
    EXPECT_EQ("权限管理", dlg.windowTitle().toStdString());
    EXPECT_EQ("admin", Child<QLineEdit>(dlg, "editCurName")->text().toStdString());
    EXPECT_EQ("管理员", Child<QLineEdit>(dlg, "editCurLevel")->text().toStdString());
    // With a user logged in, the login button's face is green.
    EXPECT_EQ(RGB(0, 255, 0), Child<CMyBttom>(dlg, "btnLogin")->GetFaceColor());
    dlg.show();

    Child<QLineEdit>(dlg, "editName")->setText("boss");
    // Wrong password: one message, the dialog stays open and the level stays at admin's 2.
    Child<QLineEdit>(dlg, "editPassword")->setText("b-2");
    Child<CMyBttom>(dlg, "btnLogin")->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(std::vector<std::string>{"密码和账号不匹配"}, m_Ui.Messages());
    EXPECT_EQ(2, m_Mgr.GetCurLevel());

    Child<QLineEdit>(dlg, "editPassword")->setText("b-1");
    Child<CMyBttom>(dlg, "btnLogin")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(QDialog::Accepted, dlg.result());
    EXPECT_EQ(3, m_Mgr.GetCurLevel());
    EXPECT_EQ("boss", Child<QLineEdit>(dlg, "editCurName")->text().toStdString());
    EXPECT_EQ("厂家", Child<QLineEdit>(dlg, "editCurLevel")->text().toStdString());
}

TEST_F(AuthorityDialogTest, LockLogsOutAndCloses)
{
    // A built-in account the manager accepts without any AddStaff.
    ASSERT_TRUE(m_Mgr.Login("dorvi", "402913758"));
    m_Ui.Clear();
    CDlgAuthorityMgr dlg;
    dlg.show();
    Child<CMyBttom>(dlg, "btnLock")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(QDialog::Rejected, dlg.result());
    EXPECT_FALSE(m_Mgr.IsLogin());
    EXPECT_EQ("", m_Mgr.GetCurUserName());
    EXPECT_EQ(std::vector<std::string>{"用户锁定Lock"}, m_Ui.Messages());
}

TEST_F(AuthorityDialogTest, EnterAndEscNeitherLogInNorClose)
{
    m_Mgr.SetCurLevel(1);
    CDlgAuthorityMgr login;
    login.show();
    Child<QLineEdit>(login, "editName")->setText("dorvi");
    QLineEdit* pPassword = Child<QLineEdit>(login, "editPassword");
    pPassword->setText("402913758");
    // Sent both to the password edit and to the dialog itself, so neither the edit's handling nor
    // QDialog's default-button or reject handling may act on them.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        PressKey(pPassword, key);
        PressKey(&login, key);
    }
    EXPECT_TRUE(login.isVisible());
    // The level stays 1 although a valid login was typed, so Enter did not press the login button.
    EXPECT_EQ(1, m_Mgr.GetCurLevel());
    EXPECT_TRUE(m_Ui.Messages().empty());

    CDlgUserMgr users;
    users.show();
    // The user list gets the keys only at the dialog itself, where QDialog would act on a default
    // button or reject.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        PressKey(&users, key);
    EXPECT_TRUE(users.isVisible());
    EXPECT_TRUE(m_Ui.Messages().empty());
}

}  // namespace
