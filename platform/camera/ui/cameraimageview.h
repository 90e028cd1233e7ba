#pragma once
// The image window of the simulated camera control: the last frame fitted into the window and zoomed, the
// cross, the found template, and the rectangle the user drags to teach the template. While the control's
// continuous grab runs, the window's timer asks it for the next frame; closing (hiding) the window ends the
// grab, and the frame a template is being dragged on stays until the drag ends.
#include "platform/camera/cameradisplay.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

class CSimCameraCtrl;
class QEventLoop;

class CCameraImageView : public QWidget, public ICameraView {
    Q_OBJECT
public:
    CCameraImageView(CSimCameraCtrl& ctrl, QWidget* pParent = nullptr);
    ~CCameraImageView() override;

    // Queued to the window's thread; older states than the one shown are dropped.
    void ShowDisplay(const CCameraDisplay& display) override;
    // On the window's thread only, while it is shown: runs a local event loop until the left button is
    // released after a drag (the rectangle) or Escape, the right button or hiding the window cancels.
    // Other threads and a hidden window get nothing at once; a window deleted meanwhile gives nothing.
    std::optional<CImageRect> ChooseTemplateRect(const CCameraDisplay& display) override;

    bool IsChoosing() const { return m_pChooseLoop != nullptr; }
    bool IsStreaming() const { return m_StreamTimer.isActive(); }
    // Where an image pixel lies in the window, and back.
    QPointF ImageToWidget(QPointF pt) const;
    QPointF WidgetToImage(QPointF pt) const;
    const CCameraDisplay& Display() const { return m_Display; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

private:
    void SetDisplay(const CCameraDisplay& display);
    double Scale() const;
    QPointF Origin() const;
    void EndChoice(bool bTake);
    void GrabStreamFrame();

    CSimCameraCtrl& m_Ctrl;
    CCameraDisplay m_Display;
    QImage m_Image;
    const void* m_pImageFrame = nullptr;  // the frame m_Image was made from
    QEventLoop* m_pChooseLoop = nullptr;
    bool m_bDragging = false;
    QPointF m_DragStart, m_DragEnd;  // image pixels
    std::optional<CImageRect> m_Chosen;
    QTimer m_StreamTimer;
};
