#pragma once
// The operator's mouse and keys in widget tests, delivered as the window system delivers them (Qt Test): a
// click gives the keyboard focus as the clicked widget's focus policy says, and a key goes to what has the
// keyboard focus.
#include <QWidget>
#include <QtTest/QTest>

// A left click in the middle of the widget.
inline void ClickWithMouse(QWidget& widget) { QTest::mouseClick(&widget, Qt::LeftButton); }

// The key pressed and let go in the widget's window: into the window's focus widget, or into the window itself
// when nothing in it has the focus.
inline void TapKeyInWindow(QWidget& widget, Qt::Key key)
{
    QWidget* pWindow = widget.window();
    QWidget* pFocus = pWindow->focusWidget();
    QTest::keyClick(pFocus ? pFocus : pWindow, key);
}
