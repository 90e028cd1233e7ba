/*
 * Builds the variable-text pane and keeps m_Vs, its own copy of a string object's variable set, in
 * step with the controls and the object. SetObj or ShowSelection loads the object into m_Vs and
 * the controls. The item buttons change m_Vs through the item dialogs, rebuild the table with
 * FillList and write the set back with Apply. Apply records one undo step from the parameters
 * taken before and after StoreToObj. m_SelIdx follows the selected row and is reset to -1 on every
 * rebuild, so code that keeps a selection must set it again afterwards. Every modal dialog here
 * runs through ExecDialog.
 */
#include "objects/ui/dlgvariablestring.h"

#include "objects/commandmodifi.h"
#include "objects/fonttype.h"
#include "objects/markobjpropertiemgr.h"
#include "objects/objcontainer.h"
#include "objects/objstring.h"
#include "objects/objtxt.h"
#include "objects/ui/dlgfill.h"
#include "objects/ui/dlgfontset.h"
#include "objects/ui/dlgvalstr.h"
#include "objects/ui/qtcombolist.h"
#include "platform/system/uiservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {
// The object name carries the resource number as "button<id>", which is how the tests find each
// button.
QPushButton* MakeButton(const char* text, int id)
{
    auto* pButton = new QPushButton(text);
    pButton->setObjectName(QString("button%1").arg(id));
    return pButton;
}
}  // namespace

CDlgVariableString::CDlgVariableString(QWidget* pParent) : CDlgPane(pParent)
{
    m_pTypeCombo = new QComboBox;
    m_pTypeCombo->setObjectName("combo1033");
    m_pFontCombo = new QComboBox;
    m_pFontCombo->setObjectName("combo1015");
    auto* pFontDlg = MakeButton("字体", 1021);
    auto* pFill = MakeButton("填充", 1022);
    auto* pApply = MakeButton("应用", 1014);
    m_pText = new QPlainTextEdit;
    m_pText->setObjectName("edit1005");
    m_pVariable = new QCheckBox("变量文本");
    m_pVariable->setObjectName("check1006");
    m_pList = new QTableWidget(0, 2);
    m_pList->setObjectName("list1007");
    m_pList->setHorizontalHeaderLabels({"类型", "内容"});
    m_pList->setColumnWidth(0, 50);
    m_pList->setColumnWidth(1, 90);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setShowGrid(true);
    m_pList->verticalHeader()->hide();
    m_pUp = MakeButton("前移", 1011);
    m_pDown = MakeButton("后移", 1012);
    m_pAdd = MakeButton("增加", 1008);
    m_pItemType = new QComboBox;
    m_pItemType->setObjectName("combo1013");
    // Rows are added from TYPE_FIXED to TYPE_TIME in order, and OnAdd passes the chosen row
    // straight to RunItemDialog as the type value.
    for (int type = CValStrBase::TYPE_FIXED; type <= CValStrBase::TYPE_TIME; ++type)
        m_pItemType->addItem(QString::fromStdString(CValStrBase::GetTypeDisplayName(type)));
    m_pModify = MakeButton("修改", 1010);
    m_pDelete = MakeButton("删除", 1009);

    auto* pGrid = new QGridLayout(this);
    auto* pFontLabel = new QLabel("字体");
    pFontLabel->setObjectName("label1030");
    pGrid->addWidget(pFontLabel, 0, 0);
    pGrid->addWidget(m_pTypeCombo, 0, 1);
    pGrid->addWidget(m_pFontCombo, 0, 2);
    pGrid->addWidget(pFontDlg, 1, 0);
    pGrid->addWidget(pFill, 1, 1);
    pGrid->addWidget(pApply, 1, 2);
    pGrid->addWidget(m_pText, 2, 0, 1, 3);
    pGrid->addWidget(m_pVariable, 3, 0, 1, 3);
    pGrid->addWidget(m_pList, 4, 0, 1, 3);
    pGrid->addWidget(m_pUp, 5, 0);
    pGrid->addWidget(m_pDown, 5, 1);
    pGrid->addWidget(m_pAdd, 6, 0);
    pGrid->addWidget(m_pItemType, 6, 1, 1, 2);
    pGrid->addWidget(m_pModify, 7, 0);
    pGrid->addWidget(m_pDelete, 7, 1);

    // clicked is emitted by user clicks and click(), not by setChecked, so SetObj and Clear set
    // the box without coming back here; they call Refresh themselves.
    connect(m_pVariable, &QCheckBox::clicked, this, &CDlgVariableString::OnVariableChecked);
    connect(m_pTypeCombo, &QComboBox::currentIndexChanged, this, &CDlgVariableString::OnTypeCombo);
    connect(m_pFontCombo, &QComboBox::currentIndexChanged, this, &CDlgVariableString::OnFontCombo);
    // FillList blocks this signal while rebuilding, so a rebuild leaves m_SelIdx at the -1 it
    // sets.
    connect(m_pList, &QTableWidget::itemSelectionChanged, this, &CDlgVariableString::OnListClick);
    connect(m_pAdd, &QPushButton::clicked, this, &CDlgVariableString::OnAdd);
    connect(m_pModify, &QPushButton::clicked, this, &CDlgVariableString::OnModify);
    connect(m_pDelete, &QPushButton::clicked, this, &CDlgVariableString::OnDelete);
    connect(m_pUp, &QPushButton::clicked, this, &CDlgVariableString::OnMoveUp);
    connect(m_pDown, &QPushButton::clicked, this, &CDlgVariableString::OnMoveDown);
    connect(pFontDlg, &QPushButton::clicked, this, &CDlgVariableString::OnFont);
    connect(pFill, &QPushButton::clicked, this, &CDlgVariableString::OnFill);
    connect(pApply, &QPushButton::clicked, this, &CDlgVariableString::Apply);
    // Fills the combos and disables the item controls before any object is shown; the table is
    // empty because m_Vs is still default.
    Refresh();
}

int CDlgVariableString::ExecDialog(QDialog& dlg) { return dlg.exec(); }

void CDlgVariableString::showEvent(QShowEvent* pEvent)
{
    CDlgPane::showEvent(pEvent);
    // Each time the pane is shown it reloads from the drawing's selection, replacing m_Vs and the
    // text box with the object's stored values.
    ShowSelection();
}

CObjString* CDlgVariableString::StringObj() const { return dynamic_cast<CObjString*>(m_Obj.GetPtr()); }

void CDlgVariableString::SetObj(const Sptr<CObjBase>& obj)
{
    // Any object that is not a CObjString clears the pane instead of being held.
    if (!dynamic_cast<CObjString*>(obj.GetPtr())) {
        Clear();
        return;
    }
    m_Obj = obj;
    CObjString* pString = StringObj();
    // Points the shared font manager at the object's font type and name before Refresh refills
    // both combos from that manager.
    GetFontTypeMgr().SelectFont(pString->GetFontType(), pString->GetFontName());
    // Item edits change only m_Vs until Apply writes it back to the object.
    pString->GetVariableString(m_Vs);
    m_pVariable->setChecked(m_Vs.IsVariable());
    m_pText->setPlainText(QString::fromStdString(m_Vs.GetText()));
    m_SelIdx = -1;
    Refresh();
}

void CDlgVariableString::Clear()
{
    // With no object held, every handler that checks StringObj returns at once.
    m_Obj = Sptr<CObjBase>();
    m_Vs = CVariableString();
    m_SelIdx = -1;
    m_pVariable->setChecked(false);
    m_pText->setPlainText("");
    Refresh();
}

void CDlgVariableString::ShowSelection()
{
    const CObjList& drawing = GetObjContainer().GetObjVec();
    if (drawing.GetSelCount() == 1)
        SetObj(drawing.GetFirstSelObj());
    else
        Clear();
}

void CDlgVariableString::Refresh()
{
    // The flag decides which half is editable: the item table and its buttons when variable, the
    // plain text box otherwise.
    const bool bVariable = m_pVariable->isChecked();
    for (QWidget* pItemCtrl : std::initializer_list<QWidget*>{m_pList, m_pAdd, m_pDelete, m_pModify, m_pUp,
                                                               m_pDown, m_pItemType})
        pItemCtrl->setEnabled(bVariable);
    m_pText->setEnabled(!bVariable);
    // CQtComboList blocks the combo's signals while the manager fills it, so refilling calls
    // neither OnTypeCombo nor OnFontCombo.
    CQtComboList types(m_pTypeCombo);
    GetFontTypeMgr().FillTypeCombo(types);
    CQtComboList fonts(m_pFontCombo);
    GetFontTypeMgr().FillFontCombo(fonts);
    FillList();
}

void CDlgVariableString::FillList()
{
    std::vector<std::pair<std::string, std::string>> rows;
    m_Vs.FillList(rows);
    const QSignalBlocker block(m_pList);
    m_pList->clearSelection();
    // One row per pair from m_Vs.FillList, with the pair's first string in column 0 and its second
    // in column 1.
    m_pList->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        for (int col = 0; col < 2; ++col) {
            auto* pCell = new QTableWidgetItem(QString::fromStdString(col == 0 ? rows[i].first : rows[i].second));
            pCell->setTextAlignment(Qt::AlignCenter);
            m_pList->setItem(i, col, pCell);
        }
    }
    // The rebuilt rows carry no selection, so the index is reset to match; MoveSelItem sets it
    // again afterwards.
    m_SelIdx = -1;
}

void CDlgVariableString::OnVariableChecked() { Refresh(); }

void CDlgVariableString::OnTypeCombo(int idx)
{
    // A new font type changes which fonts the manager lists, so the font combo is refilled for
    // that type.
    GetFontTypeMgr().SetCurTypeIndex(idx);
    CQtComboList fonts(m_pFontCombo);
    GetFontTypeMgr().FillFontCombo(fonts);
}

// Only the manager's current font changes; the object takes it on the next Apply through
// SetCurFont.
void CDlgVariableString::OnFontCombo(int idx) { GetFontTypeMgr().SetCurFontIndex(idx); }

void CDlgVariableString::OnListClick()
{
    const QList<QTableWidgetSelectionRange> ranges = m_pList->selectedRanges();
    // Selection is single-row, so the top row of the first range is the selected row, or -1 when
    // nothing is selected.
    m_SelIdx = ranges.isEmpty() ? -1 : ranges.front().topRow();
}

bool CDlgVariableString::RunItemDialog(int type, bool bAdd)
{
    // The dialog edits m_Vs in place through its reference; when adding, the index picks no edited
    // item, and when editing it names the row to change.
    std::unique_ptr<QDialog> pDlg;
    switch (type) {
    case CValStrBase::TYPE_FIXED: pDlg = std::make_unique<CDlgValStrFixed>(m_Vs, bAdd, m_SelIdx, this); break;
    case CValStrBase::TYPE_SN: pDlg = std::make_unique<CDlgValStrSN>(m_Vs, bAdd, m_SelIdx, this); break;
    case CValStrBase::TYPE_DATE: pDlg = std::make_unique<CDlgValStrDate>(m_Vs, bAdd, m_SelIdx, this); break;
    case CValStrBase::TYPE_TIME: pDlg = std::make_unique<CDlgValStrTime>(m_Vs, bAdd, m_SelIdx, this); break;
    // An unknown type opens nothing and reports no change.
    default: return false;
    }
    return ExecDialog(*pDlg) == QDialog::Accepted;
}

void CDlgVariableString::OnAdd()
{
    if (!StringObj())
        return;
    // The combo row is the type; on OK the table is rebuilt from m_Vs and the whole set is applied
    // as one undo step.
    if (RunItemDialog(m_pItemType->currentIndex(), true)) {
        FillList();
        Apply();
    }
}

void CDlgVariableString::OnModify()
{
    // A valid selected row is required, and the row's stored type, not the combo, chooses the
    // dialog.
    if (!StringObj() || !m_Vs.IsValidIndex(m_SelIdx))
        return;
    if (RunItemDialog(m_Vs.GetItemType(m_SelIdx), false)) {
        FillList();
        Apply();
    }
}

void CDlgVariableString::OnDelete()
{
    if (!StringObj())
        return;
    // Apply records the removal before FillList rebuilds the table and drops the selection.
    m_Vs.RemoveItem(m_SelIdx);
    Apply();
    FillList();
}

void CDlgVariableString::MoveSelItem(int delta)
{
    if (!StringObj())
        return;
    // With rows A, B and row 1 selected, OnMoveUp gives target 0; with row 0 selected it gives -1,
    // which fails IsValidIndex, so nothing moves.
    const int target = m_SelIdx + delta;
    if (!m_Vs.IsValidIndex(m_SelIdx) || !m_Vs.IsValidIndex(target))
        return;
    m_Vs.SwapItems(m_SelIdx, target);
    FillList();
    Apply();
    // FillList reset m_SelIdx to -1, so the moved item's new row is set and selected again,
    // letting repeated clicks keep moving the same item.
    m_SelIdx = target;
    m_pList->selectRow(target);
    m_pList->setFocus();
}

void CDlgVariableString::StoreToObj()
{
    std::string text = m_pText->toPlainText().toStdString();
    // An empty text box is stored as "TEXT" rather than as an empty text.
    if (text.empty())
        text = "TEXT";
    m_Vs.SetText(text);
    m_Vs.SetVariable(m_pVariable->isChecked());
    // Every caller has checked StringObj first.
    StringObj()->SetVariableString(m_Vs);
    // Gives the object the font currently chosen in the manager, which is how a combo choice
    // reaches the object.
    StringObj()->SetCurFont();
}

void CDlgVariableString::Apply()
{
    CObjString* pString = StringObj();
    if (!pString)
        return;
    // Copied before StoreToObj changes them, so old and new bracket the whole edit and one undo
    // restores text, flag and items together.
    const CStringPar old = pString->GetStringPar();
    StoreToObj();
    RecordStringEdit(m_Obj, old, pString->GetStringPar());
    AfterChange();
}

void CDlgVariableString::OnFont()
{
    // Only a text object has layout parameters, so a barcode string object opens no dialog.
    auto* pTxt = dynamic_cast<CObjTxt*>(m_Obj.GetPtr());
    if (!pTxt)
        return;
    CDlgFontSet dlg(m_Obj, pTxt->GetFontPar(), this);
    // The pane records nothing itself here; it only repaints after OK.
    if (ExecDialog(dlg) == QDialog::Accepted)
        AfterChange();
}

void CDlgVariableString::OnFill()
{
    if (!StringObj())
        return;
    // The dialog starts from the object's current fill settings.
    CDlgFill dlg(m_Obj->GetFillPar(), this);
    if (ExecDialog(dlg) == QDialog::Accepted)
        AfterChange();
}

void CDlgVariableString::AfterChange()
{
    GetUiServices().RefreshView();
    // The property manager is a global that may be null; then only the view is refreshed.
    if (g_pMarkObjPropertieMgr)
        g_pMarkObjPropertieMgr->RefreshPane();
}
