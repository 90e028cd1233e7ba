/*
 * Builds the text layout dialog, keeping each edit and combo in a map under its resource id. The
 * constructor fills them from m_Par through ValuesToControls. ControlsToValues reads the edits and
 * the arc box back into m_Par, keeping the old value for any entry that is not a number. The radio
 * buttons write the gap type at once. OK also reads the three combos and records one font edit on
 * m_Obj, from the record the dialog opened with to the edited one.
 */
#include "objects/ui/dlgfontset.h"

#include "objects/commandmodifi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Resource ids, used both as map keys and as the numeric part of the object names.
constexpr int kEditHeight = 1022, kEditTilt = 1024, kEditGap = 1023, kEditRadius = 1025, kEditBaseAngle = 1029;
constexpr int kComboOrder = 1027, kComboDirection = 1030, kComboOutward = 1028;
constexpr int kCheckArc = 1026, kRadioGap0 = 1031, kRadioGap1 = 1032;

// For example, Id("edit", 1022) gives "edit1022".
QString Id(const char* kind, int id) { return QString("%1%2").arg(kind).arg(id); }
}  // namespace

double ReadEditDouble(const QLineEdit* pEdit, double fallback)
{
    bool bOk = false;
    // The text is trimmed, so " 2.5 " reads as 2.5; an empty or non-numeric entry returns
    // fallback.
    const double v = pEdit->text().trimmed().toDouble(&bOk);
    return bOk ? v : fallback;
}

int ReadEditInt(const QLineEdit* pEdit, int fallback)
{
    bool bOk = false;
    const int v = pEdit->text().trimmed().toInt(&bOk);
    return bOk ? v : fallback;
}

CDlgFontSet::CDlgFontSet(const Sptr<CObjBase>& obj, const CFontPar& par, QWidget* pParent)
    : QDialog(pParent), m_Obj(obj), m_OldPar(par), m_Par(par)
{
    setWindowTitle("字体");
    auto* pForm = new QFormLayout;
    // Each edit is stored under its id so the other methods can find it; only ids added here are
    // present in m_Edits.
    auto addEdit = [&](QFormLayout* pLayout, int id, const char* label) {
        auto* pEdit = new QLineEdit;
        pEdit->setObjectName(Id("edit", id));
        m_Edits[id] = pEdit;
        pLayout->addRow(label, pEdit);
    };
    // Index 0 stands for false and index 1 for true in the matching flag.
    auto addCombo = [&](QFormLayout* pLayout, int id, const char* label, const char* item0, const char* item1) {
        auto* pCombo = new QComboBox;
        pCombo->setObjectName(Id("combo", id));
        pCombo->addItem(item0);
        pCombo->addItem(item1);
        m_Combos[id] = pCombo;
        pLayout->addRow(label, pCombo);
    };
    addEdit(pForm, kEditHeight, "字符高度");
    addEdit(pForm, kEditTilt, "倾斜角度");
    addCombo(pForm, kComboOrder, "字符顺序", "正序", "逆序");
    addCombo(pForm, kComboDirection, "字符方向", "水平", "垂直");

    auto* pGapBox = new QGroupBox("字符间距");
    auto* pGapLayout = new QFormLayout(pGapBox);
    m_pGap0 = new QRadioButton("中心距");
    m_pGap0->setObjectName(Id("radio", kRadioGap0));
    m_pGap1 = new QRadioButton("间隔");
    m_pGap1->setObjectName(Id("radio", kRadioGap1));
    auto* pRadios = new QHBoxLayout;
    pRadios->addWidget(m_pGap0);
    pRadios->addWidget(m_pGap1);
    pGapLayout->addRow(pRadios);
    addEdit(pGapLayout, kEditGap, "间距");

    auto* pArcBox = new QGroupBox;
    auto* pArcLayout = new QFormLayout(pArcBox);
    m_pArc = new QCheckBox("圆弧文本");
    m_pArc->setObjectName(Id("check", kCheckArc));
    pArcLayout->addRow(m_pArc);
    addEdit(pArcLayout, kEditRadius, "半径");
    addEdit(pArcLayout, kEditBaseAngle, "基准角度");
    addCombo(pArcLayout, kComboOutward, "字符方向", "内向", "外向");

    auto* pOk = new QPushButton("确定");
    pOk->setObjectName("button1");
    auto* pCancel = new QPushButton("取消");
    pCancel->setObjectName("button2");
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);

    auto* pMain = new QVBoxLayout(this);
    pMain->addLayout(pForm);
    pMain->addWidget(pGapBox);
    pMain->addWidget(pArcBox);
    pMain->addLayout(pButtons);

    // clicked is emitted only on user action, so the setChecked calls in ValuesToControls do not
    // trigger these handlers.
    connect(m_pArc, &QCheckBox::clicked, this, &CDlgFontSet::OnArcText);
    connect(m_pGap0, &QRadioButton::clicked, this, [this] { OnGapType(0); });
    connect(m_pGap1, &QRadioButton::clicked, this, [this] { OnGapType(1); });
    connect(pOk, &QPushButton::clicked, this, &CDlgFontSet::OnOK);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs after every control exists, because it looks up each map entry and both radios.
    ValuesToControls();
}

void CDlgFontSet::ValuesToControls()
{
    m_pArc->setChecked(m_Par.m_bArcText);
    (m_Par.m_GapType == 0 ? m_pGap0 : m_pGap1)->setChecked(true);
    m_Combos[kComboOrder]->setCurrentIndex(m_Par.m_bReverse ? 1 : 0);
    m_Combos[kComboDirection]->setCurrentIndex(m_Par.m_bVertical ? 1 : 0);
    m_Combos[kComboOutward]->setCurrentIndex(m_Par.m_bOutward ? 1 : 0);
    const std::pair<int, double> values[] = {{kEditHeight, m_Par.m_CharHeight}, {kEditTilt, m_Par.m_TiltAngle},
                                             {kEditGap, m_Par.m_CharGap},       {kEditRadius, m_Par.m_ArcRadius},
                                             {kEditBaseAngle, m_Par.m_BaseAngle}};
    for (const auto& [id, value] : values)
        m_Edits[id]->setText(QString::number(value, 'f', 6));
    // The arc edits are enabled from m_Par, so m_Par must be updated before this runs.
    EnableArcEdits();
}

void CDlgFontSet::ControlsToValues()
{
    m_Par.m_CharHeight = ReadEditDouble(m_Edits[kEditHeight], m_Par.m_CharHeight);
    m_Par.m_TiltAngle = ReadEditDouble(m_Edits[kEditTilt], m_Par.m_TiltAngle);
    m_Par.m_CharGap = ReadEditDouble(m_Edits[kEditGap], m_Par.m_CharGap);
    m_Par.m_ArcRadius = ReadEditDouble(m_Edits[kEditRadius], m_Par.m_ArcRadius);
    m_Par.m_BaseAngle = ReadEditDouble(m_Edits[kEditBaseAngle], m_Par.m_BaseAngle);
    // The combos are not read here; OnOK reads them, and the gap type comes from the radio
    // handlers.
    m_Par.m_bArcText = m_pArc->isChecked();
}

void CDlgFontSet::EnableArcEdits()
{
    m_Edits[kEditRadius]->setEnabled(m_Par.m_bArcText);
    m_Edits[kEditBaseAngle]->setEnabled(m_Par.m_bArcText);
}

void CDlgFontSet::OnArcText()
{
    // Reading every edit first keeps typed numbers in m_Par before the arc edits are enabled or
    // disabled.
    ControlsToValues();
    EnableArcEdits();
}

void CDlgFontSet::OnGapType(int gapType) { m_Par.m_GapType = gapType; }

void CDlgFontSet::OnOK()
{
    ControlsToValues();
    m_Par.m_bReverse = m_Combos[kComboOrder]->currentIndex() != 0;
    m_Par.m_bVertical = m_Combos[kComboDirection]->currentIndex() != 0;
    m_Par.m_bOutward = m_Combos[kComboOutward]->currentIndex() != 0;
    // The result is not checked, so the dialog closes even when nothing is recorded, for example
    // with a null object.
    RecordFontEdit(m_Obj, m_OldPar, m_Par);
    accept();
}
