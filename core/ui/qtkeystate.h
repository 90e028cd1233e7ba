#pragma once
// The Shift and Space key states on Qt: every key and pointer event the application receives updates them,
// so worker threads can ask for them at any moment. Leaving the application counts as both released.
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
    bool IsSpaceDown() override { return m_bSpace; }

protected:
    bool eventFilter(QObject* pObj, QEvent* pEvent) override;

private:
    std::atomic<bool> m_bShift{false};
    std::atomic<bool> m_bSpace{false};
};
