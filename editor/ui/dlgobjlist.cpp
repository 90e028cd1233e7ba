/*
 * Shows the rows of a CObjListPane in a two-column table of number and type name. Setting a list,
 * or refreshing the one already shown, has the pane update its rows and then rebuilds the table
 * from them.
 */
#include "editor/ui/dlgobjlist.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kNumberColWidth = 45;  // pixels
constexpr int kTypeColWidth = 100;   // pixels

QTableWidgetItem* MakeCell(const std::string& text)
{
    auto* pItem = new QTableWidgetItem(QString::fromStdString(text));
    pItem->setTextAlignment(Qt::AlignCenter);
    // Clearing the editable flag keeps a double click from changing a cell.
    pItem->setFlags(pItem->flags() & ~Qt::ItemIsEditable);
    return pItem;
}

} // namespace

CDlgObjList::CDlgObjList(QWidget* pParent) : CDlgPane(pParent), m_pList(new QTableWidget(0, 2, this))
{
    m_pList->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("类型")});
    m_pList->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_pList->verticalHeader()->hide();
    m_pList->setColumnWidth(0, kNumberColWidth);
    m_pList->setColumnWidth(1, kTypeColWidth);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setShowGrid(true);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pList);
}

void CDlgObjList::SetObjList(CObjList* pList)
{
    if (!pList)
        return;
    m_Pane.SetObjList(pList);
    FillRows();
}

void CDlgObjList::Refresh()
{
    if (!m_Pane.GetObjList())
        return;
    m_Pane.Refresh();
    FillRows();
}

void CDlgObjList::FillRows()
{
    const std::vector<CObjListRow>& rows = m_Pane.GetRows();
    // setRowCount drops surplus rows first, and setItem replaces the cells of the rest; the table
    // takes ownership of each new item.
    m_pList->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        m_pList->setItem(i, 0, MakeCell(rows[i].m_Number));
        m_pList->setItem(i, 1, MakeCell(rows[i].m_TypeName));
    }
}
