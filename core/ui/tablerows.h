#pragma once
// Fills a list control with rows of texts, each cell centred, and selects one row.
#include <QSignalBlocker>
#include <QString>
#include <QTableWidget>

#include <string>
#include <vector>

// Replaces the control's rows by `rows` without emitting its selection signals; `selRow` outside the rows
// selects nothing. The control takes the focus.
inline void FillTableRows(QTableWidget* pList, const std::vector<std::vector<std::string>>& rows, int selRow)
{
    const QSignalBlocker blocker(pList);
    pList->setRowCount(0);
    pList->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            auto* pItem = new QTableWidgetItem(QString::fromStdString(rows[r][c]));
            pItem->setTextAlignment(Qt::AlignCenter);
            pList->setItem(r, c, pItem);
        }
    }
    if (selRow >= 0 && selRow < pList->rowCount())
        pList->selectRow(selRow);
    pList->setFocus();
}
