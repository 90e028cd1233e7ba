/*
 * Builds the modal mark-area dialog at fixed dialog-unit positions, names each control after its
 * id, and connects the controls to CMarkAreaDlgModel. Each bound command can first copy the edits
 * into the model (ReadFields), then runs the model's command, then fills the list and the fields
 * again from the model (UpdateControls). ReadFields parses into copies and writes them back only
 * when every edit is accepted, so a refused edit leaves the model unchanged. The kAreaFields table
 * drives both the layout of the area edits and the reading and showing of their values.
 */
#include "marking/ui/dlgmarkarea.h"

#include "core/ui/tablerows.h"
#include "marking/ui/editfield.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

namespace {

// Dialog units of the resource to pixels.
constexpr double kDluX = 1.75;
// Every DluRect value is scaled by 1.75 and truncated. For example, the 430 x 185 dialog becomes
// 752 x 323 pixels (752.5 and 323.75 cut down).
constexpr double kDluY = 1.75;

// Each of the four values is truncated on its own, so position and size can each lose part of a
// pixel.
QRect DluRect(int x, int y, int w, int h)
{
    return QRect(static_cast<int>(x * kDluX), static_cast<int>(y * kDluY), static_cast<int>(w * kDluX),
                 static_cast<int>(h * kDluY));
}

enum ControlId {
    // These ids go into the object names and are the keys of m_Buttons and m_Edits.
    ID_SHOW = 1099, ID_ZOOM_IN = 1102, ID_ZOOM_OUT = 1101, ID_LOAD = 1110, ID_SAVE = 1111, ID_LIST = 1116,
    ID_ADD = 1114, ID_UP_ROW = 1048, ID_DOWN_ROW = 1049, ID_DEL = 1072, ID_DEL_ALL = 1080, ID_ALL_AREA = 1112,
    ID_UP = 1034, ID_LEFT = 1036, ID_RIGHT = 1037, ID_DOWN = 1035, ID_STEP = 1038, ID_BASE_X = 1073,
    ID_BASE_Y = 1074, ID_WIDTH = 1078, ID_HEIGHT = 1079, ID_T1X = 1062, ID_T1Y = 1063, ID_T2X = 1064,
    ID_T2Y = 1065, ID_APPLY = 1115, ID_COLS = 1075, ID_ROWS = 1076, ID_ARRAY = 1173, ID_OK = 1, ID_CANCEL = 2,
    ID_BY_OBJ = 1164, ID_UPDATE_SIZE = 1190, ID_CROSS = 1165,
};

// The area's value fields: the label, where it and the edit stand (dialog units; edits at column 370, 40 x 14) and
// the value the edit shows and sets.
struct CAreaField {
    int m_Id;
    const char* m_pLabel;
    int m_LabelX, m_LabelY, m_EditY;
    // Returns a reference into the area it is given. ShowFields passes the model's own area, while
    // ReadFields passes a copy.
    double& (*m_pValue)(CMarkArea& area);
    const CNumberRange* m_pRange = nullptr;  // the values the edit takes; null: any number
};

// Edits are read in this order, and the first refused edit stops the read, so edits below it are
// not checked.
const CAreaField kAreaFields[] = {
    {ID_BASE_X, "中心X", 348, 12, 9, [](CMarkArea& a) -> double& { return a.m_BasePt.x; }},
    {ID_BASE_Y, "中心Y", 348, 28, 26, [](CMarkArea& a) -> double& { return a.m_BasePt.y; }},
    {ID_WIDTH, "宽度", 348, 47, 44, [](CMarkArea& a) -> double& { return a.m_Size.w; }, &CMarkArea::kSizeRange},
    {ID_HEIGHT, "高度", 348, 63, 61, [](CMarkArea& a) -> double& { return a.m_Size.h; }, &CMarkArea::kSizeRange},
    {ID_T1X, "轨道1偏移X", 327, 82, 79, [](CMarkArea& a) -> double& { return a.m_Track1Offset.x; }},
    {ID_T1Y, "轨道1偏移Y", 327, 99, 96, [](CMarkArea& a) -> double& { return a.m_Track1Offset.y; }},
    {ID_T2X, "轨道2偏移X", 327, 116, 113, [](CMarkArea& a) -> double& { return a.m_Track2Offset.x; }},
    {ID_T2Y, "轨道2偏移Y", 327, 133, 130, [](CMarkArea& a) -> double& { return a.m_Track2Offset.y; }},
};

}  // namespace

CDlgMarkArea::CDlgMarkArea(CMarkAreaMgr* pMgr, QWidget* pParent) : QDialog(pParent), m_Model(pMgr)
{
    setObjectName("dlg325");
    setWindowTitle("加工区域管理");
    setModal(true);
    setFixedSize(DluRect(0, 0, 430, 185).size());

    m_pShowBox = new QCheckBox("显示", this);
    m_pShowBox->setObjectName(QString("check%1").arg(ID_SHOW));
    m_pShowBox->setGeometry(DluRect(7, 4, 30, 10));
    AddButton(ID_ZOOM_IN, "放大", 39, 2, 28, 14);
    AddButton(ID_ZOOM_OUT, "缩小", 70, 2, 28, 14);
    AddButton(ID_LOAD, "读取", 142, 2, 31, 14);
    AddButton(ID_SAVE, "另存", 182, 2, 31, 14);

    m_pList = new QTableWidget(0, 5, this);
    m_pList->setObjectName(QString("list%1").arg(ID_LIST));
    m_pList->setGeometry(DluRect(7, 18, 206, 147));
    m_pList->setHorizontalHeaderLabels({"序号", "轨道1偏移X", "轨道1偏移Y", "轨道2偏移X", "轨道2偏移Y"});
    m_pList->setColumnWidth(0, 40);
    for (int c = 1; c < 5; ++c)
        m_pList->setColumnWidth(c, 80);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->verticalHeader()->hide();

    AddButton(ID_ADD, "新建", 219, 33, 35, 14);
    AddButton(ID_UP_ROW, "前移", 219, 49, 35, 14);
    AddButton(ID_DOWN_ROW, "后移", 219, 65, 35, 14);
    AddButton(ID_DEL, "删除", 219, 81, 35, 14);
    AddButton(ID_DEL_ALL, "全部删除", 219, 97, 35, 14);

    auto* pMoveBox = new QGroupBox(this);
    pMoveBox->setGeometry(DluRect(258, 0, 159, 153));
    // lower() puts the frame beneath its sibling controls, so the arrows and edits drawn over it
    // stay visible and clickable.
    pMoveBox->lower();
    m_pAllAreaBox = new QCheckBox("所有区域", this);
    m_pAllAreaBox->setObjectName(QString("check%1").arg(ID_ALL_AREA));
    m_pAllAreaBox->setGeometry(DluRect(264, 9, 43, 10));
    AddButton(ID_UP, "", 288, 21, 24, 23)->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    AddButton(ID_LEFT, "", 260, 44, 24, 23)->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    // The step edit sits between the four arrow buttons.
    AddEdit(ID_STEP, 287, 49, 26, 13);
    AddButton(ID_RIGHT, "", 316, 44, 24, 23)->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    AddButton(ID_DOWN, "", 288, 66, 24, 23)->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    for (const CAreaField& field : kAreaFields) {
        AddLabel(field.m_pLabel, field.m_LabelX, field.m_LabelY);
        AddEdit(field.m_Id, 370, field.m_EditY, 40, 14);
    }
    AddButton(ID_APPLY, "应用", 265, 130, 52, 14);

    auto* pArrayBox = new QGroupBox(this);
    pArrayBox->setGeometry(DluRect(257, 155, 159, 27));
    pArrayBox->lower();
    AddLabel("X数量", 265, 167);
    AddEdit(ID_COLS, 288, 164, 22, 14);
    AddLabel("Y数量", 318, 166);
    AddEdit(ID_ROWS, 344, 164, 22, 14);
    AddButton(ID_ARRAY, "阵列创建", 373, 163, 39, 14);
    AddButton(ID_OK, "确定", 7, 168, 35, 14);
    AddButton(ID_CANCEL, "取消", 44, 168, 35, 14);
    // These three buttons are created and bound but hidden. The first two share one position.
    AddButton(ID_BY_OBJ, "Creat By Obj", 108, 168, 50, 14)->hide();
    AddButton(ID_UPDATE_SIZE, "改变尺寸", 108, 168, 50, 14)->hide();
    AddButton(ID_CROSS, "生成中心十字", 162, 168, 50, 14)->hide();

    // The last argument says whether the edits are read first. Only the arrows, Apply and Create
    // Array pass true.
    Bind(ID_ZOOM_IN, [this] { m_Model.OnZoomIn(); }, false);
    Bind(ID_ZOOM_OUT, [this] { m_Model.OnZoomOut(); }, false);
    Bind(ID_LOAD, [this] { m_Model.OnLoadFile(); }, false);
    Bind(ID_SAVE, [this] { m_Model.OnSaveFile(); }, false);
    Bind(ID_ADD, [this] { m_Model.OnAdd(); }, false);
    Bind(ID_UP_ROW, [this] { m_Model.OnMoveUp(); }, false);
    Bind(ID_DOWN_ROW, [this] { m_Model.OnMoveDown(); }, false);
    Bind(ID_DEL, [this] { m_Model.OnDel(); }, false);
    Bind(ID_DEL_ALL, [this] { m_Model.OnDelAll(); }, false);
    Bind(ID_UP, [this] { m_Model.OnArrow(CMarkAreaDlgModel::ARROW_UP); }, true);
    Bind(ID_DOWN, [this] { m_Model.OnArrow(CMarkAreaDlgModel::ARROW_DOWN); }, true);
    Bind(ID_LEFT, [this] { m_Model.OnArrow(CMarkAreaDlgModel::ARROW_LEFT); }, true);
    Bind(ID_RIGHT, [this] { m_Model.OnArrow(CMarkAreaDlgModel::ARROW_RIGHT); }, true);
    Bind(ID_APPLY, [this] { m_Model.OnApply(); }, true);
    Bind(ID_ARRAY, [this] { m_Model.OnCreateArray(); }, true);
    Bind(ID_BY_OBJ, [this] { m_Model.OnCreateByObj(); }, false);
    Bind(ID_UPDATE_SIZE, [this] { m_Model.OnUpdateSize(); }, false);
    Bind(ID_CROSS, [this] { m_Model.OnCreateCross(); }, false);
    // OK and Cancel go through the accept and reject overrides rather than Bind, so neither reads
    // the edits or refills the controls.
    connect(m_Buttons[ID_OK], &QPushButton::clicked, this, &CDlgMarkArea::accept);
    connect(m_Buttons[ID_CANCEL], &QPushButton::clicked, this, &CDlgMarkArea::reject);
    connect(m_pShowBox, &QCheckBox::clicked, this, [this](bool bChecked) {
        // The model hears of the show toggle only when every edit is accepted.
        if (ReadFields())
            m_Model.OnShowArea(bChecked);
    });
    // Only the row is passed on; the column of the click is ignored.
    connect(m_pList, &QTableWidget::cellClicked, this, [this](int row, int) { OnListClick(row); });
    // A click beside the rows clears the selection: no current row then.
    connect(m_pList, &QTableWidget::itemSelectionChanged, this, [this] {
        if (m_pList->selectedItems().isEmpty())
            OnListClick(-1);
    });

    // The model is initialised first, because the show box and UpdateControls read its values.
    m_Model.OnInitDialog();
    m_pShowBox->setChecked(m_Model.m_bShowArea);
    UpdateControls();
}

QPushButton* CDlgMarkArea::AddButton(int id, const char* text, int x, int y, int w, int h)
{
    auto* pButton = new QPushButton(text, this);
    pButton->setObjectName(QString("button%1").arg(id));
    pButton->setGeometry(DluRect(x, y, w, h));
    // With auto-default off on every button, Enter in an edit presses no button.
    pButton->setAutoDefault(false);
    // Bind and the connects look buttons up here by id, so each button must be added before it is
    // bound.
    m_Buttons[id] = pButton;
    return pButton;
}

QLineEdit* CDlgMarkArea::AddEdit(int id, int x, int y, int w, int h)
{
    auto* pEdit = new QLineEdit(this);
    pEdit->setObjectName(QString("edit%1").arg(id));
    pEdit->setGeometry(DluRect(x, y, w, h));
    m_Edits[id] = pEdit;
    return pEdit;
}

void CDlgMarkArea::AddLabel(const char* text, int x, int y)
{
    auto* pLabel = new QLabel(text, this);
    // Every label gets the same 45 x 10 size.
    pLabel->setGeometry(DluRect(x, y, 45, 10));
}

void CDlgMarkArea::Bind(int id, std::function<void()> command, bool bReadFields)
{
    // The controls are refreshed after every command, including those that do not read the edits
    // first.
    connect(m_Buttons[id], &QPushButton::clicked, this, [this, command = std::move(command), bReadFields] {
        if (bReadFields && !ReadFields())
            return;
        command();
        UpdateControls();
    });
}

void CDlgMarkArea::OnListClick(int row)
{
    // A refused edit keeps the current row and stops the click from reaching the model.
    if (!ReadFields())
        return;
    m_Model.OnListClick(row);
    ShowFields();
}

void CDlgMarkArea::ShowFields()
{
    for (const CAreaField& field : kAreaFields)
        ShowDoubleEdit(m_Edits[field.m_Id], field.m_pValue(m_Model.m_EditArea));
    ShowDoubleEdit(m_Edits[ID_STEP], m_Model.m_Step);
    ShowIntEdit(m_Edits[ID_COLS], m_Model.m_ColCnt);
    ShowIntEdit(m_Edits[ID_ROWS], m_Model.m_RowCnt);
    m_pAllAreaBox->setChecked(m_Model.m_bAllArea);
}

bool CDlgMarkArea::ReadFields()
{
    // Values are parsed into copies, so a read that stops part way changes nothing in the model.
    CMarkArea area = m_Model.m_EditArea;
    double step = m_Model.m_Step;
    int cols = m_Model.m_ColCnt;
    int rows = m_Model.m_RowCnt;
    for (const CAreaField& field : kAreaFields)
        if (!ReadDoubleEdit(m_Edits[field.m_Id], field.m_pValue(area), field.m_pRange))
            return false;
    if (!ReadDoubleEdit(m_Edits[ID_STEP], step) || !ReadIntEdit(m_Edits[ID_COLS], cols) ||
        !ReadIntEdit(m_Edits[ID_ROWS], rows))
        return false;
    m_Model.m_EditArea = area;
    m_Model.m_Step = step;
    m_Model.m_ColCnt = cols;
    m_Model.m_RowCnt = rows;
    // The all-areas box is copied only when every edit has been accepted.
    m_Model.m_bAllArea = m_pAllAreaBox->isChecked();
    return true;
}

void CDlgMarkArea::UpdateControls()
{
    std::vector<CAreaListRow> rows;
    m_Model.GetMgr()->FillAreaList(rows);
    // The table is filled from the manager's list, with the model's current row passed along.
    FillTableRows(m_pList, rows, m_Model.GetCurRow());
    ShowFields();
}

void CDlgMarkArea::accept()
{
    // The dialog closes only when the model's OnOK agrees; otherwise it stays open.
    if (m_Model.OnOK())
        QDialog::accept();
}

void CDlgMarkArea::reject()
{
    // Cancel always closes, after the model's OnCancel has run.
    m_Model.OnCancel();
    QDialog::reject();
}
