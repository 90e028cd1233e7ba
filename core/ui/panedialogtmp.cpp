#include "core/ui/panedialogtmp.h"

#include "core/ui/dlgpane.h"

#include <QScrollArea>

CPaneDialogTmp::CPaneDialogTmp(const QString& title, CDlgPane* pDlg, QWidget* pParent)
    : QDockWidget(title, pParent), m_pDlg(pDlg)
{
    setObjectName(QString("pane_%1").arg(pDlg->GetIDD()));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    // The panel scrolls inside the pane rather than holding the pane (and with it the frame) at its own height.
    auto* pScroll = new QScrollArea;
    pScroll->setFrameShape(QFrame::NoFrame);
    pScroll->setWidgetResizable(true);
    pScroll->setWidget(pDlg);
    setWidget(pScroll);
    pDlg->show();
}
