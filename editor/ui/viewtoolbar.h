#pragma once
// The drawing commands of the view on the main frame's toolbar: one button a command, in toolbar order,
// with its tooltip; the buttons follow the commands' enable and check rules.
#include <QObject>
#include <QPointer>

#include <map>

class CDorviLaserView;
class QAction;
class QToolBar;

class CViewToolBar : public QObject {
    Q_OBJECT
public:
    // Adds the buttons to the toolbar (after a separator when it already holds buttons).
    CViewToolBar(QToolBar* pToolBar, CDorviLaserView* pView);

    // Enabled and checked states from the view's rules.
    void UpdateStates();
    QAction* GetAction(int id) const;

private:
    QPointer<CDorviLaserView> m_pView;  // the buttons do nothing once the view is gone
    std::map<int, QAction*> m_Actions;
};
