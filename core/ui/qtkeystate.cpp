/*
 * Keeps the Shift and Space flags up to date from outside the event's receivers: the constructor
 * installs this object as an event filter on the application, so each event the application
 * dispatches passes through eventFilter first. eventFilter updates the atomics and then hands the
 * event on unchanged, and the getters read them from any thread.
 */
#include "core/ui/qtkeystate.h"

#include <QCoreApplication>
#include <QKeyEvent>

CQtKeyState::CQtKeyState() { QCoreApplication::instance()->installEventFilter(this); }

CQtKeyState::~CQtKeyState()
{
    if (QCoreApplication* pApp = QCoreApplication::instance())
        pApp->removeEventFilter(this);
}

bool CQtKeyState::eventFilter(QObject* pObj, QEvent* pEvent)
{
    switch (pEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        // Auto-repeated presses and releases of a held Space are skipped, so the flag stays true
        // until the real release.
        if (pKey->key() == Qt::Key_Space && !pKey->isAutoRepeat())
            m_bSpace = pEvent->type() == QEvent::KeyPress;
        // The Shift key's own event sets the flag from press or release; any other key reads the
        // Shift modifier it carries.
        if (pKey->key() == Qt::Key_Shift)
            m_bShift = pEvent->type() == QEvent::KeyPress;
        else
            m_bShift = pKey->modifiers().testFlag(Qt::ShiftModifier);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        m_bShift = static_cast<QInputEvent*>(pEvent)->modifiers().testFlag(Qt::ShiftModifier);
        break;
    // Key releases may go to another application once this one is inactive, so both keys count as
    // up.
    case QEvent::ApplicationDeactivate:
        m_bShift = false;
        m_bSpace = false;
        break;
    default: break;
    }
    return QObject::eventFilter(pObj, pEvent);
}
