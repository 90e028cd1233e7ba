/*
 * The pane rebuilds its rows from a list it does not own, one row per entry. Each row numbers the
 * entry from 1 and names its type.
 */
#include "editor/objlistpane.h"

#include "objects/objlist.h"

void CObjListPane::SetObjList(CObjList* pList)
{
    if (!pList)
        return;
    m_pObjList = pList;
    Refresh();
}

void CObjListPane::Refresh()
{
    if (!m_pObjList)
        return;
    m_Rows.clear();
    int number = 1;
    for (const Sptr<CObjBase>& obj : m_pObjList->GetObjVec())
        m_Rows.push_back({std::to_string(number++), obj.IsNull() ? std::string() : obj->GetTypeName()});
}
