/*
 * Builds the modal array dialog over a CObjComponentArrDlgModel: labelled edits in a four-column
 * grid, two pairs of radio buttons (layout and range shape), the range check box, a debugging
 * group and four buttons. ShowFields copies the model into the controls from the constructor.
 * ReadFields copies the edits back into the model. The radio buttons run model commands and then
 * UpdateEnabling derives, from the model's predicates, which edits are enabled. accept stores the
 * edits and asks the model's OnOK, staying open when either fails; reject calls the model's
 * OnCancel and refreshes the view before closing.
 */
#include "production/ui/dlgobjcomponentarr.h"

#include "marking/ui/editfield.h"
#include "platform/system/uiservices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <utility>

namespace {

// The ids become part of each control's object name (the "edit", "radio", "check" or "button"
// prefix plus the id) and key m_Edits and m_Radios. The connects below find the buttons again by
// those names, so an id changed here must also change the matching string literal.
enum ControlId {
    ID_X_PLUS = 1077, ID_X_MINUS = 1078, ID_Y_PLUS = 1080, ID_Y_MINUS = 1081, ID_OFFSET_X = 1062, ID_OFFSET_Y = 1063,
    ID_GRID = 1122, ID_EVEN = 1123, ID_SPACING = 1064, ID_USE_RANGE = 1099, ID_RECT = 1121, ID_CIRCLE = 1071,
    ID_CENTER_X = 1083, ID_CENTER_Y = 1084, ID_WIDTH = 1079, ID_HEIGHT = 1082, ID_RADIUS = 1085, ID_ZOOM_IN = 1102,
    ID_ZOOM_OUT = 1101, ID_OK = 1048, ID_CANCEL = 2, ID_DEBUG_ANGLE = 1086, ID_DEBUG_OFFSET = 1087,
    ID_DEBUG_DATA = 1112,
};

}  // namespace

CDlgObjComponentArr::CDlgObjComponentArr(CObjComponentMgr* pMgr, QWidget* pParent) : QDialog(pParent), m_Model(pMgr)
{
    setObjectName("dlg324");
    setWindowTitle("阵列信息");
    setModal(true);
    m_pGrid = new QGridLayout(this);
    AddEdit(ID_X_PLUS, "X正方向数量", 0, 0);
    AddEdit(ID_X_MINUS, "X负方向数量", 0, 2);
    AddEdit(ID_Y_PLUS, "Y正方向数量", 1, 0);
    AddEdit(ID_Y_MINUS, "Y负方向数量", 1, 2);
    AddEdit(ID_OFFSET_X, "X偏移(mm)", 2, 0);
    AddEdit(ID_OFFSET_Y, "Y偏移(mm)", 2, 2);
    auto* pLayoutGroup = new QButtonGroup(this);
    // All four radios share the dialog as parent, so Qt's auto-exclusivity alone would make them
    // one set; a button in a QButtonGroup is exclusive only within its group, so each group pairs
    // its two radios.
    pLayoutGroup->addButton(AddRadio(ID_GRID, "阵列"));
    pLayoutGroup->addButton(AddRadio(ID_EVEN, "均匀排布"));
    m_pGrid->addWidget(m_Radios[ID_GRID], 3, 0);
    m_pGrid->addWidget(m_Radios[ID_EVEN], 3, 1);
    AddEdit(ID_SPACING, "间隔(mm)", 3, 2);
    m_pUseRange = new QCheckBox("使用限定范围", this);
    m_pUseRange->setObjectName(QString("check%1").arg(ID_USE_RANGE));
    m_pGrid->addWidget(m_pUseRange, 4, 0);
    auto* pShapeGroup = new QButtonGroup(this);
    pShapeGroup->addButton(AddRadio(ID_RECT, "矩形"));
    pShapeGroup->addButton(AddRadio(ID_CIRCLE, "圆形"));
    m_pGrid->addWidget(m_Radios[ID_RECT], 4, 1);
    m_pGrid->addWidget(m_Radios[ID_CIRCLE], 4, 2);
    // The range centre is shown but disabled, and ReadFields never reads it back, so it only
    // displays the model's value.
    AddEdit(ID_CENTER_X, "中心X(mm)", 5, 0)->setEnabled(false);
    AddEdit(ID_CENTER_Y, "中心Y(mm)", 5, 2)->setEnabled(false);
    AddEdit(ID_WIDTH, "宽度(mm)", 6, 0);
    AddEdit(ID_HEIGHT, "高度(mm)", 6, 2);
    AddEdit(ID_RADIUS, "半径(mm)", 7, 0);

    // The template's debugging group; the dialog neither reads nor writes it.
    auto* pDebug = new QGroupBox("调试功能", this);
    auto* pDebugLayout = new QGridLayout(pDebug);
    // The two debugging edits stay out of m_Edits, so ShowFields and ReadFields never touch them;
    // the loop bound matches the array's two entries.
    const std::pair<int, const char*> debugEdits[] = {{ID_DEBUG_ANGLE, "旋转角度"}, {ID_DEBUG_OFFSET, "随机偏移量"}};
    for (int i = 0; i < 2; ++i) {
        auto* pEdit = new QLineEdit(pDebug);
        pEdit->setObjectName(QString("edit%1").arg(debugEdits[i].first));
        pDebugLayout->addWidget(new QLabel(debugEdits[i].second, pDebug), i, 0);
        pDebugLayout->addWidget(pEdit, i, 1);
    }
    auto* pDebugData = new QCheckBox("创建调试数据", pDebug);
    pDebugData->setObjectName(QString("check%1").arg(ID_DEBUG_DATA));
    pDebugLayout->addWidget(pDebugData, 2, 0, 1, 2);
    m_pGrid->addWidget(pDebug, 8, 0, 1, 4);

    const std::pair<int, const char*> buttons[] = {
        {ID_ZOOM_IN, "放大观察"}, {ID_ZOOM_OUT, "缩小观察"}, {ID_OK, "确定"}, {ID_CANCEL, "取消"}};
    int col = 0;
    for (const auto& [id, text] : buttons) {
        auto* pButton = new QPushButton(text, this);
        pButton->setObjectName(QString("button%1").arg(id));
        // With auto-default off, focusing a button does not make it the default, so Enter in an
        // edit clicks none of them.
        pButton->setAutoDefault(false);
        m_pGrid->addWidget(pButton, 9, col++);
    }
    // The names looked up here are the "button" prefix plus ID_ZOOM_IN, ID_ZOOM_OUT, ID_OK and
    // ID_CANCEL, created by the loop just above.
    connect(findChild<QPushButton*>("button1102"), &QPushButton::clicked, this, [this] { m_Model.OnZoomIn(); });
    connect(findChild<QPushButton*>("button1101"), &QPushButton::clicked, this, [this] { m_Model.OnZoomOut(); });
    connect(findChild<QPushButton*>("button1048"), &QPushButton::clicked, this, &CDlgObjComponentArr::accept);
    connect(findChild<QPushButton*>("button2"), &QPushButton::clicked, this, &CDlgObjComponentArr::reject);
    // The edits are stored into the model before the range flag changes.
    connect(m_pUseRange, &QCheckBox::clicked, this, [this](bool bChecked) {
        ReadFields();
        m_Model.m_bUseRange = bChecked;
    });
    const std::pair<int, std::function<void()>> radios[] = {
        {ID_RECT, [this] { m_Model.OnRectRange(true); }},  {ID_CIRCLE, [this] { m_Model.OnRectRange(false); }},
        {ID_GRID, [this] { m_Model.OnEvenLayout(false); }}, {ID_EVEN, [this] { m_Model.OnEvenLayout(true); }}};
    // `command` is captured by value because the radios array is a local that ends with the
    // constructor. UpdateEnabling runs after each command since the commands change the state the
    // enabling predicates read.
    for (const auto& [id, command] : radios)
        connect(m_Radios[id], &QRadioButton::clicked, this, [this, command] {
            command();
            UpdateEnabling();
        });
    // The checked states must be set before UpdateEnabling reads the model, so the two calls stay
    // in this order.
    ShowFields();
    UpdateEnabling();
}

// The label goes in `col` and the edit in `col + 1`, so callers use columns 0 and 2 for two pairs
// per row. The edit is returned so a caller can adjust it, as the disabled centre edits do.
QLineEdit* CDlgObjComponentArr::AddEdit(int id, const char* label, int row, int col)
{
    auto* pEdit = new QLineEdit(this);
    pEdit->setObjectName(QString("edit%1").arg(id));
    m_pGrid->addWidget(new QLabel(label, this), row, col);
    m_pGrid->addWidget(pEdit, row, col + 1);
    m_Edits[id] = pEdit;
    return pEdit;
}

// Only creates and registers the radio; the caller places it, by id through m_Radios.
QRadioButton* CDlgObjComponentArr::AddRadio(int id, const char* text)
{
    auto* pRadio = new QRadioButton(text, this);
    pRadio->setObjectName(QString("radio%1").arg(id));
    m_Radios[id] = pRadio;
    return pRadio;
}

// Width and height share one predicate, as do the two offsets, so each pair is always enabled
// together.
void CDlgObjComponentArr::UpdateEnabling()
{
    m_Edits[ID_WIDTH]->setEnabled(m_Model.IsRangeSizeEnabled());
    m_Edits[ID_HEIGHT]->setEnabled(m_Model.IsRangeSizeEnabled());
    m_Edits[ID_RADIUS]->setEnabled(m_Model.IsRadiusEnabled());
    m_Edits[ID_OFFSET_X]->setEnabled(m_Model.IsOffsetEnabled());
    m_Edits[ID_OFFSET_Y]->setEnabled(m_Model.IsOffsetEnabled());
    m_Edits[ID_SPACING]->setEnabled(m_Model.IsSpacingEnabled());
}

void CDlgObjComponentArr::ShowFields()
{
    ShowIntEdit(m_Edits[ID_X_PLUS], m_Model.m_XPlusCnt);
    ShowIntEdit(m_Edits[ID_X_MINUS], m_Model.m_XMinusCnt);
    ShowIntEdit(m_Edits[ID_Y_PLUS], m_Model.m_YPlusCnt);
    ShowIntEdit(m_Edits[ID_Y_MINUS], m_Model.m_YMinusCnt);
    ShowDoubleEdit(m_Edits[ID_OFFSET_X], m_Model.m_ArrOffset.x);
    ShowDoubleEdit(m_Edits[ID_OFFSET_Y], m_Model.m_ArrOffset.y);
    ShowDoubleEdit(m_Edits[ID_SPACING], m_Model.m_Spacing);
    ShowDoubleEdit(m_Edits[ID_CENTER_X], m_Model.m_RangeCenter.x);
    ShowDoubleEdit(m_Edits[ID_CENTER_Y], m_Model.m_RangeCenter.y);
    ShowDoubleEdit(m_Edits[ID_WIDTH], m_Model.m_RangeSize.w);
    ShowDoubleEdit(m_Edits[ID_HEIGHT], m_Model.m_RangeSize.h);
    ShowDoubleEdit(m_Edits[ID_RADIUS], m_Model.m_RangeRadius);
    m_pUseRange->setChecked(m_Model.m_bUseRange);
    // Both radios of each pair are set from one flag, so exactly one of each pair ends up checked.
    m_Radios[ID_RECT]->setChecked(m_Model.m_bRectRange);
    m_Radios[ID_CIRCLE]->setChecked(!m_Model.m_bRectRange);
    m_Radios[ID_GRID]->setChecked(!m_Model.m_bEvenLayout);
    m_Radios[ID_EVEN]->setChecked(m_Model.m_bEvenLayout);
}

// The && chain stops at the first edit that fails to read. Fields read before it are already
// written into the model, and the ones after it keep their previous values.
bool CDlgObjComponentArr::ReadFields()
{
    CObjComponentArrDlgModel& m = m_Model;
    return ReadIntEdit(m_Edits[ID_X_PLUS], m.m_XPlusCnt) && ReadIntEdit(m_Edits[ID_X_MINUS], m.m_XMinusCnt) &&
           ReadIntEdit(m_Edits[ID_Y_PLUS], m.m_YPlusCnt) && ReadIntEdit(m_Edits[ID_Y_MINUS], m.m_YMinusCnt) &&
           ReadDoubleEdit(m_Edits[ID_OFFSET_X], m.m_ArrOffset.x) &&
           ReadDoubleEdit(m_Edits[ID_OFFSET_Y], m.m_ArrOffset.y) && ReadDoubleEdit(m_Edits[ID_SPACING], m.m_Spacing) &&
           ReadDoubleEdit(m_Edits[ID_WIDTH], m.m_RangeSize.w) && ReadDoubleEdit(m_Edits[ID_HEIGHT], m.m_RangeSize.h) &&
           ReadDoubleEdit(m_Edits[ID_RADIUS], m.m_RangeRadius);
}

void CDlgObjComponentArr::accept()
{
    // A field that fails to read keeps the dialog open without calling OnOK.
    if (!ReadFields())
        return;
    // When OnOK returns false, a message is shown and the dialog stays open for correction.
    if (!m_Model.OnOK()) {
        GetUiServices().ShowMsg("阵列数量超出范围或间隔无效,阵列未改变");
        return;
    }
    QDialog::accept();
}

void CDlgObjComponentArr::reject()
{
    // The model's OnCancel runs before the view is refreshed and the dialog closed.
    m_Model.OnCancel();
    GetUiServices().RefreshView();
    QDialog::reject();
}
