/*
 * Adapts a QComboBox to the font manager's list interface, blocking the combo's signals on every
 * change.
 */
#include "objects/ui/qtcombolist.h"

#include <QComboBox>
#include <QSignalBlocker>

void CQtComboList::ResetContent()
{
    const QSignalBlocker block(m_pCombo);
    m_pCombo->clear();
}

void CQtComboList::InsertString(int idx, const std::string& text)
{
    const QSignalBlocker block(m_pCombo);
    m_pCombo->insertItem(idx, QString::fromStdString(text));
}

void CQtComboList::SetCurSel(int idx)
{
    const QSignalBlocker block(m_pCombo);
    // An index past the end clears the selection.
    m_pCombo->setCurrentIndex(idx < m_pCombo->count() ? idx : -1);
}
