/*
 * Base of the docked panels: it swallows Enter and Esc so they neither accept nor reject the
 * dialog, and it strips default status from every push button each time the panel is shown.
 */
#include "core/ui/dlgpane.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>

CDlgPane::CDlgPane(QWidget* pParent) : QDialog(pParent) {}

void CDlgPane::KeepButtonsOffKeyboardFocus()
{
    for (QAbstractButton* pButton : findChildren<QAbstractButton*>())
        pButton->setFocusPolicy(Qt::NoFocus);
}

void CDlgPane::keyPressEvent(QKeyEvent* pEvent)
{
    int key = pEvent->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // Accepting the event keeps QDialog from closing the panel or clicking a default button.
        pEvent->accept();
        return;
    }
    QDialog::keyPressEvent(pEvent);
}

void CDlgPane::showEvent(QShowEvent* pEvent)
{
    for (QPushButton* pButton : findChildren<QPushButton*>()) {
        pButton->setAutoDefault(false);
        pButton->setDefault(false);
    }
    QDialog::showEvent(pEvent);
}
