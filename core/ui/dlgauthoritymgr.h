#pragma once
// The login dialog: shows the current user and level, logs in, or locks the program by logging out.
// Closes with Accepted after a login and Rejected after a lock; Enter and Esc do nothing.
#include "core/ui/dlgpane.h"

class QLineEdit;

class CDlgAuthorityMgr : public CDlgPane {
    Q_OBJECT
public:
    explicit CDlgAuthorityMgr(QWidget* pParent = nullptr);

private:
    void OnLogin();
    void OnLock();
    void ShowCurUser();

    QLineEdit* m_pCurName = nullptr;
    QLineEdit* m_pCurLevel = nullptr;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pPassword = nullptr;
};
