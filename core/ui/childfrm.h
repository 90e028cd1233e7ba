#pragma once
// The drawing window: the one MDI child of the main frame. It is shown maximised, hosts the drawing view and
// cannot be closed.
#include <QMdiSubWindow>

#include <functional>
#include <memory>

class CDorviLaserDoc;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    // Takes ownership of the document.
    explicit CChildFrame(std::unique_ptr<CDorviLaserDoc> pDoc, QWidget* pParent = nullptr);
    ~CChildFrame() override;

    CDorviLaserDoc* GetDocument() const { return m_pDoc.get(); }
    // Hosts the view in place of the current one (an empty area until the drawing view exists).
    void SetView(QWidget* pView);
    QWidget* GetView() const { return widget(); }
    // Shows the document's title.
    void UpdateTitle();

protected:
    // The close button and the system menu's close do nothing.
    void closeEvent(QCloseEvent* pEvent) override;

private:
    std::unique_ptr<CDorviLaserDoc> m_pDoc;
};

// Makes the drawing view that a new drawing window hosts (with whatever goes with it on the main frame). The
// program installs it before the window is made; without one the window holds an empty area. GUI thread.
void SetDrawingViewFactory(std::function<QWidget*()> factory);
