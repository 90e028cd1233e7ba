/*
 * Shows property groups as a two-column tree whose value column holds one editor widget per line,
 * kept in m_Editors by line. Render rebuilds the whole tree from m_Groups, either nested or as one
 * caption-sorted list, and recreates every editor each time. Editors call CommitValue, which
 * converts and range-checks a value, stores it in the line and emits PropertyChanged. ShowValue
 * writes a line's value back into its editor with signals blocked. Each item stores its line's
 * pointer, so the current item maps back to a line.
 */
#include "core/ui/propertygridctrl.h"

#include "core/filemgr.h"
#include "core/tipmsg.h"
#include "platform/system/uiservices.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Holds each item's line pointer as an integer in column 0.
constexpr int kLineRole = Qt::UserRole;

QString ToQ(const std::string& s) { return QString::fromStdString(s); }

// C locale with 15 significant digits: 0.1 prints as "0.1" and 1e20 as "1e+20", whatever the
// system's decimal separator.
QString FormatDouble(double v) { return QLocale::c().toString(v, 'g', 15); }

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The value text of a line, as a drop-down or text field shows it.
QString ValueText(const CPropValue& value)
{
    switch (GetPropType(value)) {
    case PROP_INT: return QString::number(std::get<int>(value));
    case PROP_DOUBLE: return FormatDouble(std::get<double>(value));
    case PROP_TEXT: return ToQ(std::get<std::string>(value));
    case PROP_BOOL: return std::get<bool>(value) ? "True" : "False";
    // Colours show as their COLORREF number: RGB(255, 0, 0) is 255 and RGB(0, 0, 255) is 16711680.
    case PROP_COLOR: return QString::number(std::get<COLORREF>(value));
    }
    return {};
}

// A typed text (an option, or what was typed into a drop-down) as a value of the line's kind.
CPropValue ValueFromText(PropType type, const QString& text)
{
    const std::string s = text.toStdString();
    switch (type) {
    // The double from TextToDouble is truncated toward zero for int lines, so 2.9 gives 2 and -2.9
    // gives -2.
    case PROP_INT: return static_cast<int>(TextToDouble(s));
    case PROP_DOUBLE: return TextToDouble(s);
    // "True" in any letter case counts as true, as does any text that TextToDouble reads as
    // non-zero.
    case PROP_BOOL: return text.compare("True", Qt::CaseInsensitive) == 0 || TextToDouble(s) != 0.0;
    case PROP_COLOR: return static_cast<COLORREF>(TextToDouble(s));
    case PROP_TEXT: break;
    }
    return s;
}

// Depth-first, in sub-item order, with nested groups included. Group nodes themselves are left
// out.
void CollectLines(CPropertyGridProperty* pProp, std::vector<CPropertyGridProperty*>& lines)
{
    if (!pProp->IsGroup()) {
        lines.push_back(pProp);
        return;
    }
    for (size_t i = 0; i < pProp->GetSubItemsCount(); ++i)
        CollectLines(pProp->GetSubItem(i), lines);
}

CPropertyGridProperty* LineOf(QTreeWidgetItem* pItem)
{
    if (!pItem)
        return nullptr;
    // Reverses the cast made when the item was built. An item without the role reads as 0, which
    // is null.
    return reinterpret_cast<CPropertyGridProperty*>(pItem->data(0, kLineRole).value<quintptr>());
}

void ShowColor(QPushButton* pButton, COLORREF color)
{
    QColor c = ToQColor(color);
    QPixmap swatch(14, 14);
    swatch.fill(c);
    pButton->setIcon(QIcon(swatch));
    // The text is the colour as #RRGGBB in capitals: RGB(255, 128, 0) shows "#FF8000".
    pButton->setText(c.name().toUpper());
}

}  // namespace

CPropertyGridCtrl::CPropertyGridCtrl(QWidget* pParent) : QWidget(pParent)
{
    m_pTree = new QTreeWidget;
    m_pTree->setObjectName("propertyTree");
    m_pTree->setColumnCount(2);
    m_pTree->setHeaderHidden(true);
    m_pTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view edits nothing itself. Values change only through the editor widgets in column 1.
    m_pTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_pTree->header()->setStretchLastSection(true);
    m_pTree->setColumnWidth(0, 150);

    m_pDescription = new QLabel;
    m_pDescription->setObjectName("propertyDescription");
    m_pDescription->setWordWrap(true);
    m_pDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pDescription->setMinimumHeight(56);
    m_pDescription->setFrameShape(QFrame::StyledPanel);
    m_pDescription->setTextFormat(Qt::PlainText);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(2);
    pLayout->addWidget(m_pTree, 1);
    pLayout->addWidget(m_pDescription);

    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &CPropertyGridCtrl::ShowDescription);
}

void CPropertyGridCtrl::AddProperty(CPropertyGridProperty* pGroup)
{
    m_Groups.push_back(pGroup);
    // Each added group re-renders the whole tree, so adding n groups builds the first group's
    // editors n times.
    Render();
}

void CPropertyGridCtrl::RemoveAll()
{
    DropEditors();
    m_pTree->clear();
    m_Groups.clear();
    m_pDescription->clear();
}

void CPropertyGridCtrl::ExpandAll() { m_pTree->expandAll(); }

void CPropertyGridCtrl::SetAlphabeticMode(bool bAlphabetic)
{
    if (bAlphabetic == m_bAlphabetic)
        return;
    m_bAlphabetic = bAlphabetic;
    Render();
}

// The editors go with the tree items (deleted later by the view); blocking them first keeps a focused editor
// from reporting its value for a line that is about to be deleted.
void CPropertyGridCtrl::DropEditors()
{
    for (auto& [pProp, pEditor] : m_Editors) {
        pEditor->blockSignals(true);
        // Children are blocked as well, because a combo box's own line edit sends editingFinished
        // even while the combo is blocked.
        for (QObject* pChild : pEditor->findChildren<QObject*>())
            pChild->blockSignals(true);
    }
    // With the map empty, CommitValue and ShowValue ignore every line until new editors are made.
    m_Editors.clear();
}

void CPropertyGridCtrl::Render()
{
    DropEditors();
    m_pTree->clear();
    if (m_bAlphabetic) {
        std::vector<CPropertyGridProperty*> lines;
        for (CPropertyGridProperty* pGroup : m_Groups)
            CollectLines(pGroup, lines);
        // stable_sort keeps lines with equal captions in group order. The comparison follows the
        // system locale, not byte order.
        std::stable_sort(lines.begin(), lines.end(), [](CPropertyGridProperty* a, CPropertyGridProperty* b) {
            return QString::localeAwareCompare(ToQ(a->GetName()), ToQ(b->GetName())) < 0;
        });
        for (CPropertyGridProperty* pLine : lines)
            AddLineItem(nullptr, pLine);
    } else {
        for (CPropertyGridProperty* pGroup : m_Groups) {
            if (pGroup->IsGroup())
                AddGroupItems(nullptr, pGroup);
            else
                AddLineItem(nullptr, pGroup);
        }
    }
    m_pTree->expandAll();
}

void CPropertyGridCtrl::AddGroupItems(QTreeWidgetItem* pParent, CPropertyGridProperty* pGroup)
{
    auto* pItem = pParent ? new QTreeWidgetItem(pParent) : new QTreeWidgetItem(m_pTree);
    pItem->setText(0, ToQ(pGroup->GetName()));
    pItem->setData(0, kLineRole, QVariant::fromValue(reinterpret_cast<quintptr>(pGroup)));
    QFont font = pItem->font(0);
    font.setBold(true);
    pItem->setFont(0, font);
    // Group rows span both columns and get no editor, so they never enter m_Editors and
    // CommitValue ignores them.
    pItem->setFirstColumnSpanned(true);
    for (size_t i = 0; i < pGroup->GetSubItemsCount(); ++i) {
        CPropertyGridProperty* pSub = pGroup->GetSubItem(i);
        if (pSub->IsGroup())
            AddGroupItems(pItem, pSub);
        else
            AddLineItem(pItem, pSub);
    }
}

void CPropertyGridCtrl::AddLineItem(QTreeWidgetItem* pParent, CPropertyGridProperty* pProp)
{
    auto* pItem = pParent ? new QTreeWidgetItem(pParent) : new QTreeWidgetItem(m_pTree);
    pItem->setText(0, ToQ(pProp->GetName()));
    pItem->setToolTip(0, ToQ(pProp->GetDescription()));
    pItem->setData(0, kLineRole, QVariant::fromValue(reinterpret_cast<quintptr>(pProp)));
    QWidget* pEditor = MakeEditor(pProp);
    // Registered first because ShowValue finds the editor only through m_Editors.
    m_Editors[pProp] = pEditor;
    m_pTree->setItemWidget(pItem, 1, pEditor);
    ShowValue(pProp);
}

QWidget* CPropertyGridCtrl::MakeEditor(CPropertyGridProperty* pProp)
{
    // Options take precedence over the value's kind: an int line with options gets a drop-down,
    // not a spin box.
    if (!pProp->GetOptions().empty())
        return MakeOptionEditor(pProp);
    switch (GetPropType(pProp->GetValue())) {
    case PROP_INT:
    case PROP_DOUBLE: return MakeNumberEditor(pProp);
    case PROP_BOOL: {
        auto* pCheck = new QCheckBox;
        pCheck->setEnabled(pProp->IsAllowEdit());
        connect(pCheck, &QCheckBox::toggled, this, [this, pProp](bool bOn) { CommitValue(pProp, bOn); });
        return pCheck;
    }
    case PROP_COLOR: return MakeColorEditor(pProp);
    case PROP_TEXT: break;
    }
    return MakeTextEditor(pProp);
}

QWidget* CPropertyGridCtrl::MakeOptionEditor(CPropertyGridProperty* pProp)
{
    auto* pCombo = new QComboBox;
    for (const std::string& option : pProp->GetOptions())
        pCombo->addItem(ToQ(option));
    // An editable combo also accepts typed text besides the options, and that text commits on
    // editingFinished.
    pCombo->setEditable(pProp->IsAllowEdit());
    const PropType type = GetPropType(pProp->GetValue());
    // The line's kind is captured once here, and the combo's text is converted to it at each
    // commit.
    auto commit = [this, pProp, pCombo, type] { CommitValue(pProp, ValueFromText(type, pCombo->currentText())); };
    connect(pCombo, &QComboBox::activated, this, commit);
    if (QLineEdit* pEdit = pCombo->lineEdit())
        connect(pEdit, &QLineEdit::editingFinished, this, commit);
    return pCombo;
}

QWidget* CPropertyGridCtrl::MakeNumberEditor(CPropertyGridProperty* pProp)
{
    if (GetPropType(pProp->GetValue()) == PROP_INT) {
        auto* pSpin = new QSpinBox;
        // Uses the full int range so the spin box clamps nothing itself; ranges are checked in
        // CommitValue.
        pSpin->setRange(INT_MIN, INT_MAX);
        // Without keyboard tracking, valueChanged fires once typing ends (on Enter or focus loss),
        // not on each keystroke.
        pSpin->setKeyboardTracking(false);
        pSpin->setFrame(false);
        pSpin->setReadOnly(!pProp->IsAllowEdit());
        connect(pSpin, &QSpinBox::valueChanged, this, [this, pProp](int v) { CommitValue(pProp, v); });
        return pSpin;
    }
    auto* pEdit = new QLineEdit;
    pEdit->setFrame(false);
    pEdit->setReadOnly(!pProp->IsAllowEdit());
    connect(pEdit, &QLineEdit::editingFinished, this, [this, pProp, pEdit] {
        bool bOk = false;
        // The C locale accepts "1.5" and refuses "1,5" whatever the system locale. Infinite or NaN
        // results are refused by isfinite.
        double v = QLocale::c().toDouble(pEdit->text().trimmed(), &bOk);
        if (bOk && std::isfinite(v)) {
            CommitValue(pProp, v);
        } else {
            // The field is reset to the stored value before the message, so the bad text does not
            // stay.
            ShowValue(pProp);
            ShowInvalidParMsg(pProp->GetName());
        }
    });
    return pEdit;
}

QWidget* CPropertyGridCtrl::MakeTextEditor(CPropertyGridProperty* pProp)
{
    auto* pEdit = new QLineEdit;
    pEdit->setFrame(false);
    pEdit->setReadOnly(!pProp->IsAllowEdit());
    connect(pEdit, &QLineEdit::editingFinished, this,
            [this, pProp, pEdit] { CommitValue(pProp, pEdit->text().toStdString()); });
    return pEdit;
}

QWidget* CPropertyGridCtrl::MakeColorEditor(CPropertyGridProperty* pProp)
{
    auto* pButton = new QPushButton;
    pButton->setFlat(true);
    pButton->setStyleSheet("text-align: left");
    // A disabled button also cannot open its menu, so read-only colour lines offer no choice.
    pButton->setEnabled(pProp->IsAllowEdit());
    auto* pMenu = new QMenu(pButton);
    if (const std::optional<COLORREF>& autoColor = pProp->GetAutoColor()) {
        QPixmap swatch(14, 14);
        swatch.fill(ToQColor(*autoColor));
        const COLORREF color = *autoColor;
        connect(pMenu->addAction(QIcon(swatch), "默认"), &QAction::triggered, this,
                [this, pProp, color] { CommitValue(pProp, color); });
    }
    connect(pMenu->addAction("其他..."), &QAction::triggered, this, [this, pProp] {
        // The dialog opens at the line's current colour. Cancelling returns an invalid colour and
        // commits nothing.
        QColor c = QColorDialog::getColor(ToQColor(std::get<COLORREF>(pProp->GetValue())), this);
        if (c.isValid())
            CommitValue(pProp, RGB(c.red(), c.green(), c.blue()));
    });
    pButton->setMenu(pMenu);
    return pButton;
}

void CPropertyGridCtrl::ShowValue(CPropertyGridProperty* pProp)
{
    auto it = m_Editors.find(pProp);
    if (it == m_Editors.end())
        return;
    QWidget* pEditor = it->second;
    const CPropValue& value = pProp->GetValue();
    // Signals are blocked while the value is written, so showing a value never commits it back.
    QSignalBlocker blocker(pEditor);
    if (auto* pCombo = qobject_cast<QComboBox*>(pEditor)) {
        QString text = ValueText(value);
        // Exact text is tried first. For non-text lines, each option is then converted to the
        // line's kind and compared with the value.
        int idx = pCombo->findText(text);
        if (idx < 0 && GetPropType(value) != PROP_TEXT) {
            for (int i = 0; i < pCombo->count() && idx < 0; ++i)
                if (ValueFromText(GetPropType(value), pCombo->itemText(i)) == value)
                    idx = i;
        }
        // Index -1 leaves no option selected, and an editable combo then shows the value as typed
        // text.
        pCombo->setCurrentIndex(idx);
        if (idx < 0 && pCombo->isEditable())
            pCombo->setEditText(text);
    } else if (auto* pSpin = qobject_cast<QSpinBox*>(pEditor)) {
        pSpin->setValue(std::get<int>(value));
    } else if (auto* pCheck = qobject_cast<QCheckBox*>(pEditor)) {
        pCheck->setChecked(std::get<bool>(value));
    } else if (auto* pButton = qobject_cast<QPushButton*>(pEditor)) {
        ShowColor(pButton, std::get<COLORREF>(value));
    } else if (auto* pEdit = qobject_cast<QLineEdit*>(pEditor)) {
        pEdit->setText(ValueText(value));
        pEdit->setCursorPosition(0);
    }
}

void CPropertyGridCtrl::CommitValue(CPropertyGridProperty* pProp, const CPropValue& newValue)
{
    if (!m_Editors.count(pProp))
        return;
    const PropType type = GetPropType(pProp->GetValue());
    // A value of another kind is printed with ValueText and read back as the line's kind by
    // ValueFromText.
    const CPropValue value = GetPropType(newValue) == type ? newValue : ValueFromText(type, ValueText(newValue));
    // An unchanged value only refreshes the editor, which replaces an equal but differently typed
    // text. No signal follows.
    if (value == pProp->GetValue()) {
        ShowValue(pProp);
        return;
    }
    // When the value is out of range, the line keeps its value and the editor is reset before the
    // message appears.
    if (!IsInRange(pProp->GetRange(), value)) {
        ShowValue(pProp);
        GetUiServices().ShowMsg(pProp->GetRange()->GetRangeMsg(type == PROP_INT));
        return;
    }
    pProp->SetValue(value);
    ShowValue(pProp);
    // Emitted last, because the receiver may rebuild the grid and delete this line's editor.
    emit PropertyChanged(pProp);
}

QWidget* CPropertyGridCtrl::GetEditor(CPropertyGridProperty* pProp) const
{
    auto it = m_Editors.find(pProp);
    return it == m_Editors.end() ? nullptr : it->second;
}

std::vector<CPropertyGridProperty*> CPropertyGridCtrl::GetShownLines() const
{
    std::vector<CPropertyGridProperty*> lines;
    // Walks items in tree order, so in alphabetic mode the result is in sorted order. Group items
    // are skipped.
    for (QTreeWidgetItemIterator it(m_pTree); *it; ++it) {
        CPropertyGridProperty* pProp = LineOf(*it);
        if (pProp && !pProp->IsGroup())
            lines.push_back(pProp);
    }
    return lines;
}

void CPropertyGridCtrl::ShowDescription()
{
    CPropertyGridProperty* pProp = LineOf(m_pTree->currentItem());
    if (!pProp) {
        m_pDescription->clear();
        return;
    }
    // Caption on the first line and description below. The label is plain text, so markup in a
    // description shows literally.
    m_pDescription->setText(ToQ(pProp->GetName()) + "\n" + ToQ(pProp->GetDescription()));
}
