#include "core/ui/childfrm.h"

#include "core/ui/dorvilaserdoc.h"
#include "core/ui/mainfrm.h"
#include "editor/ui/dorvilaserview.h"
#include "editor/ui/viewtoolbar.h"

#include <QCloseEvent>

CChildFrame::CChildFrame(std::unique_ptr<CDorviLaserDoc> pDoc, QWidget* pParent)
    : QMdiSubWindow(pParent), m_pDoc(std::move(pDoc))
{
    setObjectName("childFrame");
    // The drawing view, and its drawing commands on the main frame's toolbar.
    auto* pView = new CDorviLaserView;
    setWidget(pView);
    if (CMainFrame* pFrame = GetMainFrame(); pFrame && pFrame->GetToolBar())
        new CViewToolBar(pFrame->GetToolBar(), pView);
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
