/*
 * Collects a module's parameter declarations and turns them into property-grid lines and
 * settings-report lines. DeclaredParams runs the module's DeclareParams into a fresh list each
 * time. Add and AddReportOnly append entries, and the chained setters return the same entry so
 * report data, options and ranges can follow the Add. CreateDeclaredGroup and WriteDeclaredReport
 * each read one such list, filtering by page membership, existence, access level or report flag.
 */
#include "core/paramdecl.h"

#include "core/authoritymgr.h"
#include "core/module.h"
#include "core/report.h"

#include <algorithm>
#include <utility>

CParamDecl& CParamDecl::Report(const std::string& caption, const std::string& name)
{
    m_bReport = true;
    m_ReportCaption = caption;
    m_ReportName = name;
    return *this;
}

CParamDecl& CParamDecl::ReportAt(int place)
{
    m_ReportPlace = place;
    return *this;
}

CParamDecl& CParamDecl::Options(std::vector<std::string> options)
{
    m_Options = std::move(options);
    return *this;
}

CParamDecl& CParamDecl::Range(const CNumberRange& range)
{
    m_Item.SetRange(range);
    return *this;
}

CParamDecl& CParamDecl::AutoColor(COLORREF color)
{
    m_AutoColor = color;
    return *this;
}

CParamDecl& CParamDecl::ExistsWhen(std::function<bool()> exists)
{
    m_Exists = std::move(exists);
    return *this;
}

// On-page entries read the member's current value through their item; report-only entries give the
// value stored when they were declared.
CPropValue CParamDecl::GetValue() const { return m_bOnPage ? m_Item.GetMemberValue() : m_Fixed; }

void CParamDecls::SubGroup(const std::string& title)
{
    // Each call opens a new number even when the title repeats, and the entries added until the
    // next call share it.
    ++m_SubGroup;
    m_SubGroupTitle = title;
}

CParamDecl& CParamDecls::Add(const std::string& key, std::atomic<bool>& member, const std::string& caption,
                             const std::string& description, int level)
{
    return AddItem(CPropertie().SetMember(&member).SetType(PROP_BOOL).SetAtomicBool(), key, caption, description,
                   level);
}

CParamDecl& CParamDecls::AddItem(CPropertie item, const std::string& key, const std::string& caption,
                                 const std::string& description, int level)
{
    CParamDecl& decl = m_Items.emplace_back();
    decl.m_Item = std::move(item);
    // Module, section and key are taken from the list's current state, so Section must come before
    // the Adds it applies to.
    decl.m_Item.SetModule(m_pModule).SetGroup(m_Section).SetName(key);
    decl.m_Caption = caption;
    decl.m_Description = description;
    decl.m_Level = level;
    decl.m_SubGroup = m_SubGroup;
    decl.m_SubGroupTitle = m_SubGroupTitle;
    return decl;
}

CParamDecl& CParamDecls::AddReportOnly(const std::string& caption, const std::string& name, const CPropValue& value)
{
    CParamDecl& decl = m_Items.emplace_back();
    // Report-only entries carry no key or level and are never put on a page.
    decl.m_bOnPage = false;
    decl.m_Fixed = value;
    decl.m_Caption = caption;
    decl.m_SubGroup = m_SubGroup;
    return decl.Report(caption, name);
}

CParamDecls DeclaredParams(CModule& module)
{
    CParamDecls decls(&module);
    module.DeclareParams(decls);
    return decls;
}

namespace {

void AddDeclaredLine(CPropertyGridProperty* pGroup, CPropertieMap& map, const CParamDecl& decl)
{
    CPropertyGridProperty* pProp =
        AddPropertieLine(pGroup, map, new CPropertie(decl.GetItem()), decl.GetCaption(), decl.GetDescription());
    if (decl.GetAutoColor())
        pProp->SetAutoColor(*decl.GetAutoColor());
    if (decl.GetOptions().empty())
        return;
    for (const std::string& option : decl.GetOptions())
        pProp->AddOption(option);
    pProp->AllowEdit(false);
}

}  // namespace

void AddDeclaredParams(CPropertyGridProperty* pGroup, CPropertieMap& map, const CParamDecls& decls)
{
    int subGroup = 0;
    CPropertyGridProperty* pSub = nullptr;
    for (const CParamDecl& decl : decls.Items()) {
        // Hidden entries are skipped before any sub-group node is made, so no empty node appears.
        if (!decl.IsOnPage() || !decl.Exists() || !g_pAuthorityMgr->HasRight(decl.GetLevel(), false))
            continue;
        if (decl.GetSubGroup() == 0) {
            AddDeclaredLine(pGroup, map, decl);
            continue;
        }
        // A node is made whenever the number differs from the previous shown entry. Numbers 0, 1,
        // 1, 2 give one top line, a node with two lines and a node with one. A number that
        // reappears later gets a second node.
        if (decl.GetSubGroup() != subGroup) {
            subGroup = decl.GetSubGroup();
            pSub = new CPropertyGridProperty(decl.GetSubGroupTitle());
            pGroup->AddSubItem(pSub);
        }
        AddDeclaredLine(pSub, map, decl);
    }
}

CPropertyGridProperty* CreateDeclaredGroup(CModule& module, const std::string& title, CPropertieMap& map)
{
    auto* pGroup = new CPropertyGridProperty(title);
    // The caller owns the group, which is returned even when no line was added.
    AddDeclaredParams(pGroup, map, DeclaredParams(module));
    return pGroup;
}

std::string ReportLinePrefix(const CParamDecl& decl, ReportStyle style)
{
    switch (style) {
    // Caption style has no " = ", so the value follows the bracket directly.
    case REPORT_CAPTION_VALUE: return "[" + decl.GetReportCaption() + "]";
    case REPORT_NAME_VALUE: return "[" + decl.GetReportName() + "] = ";
    default: return "[" + decl.GetReportCaption() + "][" + decl.GetReportName() + "] = ";
    }
}

void WriteDeclaredReport(std::ostream& os, const std::string& className, const CParamDecls& decls)
{
    WriteReportHeader(os, className);
    std::vector<const CParamDecl*> lines;
    for (const CParamDecl& decl : decls.Items())
        if (decl.IsReported() && decl.Exists())
            lines.push_back(&decl);
    // stable_sort keeps declaration order among entries with the same report place.
    std::stable_sort(lines.begin(), lines.end(), [](const CParamDecl* a, const CParamDecl* b) {
        return a->GetReportPlace() < b->GetReportPlace();
    });
    for (const CParamDecl* pDecl : lines) {
        os << ReportLinePrefix(*pDecl, decls.GetReportStyle());
        // The value is streamed as whichever type the variant holds.
        std::visit([&os](const auto& value) { os << value; }, pDecl->GetValue());
        os << "\r\n";
    }
}
