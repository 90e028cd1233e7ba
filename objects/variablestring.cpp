/*
 * Holds a string object's fixed text, or builds it from owned items, and gives each copy its own
 * clones of the items.
 */
#include "objects/variablestring.h"

void CVariableString::Copy(const CVariableString& other)
{
    // Current items are dropped first. Null items, and items whose Clone gives null, are left out,
    // so a copy may hold fewer items.
    m_Items.clear();
    m_bVariable = other.m_bVariable;
    m_Text = other.m_Text;
    for (const Sptr<CValStrBase>& item : other.m_Items)
        if (!item.IsNull())
            if (CValStrBase* pCopy = item->Clone())
                m_Items.emplace_back(pCopy);
}

std::string CVariableString::GetText()
{
    if (m_bVariable) {
        // The text is rebuilt on every call, so serial and clock items show their present values.
        // The result is also stored in m_Text.
        m_Text.clear();
        for (const Sptr<CValStrBase>& item : m_Items)
            m_Text += item->GetStr();
    }
    if (m_Text.empty())
        m_Text = "Text";
    return m_Text;
}

void CVariableString::SetText(const std::string& text)
{
    if (!m_bVariable)
        m_Text = text;
}

void CVariableString::Increase()
{
    for (const Sptr<CValStrBase>& item : m_Items)
        item->Increase();
}

void CVariableString::RemoveItem(int& idx)
{
    if (!IsValidIndex(idx))
        return;
    m_Items.erase(m_Items.begin() + idx);
    // The caller's index no longer names an item, because later items have shifted down.
    idx = -1;
}

void CVariableString::SwapItems(int a, int b)
{
    if (IsValidIndex(a) && IsValidIndex(b))
        std::swap(m_Items[a], m_Items[b]);
}

void CVariableString::FillList(std::vector<std::pair<std::string, std::string>>& rows) const
{
    rows.clear();
    for (const Sptr<CValStrBase>& item : m_Items)
        rows.emplace_back(item->GetTypeName(), item->GetStr());
}
