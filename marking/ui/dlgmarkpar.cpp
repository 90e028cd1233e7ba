/*
 * Builds the pen pane: a two-column table of pens and their colours, a read-only current-pen edit,
 * and one edit for each entry of CMarkParMgr::GetFields, each named by its control id so tests and
 * callers can find it with findChild. The pane keeps a private copy of the current pen in
 * m_MarkPar. ShowCurPen refreshes that copy from g_pMarkParMgr, and ShowFields writes it into the
 * edits. OnApply reads the edits through ReadFields into a second copy, so a refused field leaves
 * m_MarkPar untouched, and only then hands the record to SetMarkPar to store and save it.
 */
#include "marking/ui/dlgmarkpar.h"

#include "core/authoritymgr.h"
#include "core/tipmsg.h"
#include "marking/ui/editfield.h"

#include <QColor>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kListId = 1118;
constexpr int kCurIdxId = 1119;
constexpr int kApplyId = 1115;

// The edits of CMarkParMgr::GetFields, in its order.
constexpr int kFieldIds[] = {1120, 1121, 1122, 1123, 1125, 1126, 1127, 1128, 1129};

// COLORREF keeps red in the low byte, then green, then blue, so 0x7D007D gives QColor(0x7D, 0,
// 0x7D).
QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

CDlgMarkPar::CDlgMarkPar(QWidget* pParent) : CDlgPane(pParent)
{
    setObjectName(QString("dlg%1").arg(GetIDD()));
    auto* pLayout = new QVBoxLayout(this);

    m_pList = new QTableWidget(0, 2);
    m_pList->setObjectName(QString("list%1").arg(kListId));
    m_pList->setHorizontalHeaderLabels({"笔号", "颜色"});
    m_pList->setColumnWidth(0, 50);
    m_pList->setColumnWidth(1, 90);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setShowGrid(true);
    m_pList->verticalHeader()->hide();
    pLayout->addWidget(m_pList, 1);

    auto* pForm = new QFormLayout;
    m_pCurIdxEdit = new QLineEdit;
    m_pCurIdxEdit->setObjectName(QString("edit%1").arg(kCurIdxId));
    m_pCurIdxEdit->setEnabled(false);
    pForm->addRow("当前笔号", m_pCurIdxEdit);
    const auto& fields = CMarkParMgr::GetFields();
    // kFieldIds is indexed by the field's position, so GetFields may hold no more entries than
    // kFieldIds. m_Edits is keyed by id, which is how ShowFields and ReadFields find the same edit
    // again.
    for (size_t i = 0; i < fields.size(); ++i) {
        auto* pEdit = new QLineEdit;
        pEdit->setObjectName(QString("edit%1").arg(kFieldIds[i]));
        pForm->addRow(fields[i].m_Caption, pEdit);
        m_Edits[kFieldIds[i]] = pEdit;
    }
    pLayout->addLayout(pForm);

    auto* pApply = new QPushButton("应用");
    pApply->setObjectName(QString("button%1").arg(kApplyId));
    pLayout->addWidget(pApply);

    connect(m_pList, &QTableWidget::cellClicked, this, [this](int row, int) { OnPenClick(row); });
    connect(pApply, &QPushButton::clicked, this, [this] { OnApply(); });
    // Runs last, after the edits exist, because ShowCurPen writes into them.
    OnInitDialog();
}

void CDlgMarkPar::OnInitDialog()
{
    // The colours come from the pen table, so the list is filled once it was read.
    g_pMarkParMgr->SaveLoadFile(false);
    FillPenList();
    // m_CurPenIdx is still 0 here, so building a pane makes pen 0 the manager's current pen.
    g_pMarkParMgr->SetCurIdx(m_CurPenIdx);
    ShowCurPen();
}

void CDlgMarkPar::FillPenList()
{
    std::vector<std::string> rows;
    g_pMarkParMgr->FillPenList(rows);
    // Dropping to zero rows first deletes the old items, so every row is built anew from the
    // manager's strings.
    m_pList->setRowCount(0);
    m_pList->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        auto* pNumber = new QTableWidgetItem(QString::fromStdString(rows[i]));
        pNumber->setTextAlignment(Qt::AlignCenter);
        pNumber->setBackground(Qt::white);
        pNumber->setForeground(Qt::black);
        m_pList->setItem(i, 0, pNumber);
        auto* pColor = new QTableWidgetItem;
        pColor->setBackground(ToQColor(g_pMarkParMgr->GetPenColor(i)));
        m_pList->setItem(i, 1, pColor);
    }
}

void CDlgMarkPar::ShowCurPen()
{
    // A copy: the edits change only m_MarkPar until OnApply stores it.
    m_MarkPar = g_pMarkParMgr->GetMarkPar(m_CurPenIdx);
    ShowFields();
}

void CDlgMarkPar::ShowFields()
{
    ShowIntEdit(m_pCurIdxEdit, m_CurPenIdx);
    const auto& fields = CMarkParMgr::GetFields();
    for (size_t i = 0; i < fields.size(); ++i)
        ShowDoubleEdit(m_Edits[kFieldIds[i]], fields[i].GetValue(m_MarkPar));
}

bool CDlgMarkPar::ReadFields()
{
    // Values that have no edit, such as the pen's colour, carry over from m_MarkPar unchanged.
    CMarkPar par = m_MarkPar;
    const auto& fields = CMarkParMgr::GetFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        QLineEdit* pEdit = m_Edits[kFieldIds[i]];
        // The first refused field ends the read; later fields are not parsed, and the focus lands
        // on the refused edit.
        if (!fields[i].ReadText(pEdit->text().toStdString(), par))
            return RefuseEdit(pEdit, fields[i].m_Caption);
    }
    m_MarkPar = par;
    return true;
}

void CDlgMarkPar::OnPenClick(int row)
{
    // Passing false keeps the check silent, so a click below the level does nothing at all;
    // OnApply passes true and the refusal is shown.
    if (!g_pAuthorityMgr->HasRight(3, false))
        return;
    // Filters out row -1 (no row selected) and any row outside the pen table.
    if (!CMarkParMgr::IsValidPen(row))
        return;
    m_CurPenIdx = row;
    g_pMarkParMgr->SetCurIdx(row);
    ShowCurPen();
}

void CDlgMarkPar::OnApply()
{
    if (!g_pAuthorityMgr->HasRight(3, true) || !ReadFields())
        return;
    // m_MarkPar already holds the read values here and keeps them even when saving fails.
    if (g_pMarkParMgr->SetMarkPar(m_CurPenIdx, m_MarkPar))
        CTipMsg().ShowMsg("已保存");
    else
        CTipMsg().ShowMsg("文件保存失败: " + CMarkParMgr::GetFilePath(), true);
}
