#pragma once
// Parameter declarations: a module declares each of its parameters once -- file key, member, page caption,
// description, level and its line in the settings report -- in CModule::DeclareParams. Its parameter page,
// its .var files and its settings report are all built from that one list, so they cannot drift apart.
//
// The list is built afresh for every page and every report and does not depend on the user level; the level
// only decides which lines a page shows (and so which files it loads).
#include "core/propertie.h"

#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class CModule;

// The shape of a module's report lines: "[caption][name] = value", "[caption]value" or "[name] = value".
enum ReportStyle { REPORT_CAPTION_NAME, REPORT_CAPTION_VALUE, REPORT_NAME_VALUE };

class CParamDecl {
public:
    // Lists the parameter in the settings report, under the page caption and the file key unless the report
    // gives it other texts.
    CParamDecl& Report(const std::string& caption = {}, const std::string& name = {});
    // The line's place among the module's report lines: lower places first, equal places in declaration order.
    CParamDecl& ReportAt(int place);
    // The page line offers only these values; free text is refused.
    CParamDecl& Options(std::vector<std::string> options);
    // An int or double parameter takes only values within the range: an edit outside is refused with the range
    // message, a file value outside keeps the member's value.
    CParamDecl& Range(const CNumberRange& range);
    // A colour parameter's page line offers "默认" with this colour, the parameter's own default.
    CParamDecl& AutoColor(COLORREF color);
    // The parameter exists (on the page, in the report, loaded from its file) only while `exists` says so;
    // asked when the page or report reaches it, so it may depend on parameters declared before it.
    CParamDecl& ExistsWhen(std::function<bool()> exists);

    bool IsOnPage() const { return m_bOnPage; }
    bool IsReported() const { return m_bReport; }
    bool Exists() const { return !m_Exists || m_Exists(); }
    int GetReportPlace() const { return m_ReportPlace; }
    const std::string& GetKey() const { return m_Item.GetName(); }
    const std::string& GetCaption() const { return m_Caption; }
    const std::string& GetDescription() const { return m_Description; }
    int GetLevel() const { return m_Level; }
    // 0: the module's own group; else the number of the sub-group the line belongs to.
    int GetSubGroup() const { return m_SubGroup; }
    const std::string& GetSubGroupTitle() const { return m_SubGroupTitle; }
    const std::vector<std::string>& GetOptions() const { return m_Options; }
    const std::optional<COLORREF>& GetAutoColor() const { return m_AutoColor; }
    // The item that binds the member to its file.
    const CPropertie& GetItem() const { return m_Item; }
    const std::string& GetReportCaption() const { return m_ReportCaption.empty() ? m_Caption : m_ReportCaption; }
    const std::string& GetReportName() const { return m_ReportName.empty() ? GetKey() : m_ReportName; }
    // The member's current value, or the fixed value of a report-only line.
    CPropValue GetValue() const;

private:
    friend class CParamDecls;

    CPropertie m_Item;  // member, type, module, section and key
    CPropValue m_Fixed;  // the value of a report-only line
    std::string m_Caption;
    std::string m_Description;
    int m_Level = 0;
    int m_SubGroup = 0;
    std::string m_SubGroupTitle;
    bool m_bOnPage = true;
    bool m_bReport = false;
    std::string m_ReportCaption;
    std::string m_ReportName;
    int m_ReportPlace = 0;
    std::vector<std::string> m_Options;
    std::optional<COLORREF> m_AutoColor;
    std::function<bool()> m_Exists;
};

class CParamDecls {
public:
    // `pModule` is told of edits (CModule::OnParamChanged).
    explicit CParamDecls(CModule* pModule) : m_pModule(pModule) {}

    // The folder below "Parameter/" of the parameters declared next.
    void Section(const std::string& section) { m_Section = section; }
    // Page lines declared next go into a new sub-group with this title (shown only when a line of it is).
    void SubGroup(const std::string& title);
    void SetReportStyle(ReportStyle style) { m_Style = style; }
    ReportStyle GetReportStyle() const { return m_Style; }

    // A parameter stored in <section>/<key>.var and shown on the page to users of `level` and above.
    // Member types: int, double, std::string, bool, COLORREF, std::atomic<bool> (a flag other threads read).
    template <class T>
    CParamDecl& Add(const std::string& key, T& member, const std::string& caption, const std::string& description,
                    int level)
    {
        CPropValue typed = member;
        return AddItem(CPropertie().SetMember(&member).SetType(GetPropType(typed)), key, caption, description, level);
    }
    CParamDecl& Add(const std::string& key, std::atomic<bool>& member, const std::string& caption,
                    const std::string& description, int level);
    // A report line that no page shows and no file stores, with the value it has now.
    template <class T>
    CParamDecl& ReportOnly(const std::string& caption, const std::string& name, const T& value)
    {
        return AddReportOnly(caption, name, CPropValue(value));
    }

    const std::vector<CParamDecl>& Items() const { return m_Items; }

private:
    CParamDecl& AddItem(CPropertie item, const std::string& key, const std::string& caption,
                        const std::string& description, int level);
    CParamDecl& AddReportOnly(const std::string& caption, const std::string& name, const CPropValue& value);

    CModule* m_pModule;
    std::string m_Section;
    int m_SubGroup = 0;
    std::string m_SubGroupTitle;
    ReportStyle m_Style = REPORT_CAPTION_NAME;
    std::vector<CParamDecl> m_Items;
};

// The declarations of `module` (CModule::DeclareParams).
CParamDecls DeclaredParams(CModule& module);
// Adds the page lines the current user level grants to `pGroup` (sub-groups included), loading each member
// from its file and registering each line in `map`.
void AddDeclaredParams(CPropertyGridProperty* pGroup, CPropertieMap& map, const CParamDecls& decls);
// A new group titled `title` holding the declared page lines of `module`.
CPropertyGridProperty* CreateDeclaredGroup(CModule& module, const std::string& title, CPropertieMap& map);
// The report header for `className`, then one line per reported declaration, in report order.
void WriteDeclaredReport(std::ostream& os, const std::string& className, const CParamDecls& decls);
// What a report line of `decl` holds before its value.
std::string ReportLinePrefix(const CParamDecl& decl, ReportStyle style);
