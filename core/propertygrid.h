#pragma once
// Window-free model of a property grid: groups of typed lines with caption, value and description.
// Modules build it (CModule::CreatePropertyGroup); the Qt pane renders it and writes edits back into the
// line's value before it tells the pane's parameter map.
#include "core/drawcontext.h"
#include "core/numbertext.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Value kinds share the numbering of the parameter files: 0 int, 1 double, 2 text, 3 bool, 4 colour.
enum PropType { PROP_INT = 0, PROP_DOUBLE = 1, PROP_TEXT = 2, PROP_BOOL = 3, PROP_COLOR = 4 };

using CPropValue = std::variant<int, double, std::string, bool, COLORREF>;

inline PropType GetPropType(const CPropValue& v) { return static_cast<PropType>(v.index()); }

// True unless there is a range and the value is an int or double outside it.
bool IsInRange(const std::optional<CNumberRange>& range, const CPropValue& value);

class CPropertyGridProperty {
public:
    // A group line.
    explicit CPropertyGridProperty(std::string caption);
    // A value line.
    CPropertyGridProperty(std::string caption, CPropValue value, std::string description);

    const std::string& GetName() const { return m_Caption; }
    const std::string& GetDescription() const { return m_Description; }
    bool IsGroup() const { return m_bGroup; }

    const CPropValue& GetValue() const { return m_Value; }
    void SetValue(const CPropValue& value) { m_Value = value; }

    // Fixed choices of a text or int line (a drop-down); empty for free input.
    void AddOption(const std::string& option) { m_Options.push_back(option); }
    const std::vector<std::string>& GetOptions() const { return m_Options; }
    void AllowEdit(bool bAllow) { m_bAllowEdit = bAllow; }
    bool IsAllowEdit() const { return m_bAllowEdit; }
    // The values an int or double line takes; an edit outside is refused with the range message.
    void SetRange(const CNumberRange& range) { m_Range = range; }
    const std::optional<CNumberRange>& GetRange() const { return m_Range; }
    // The colour a colour line's "默认" entry gives: the parameter's own default.
    void SetAutoColor(COLORREF color) { m_AutoColor = color; }
    const std::optional<COLORREF>& GetAutoColor() const { return m_AutoColor; }

    // The group owns its lines.
    void AddSubItem(CPropertyGridProperty* pItem);
    size_t GetSubItemsCount() const { return m_SubItems.size(); }
    CPropertyGridProperty* GetSubItem(size_t i) const { return m_SubItems[i].get(); }
    // The first line (searched depth first) with this caption, or null.
    CPropertyGridProperty* FindByName(const std::string& caption);

private:
    std::string m_Caption;
    CPropValue m_Value;
    std::string m_Description;
    bool m_bGroup;
    bool m_bAllowEdit = true;
    std::vector<std::string> m_Options;
    std::optional<CNumberRange> m_Range;
    std::optional<COLORREF> m_AutoColor;
    std::vector<std::unique_ptr<CPropertyGridProperty>> m_SubItems;
};

// The pane that shows a manager's parameter page: it takes ownership of each group added.
class CPropertyPageSink {
public:
    virtual ~CPropertyPageSink() = default;
    virtual void AddPropertyGroup(CPropertyGridProperty* pGroup) = 0;
};
