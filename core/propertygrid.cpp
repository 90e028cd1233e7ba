/*
 * Checks numbers against an optional range, builds the group and line tree, and searches it by
 * caption.
 */
#include "core/propertygrid.h"

bool IsInRange(const std::optional<CNumberRange>& range, const CPropValue& value)
{
    if (!range)
        return true;
    // With a range, only int and double values are compared; text, bool and colour values always
    // pass.
    if (const int* pInt = std::get_if<int>(&value))
        return range->Contains(*pInt);
    if (const double* pDouble = std::get_if<double>(&value))
        return range->Contains(*pDouble);
    return true;
}

// A group line keeps the default value, int 0, and an empty description.
CPropertyGridProperty::CPropertyGridProperty(std::string caption) : m_Caption(std::move(caption)), m_bGroup(true) {}

CPropertyGridProperty::CPropertyGridProperty(std::string caption, CPropValue value, std::string description)
    : m_Caption(std::move(caption)), m_Value(std::move(value)), m_Description(std::move(description)), m_bGroup(false)
{
}

// The pointer goes into a unique_ptr, so the line is deleted with its group.
void CPropertyGridProperty::AddSubItem(CPropertyGridProperty* pItem) { m_SubItems.emplace_back(pItem); }

CPropertyGridProperty* CPropertyGridProperty::FindByName(const std::string& caption)
{
    // Pre-order search: each line is compared before its children and before later siblings. The
    // group itself is not compared.
    for (auto& pItem : m_SubItems) {
        if (pItem->m_Caption == caption)
            return pItem.get();
        if (CPropertyGridProperty* pFound = pItem->FindByName(caption))
            return pFound;
    }
    return nullptr;
}
