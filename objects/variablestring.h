#pragma once
// The text of a string object: a fixed text, or a sequence of variable items composed anew at every build.
// Copies never share items (each copy clones them). Main thread only.
#include "core/sptr.h"
#include "objects/valstrbase.h"

#include <string>
#include <utility>
#include <vector>

class CVariableString {
public:
    CVariableString() = default;
    CVariableString(const CVariableString& other) { Copy(other); }
    CVariableString& operator=(const CVariableString& other)
    {
        if (this != &other)
            Copy(other);
        return *this;
    }

    // Replaces flag, text and items by clones of the other set's.
    void Copy(const CVariableString& other);
    // When variable, the items' texts joined become the text; an empty text reads "Text".
    std::string GetText();
    // Stores the fixed text; ignored while variable.
    void SetText(const std::string& text);
    // Every item moves on once, variable or not.
    void Increase();
    // Takes ownership.
    void AddItem(CValStrBase* pItem) { m_Items.emplace_back(pItem); }
    // Removes the item at a valid index and sets the index to -1.
    void RemoveItem(int& idx);
    // Exchanges two items when both indexes are valid.
    void SwapItems(int a, int b);
    // Null for an invalid index.
    CValStrBase* GetItem(int idx) const { return IsValidIndex(idx) ? m_Items[idx].GetPtr() : nullptr; }
    // 4 for an invalid index.
    int GetItemType(int idx) const { return IsValidIndex(idx) ? m_Items[idx]->GetType() : CValStrBase::TYPE_NONE; }
    bool IsValidIndex(int idx) const { return idx >= 0 && idx < GetItemCnt(); }
    int GetItemCnt() const { return static_cast<int>(m_Items.size()); }
    // One row per item: its type name and its present text.
    void FillList(std::vector<std::pair<std::string, std::string>>& rows) const;
    bool IsVariable() const { return m_bVariable; }
    void SetVariable(bool b) { m_bVariable = b; }

private:
    bool m_bVariable = false;
    std::string m_Text;
    std::vector<Sptr<CValStrBase>> m_Items;
};
