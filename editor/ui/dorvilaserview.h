#pragma once
// The drawing view: the one view of the drawing window. It turns Qt's events into calls on its view model
// (CViewModel) and shows what the model paints. The model paints into a backing image; mouse handlers draw
// on that same image (XOR previews included) until the next repaint of the scene, so an XOR drawing made
// twice leaves exactly the pixels it found.
#include "editor/viewmodel.h"
#include "editor/viewwindow.h"
#include "editor/ui/qtdrawcontext.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <atomic>
#include <functional>
#include <memory>

class QKeyEvent;

class CDorviLaserView : public QAbstractScrollArea, public CViewWindow {
    Q_OBJECT
public:
    explicit CDorviLaserView(QWidget* pParent = nullptr);
    ~CDorviLaserView() override;

    CViewModel& GetModel() { return m_Model; }
    // The repaint request of the program: marks the whole view for repainting. Any thread.
    Q_INVOKABLE void RefreshView();
    // Paints the scene now when a repaint is pending (the window's paint does it otherwise).
    void UpdateNow();
    // The image as the window shows it.
    const QImage& GetImage() const { return m_Image; }

    // A drawing command of the toolbar, run like a window event.
    void RunCommand(int id);
    // Key events the command edit box of the debug panel hands on; bBoxHasText while it holds typed text.
    // The box keeps the event in every case.
    void ForwardKey(const QKeyEvent& event, bool bBoxHasText);
    // Virtual-key code of a Qt key (0 for keys the view ignores).
    static int ToVirtualKey(int qtKey);
    // What FocusCmdEdit does: the program points it at the debug panel's command edit; none: nothing.
    static void SetFocusCmdEditHook(std::function<void()> hook);

    // ---- CViewWindow.
    void Invalidate() override;
    void UpdateScrollBars() override;
    CDrawContext* GetClientDC() override;
    void SetCursorShape(int cursorId) override;
    void SetCursorConfined(bool bConfined) override;
    void ShowCursorPos(const CPoint& logicPt) override;
    void ShowValue(double value) override;
    void SetCmdPrompt(const std::string& text) override;
    void SetCmdMsg(const std::string& text, const std::string& a, const std::string& b) override;
    void ClearCmdMsg() override;
    void ClearCmdLine() override;
    void UpdateCmdLine() override;
    void FocusCmdEdit() override;
    bool RunArrayDialog() override;

signals:
    // After every event the view handled: the toolbar refreshes its enabled and checked states.
    void CommandStatesChanged();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void keyReleaseEvent(QKeyEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    // Every handler runs between these: the scene is brought up to date first, and the window shows the
    // result afterwards. Nested calls (a handler that runs another) only count.
    void BeginEvent();
    void EndEvent();
    void RenderScene();
    void EnsureScene();
    CPoint ClientPoint(const QPointF& pos) const;
    static unsigned MouseFlags(Qt::MouseButtons buttons);
    void DispatchKey(const QKeyEvent& event, ViewKeySource source, bool bDown);

    CViewModel m_Model;
    QImage m_Image;
    std::unique_ptr<CQtDrawContext> m_pClientDC;
    bool m_bDirty = true;
    bool m_bSyncingBars = false;
    bool m_bConfined = false;
    int m_EventDepth = 0;
    std::atomic<bool> m_bRefreshPosted{false};
};
