#pragma once
// The property grid of a property pane: groups of lines (caption and value) in a tree, a typed editor on each
// value line (int spin box, number or text field, check box, colour button with "默认" for the line's own
// default colour and "其他..." for the colour dialog, drop-down for lines with options),
// and a description area for the selected line. A number field's text that is no finite number is refused with
// the line named ("参数无效: <caption>, 参数未应用"). The grid shows groups it does not own; the pane keeps them
// alive until RemoveAll.
#include "core/propertygrid.h"

#include <QWidget>

#include <map>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class CPropertyGridCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CPropertyGridCtrl(QWidget* pParent = nullptr);

    void AddProperty(CPropertyGridProperty* pGroup);
    // Forgets every group; editors of the old lines send nothing afterwards.
    void RemoveAll();
    void ExpandAll();
    // Alphabetic: every line by caption without groups; otherwise the groups in the order added.
    void SetAlphabeticMode(bool bAlphabetic);
    bool IsAlphabeticMode() const { return m_bAlphabetic; }

    // What an editor does with a new value: the value is taken as the line's kind, the line takes it, the
    // editor shows it, and PropertyChanged follows when it differs from the line's value. A value outside the
    // line's range is refused with the range message and the editor shows the line's value again. Lines that
    // are not shown are ignored.
    void CommitValue(CPropertyGridProperty* pProp, const CPropValue& value);
    // The editor widget of a shown value line, or null.
    QWidget* GetEditor(CPropertyGridProperty* pProp) const;
    // The value lines shown, in display order.
    std::vector<CPropertyGridProperty*> GetShownLines() const;
    QTreeWidget* GetTree() const { return m_pTree; }

signals:
    // Emitted last in CommitValue; the receiver may rebuild the grid.
    void PropertyChanged(CPropertyGridProperty* pProp);

private:
    void Render();
    void AddGroupItems(QTreeWidgetItem* pParent, CPropertyGridProperty* pGroup);
    void AddLineItem(QTreeWidgetItem* pParent, CPropertyGridProperty* pProp);
    QWidget* MakeEditor(CPropertyGridProperty* pProp);
    QWidget* MakeOptionEditor(CPropertyGridProperty* pProp);
    QWidget* MakeNumberEditor(CPropertyGridProperty* pProp);
    QWidget* MakeTextEditor(CPropertyGridProperty* pProp);
    QWidget* MakeColorEditor(CPropertyGridProperty* pProp);
    void ShowValue(CPropertyGridProperty* pProp);
    void ShowDescription();
    void DropEditors();

    QTreeWidget* m_pTree;
    QLabel* m_pDescription;
    std::vector<CPropertyGridProperty*> m_Groups;
    std::map<CPropertyGridProperty*, QWidget*> m_Editors;
    bool m_bAlphabetic = false;
};
