#pragma once
// The user list: shows the accounts, creates one, deletes the selected one. Enter and Esc do nothing.
#include "core/ui/dlgpane.h"

class QTableWidget;

class CDlgUserMgr : public CDlgPane {
    Q_OBJECT
public:
    explicit CDlgUserMgr(QWidget* pParent = nullptr);

private:
    // Refills the list; the selection and the kept index are cleared, so a delete never acts on a row the
    // operator did not pick in the list as it is now.
    void FillList();
    void OnSelectionChanged();
    void OnNew();
    void OnDelete();

    QTableWidget* m_pList = nullptr;
    int m_SelIndex = -1;  // row of the selected account, -1 for none
};
