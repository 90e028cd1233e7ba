/*
 * Builds a modal component-manager dialog: a five-column table of components, edits for the
 * component being edited, circle and square radio buttons, and a column of command buttons.
 * Commands that need the typed values read the edits into the model's m_Edit first and stop if any
 * value fails to parse. After each command the table and the shape controls are rebuilt from the
 * model. UpdateShapeCtrls always ends by rewriting the edits from m_Edit. exec shows nothing when
 * the model is not open, and reject calls OnCancel only in that open state.
 */
#include "production/ui/dlgobjcomponent.h"

#include "core/ui/tablerows.h"
#include "marking/ui/editfield.h"
#include "platform/system/uiservices.h"
#include "production/ui/dlgobjcomponentarr.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The widgets' object names are built from these numbers, for example "button1114" for the new
// button. ID_CANCEL is 2.
enum ControlId {
    ID_LIST = 1116, ID_CENTER_X = 1073, ID_CENTER_Y = 1074, ID_WIDTH = 1075, ID_HEIGHT = 1076, ID_CIRCLE = 1071,
    ID_RECT = 1077, ID_ANGLE = 1158, ID_ADD = 1114, ID_DEL = 1072, ID_APPLY = 1115, ID_ARRAY = 1080,
    ID_ZOOM_OUT = 1101, ID_ZOOM_IN = 1102, ID_OK = 1048, ID_CANCEL = 2, ID_WIDTH_LABEL = 1161, ID_HEIGHT_LABEL = 1162,
};

}  // namespace

CDlgObjComponent::CDlgObjComponent(CObjComponentMgr* pMgr, QWidget* pParent,
                                   CObjComponentDlgModel::ConfirmDiscard confirm)
    : QDialog(pParent),
      m_Model(pMgr, confirm ? std::move(confirm) : [] { return GetUiServices().ConfirmCloseDrawing(); })
{
    setObjectName("dlg330");
    setWindowTitle("元件管理");
    setModal(true);

    m_pList = new QTableWidget(0, 5, this);
    m_pList->setObjectName(QString("list%1").arg(ID_LIST));
    m_pList->setHorizontalHeaderLabels({"序号", "坐标X", "坐标Y", "宽度", "高度"});
    m_pList->setColumnWidth(0, 50);
    for (int c = 1; c < 5; ++c)
        m_pList->setColumnWidth(c, 60);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setShowGrid(true);
    m_pList->verticalHeader()->hide();

    auto* pFields = new QGridLayout;
    const std::pair<int, const char*> edits[] = {
        {ID_CENTER_X, "中心X"}, {ID_CENTER_Y, "中心Y"}, {ID_WIDTH, "宽度"}, {ID_HEIGHT, "高度"}, {ID_ANGLE, "默认角度"}};
    int row = 0;
    for (const auto& [id, text] : edits) {
        auto* pLabel = new QLabel(text, this);
        auto* pEdit = new QLineEdit(this);
        pEdit->setObjectName(QString("edit%1").arg(id));
        m_Edits[id] = pEdit;
        if (id == ID_WIDTH) {
            m_pWidthLabel = pLabel;
            pLabel->setObjectName(QString("label%1").arg(ID_WIDTH_LABEL));
        } else if (id == ID_HEIGHT) {
            m_pHeightLabel = pLabel;
            pLabel->setObjectName(QString("label%1").arg(ID_HEIGHT_LABEL));
        }
        pFields->addWidget(pLabel, row, 0);
        pFields->addWidget(pEdit, row++, 1);
    }
    // The default-angle edit is only displayed: it is disabled, and ReadFields never reads it.
    m_Edits[ID_ANGLE]->setEnabled(false);
    m_pCircle = new QRadioButton("圆形", this);
    m_pCircle->setObjectName(QString("radio%1").arg(ID_CIRCLE));
    m_pRect = new QRadioButton("方形", this);
    m_pRect->setObjectName(QString("radio%1").arg(ID_RECT));
    pFields->addWidget(m_pCircle, row, 0);
    pFields->addWidget(m_pRect, row, 1);

    auto* pButtons = new QVBoxLayout;
    const std::pair<int, const char*> buttons[] = {
        {ID_ADD, "新建"},      {ID_DEL, "删除选中"},  {ID_APPLY, "修改选中"}, {ID_ARRAY, "阵列信息"},
        {ID_ZOOM_OUT, "缩小观察"}, {ID_ZOOM_IN, "放大观察"}, {ID_OK, "确定"},      {ID_CANCEL, "取消"}};
    for (const auto& [id, text] : buttons)
        pButtons->addWidget(AddButton(id, text));

    auto* pLayout = new QHBoxLayout(this);
    pLayout->addWidget(m_pList, 1);
    pLayout->addLayout(pFields);
    pLayout->addLayout(pButtons);

    // The last argument decides whether the edits are read first. Only "修改选中" needs the typed
    // values before its command runs.
    Bind(ID_ADD, [this] { m_Model.OnAdd(); }, false);
    Bind(ID_DEL, [this] { m_Model.OnDelete(); }, false);
    Bind(ID_APPLY, [this] { m_Model.ApplyEdit(); }, true);
    Bind(ID_ZOOM_OUT, [this] { m_Model.OnZoomOut(); }, false);
    Bind(ID_ZOOM_IN, [this] { m_Model.OnZoomIn(); }, false);
    connect(m_Buttons[ID_ARRAY], &QPushButton::clicked, this, [this] { OnArray(); });
    connect(m_Buttons[ID_OK], &QPushButton::clicked, this, &CDlgObjComponent::accept);
    connect(m_Buttons[ID_CANCEL], &QPushButton::clicked, this, &CDlgObjComponent::reject);
    // Only mouse clicks on a cell reach OnSelChanged.
    connect(m_pList, &QTableWidget::cellClicked, this, [this](int, int) { OnSelChanged(); });
    connect(m_pCircle, &QRadioButton::clicked, this, [this] { OnShape(true); });
    connect(m_pRect, &QRadioButton::clicked, this, [this] { OnShape(false); });

    // The table is filled only when the model's OnInitDialog succeeds.
    if (m_Model.OnInitDialog())
        RefreshList();
}

// When the model is not open, the dialog is never shown and the result is Rejected straight away.
int CDlgObjComponent::exec() { return m_Model.IsOpen() ? QDialog::exec() : QDialog::Rejected; }

QPushButton* CDlgObjComponent::AddButton(int id, const char* text)
{
    auto* pButton = new QPushButton(text, this);
    pButton->setObjectName(QString("button%1").arg(id));
    pButton->setAutoDefault(false);
    m_Buttons[id] = pButton;
    return pButton;
}

void CDlgObjComponent::Bind(int id, std::function<void()> command, bool bReadFields)
{
    connect(m_Buttons[id], &QPushButton::clicked, this, [this, command = std::move(command), bReadFields] {
        // A field that fails to parse cancels both the command and the list refresh.
        if (bReadFields && !ReadFields())
            return;
        command();
        RefreshList();
    });
}

void CDlgObjComponent::OnSelChanged()
{
    // Typed values are saved into m_Edit before the model switches rows. A bad value blocks the
    // switch.
    if (!ReadFields())
        return;
    const QList<QTableWidgetItem*> sel = m_pList->selectedItems();
    // An empty selection is passed as row −1.
    m_Model.OnSelChanged(sel.isEmpty() ? -1 : sel.front()->row());
    UpdateShapeCtrls();
}

void CDlgObjComponent::OnShape(bool bCircle)
{
    if (!ReadFields())
        return;
    m_Model.OnCircle(bCircle);
    UpdateShapeCtrls();
}

void CDlgObjComponent::OnArray()
{
    CDlgObjComponentArr dlg(m_Model.GetMgr(), this);
    dlg.exec();
    // The array dialog works on the same manager, so the table is rebuilt once it closes.
    RefreshList();
}

void CDlgObjComponent::RefreshList()
{
    FillTableRows(m_pList, m_Model.GetRows(), m_Model.GetSelRow());
    UpdateShapeCtrls();
}

void CDlgObjComponent::UpdateShapeCtrls()
{
    const bool bCircle = m_Model.m_Edit.IsCircle();
    m_pCircle->setChecked(bCircle);
    m_pRect->setChecked(!bCircle);
    m_pWidthLabel->setText(QString::fromStdString(m_Model.GetWidthLabel()));
    m_pHeightLabel->setVisible(m_Model.IsHeightShown());
    m_Edits[ID_HEIGHT]->setVisible(m_Model.IsHeightShown());
    // This overwrites the edits with m_Edit's values, discarding any typing that has not been read
    // yet.
    ShowFields();
}

void CDlgObjComponent::ShowFields()
{
    const CObjComponent& edit = m_Model.m_Edit;
    ShowDoubleEdit(m_Edits[ID_CENTER_X], edit.GetBasePt().x);
    ShowDoubleEdit(m_Edits[ID_CENTER_Y], edit.GetBasePt().y);
    ShowDoubleEdit(m_Edits[ID_WIDTH], edit.GetSize().w);
    ShowDoubleEdit(m_Edits[ID_HEIGHT], edit.GetSize().h);
    ShowDoubleEdit(m_Edits[ID_ANGLE], m_Model.m_DefaultAngle);
}

bool CDlgObjComponent::ReadFields()
{
    // Values are read into copies and written to m_Edit only if all four parse, so a failure
    // leaves m_Edit unchanged. The height edit is read even while it is hidden.
    Dbxy center = m_Model.m_Edit.GetBasePt();
    DbSize size = m_Model.m_Edit.GetSize();
    if (!ReadDoubleEdit(m_Edits[ID_CENTER_X], center.x) || !ReadDoubleEdit(m_Edits[ID_CENTER_Y], center.y) ||
        !ReadDoubleEdit(m_Edits[ID_WIDTH], size.w) || !ReadDoubleEdit(m_Edits[ID_HEIGHT], size.h))
        return false;
    m_Model.m_Edit.SetBasePt(center);
    m_Model.m_Edit.SetSize(size);
    return true;
}

void CDlgObjComponent::accept()
{
    // A value that fails to parse keeps the dialog open, and OnOK is not called.
    if (!ReadFields())
        return;
    m_Model.OnOK();
    QDialog::accept();
}

void CDlgObjComponent::reject()
{
    // The model is cancelled only while it is open; the dialog is rejected either way.
    if (m_Model.IsOpen())
        m_Model.OnCancel();
    QDialog::reject();
}
