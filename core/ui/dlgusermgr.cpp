/*
 * Lists the accounts from the global rights manager in a two-column table of level name and user
 * name. There is one row per entry, in the order FillUserList returns them, so a row number is
 * also the index that DeleteUser receives. Selection changes keep the lowest selected row in
 * m_SelIndex. New and Delete both end by refilling the list, which resets that index.
 */
#include "core/ui/dlgusermgr.h"

#include "core/authoritymgr.h"
#include "core/ui/dlgcreataccount.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QTableWidgetItem* MakeCell(const std::string& text)
{
    auto* pItem = new QTableWidgetItem(QString::fromStdString(text));
    pItem->setTextAlignment(Qt::AlignCenter);
    return pItem;
}

}  // namespace

CDlgUserMgr::CDlgUserMgr(QWidget* pParent) : CDlgPane(pParent)
{
    setWindowTitle("用户管理");
    setModal(true);

    // Two columns and no rows yet; further down, whole rows are selected and no cell can be
    // edited.
    m_pList = new QTableWidget(0, 2);
    m_pList->setObjectName("listUsers");
    m_pList->setHorizontalHeaderLabels({"类型", "用户名"});
    m_pList->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_pList->setColumnWidth(0, 50);
    m_pList->setColumnWidth(1, 90);
    m_pList->verticalHeader()->hide();
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setShowGrid(true);

    auto* pNew = new QPushButton("新建");
    auto* pDelete = new QPushButton("删除选中用户");
    pNew->setObjectName("btnNew");
    pDelete->setObjectName("btnDelete");
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(pNew);
    pButtons->addWidget(pDelete);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pList);
    pLayout->addLayout(pButtons);

    connect(m_pList, &QTableWidget::itemSelectionChanged, this, &CDlgUserMgr::OnSelectionChanged);
    connect(pNew, &QPushButton::clicked, this, &CDlgUserMgr::OnNew);
    connect(pDelete, &QPushButton::clicked, this, &CDlgUserMgr::OnDelete);
    FillList();
}

void CDlgUserMgr::FillList()
{
    // Clearing the selection fires OnSelectionChanged. The index is set to -1 at the end anyway,
    // after all rows are rebuilt.
    m_pList->clearSelection();
    m_pList->setRowCount(0);
    std::vector<CUserRow> rows;
    g_pAuthorityMgr->FillUserList(rows);
    for (const CUserRow& row : rows) {
        int i = m_pList->rowCount();
        // Appends each row at the current end, which keeps the manager's order.
        m_pList->insertRow(i);
        m_pList->setItem(i, 0, MakeCell(row.m_LevelName));
        m_pList->setItem(i, 1, MakeCell(row.m_UserName));
    }
    m_SelIndex = -1;
}

void CDlgUserMgr::OnSelectionChanged()
{
    QModelIndexList selected = m_pList->selectionModel()->selectedRows();
    m_SelIndex = -1;
    for (const QModelIndex& index : selected)
        m_SelIndex = m_SelIndex < 0 ? index.row() : std::min(m_SelIndex, index.row());
}

void CDlgUserMgr::OnNew()
{
    // The same level-2 check that the frame runs for its user-management command; a refusal opens
    // nothing.
    if (!g_pAuthorityMgr->HasRight(2, true))
        return;
    CDlgCreatAccount dlg(this);
    dlg.exec();
    // Refilled whatever the dialog's outcome, so a created account shows at once.
    FillList();
}

void CDlgUserMgr::OnDelete()
{
    // Deletes by row index, which matches the manager's list as it was when the table was last
    // filled.
    g_pAuthorityMgr->DeleteUser(m_SelIndex);
    FillList();
}
