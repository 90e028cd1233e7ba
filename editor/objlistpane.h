#pragma once
// What the object list pane shows: one row per object of a list, its number from 1 and its type name. The
// list is not owned; nothing is shown until one is set. The widget (CDlgObjList) draws these rows.
#include <string>
#include <vector>

class CObjList;

struct CObjListRow {
    std::string m_Number;    // "1", "2", ...
    std::string m_TypeName;  // CObjBase::GetTypeName
};

class CObjListPane {
public:
    // Ignored for null; otherwise stored and the rows rebuilt.
    void SetObjList(CObjList* pList);
    // Rebuilds the rows from the stored list; nothing while none is stored.
    void Refresh();
    CObjList* GetObjList() const { return m_pObjList; }
    const std::vector<CObjListRow>& GetRows() const { return m_Rows; }

private:
    CObjList* m_pObjList = nullptr;
    std::vector<CObjListRow> m_Rows;
};
