/*
 * Draws the newest camera display state a control hands it, and lets the user drag a template
 * rectangle on it inside a nested event loop. States arrive through ShowDisplay, queued onto the
 * widget's thread, where SetDisplay keeps only states whose serial is not older, converts the
 * frame to a grayscale QImage only when the frame pointer changes, and starts or stops the stream
 * timer to match the state's streaming flag. Each timer tick asks the control for the next frame
 * unless a choice is running. ChooseTemplateRect runs a local loop that the mouse, key and hide
 * handlers end through EndChoice, which stores the rectangle when taken. Scale and Origin fit the
 * image centred into the widget, and every overlay and mouse position passes through them.
 */
#include "platform/camera/ui/cameraimageview.h"

#include "platform/camera/simcameractrl.h"
#include "vision/lumivex.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QThread>

#include <cmath>

namespace {

// Each row is copied on its own because a QImage scanline is padded to a 4-byte boundary: a
// 641-pixel row takes 644 bytes, so one flat copy would shear the picture.
QImage ToQImage(const CImg& frame)
{
    QImage image(frame.GetWidth(), frame.GetHeight(), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(frame.GetRowPtr(y), image.width(), image.scanLine(y));
    return image;
}

}  // namespace

CCameraImageView::CCameraImageView(CSimCameraCtrl& ctrl, QWidget* pParent) : QWidget(pParent), m_Ctrl(ctrl)
{
    // StrongFocus lets the widget receive the Escape key that cancels a choice.
    setFocusPolicy(Qt::StrongFocus);
    m_StreamTimer.setInterval(CSimCameraCtrl::kStreamIntervalMs);
    m_StreamTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_StreamTimer, &QTimer::timeout, this, &CCameraImageView::GrabStreamFrame);
    // The control's current state is shown directly, so the window has a picture before any queued
    // state arrives.
    SetDisplay(ctrl.GetDisplay());
    m_Ctrl.AttachView(this);
}

CCameraImageView::~CCameraImageView()
{
    // Detaching first keeps the control from telling a view that is going away; quitting a running
    // choice loop lets ChooseTemplateRect return, where its QPointer sees the window gone.
    m_Ctrl.DetachView(this);
    if (m_pChooseLoop)
        m_pChooseLoop->quit();
}

void CCameraImageView::ShowDisplay(const CCameraDisplay& display)
{
    // The state is captured by value, so the caller may drop its copy at once; the call is queued
    // even on the widget's own thread, so the state appears only once that thread's event loop
    // runs.
    QMetaObject::invokeMethod(this, [this, display] { SetDisplay(display); }, Qt::QueuedConnection);
}

void CCameraImageView::SetDisplay(const CCameraDisplay& display)
{
    // Equal serials still pass, so re-sending the shown state refreshes it; with serial 7 shown,
    // an arriving 6 is dropped and a 7 or 8 is taken.
    if (display.m_Serial < m_Display.m_Serial)
        return;
    m_Display = display;
    // A state that only moves the cross or the match reuses the converted image; a null frame
    // gives a null image, which Scale and paintEvent treat as nothing to draw.
    if (m_Display.m_pFrame.get() != m_pImageFrame) {
        m_pImageFrame = m_Display.m_pFrame.get();
        m_Image = m_Display.m_pFrame ? ToQImage(*m_Display.m_pFrame) : QImage();
    }
    // Start is called only when the timer is inactive, because QTimer::start on a running timer
    // restarts it and would push the next tick back by a full interval.
    if (!m_Display.m_bStreaming)
        m_StreamTimer.stop();
    else if (!m_StreamTimer.isActive())
        m_StreamTimer.start();
    update();
}

void CCameraImageView::GrabStreamFrame()
{
    // The template is taught from the frame the drag began on: the window keeps showing that one.
    if (!m_pChooseLoop)
        m_Ctrl.GrabStreamFrame(this);
}

std::optional<CImageRect> CCameraImageView::ChooseTemplateRect(const CCameraDisplay& display)
{
    // A hidden window could never be dragged on: it refuses at once instead of waiting.
    if (QThread::currentThread() != thread() || m_pChooseLoop || !display.m_pFrame || !isVisible())
        return std::nullopt;
    // The state is set directly rather than queued, so the frame to drag on is on screen before
    // the loop starts; m_Chosen is reset so an earlier choice never carries into this one.
    SetDisplay(display);
    m_Chosen.reset();
    m_bDragging = false;
    setFocus();
    QEventLoop loop;
    m_pChooseLoop = &loop;
    update();
    // The window may be deleted while its loop runs (its destructor ends the loop): then nothing of it is
    // touched again and nothing was chosen.
    QPointer<CCameraImageView> self(this);
    loop.exec();
    if (!self)
        return std::nullopt;
    // Cleared only after the loop returns, so every stream tick during the drag was skipped and
    // the shown frame stayed put.
    m_pChooseLoop = nullptr;
    m_bDragging = false;
    update();
    return m_Chosen;
}

double CCameraImageView::Scale() const
{
    // A null image answers 1 so the divisions below never divide by its zero size.
    if (m_Image.isNull())
        return 1.0;
    // The smaller ratio fits the whole image, then the state's zoom multiplies it: 1280 x 1024
    // into 640 x 512 gives 0.5, and zoom 1.25 makes 0.625.
    const double fit = std::min(static_cast<double>(width()) / m_Image.width(),
                                static_cast<double>(height()) / m_Image.height());
    return fit * m_Display.m_Zoom;
}

QPointF CCameraImageView::Origin() const
{
    const double scale = Scale();
    // The scaled image is centred, so a zoom past the fit gives negative offsets and keeps the
    // image centre in the widget centre; 1280 wide at 0.625 in 640 gives (640 - 800) / 2 = -80.
    return {(width() - m_Image.width() * scale) / 2, (height() - m_Image.height() * scale) / 2};
}

// Pixel x covers x - 0.5 .. x + 0.5 of the image.
QPointF CCameraImageView::ImageToWidget(QPointF pt) const
{
    return Origin() + (pt + QPointF(0.5, 0.5)) * Scale();
}

QPointF CCameraImageView::WidgetToImage(QPointF pt) const
{
    // The exact inverse of ImageToWidget: at scale 0.5 with origin (0, 0), widget point (320, 256)
    // gives image (639.5, 511.5).
    return (pt - Origin()) / Scale() - QPointF(0.5, 0.5);
}

void CCameraImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(32, 32, 32));
    if (m_Image.isNull())
        return;
    const double scale = Scale();
    const QPointF origin = Origin();
    // Smoothing only when shrinking; at 1:1 or enlarged each pixel is drawn as a hard-edged block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1);
    painter.drawImage(QRectF(origin, QSizeF(m_Image.width() * scale, m_Image.height() * scale)), m_Image);
    if (m_Display.m_bCross) {
        painter.setPen(QPen(QColor(0, 255, 0), 1));
        const QPointF c = ImageToWidget({m_Display.m_CrossX, m_Display.m_CrossY});
        // The cross arms are sized in image pixels and scaled like the image, half the width or
        // height to each side of the centre.
        const double w = m_Display.m_CrossW * scale / 2, h = m_Display.m_CrossH * scale / 2;
        painter.drawLine(QPointF(c.x() - w, c.y()), QPointF(c.x() + w, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
    }
    if (m_Display.m_bMatch) {
        painter.setPen(QPen(QColor(255, 64, 64), 2));
        const QPointF c = ImageToWidget({m_Display.m_MatchCol, m_Display.m_MatchRow});
        const double r = 8;
        // The direction line is twice the circle's radius long; y is negated because widget y
        // grows downwards, so a positive angle points up.
        const double dx = std::cos(m_Display.m_MatchAngle) * r * 2, dy = -std::sin(m_Display.m_MatchAngle) * r * 2;
        painter.drawEllipse(c, r, r);
        painter.drawLine(c, c + QPointF(dx, dy));
    }
    if (m_pChooseLoop) {
        painter.setPen(QColor(255, 255, 0));
        painter.drawText(rect().adjusted(6, 4, -6, -4), Qt::AlignTop | Qt::AlignLeft, "拖出模板区域 (Esc 取消)");
        if (m_bDragging)
            painter.drawRect(QRectF(ImageToWidget(m_DragStart), ImageToWidget(m_DragEnd)).normalized());
    }
}

void CCameraImageView::mousePressEvent(QMouseEvent* pEvent)
{
    // Outside a choice every press is ignored.
    if (!m_pChooseLoop)
        return;
    if (pEvent->button() == Qt::RightButton) {
        EndChoice(false);
        return;
    }
    if (pEvent->button() != Qt::LeftButton)
        return;
    m_bDragging = true;
    // The corners are kept in image pixels, so they stay on the same spot of the image whatever
    // the scale.
    m_DragStart = m_DragEnd = WidgetToImage(pEvent->position());
    update();
}

void CCameraImageView::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!m_pChooseLoop || !m_bDragging)
        return;
    m_DragEnd = WidgetToImage(pEvent->position());
    update();
}

void CCameraImageView::mouseReleaseEvent(QMouseEvent* pEvent)
{
    // Only a left release during a drag takes the rectangle; a release of another button leaves
    // the drag going.
    if (!m_pChooseLoop || !m_bDragging || pEvent->button() != Qt::LeftButton)
        return;
    m_DragEnd = WidgetToImage(pEvent->position());
    EndChoice(true);
}

void CCameraImageView::keyPressEvent(QKeyEvent* pEvent)
{
    if (m_pChooseLoop && pEvent->key() == Qt::Key_Escape)
        EndChoice(false);
    else
        QWidget::keyPressEvent(pEvent);
}

void CCameraImageView::hideEvent(QHideEvent* pEvent)
{
    // A hidden window can no longer be dragged on, so a running choice is cancelled.
    if (m_pChooseLoop)
        EndChoice(false);
    // A minimised main window hides it spontaneously; only a closed window ends the live view.
    if (!pEvent->spontaneous()) {
        m_StreamTimer.stop();
        m_Ctrl.StopStream(this);
    }
    QWidget::hideEvent(pEvent);
}

void CCameraImageView::EndChoice(bool bTake)
{
    if (bTake) {
        // The corners are normalised and then rounded to the nearest pixel: a drag from (704.3,
        // 576.6) to (575.8, 447.9) gives left 576, top 448, right 704, bottom 577. A cancel leaves
        // m_Chosen empty, as ChooseTemplateRect reset it.
        const QRectF r = QRectF(m_DragStart, m_DragEnd).normalized();
        m_Chosen = CImageRect{static_cast<int>(std::lround(r.left())), static_cast<int>(std::lround(r.top())),
                              static_cast<int>(std::lround(r.right())), static_cast<int>(std::lround(r.bottom()))};
    }
    m_bDragging = false;
    if (m_pChooseLoop)
        m_pChooseLoop->quit();
}
