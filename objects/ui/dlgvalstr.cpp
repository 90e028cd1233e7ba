/*
 * Dialogs that add or edit one item of a variable string. The base keeps a reference to the
 * string, whether the dialog adds, and the index of the item being edited. Finish adds OK and
 * Cancel under the content each constructor builds, and wires OK to OnOK. Each constructor shows
 * the item EditedItem returns, or defaults when there is none. Each OnOK either appends a new item
 * to m_Vs or writes into the edited item, then accepts.
 */
#include "objects/ui/dlgvalstr.h"

#include "core/tipmsg.h"
#include "objects/ui/dlgfontset.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgValStrBase::CDlgValStrBase(CVariableString& vs, bool bAdd, int idx, QWidget* pParent)
    : QDialog(pParent), m_Vs(vs), m_bAdd(bAdd), m_Idx(idx)
{
}

// Each constructor calls this once, after building its content, because it sets the dialog's main
// layout.
void CDlgValStrBase::Finish(QLayout* pContent)
{
    auto* pOk = new QPushButton("确定");
    pOk->setObjectName("button1");
    auto* pCancel = new QPushButton("取消");
    pCancel->setObjectName("button2");
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    auto* pMain = new QVBoxLayout(this);
    pMain->addLayout(pContent);
    pMain->addLayout(pButtons);
    // OK runs OnOK, which decides whether the dialog closes; Cancel rejects without touching m_Vs.
    connect(pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- Fixed text

CDlgValStrFixed::CDlgValStrFixed(CVariableString& vs, bool bAdd, int idx, QWidget* pParent)
    : CDlgValStrBase(vs, bAdd, idx, pParent)
{
    setWindowTitle("固定文本");
    CValStrFixed* pItem = EditedItem<CValStrFixed>();
    // Shows "TEXT" when no fixed item is being edited.
    m_pText = new QLineEdit(QString::fromStdString(pItem ? pItem->GetStr() : "TEXT"));
    m_pText->setObjectName("edit1017");
    auto* pForm = new QFormLayout;
    pForm->addRow("文本内容", m_pText);
    Finish(pForm);
}

void CDlgValStrFixed::OnOK()
{
    const std::string text = m_pText->text().toStdString();
    if (m_bAdd) {
        // Adding an empty text adds no item but still closes the dialog; editing can set an empty
        // text.
        if (!text.empty()) {
            auto* pItem = new CValStrFixed;
            pItem->SetStr(text);
            m_Vs.AddItem(pItem);
        }
    } else if (CValStrFixed* pItem = EditedItem<CValStrFixed>()) {
        pItem->SetStr(text);
    }
    accept();
}

// ---- Serial number

namespace {
constexpr int kEditMin = 1020, kEditMax = 1022, kEditCur = 1021, kEditStep = 1023, kEditMarks = 1024,
              kEditCurMarks = 1025;
}

CDlgValStrSN::CDlgValStrSN(CVariableString& vs, bool bAdd, int idx, QWidget* pParent)
    : CDlgValStrBase(vs, bAdd, idx, pParent)
{
    setWindowTitle("序列号");
    // Default values are shown when no serial item is being edited.
    const CValStrSN defaults;
    const CValStrSN* pItem = EditedItem<CValStrSN>();
    const CValStrSN& shown = pItem ? *pItem : defaults;
    const std::tuple<int, const char*, int> rows[] = {
        {kEditMin, "最小序号", shown.m_Min},   {kEditMax, "最大序号", shown.m_Max},
        {kEditCur, "当前序号", shown.m_Cur},   {kEditStep, "序号增量", shown.m_Step},
        {kEditMarks, "每个标刻数", shown.m_MarkCnt}, {kEditCurMarks, "当前标刻数", shown.m_CurMarkCnt}};
    auto* pForm = new QFormLayout;
    // Each edit is named "edit" plus its id and kept in m_Edits for OnOK.
    for (const auto& [id, label, value] : rows) {
        auto* pEdit = new QLineEdit(QString::number(value));
        pEdit->setObjectName(QString("edit%1").arg(id));
        m_Edits[id] = pEdit;
        pForm->addRow(label, pEdit);
    }
    Finish(pForm);
}

void CDlgValStrSN::OnOK()
{
    // The defaults are the fallback, so an entry that is not a number takes the default value, not
    // the one shown.
    CValStrSN sn;
    sn.m_Min = ReadEditInt(m_Edits[kEditMin], sn.m_Min);
    sn.m_Max = ReadEditInt(m_Edits[kEditMax], sn.m_Max);
    sn.m_Cur = ReadEditInt(m_Edits[kEditCur], sn.m_Cur);
    sn.m_Step = ReadEditInt(m_Edits[kEditStep], sn.m_Step);
    sn.m_MarkCnt = ReadEditInt(m_Edits[kEditMarks], sn.m_MarkCnt);
    sn.m_CurMarkCnt = ReadEditInt(m_Edits[kEditCurMarks], sn.m_CurMarkCnt);
    // With min 1, max 99 and current 0, the message is shown and the dialog stays open with m_Vs
    // unchanged.
    if (!(sn.m_Min <= sn.m_Cur && sn.m_Cur <= sn.m_Max)) {
        CTipMsg().ShowMsg("[当前序号]必须在[最小序号]和[最大序号]之间!", true);
        return;
    }
    if (m_bAdd)
        m_Vs.AddItem(new CValStrSN(sn));
    else if (CValStrSN* pItem = EditedItem<CValStrSN>())
        *pItem = sn;
    accept();
}

// ---- Date and time

CDlgValStrDate::CDlgValStrDate(CVariableString& vs, bool bAdd, int idx, QWidget* pParent)
    : CDlgValStrBase(vs, bAdd, idx, pParent)
{
    setWindowTitle("日期");
    m_pKind = new QComboBox;
    m_pKind->setObjectName("combo1018");
    // The combo index equals the kind, so currentIndex is stored directly. Each entry shows the
    // kind name and a sample read from the current clock.
    for (int kind = 0; kind < CValStrDate::KIND_CNT; ++kind) {
        CValStrDate sample;
        sample.m_DateType = kind;
        m_pKind->addItem(QString::fromStdString(CValStrDate::GetKindDisplayName(kind) + "-" + sample.GetStr()));
    }
    const CValStrDate* pItem = EditedItem<CValStrDate>();
    // Selects the edited item's kind, or kind 0 when adding.
    m_pKind->setCurrentIndex(pItem ? pItem->m_DateType : 0);
    auto* pForm = new QFormLayout;
    pForm->addRow("选择日期类型", m_pKind);
    Finish(pForm);
}

void CDlgValStrDate::OnOK()
{
    if (m_bAdd) {
        auto* pItem = new CValStrDate;
        pItem->m_DateType = m_pKind->currentIndex();
        m_Vs.AddItem(pItem);
    } else if (CValStrDate* pItem = EditedItem<CValStrDate>()) {
        pItem->m_DateType = m_pKind->currentIndex();
    }
    accept();
}

CDlgValStrTime::CDlgValStrTime(CVariableString& vs, bool bAdd, int idx, QWidget* pParent)
    : CDlgValStrBase(vs, bAdd, idx, pParent)
{
    setWindowTitle("时间");
    m_pKind = new QComboBox;
    m_pKind->setObjectName("combo1019");
    // Time entries show only the kind name, with no sample.
    for (int kind = 0; kind < CValStrTime::KIND_CNT; ++kind)
        m_pKind->addItem(QString::fromStdString(CValStrTime::GetKindDisplayName(kind)));
    const CValStrTime* pItem = EditedItem<CValStrTime>();
    // Selects the edited item's kind, or kind 0 when adding.
    m_pKind->setCurrentIndex(pItem ? pItem->m_TimeType : 0);
    auto* pForm = new QFormLayout;
    pForm->addRow("选择时间类型", m_pKind);
    Finish(pForm);
}

void CDlgValStrTime::OnOK()
{
    if (m_bAdd) {
        auto* pItem = new CValStrTime;
        pItem->m_TimeType = m_pKind->currentIndex();
        m_Vs.AddItem(pItem);
    } else if (CValStrTime* pItem = EditedItem<CValStrTime>()) {
        pItem->m_TimeType = m_pKind->currentIndex();
    }
    accept();
}
