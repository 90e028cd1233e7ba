#include "core/propertygrid.h"

CPropertyGridProperty::CPropertyGridProperty(std::string caption) : m_Caption(std::move(caption)), m_bGroup(true) {}

CPropertyGridProperty::CPropertyGridProperty(std::string caption, CPropValue value, std::string description)
    : m_Caption(std::move(caption)), m_Value(std::move(value)), m_Description(std::move(description)), m_bGroup(false)
{
}

void CPropertyGridProperty::AddSubItem(CPropertyGridProperty* pItem) { m_SubItems.emplace_back(pItem); }

CPropertyGridProperty* CPropertyGridProperty::FindByName(const std::string& caption)
{
    for (auto& pItem : m_SubItems) {
        if (pItem->m_Caption == caption)
            return pItem.get();
        if (CPropertyGridProperty* pFound = pItem->FindByName(caption))
            return pFound;
    }
    return nullptr;
}
