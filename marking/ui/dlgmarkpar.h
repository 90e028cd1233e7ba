#pragma once
// The pen pane (panel 326, docked as "振镜参数"): the 100 pens with their colours, and the values of the
// pen being edited. Factory-level users pick a pen by a click and store the edited values with "应用"; below
// that level the pane only shows. Each control carries its id in its object name ("list1118", "edit1120").
#include "core/ui/dlgpane.h"
#include "marking/markparmgr.h"

#include <map>

class QLineEdit;
class QTableWidget;

class CDlgMarkPar : public CDlgPane {
    Q_OBJECT
public:
    // Reads MarkPar.par (once, before the modules start) and shows pen 0.
    explicit CDlgMarkPar(QWidget* pParent = nullptr);

    int GetIDD() const override { return 326; }

    // The edited record := a copy of the pane's current pen; the fields show it.
    void ShowCurPen();
    // A click on a row (-1: no row selected).
    void OnPenClick(int row);
    // "应用": the fields into the pane's current pen, which is saved.
    void OnApply();

    int GetCurPenIdx() const { return m_CurPenIdx; }
    QTableWidget* GetList() const { return m_pList; }

private:
    void OnInitDialog();
    void FillPenList();
    void ShowFields();
    // False (the field named in the refusal) when a field holds no number of its kind or leaves its range
    // (CMarkParMgr::GetFields).
    bool ReadFields();

    QTableWidget* m_pList = nullptr;
    QLineEdit* m_pCurIdxEdit = nullptr;
    std::map<int, QLineEdit*> m_Edits;
    int m_CurPenIdx = 0;
    CMarkPar m_MarkPar;
};
