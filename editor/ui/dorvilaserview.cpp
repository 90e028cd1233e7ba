/*
 * Turns Qt's scroll-area events into calls on the view model and keeps a backing image that the
 * model paints into. Each mouse, key, wheel, scroll and command handler runs between BeginEvent
 * and EndEvent. The outermost BeginEvent renders a pending scene, the handler may draw straight
 * onto the image through GetClientDC, and the outermost EndEvent drops that context, schedules a
 * window update and emits CommandStatesChanged. paintEvent renders only when no handler is
 * running, then copies the image to the viewport. The main-frame forwarding overrides do nothing
 * while there is no main frame.
 */
#include "editor/ui/dorvilaserview.h"

#include "core/ui/mainfrm.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolmgr.h"
#include "editor/ui/dlgarray.h"
#include "editor/ui/viewcursors.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>

#include <cmath>

// The view passes itself to the model as the model's CViewWindow.
CDorviLaserView::CDorviLaserView(QWidget* pParent) : QAbstractScrollArea(pParent), m_Model(this)
{
    setObjectName("drawingView");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // paintEvent covers the viewport with the image, so Qt does not need to clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    m_Model.Activate();
    m_Model.OnInitialUpdate();
    m_Model.SetToolCursor(g_MouseToolMgr.GetCurToolId());
}

// The client context, which was built on m_Image, is released before anything else.
CDorviLaserView::~CDorviLaserView() { m_pClientDC.reset(); }

// ---------------------------------------------------------------- repaint

void CDorviLaserView::RefreshView()
{
    if (QThread::currentThread() == thread()) {
        Invalidate();
        return;
    }
    // exchange lets only one queued refresh be pending: three calls from a worker before the event
    // loop runs cause a single Invalidate. The flag is cleared inside the lambda before it
    // invalidates, so a request that arrives after that posts a new call.
    if (!m_bRefreshPosted.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_bRefreshPosted = false;
                Invalidate();
            },
            Qt::QueuedConnection);
    }
}

void CDorviLaserView::Invalidate()
{
    // The flag makes the next EnsureScene render; update only schedules a paintEvent.
    m_bDirty = true;
    viewport()->update();
}

void CDorviLaserView::RenderScene()
{
    // The handler context is dropped before the image can be reallocated below, so it cannot
    // outlive the image it was built on.
    m_pClientDC.reset();
    // expandedTo keeps the image at least 1 by 1 when the viewport has zero width or height.
    QSize size = viewport()->size().expandedTo(QSize(1, 1));
    if (m_Image.size() != size)
        m_Image = QImage(size, QImage::Format_RGB32);
    // The flag is cleared before Paint, so an Invalidate made during Paint marks the scene dirty
    // again for EnsureScene's next pass.
    m_bDirty = false;
    m_Image.fill(CQtDrawContext::ToQColor(m_Model.GetBkgndColor()));
    CQtDrawContext dc(m_Image, m_Model.GetMapping());
    m_Model.Paint(&dc);
}

// Example: a dirty scene renders once, the zoom change it causes sets dirty again, and a second
// pass clears it. A request still pending after three passes waits for the next paint.
void CDorviLaserView::EnsureScene()
{
    // The first paint changes the zoom and asks for another paint; other requests made while painting are
    // served at once too, up to a bound.
    for (int i = 0; i < 3 && (m_bDirty || m_Image.size() != viewport()->size()); ++i)
        RenderScene();
}

void CDorviLaserView::UpdateNow()
{
    // Inside a handler this does nothing; the outermost EndEvent brings the window up to date.
    if (m_EventDepth == 0)
        EnsureScene();
}

void CDorviLaserView::paintEvent(QPaintEvent*)
{
    if (m_EventDepth == 0) {
        EnsureScene();
        // Drops any context a handler left behind, so the next handler starts a new one on the
        // fresh image.
        m_pClientDC.reset();
    }
    QPainter painter(viewport());
    painter.drawImage(0, 0, m_Image);
}

void CDorviLaserView::BeginEvent()
{
    // Only the outermost call renders, so a handler's XOR drawing starts from an up-to-date image;
    // nested calls only add to the depth.
    if (m_EventDepth++ == 0)
        EnsureScene();
}

void CDorviLaserView::EndEvent()
{
    if (--m_EventDepth > 0)
        return;
    // This runs only when the outermost handler ends; dropping the context here ends the drawing
    // done on the image during this event.
    m_pClientDC.reset();
    viewport()->update();
    emit CommandStatesChanged();
}

CDrawContext* CDorviLaserView::GetClientDC()
{
    // Created on first use with the current image and mapping, then reused until reset, so every
    // draw within one event shares one context.
    if (!m_pClientDC)
        m_pClientDC = std::make_unique<CQtDrawContext>(m_Image, m_Model.GetMapping());
    return m_pClientDC.get();
}

// ---------------------------------------------------------------- geometry and scrolling

void CDorviLaserView::resizeEvent(QResizeEvent* pEvent)
{
    QAbstractScrollArea::resizeEvent(pEvent);
    // The model is given the new viewport size before the repaint is requested.
    m_Model.SetClientSize(viewport()->width(), viewport()->height());
    Invalidate();
}

void CDorviLaserView::UpdateScrollBars()
{
    // setValue below triggers scrollContentsBy; the flag stops that from sending the position
    // straight back to the model.
    m_bSyncingBars = true;
    CPoint range = m_Model.GetScrollRange();
    CPoint pos = m_Model.GetScrollPos();
    CPoint page = m_Model.GetPageStep();
    CPoint line = m_Model.GetLineStep();
    horizontalScrollBar()->setRange(0, range.x);
    // Page and line steps are raised to at least 1, so a step of 0 from the model becomes 1.
    horizontalScrollBar()->setPageStep(std::max(page.x, 1));
    horizontalScrollBar()->setSingleStep(std::max(line.x, 1));
    horizontalScrollBar()->setValue(pos.x);
    verticalScrollBar()->setRange(0, range.y);
    verticalScrollBar()->setPageStep(std::max(page.y, 1));
    verticalScrollBar()->setSingleStep(std::max(line.y, 1));
    verticalScrollBar()->setValue(pos.y);
    m_bSyncingBars = false;
}

void CDorviLaserView::scrollContentsBy(int, int)
{
    if (m_bSyncingBars)
        return;
    BeginEvent();
    // Both bar values are read as they are now; the dx and dy deltas are not used.
    m_Model.SetScrollPos(horizontalScrollBar()->value(), verticalScrollBar()->value());
    EndEvent();
}

// ---------------------------------------------------------------- mouse

CPoint CDorviLaserView::ClientPoint(const QPointF& pos) const
{
    // floor rounds toward minus infinity, so -0.5 becomes -1, where a plain cast would give 0.
    int x = static_cast<int>(std::floor(pos.x()));
    int y = static_cast<int>(std::floor(pos.y()));
    if (m_bConfined) {
        // With a width of 1000, x = 1200 becomes 999. max(…, 0) keeps the clamp's bounds in order
        // when the viewport has zero size.
        x = std::clamp(x, 0, std::max(viewport()->width() - 1, 0));
        y = std::clamp(y, 0, std::max(viewport()->height() - 1, 0));
    }
    return {x, y};
}

unsigned CDorviLaserView::MouseFlags(Qt::MouseButtons buttons)
{
    // Only the left and right buttons are passed on; other buttons and keyboard modifiers are
    // dropped.
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    return flags;
}

void CDorviLaserView::mouseMoveEvent(QMouseEvent* pEvent)
{
    BeginEvent();
    m_Model.OnMouseMove(MouseFlags(pEvent->buttons()), ClientPoint(pEvent->position()));
    EndEvent();
}

void CDorviLaserView::mousePressEvent(QMouseEvent* pEvent)
{
    // Taking the focus on a press makes later key events reach the view.
    setFocus(Qt::MouseFocusReason);
    BeginEvent();
    CPoint pt = ClientPoint(pEvent->position());
    // A press of any other button still goes through BeginEvent and EndEvent, but reaches no model
    // handler.
    if (pEvent->button() == Qt::LeftButton)
        m_Model.OnLButtonDown(MouseFlags(pEvent->buttons()), pt);
    else if (pEvent->button() == Qt::RightButton)
        m_Model.OnRButtonDown(MouseFlags(pEvent->buttons()), pt);
    EndEvent();
}

// A double click is a second press, as the view handles no double-click message of its own.
void CDorviLaserView::mouseDoubleClickEvent(QMouseEvent* pEvent) { mousePressEvent(pEvent); }

void CDorviLaserView::mouseReleaseEvent(QMouseEvent* pEvent)
{
    BeginEvent();
    CPoint pt = ClientPoint(pEvent->position());
    if (pEvent->button() == Qt::LeftButton)
        m_Model.OnLButtonUp(MouseFlags(pEvent->buttons()), pt);
    else if (pEvent->button() == Qt::RightButton)
        m_Model.OnRButtonUp(MouseFlags(pEvent->buttons()), pt);
    EndEvent();
}

void CDorviLaserView::wheelEvent(QWheelEvent* pEvent)
{
    BeginEvent();
    // The raw vertical angle delta is passed on.
    m_Model.OnMouseWheel(pEvent->angleDelta().y());
    EndEvent();
    // Accepting the event keeps it from being passed on to the parent widget.
    pEvent->accept();
}

// Only the keyboard's menu key opens the menu: a right click belongs to the mouse tools.
void CDorviLaserView::contextMenuEvent(QContextMenuEvent* pEvent)
{
    if (pEvent->reason() == QContextMenuEvent::Mouse)
        return;
    QMenu menu(this);
    QMenu* pEdit = menu.addMenu("编辑");
    for (const char* text : {"剪切(&T)\tCtrl+X", "复制(&C)\tCtrl+C", "粘贴(&P)\tCtrl+V"})
        pEdit->addAction(text)->setEnabled(false);
    menu.exec(pEvent->globalPos());
}

// ---------------------------------------------------------------- keyboard

int CDorviLaserView::ToVirtualKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Control: return CViewModel::VK_CONTROL;
    case Qt::Key_Escape: return CViewModel::VK_ESCAPE;
    case Qt::Key_Space: return CViewModel::VK_SPACE;
    case Qt::Key_Left: return CViewModel::VK_LEFT;
    case Qt::Key_Up: return CViewModel::VK_UP;
    case Qt::Key_Right: return CViewModel::VK_RIGHT;
    case Qt::Key_Down: return CViewModel::VK_DOWN;
    case Qt::Key_Delete: return CViewModel::VK_DELETE;
    default: break;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    return 0;
}

void CDorviLaserView::DispatchKey(const QKeyEvent& event, ViewKeySource source, bool bDown)
{
    int code = ToVirtualKey(event.key());
    if (code == 0)
        return;
    // Control is the only modifier the model is told about.
    CViewKey key{code, (event.modifiers() & Qt::ControlModifier) != 0, source};
    BeginEvent();
    if (bDown)
        m_Model.OnKeyDown(key);
    else
        m_Model.OnKeyUp(key);
    EndEvent();
}

void CDorviLaserView::keyPressEvent(QKeyEvent* pEvent)
{
    DispatchKey(*pEvent, ViewKeySource::View, true);
    // Passed on like every key, but not to the scroll area, which would scroll with the arrows.
    QWidget::keyPressEvent(pEvent);
}

void CDorviLaserView::keyReleaseEvent(QKeyEvent* pEvent)
{
    // Skipping auto-repeat releases means a held key gives the model repeated key-downs and a
    // single key-up.
    if (!pEvent->isAutoRepeat())
        DispatchKey(*pEvent, ViewKeySource::View, false);
    QWidget::keyReleaseEvent(pEvent);
}

void CDorviLaserView::ForwardKey(const QKeyEvent& event, bool bBoxHasText)
{
    // Which source is set depends on whether the command edit box holds typed text.
    ViewKeySource source = bBoxHasText ? ViewKeySource::CmdEditWithText : ViewKeySource::CmdEditEmpty;
    // The event type decides between down and up; auto-repeat releases are not filtered on this
    // path.
    DispatchKey(event, source, event.type() == QEvent::KeyPress);
}

void CDorviLaserView::RunCommand(int id)
{
    BeginEvent();
    m_Model.OnCommand(id);
    EndEvent();
}

// ---------------------------------------------------------------- cursor

void CDorviLaserView::SetCursorShape(int cursorId) { viewport()->setCursor(GetViewCursor(cursorId)); }

// Qt cannot hold the pointer inside a window; while confined, points outside the client area are taken at
// its edge.
void CDorviLaserView::SetCursorConfined(bool bConfined) { m_bConfined = bConfined; }

// ---------------------------------------------------------------- main frame

void CDorviLaserView::ShowCursorPos(const CPoint& logicPt)
{
    // Both the frame and the global draw manager are needed, because the logical point is
    // converted with LogicPtToDbxy before it is shown.
    if (CMainFrame* pFrame = GetMainFrame(); pFrame && g_pGlobalDrawMgr)
        pFrame->ShowCursorPos(g_pGlobalDrawMgr->LogicPtToDbxy(logicPt));
}

void CDorviLaserView::ShowValue(double value)
{
    if (CMainFrame* pFrame = GetMainFrame())
        pFrame->ShowValue(value);
}

void CDorviLaserView::SetCmdPrompt(const std::string& text)
{
    if (CMainFrame* pFrame = GetMainFrame())
        pFrame->SetCmdPrompt(text);
}

void CDorviLaserView::SetCmdMsg(const std::string& text, const std::string& a, const std::string& b)
{
    if (CMainFrame* pFrame = GetMainFrame())
        pFrame->SetCmdMsg(text, a, b);
}

void CDorviLaserView::ClearCmdMsg()
{
    if (CMainFrame* pFrame = GetMainFrame())
        pFrame->ClearCmdMsg();
}

void CDorviLaserView::ClearCmdLine()
{
    if (CMainFrame* pFrame = GetMainFrame())
        pFrame->ClearCmdLine();
}

void CDorviLaserView::UpdateCmdLine()
{
    if (CMainFrame* pFrame = GetMainFrame())
        pFrame->UpdateCmdLine();
}

// The debug panel with the command edit box is not part of this program yet; the view keeps the focus.
namespace {

// A function-local static, so the hook exists at its first use, whatever order static objects are
// set up in.
std::function<void()>& FocusCmdEditHook()
{
    static std::function<void()> s_Hook;
    return s_Hook;
}

}  // namespace

void CDorviLaserView::SetFocusCmdEditHook(std::function<void()> hook) { FocusCmdEditHook() = std::move(hook); }

// The mouse moved over the view: typed characters go to the command edit of the drawing tools.
void CDorviLaserView::FocusCmdEdit()
{
    // With no hook set, the call does nothing.
    if (FocusCmdEditHook())
        FocusCmdEditHook()();
}

// A new dialog each time, so that every opening starts from the defaults.
bool CDorviLaserView::RunArrayDialog() { return CDlgArray(this).exec() == QDialog::Accepted; }
