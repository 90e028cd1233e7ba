#include "core/ui/childfrm.h"

#include "core/ui/dorvilaserdoc.h"

#include <QCloseEvent>

CChildFrame::CChildFrame(std::unique_ptr<CDorviLaserDoc> pDoc, QWidget* pParent)
    : QMdiSubWindow(pParent), m_pDoc(std::move(pDoc))
{
    setObjectName("childFrame");
    auto* pEmpty = new QWidget;
    pEmpty->setAutoFillBackground(true);
    pEmpty->setBackgroundRole(QPalette::Base);
    setWidget(pEmpty);
    UpdateTitle();
}

CChildFrame::~CChildFrame() = default;

void CChildFrame::SetView(QWidget* pView)
{
    QWidget* pOld = widget();
    setWidget(pView);
    delete pOld;
}

void CChildFrame::UpdateTitle() { setWindowTitle(QString::fromStdString(m_pDoc->GetTitle())); }

void CChildFrame::closeEvent(QCloseEvent* pEvent) { pEvent->ignore(); }
