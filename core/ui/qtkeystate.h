#pragma once
// The Shift key state on Qt: every key and pointer event the application receives updates it, so worker
// threads can ask for it at any moment. Leaving the application counts as Shift released.
#include "platform/system/keystate.h"

#include <QObject>

#include <atomic>

class CQtKeyState : public QObject, public CKeyStateProvider {
    Q_OBJECT
public:
    // Watches the events of the application; make it on the GUI thread after the application object.
    CQtKeyState();
    ~CQtKeyState() override;

    bool IsShiftDown() override { return m_bShift; }

protected:
    bool eventFilter(QObject* pObj, QEvent* pEvent) override;

private:
    std::atomic<bool> m_bShift{false};
};
