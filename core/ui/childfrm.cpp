/*
 * Hosts the document's drawing view in an MDI child window. The view comes from the installed
 * factory, or is an empty widget when none is installed. SetView swaps the hosted view,
 * UpdateTitle copies the document's title, and close requests are ignored.
 */
#include "core/ui/childfrm.h"

#include "core/ui/dorvilaserdoc.h"
#include "core/ui/mainfrm.h"

#include <QCloseEvent>

namespace {

// Empty until SetDrawingViewFactory installs one, and called once for each child frame made.
std::function<QWidget*()> g_DrawingViewFactory;

}  // namespace

CChildFrame::CChildFrame(std::unique_ptr<CDorviLaserDoc> pDoc, QWidget* pParent)
    : QMdiSubWindow(pParent), m_pDoc(std::move(pDoc))
{
    setObjectName("childFrame");
    setWidget(g_DrawingViewFactory ? g_DrawingViewFactory() : new QWidget);
    UpdateTitle();
}

void SetDrawingViewFactory(std::function<QWidget*()> factory) { g_DrawingViewFactory = std::move(factory); }

CChildFrame::~CChildFrame() = default;

void CChildFrame::SetView(QWidget* pView)
{
    QWidget* pOld = widget();
    setWidget(pView);
    // The old view is deleted only after the new one is in place; a null old widget is harmless to
    // delete.
    delete pOld;
}

void CChildFrame::UpdateTitle() { setWindowTitle(QString::fromStdString(m_pDoc->GetTitle())); }

void CChildFrame::closeEvent(QCloseEvent* pEvent) { pEvent->ignore(); }
