#include "marking/ui/dlgmarkpar.h"

#include "core/authoritymgr.h"
#include "core/tipmsg.h"
#include "marking/laserdevicemgr.h"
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

enum EditId { ID_SPEED = 1120, ID_MOVE_SPEED = 1121, ID_TOF = 1122, ID_TOH = 1123, ID_TCF = 1125,
              ID_TCH = 1126, ID_DR_TIME = 1127, ID_LASER_FRE = 1128, ID_LASER_POWER = 1129 };

constexpr struct {
    int m_Id;
    const char* m_Caption;
} kFields[] = {
    {ID_SPEED, "加工速度(mm/s)"}, {ID_MOVE_SPEED, "空移速度(mm/s)"}, {ID_TOF, "开光前延时(us)"},
    {ID_TOH, "开光后延时(us)"},   {ID_TCF, "关光前延时(us)"},     {ID_TCH, "关光后延时(us)"},
    {ID_DR_TIME, "拐角延时(us)"}, {ID_LASER_FRE, "激光频率(khz)"}, {ID_LASER_POWER, "激光功率(%)"},
};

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
    for (const auto& field : kFields) {
        auto* pEdit = new QLineEdit;
        pEdit->setObjectName(QString("edit%1").arg(field.m_Id));
        pForm->addRow(field.m_Caption, pEdit);
        m_Edits[field.m_Id] = pEdit;
    }
    pLayout->addLayout(pForm);

    auto* pApply = new QPushButton("应用");
    pApply->setObjectName(QString("button%1").arg(kApplyId));
    pLayout->addWidget(pApply);

    connect(m_pList, &QTableWidget::cellClicked, this, [this](int row, int) { OnPenClick(row); });
    connect(pApply, &QPushButton::clicked, this, [this] { OnApply(); });
    OnInitDialog();
}

void CDlgMarkPar::OnInitDialog()
{
    // The colours come from the pen table, so the list is filled once it was read.
    g_pMarkParMgr->SaveLoadFile(false);
    FillPenList();
    g_pMarkParMgr->SetCurIdx(m_CurPenIdx);
    ShowCurPen();
}

void CDlgMarkPar::FillPenList()
{
    std::vector<std::string> rows;
    g_pMarkParMgr->FillPenList(rows);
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
    m_MarkPar = g_pMarkParMgr->GetMarkPar(m_CurPenIdx);
    ShowFields();
}

void CDlgMarkPar::ShowFields()
{
    ShowIntEdit(m_pCurIdxEdit, m_CurPenIdx);
    ShowDoubleEdit(m_Edits[ID_SPEED], m_MarkPar.m_Speed);
    ShowDoubleEdit(m_Edits[ID_MOVE_SPEED], m_MarkPar.m_MoveSpeed);
    ShowIntEdit(m_Edits[ID_TOF], m_MarkPar.m_Tof);
    ShowIntEdit(m_Edits[ID_TOH], m_MarkPar.m_Toh);
    ShowIntEdit(m_Edits[ID_TCF], m_MarkPar.m_Tcf);
    ShowIntEdit(m_Edits[ID_TCH], m_MarkPar.m_Tch);
    ShowIntEdit(m_Edits[ID_DR_TIME], m_MarkPar.m_DrTime);
    ShowDoubleEdit(m_Edits[ID_LASER_FRE], m_MarkPar.m_LaserFre);
    ShowDoubleEdit(m_Edits[ID_LASER_POWER], m_MarkPar.m_LaserPower);
}

bool CDlgMarkPar::ReadFields()
{
    CMarkPar par = m_MarkPar;
    const bool bOk = ReadFloatEdit(m_Edits[ID_SPEED], par.m_Speed) &&
                     ReadFloatEdit(m_Edits[ID_MOVE_SPEED], par.m_MoveSpeed) &&
                     ReadIntEdit(m_Edits[ID_TOF], par.m_Tof) && ReadIntEdit(m_Edits[ID_TOH], par.m_Toh) &&
                     ReadIntEdit(m_Edits[ID_TCF], par.m_Tcf) && ReadIntEdit(m_Edits[ID_TCH], par.m_Tch) &&
                     ReadIntEdit(m_Edits[ID_DR_TIME], par.m_DrTime) &&
                     ReadFloatEdit(m_Edits[ID_LASER_FRE], par.m_LaserFre, &CLaserDeviceMgr::kFreRange) &&
                     ReadFloatEdit(m_Edits[ID_LASER_POWER], par.m_LaserPower);
    if (bOk)
        m_MarkPar = par;
    return bOk;
}

void CDlgMarkPar::OnPenClick(int row)
{
    if (!g_pAuthorityMgr->HasRight(3, false))
        return;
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
    if (g_pMarkParMgr->SetMarkPar(m_CurPenIdx, m_MarkPar))
        CTipMsg().ShowMsg("已保存");
    else
        CTipMsg().ShowMsg("文件保存失败: " + CMarkParMgr::GetFilePath(), true);
}
