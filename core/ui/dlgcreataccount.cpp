/*
 * Builds the account form and creates a user through the global rights manager. The level list is
 * filled once, at construction, from the current user's level. OK checks the creator's level, then
 * the fields through CheckInput, and closes with accept only when CreateUser succeeds. Any refusal
 * shows a tip and leaves the dialog open with its input.
 */
#include "core/ui/dlgcreataccount.h"

#include "core/authoritymgr.h"
#include "core/tipmsg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Adds a labelled line edit to the form. A masked edit hides the typed characters, as the password
// and its confirmation need.
QLineEdit* AddEdit(QFormLayout* pForm, const QString& label, const QString& objectName, bool bMasked)
{
    auto* pEdit = new QLineEdit;
    pEdit->setObjectName(objectName);
    if (bMasked)
        pEdit->setEchoMode(QLineEdit::Password);
    pForm->addRow(label, pEdit);
    return pEdit;
}

}  // namespace

CDlgCreatAccount::CDlgCreatAccount(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle("创建账号");
    setModal(true);

    auto* pForm = new QFormLayout(this);
    m_pLevel = new QComboBox;
    m_pLevel->setObjectName("comboLevel");
    pForm->addRow("权限：", m_pLevel);
    m_pName = AddEdit(pForm, "用户名:", "editName", false);
    m_pPassword = AddEdit(pForm, "密码:", "editPassword", true);
    m_pConfirm = AddEdit(pForm, "确认密码:", "editConfirm", true);

    auto* pOk = new QPushButton("确定");
    auto* pCancel = new QPushButton("取消");
    pOk->setObjectName("btnOk");
    pCancel->setObjectName("btnCancel");
    // As QDialog's default button, OK is also pressed by Enter typed in the fields.
    pOk->setDefault(true);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    pForm->addRow(pButtons);

    connect(pOk, &QPushButton::clicked, this, &CDlgCreatAccount::OnOK);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    FillLevels();
}

void CDlgCreatAccount::FillLevels()
{
    int level = g_pAuthorityMgr->GetCurLevel();
    // Below level 2 the list stays empty; OnOK refuses a level-1 creator before the list is read.
    if (level < 2)
        return;
    // Offers level 1 up to the creator's own level, capped at 3: a level-2 creator gets items for
    // 1 and 2, and level 3 or higher gets 1 to 3.
    for (int i = 1; i <= level && i <= 3; ++i)
        m_pLevel->addItem(QString::fromStdString(CAuthorityMgr::GetLevelName(i)));
    // Index 1 preselects level 2; there are always at least two items at this point.
    m_pLevel->setCurrentIndex(1);
}

QString CDlgCreatAccount::CheckInput() const
{
    // Fields are checked in the order name, password, confirmation, and the first failure's text
    // is returned.
    if (m_pName->text().isEmpty())
        return "用户名不能为空!";
    if (m_pPassword->text().isEmpty())
        return "密码不能为空!";
    if (m_pPassword->text() != m_pConfirm->text())
        return "确认密码不一致!";
    return {};
}

void CDlgCreatAccount::OnOK()
{
    if (g_pAuthorityMgr->GetCurLevel() == 1) {
        CTipMsg().ShowMsg("当前权限不能创建账号!");
        return;
    }
    QString refusal = CheckInput();
    if (!refusal.isEmpty()) {
        CTipMsg().ShowMsg(refusal.toStdString());
        return;
    }
    CAccount account;
    // Item i holds level i + 1, because FillLevels adds level 1 first; index 2 gives level 3.
    account.m_Level = m_pLevel->currentIndex() + 1;
    account.m_Name = m_pName->text().toStdString();
    account.m_Password = m_pPassword->text().toStdString();
    // A refused creation leaves the dialog open with the input kept.
    if (g_pAuthorityMgr->CreateUser(account))
        accept();
}
