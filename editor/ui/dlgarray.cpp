/*
 * Builds the array dialog's widgets from a table and moves numbers between them and a CArrayPar
 * record. Three radio buttons choose the mode, and each mode shows only its own edits, which sit
 * in the same grid rows as the other modes' edits. When the dialog opens it selects rectangle mode
 * and fills all nine edits from the record. OK reads every edit into a copy and keeps the copy
 * only if all of them parse. It then asks a CArrayMgr to create the array and closes only if that
 * succeeds; otherwise it shows the manager's refusal.
 */
#include "editor/ui/dlgarray.h"

#include "core/tipmsg.h"
#include "platform/system/uiservices.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Keys of m_Radios; each is also the number in its button's object name.
constexpr int kRadioRect = 1121;
constexpr int kRadioCircle = 1071;
constexpr int kRadioOffset = 1072;

// The edit fields of the three modes; rows of different modes share their places.
constexpr struct {
    int m_EditId;
    int m_LabelId;
    const char* m_Label;
    // Grid row of the field: rectangle mode uses rows 0 to 3, circle mode 0 to 2 and fill mode 0
    // to 1, which leaves row 4 for the stretch.
    int m_Row;
} kFields[] = {
    {1002, 1125, "Y数量", 0},     {1003, 1126, "X数量", 1},  {1004, 1127, "Y偏移(mm)", 2},
    {1005, 1128, "X偏移(mm)", 3}, {1006, 1122, "阵列数目", 0}, {1007, 1123, "半径", 1},
    {1009, 1124, "间隔角度", 2},  {1008, 1129, "offset", 0}, {1010, 1130, "count", 1},
};

// The text of an edit without surrounding blanks, and without a leading '+' before a digit.
std::string NumberText(const QLineEdit* pEdit)
{
    std::string text = pEdit->text().trimmed().toStdString();
    // std::from_chars does not accept a leading '+', so "+12" becomes "12". A lone "+" is left as
    // it is, and "+-3" and "++3" are also left so they fail to parse instead of becoming "-3" or
    // "+3".
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.erase(0, 1);
    return text;
}

// The whole text must be used up: "12abc" fails because ptr stops before the end, an empty text
// fails with invalid_argument, and "99999999999" into an int fails with result_out_of_range. On
// any failure value is left unchanged.
template <class T>
bool ParseWhole(const std::string& text, T& value)
{
    T parsed{};
    const char* pEnd = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), pEnd, parsed);
    if (ec != std::errc() || ptr != pEnd)
        return false;
    value = parsed;
    return true;
}

// Uses the 'g' format with 15 significant digits, so 0.1 shows as "0.1" rather than as a longer
// binary expansion.
QString DoubleText(double value) { return QString::number(value, 'g', 15); }

}  // namespace

CDlgArray::CDlgArray(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle("阵列");
    setModal(true);

    auto* pModeBox = new QGroupBox;
    auto* pModeLayout = new QVBoxLayout(pModeBox);
    const std::pair<int, const char*> radios[] = {{kRadioRect, "矩形"}, {kRadioCircle, "圆形"}, {kRadioOffset, "fill"}};
    for (const auto& [id, text] : radios) {
        auto* pRadio = new QRadioButton(text);
        pRadio->setObjectName(QString("radio%1").arg(id));
        pModeLayout->addWidget(pRadio);
        m_Radios[id] = pRadio;
    }
    pModeLayout->addStretch();

    auto* pFieldBox = new QGroupBox;
    auto* pGrid = new QGridLayout(pFieldBox);
    for (const auto& f : kFields) {
        auto* pLabel = new QLabel(f.m_Label);
        pLabel->setObjectName(QString("label%1").arg(f.m_LabelId));
        auto* pEdit = new QLineEdit;
        pEdit->setObjectName(QString("edit%1").arg(f.m_EditId));
        pGrid->addWidget(pLabel, f.m_Row, 0);
        pGrid->addWidget(pEdit, f.m_Row, 1);
        m_Labels[f.m_EditId] = pLabel;
        m_Edits[f.m_EditId] = pEdit;
    }
    // Row 4 takes all spare height, which keeps rows 0 to 3 at the top whatever mode is shown.
    pGrid->setRowStretch(4, 1);

    auto* pOk = new QPushButton("确定");
    auto* pCancel = new QPushButton("取消");
    pOk->setObjectName("btnOk");
    pCancel->setObjectName("btnCancel");
    // As the default button, OK is triggered by Enter in any edit.
    pOk->setDefault(true);
    auto* pButtons = new QVBoxLayout;
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    pButtons->addStretch();

    auto* pLayout = new QHBoxLayout(this);
    pLayout->addWidget(pModeBox);
    pLayout->addWidget(pFieldBox);
    pLayout->addLayout(pButtons);

    connect(m_Radios[kRadioRect], &QRadioButton::clicked, this, &CDlgArray::OnRectMode);
    connect(m_Radios[kRadioCircle], &QRadioButton::clicked, this, &CDlgArray::OnCircleMode);
    connect(m_Radios[kRadioOffset], &QRadioButton::clicked, this, &CDlgArray::OnOffsetMode);
    connect(pOk, &QPushButton::clicked, this, &CDlgArray::OnOK);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last, after every map is filled and every signal is connected, because OnInitDialog
    // reads all three maps.
    OnInitDialog();
}

void CDlgArray::OnInitDialog()
{
    m_Radios[kRadioRect]->setChecked(true);
    OnRectMode();
    // Fills all edits, hidden ones too, so switching mode later shows the record's values and not
    // empty fields.
    DoDataExchange(false);
}

void CDlgArray::OnRectMode()
{
    SetModes(true, false, false);
    ShowFields({1002, 1003, 1004, 1005});
}

void CDlgArray::OnCircleMode()
{
    SetModes(false, true, false);
    ShowFields({1006, 1007, 1009});
}

void CDlgArray::OnOffsetMode()
{
    SetModes(false, false, true);
    ShowFields({1008, 1010});
}

void CDlgArray::SetModes(bool bRect, bool bCircle, bool bOffset)
{
    m_Par.m_bRectMode = bRect;
    m_Par.m_bCircleMode = bCircle;
    m_Par.m_bOffsetMode = bOffset;
    // setChecked does not emit clicked, so updating the buttons here does not call the mode
    // handlers again.
    m_Radios[kRadioRect]->setChecked(bRect);
    m_Radios[kRadioCircle]->setChecked(bCircle);
    m_Radios[kRadioOffset]->setChecked(bOffset);
}

void CDlgArray::ShowFields(std::initializer_list<int> editIds)
{
    // m_Labels is keyed by edit id, and the constructor adds a label for every edit, so the lookup
    // below always finds one.
    for (const auto& [id, pEdit] : m_Edits) {
        const bool bShow = std::find(editIds.begin(), editIds.end(), id) != editIds.end();
        pEdit->setVisible(bShow);
        m_Labels[id]->setVisible(bShow);
    }
}

bool CDlgArray::DoDataExchange(bool bSaveAndValidate)
{
    if (bSaveAndValidate)
        return ControlsToValues();
    ValuesToControls();
    return true;
}

void CDlgArray::ValuesToControls()
{
    m_Edits[1002]->setText(QString::number(m_Par.m_CntY));
    m_Edits[1003]->setText(QString::number(m_Par.m_CntX));
    m_Edits[1004]->setText(DoubleText(m_Par.m_OffsetY));
    m_Edits[1005]->setText(DoubleText(m_Par.m_OffsetX));
    m_Edits[1006]->setText(QString::number(m_Par.m_CircleCnt));
    m_Edits[1007]->setText(DoubleText(m_Par.m_Radius));
    m_Edits[1009]->setText(DoubleText(m_Par.m_AngleStep));
    m_Edits[1008]->setText(DoubleText(m_Par.m_SizeStep));
    m_Edits[1010]->setText(QString::number(m_Par.m_OffsetCnt));
}

// Every edit is read, whichever mode shows it; the record changes only when all of them are numbers.
bool CDlgArray::ControlsToValues()
{
    // && stops at the first edit that fails, so only one message is shown and the focus goes to
    // that edit.
    CArrayPar par = m_Par;
    const bool bOk = ReadInt(1002, par.m_CntY) && ReadInt(1003, par.m_CntX) && ReadDouble(1004, par.m_OffsetY)
        && ReadDouble(1005, par.m_OffsetX) && ReadInt(1006, par.m_CircleCnt) && ReadDouble(1007, par.m_Radius)
        && ReadDouble(1009, par.m_AngleStep) && ReadDouble(1008, par.m_SizeStep) && ReadInt(1010, par.m_OffsetCnt);
    if (bOk)
        m_Par = par;
    return bOk;
}

bool CDlgArray::ReadInt(int editId, int& value)
{
    if (ParseWhole(NumberText(m_Edits[editId]), value))
        return true;
    // The message is shown, then the bad text is focused and selected so that typing replaces it.
    GetUiServices().ShowMsg("请输入一个整数。");
    m_Edits[editId]->setFocus();
    m_Edits[editId]->selectAll();
    return false;
}

// Infinity and NaN are no numbers to the dialog.
bool CDlgArray::ReadDouble(int editId, double& value)
{
    double parsed = 0.0;
    // from_chars accepts spellings such as "inf" and "nan", so the isfinite test is what rejects
    // them.
    if (ParseWhole(NumberText(m_Edits[editId]), parsed) && std::isfinite(parsed)) {
        value = parsed;
        return true;
    }
    GetUiServices().ShowMsg("请输入一个数字。");
    m_Edits[editId]->setFocus();
    m_Edits[editId]->selectAll();
    return false;
}

void CDlgArray::OnOK()
{
    // A failed read has already shown its message and moved the focus, so OK just returns and the
    // dialog stays open.
    if (!DoDataExchange(true))
        return;
    CArrayMgr mgr;
    if (!mgr.CreateArray(m_Par)) {
        // m_Par already holds the new entries at this point, so GetPar reflects them even though
        // the dialog stays open.
        CTipMsg().ShowMsg(mgr.GetRefusal());
        return;
    }
    accept();
}
