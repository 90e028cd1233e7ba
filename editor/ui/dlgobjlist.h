#pragma once
// The object list pane (template 329): a table of the objects of one object list, number and type name.
// Nothing in the program creates it; the rows come from CObjListPane.
#include "core/ui/dlgpane.h"
#include "editor/objlistpane.h"

class QTableWidget;

class CDlgObjList : public CDlgPane {
    Q_OBJECT
public:
    explicit CDlgObjList(QWidget* pParent = nullptr);

    int GetIDD() const override { return 329; }
    // Ignored for null; otherwise shows that list.
    void SetObjList(CObjList* pList);
    // Rebuilds the rows from the list shown (nothing while none is).
    void Refresh();
    QTableWidget* GetListCtrl() const { return m_pList; }

private:
    void FillRows();

    CObjListPane m_Pane;
    QTableWidget* m_pList;
};
