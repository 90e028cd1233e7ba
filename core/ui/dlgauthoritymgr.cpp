/*
 * Builds the modal authority dialog: the current user's name and level in read-only fields, and a
 * login form with login and lock buttons. OnLogin hands the name and password to g_pAuthorityMgr
 * and closes the dialog as accepted only when the login succeeds. OnLock logs out, tells the user,
 * and closes the dialog as rejected.
 */
#include "core/ui/dlgauthoritymgr.h"

#include "core/authoritymgr.h"
#include "core/tipmsg.h"
#include "core/ui/mybttom.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Adds a labelled line edit to the form and names it, so the fields can be found by object name.
QLineEdit* AddEdit(QFormLayout* pForm, const QString& label, const QString& objectName)
{
    auto* pEdit = new QLineEdit;
    pEdit->setObjectName(objectName);
    pForm->addRow(label, pEdit);
    return pEdit;
}

}  // namespace

CDlgAuthorityMgr::CDlgAuthorityMgr(QWidget* pParent) : CDlgPane(pParent)
{
    setWindowTitle("权限管理");
    setModal(true);

    auto* pCurGroup = new QGroupBox("当前用户");
    auto* pCurForm = new QFormLayout(pCurGroup);
    m_pCurName = AddEdit(pCurForm, "name:", "editCurName");
    m_pCurLevel = AddEdit(pCurForm, "权限：", "editCurLevel");
    m_pCurName->setReadOnly(true);
    m_pCurLevel->setReadOnly(true);

    auto* pLoginGroup = new QGroupBox("login");
    auto* pLoginForm = new QFormLayout(pLoginGroup);
    m_pName = AddEdit(pLoginForm, "用户名:", "editName");
    m_pPassword = AddEdit(pLoginForm, "密码:", "editPassword");
    // The password is masked as it is typed.
    m_pPassword->setEchoMode(QLineEdit::Password);
    auto* pLogin = new CMyBttom("登录");
    auto* pLock = new CMyBttom("锁定");
    pLogin->setObjectName("btnLogin");
    pLock->setObjectName("btnLock");
    // Only the login button gets a green face; the lock button keeps its default colour.
    pLogin->SetFaceColor(RGB(0, 255, 0));
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(pLogin);
    pButtons->addWidget(pLock);
    pLoginForm->addRow(pButtons);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pCurGroup);
    pLayout->addWidget(pLoginGroup);

    connect(pLogin, &CMyBttom::clicked, this, &CDlgAuthorityMgr::OnLogin);
    connect(pLock, &CMyBttom::clicked, this, &CDlgAuthorityMgr::OnLock);
    // Fills the read-only fields at construction, so they show the state before any login.
    ShowCurUser();
}

void CDlgAuthorityMgr::ShowCurUser()
{
    m_pCurName->setText(QString::fromStdString(g_pAuthorityMgr->GetCurUserName()));
    m_pCurLevel->setText(QString::fromStdString(g_pAuthorityMgr->GetCurLevelName()));
}

void CDlgAuthorityMgr::OnLogin()
{
    if (!g_pAuthorityMgr->Login(m_pName->text().toStdString(), m_pPassword->text().toStdString()))
        return;
    // The fields are refreshed before the dialog closes, so they show the user who just logged in.
    ShowCurUser();
    accept();
}

void CDlgAuthorityMgr::OnLock()
{
    g_pAuthorityMgr->Logout();
    // The message is shown before the dialog is rejected, and the read-only fields are not
    // refreshed because the dialog closes.
    CTipMsg().ShowMsg("用户锁定Lock");
    reject();
}
