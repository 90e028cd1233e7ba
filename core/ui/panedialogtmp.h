#pragma once
// A docking pane that hosts one dialog panel; the panel fills the pane and follows its size, and scrolls in it
// when the pane is smaller than the panel's least size. The pane's object name carries the panel's id.
#include <QDockWidget>

class CDlgPane;

class CPaneDialogTmp : public QDockWidget {
    Q_OBJECT
public:
    // The panel (not owned before, owned by the pane afterwards) is made the pane's content and shown.
    CPaneDialogTmp(const QString& title, CDlgPane* pDlg, QWidget* pParent = nullptr);

    CDlgPane* GetDlg() const { return m_pDlg; }

private:
    CDlgPane* m_pDlg;
};
