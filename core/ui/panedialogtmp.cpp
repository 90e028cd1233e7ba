#include "core/ui/panedialogtmp.h"

#include "core/ui/dlgpane.h"

CPaneDialogTmp::CPaneDialogTmp(const QString& title, CDlgPane* pDlg, QWidget* pParent)
    : QDockWidget(title, pParent), m_pDlg(pDlg)
{
    setObjectName(QString("pane_%1").arg(pDlg->GetIDD()));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setWidget(pDlg);
    pDlg->show();
}
