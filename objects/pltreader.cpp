/*
 * Imports a plot file. It reads the file's lines and collects pen-up/pen-down state and absolute
 * plot coordinates into points. One composite is built from those points, centred on the origin
 * and stretched by the configured X and Y scales. The composite is then added to the object
 * container. OpenPltFile drives this path, while AnalysePltLines and CreateObj can also run alone
 * on given lines or points.
 */
#include "objects/pltreader.h"

#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/paramdecl.h"
#include "platform/system/uiservices.h"
#include "objects/commandstack.h"
#include "objects/markobjpropertiemgr.h"
#include "objects/objcomposite.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/transformpar.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>

CPltReader* g_pPltReader = new CPltReader;

namespace {

// The integer at the start of text: optional blanks and sign, then decimal digits; 0 when there are none.
int LeadingInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool bNeg = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<long long>(v * 10 + (text[i] - '0'), INT_MAX);
    return static_cast<int>(bNeg ? -v : v);
}

// The first index at or after `from` that holds c, or npos. The search only moves forward over one line,
// so that every character is looked at once however many commands share the same comma or semicolon.
class CForwardFind {
public:
    CForwardFind(std::string_view line, char c) : m_Line(line), m_Char(c) {}
    size_t From(size_t from)
    {
        // A search is redone only when the last hit lies behind the new start. Once nothing was
        // found, no further search is made, since no later start could find anything.
        if (!m_bSearched || (m_Found != std::string_view::npos && m_Found < from)) {
            m_Found = m_Line.find(m_Char, from);
            m_bSearched = true;
        }
        return m_Found;
    }

private:
    std::string_view m_Line;
    char m_Char;
    size_t m_Found = std::string_view::npos;
    bool m_bSearched = false;
};

// Stretches the object along one axis about the centre of its box, from the box's extent to extent x scale.
// A flat extent has nothing to scale.
void ScaleAxis(CObjBase* pObj, int axis, double scale)
{
    DbRect box = pObj->GetRect();
    DbSize size = box.GetSize();
    double oldSize = axis == 0 ? size.w : size.h;
    if (IsZero(oldSize))
        return;
    CTransformPar par;
    par.m_Type = CTransformPar::STRETCH;
    par.m_Axis = axis;
    par.m_BasePt = box.GetCenterPt();
    par.m_OldSize = oldSize;
    // Example: a width of 10 and a scale of 2 give a new size of 20 and a difference of 10,
    // applied about the centre.
    par.m_NewSize = oldSize * scale;
    par.m_SizeDiff = par.m_NewSize - oldSize;
    pObj->Transform(par);
}

}  // namespace

void CPltReader::DeclareParams(CParamDecls& decls)
{
    const std::string description = "用于将读取的plt 文件缩放到cad 对应大小的比例";
    decls.Section("PltSet");
    decls.Add("m_ScaleX", m_ScaleX, "plt 读取比例X", description, 3).Report();
    decls.Add("m_ScaleY", m_ScaleY, "plt 读取比例Y", description, 3).Report();
}

CPropertyGridProperty* CPltReader::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "plt 读取", g_DevicePropertieMap);
}

void CPltReader::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "CPltReader", DeclaredParams(*this));
}

void CPltReader::OpenPltFile()
{
    std::string path;
    if (!GetUiServices().GetOpenFilePath("plt 文件 (*.plt)", path))
        return;
    if (!AnalysePltFlie(path)) {
        GetLog().Log("func :AnalysePltFlie---->Error", 0);
        return;
    }
    // A file without strokes is logged and leaves the container unchanged.
    if (!CreateObj(m_Points, GetObjContainer().GetObjVec())) {
        GetLog().Log("func :Open Plt File---->No Stroke In File: " + path, 1);
        return;
    }
    g_CommandStack.MarkChanged();  // no command records the import
    GetUiServices().RefreshView();
    g_pMarkObjPropertieMgr->RefreshPane();
    GetLog().Log("func :Open Plt File---->" + path, 0);
}

bool CPltReader::AnalysePltFlie(const std::string& path)
{
    m_Points.clear();
    std::vector<uint8_t> bytes;
    if (path.empty() || !CFileMgr().ReadFileBytes(path, bytes))
        return false;
    std::vector<std::string> lines;
    // Lines are split on line feeds only; a trailing carriage return stays in the line but matches
    // none of the characters searched for.
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    AnalysePltLines(lines);
    return true;
}

void CPltReader::AnalysePltLines(const std::vector<std::string>& lines)
{
    m_Points.clear();
    // The pen state carries over from line to line and applies to every later coordinate command.
    bool bPenUp = true;
    for (const std::string& text : lines) {
        std::string_view line(text);
        CForwardFind commas(line, ',');
        CForwardFind semis(line, ';');
        // Commands that share one comma share its y value: it is read once.
        size_t yComma = std::string_view::npos;
        int y = 0;
        size_t pos = 0;
        // Example: in "PU;PA1PA2,3;" the first PA reads x 1 from "1PA2" and the second reads x 2.
        // Both share the comma, so both get y 3.
        for (size_t p; (p = line.find('P', pos)) != std::string_view::npos;) {
            pos = p + 1;
            if (pos >= line.size())
                break;
            char c = line[pos];
            // PU and PD only switch the pen; any coordinates after them are passed over until a
            // PA.
            if (c == 'U' || c == 'D') {
                bPenUp = c == 'U';
                continue;
            }
            if (c != 'A')
                continue;
            size_t comma = commas.From(pos);
            size_t semi = semis.From(pos);
            // A PA with no later comma and semicolon, or whose semicolon comes before its comma,
            // adds nothing.
            if (comma == std::string_view::npos || semi == std::string_view::npos || semi < comma)
                continue;
            int x = LeadingInt(line.substr(pos + 1, comma - pos - 1));
            if (comma != yComma) {
                yComma = comma;
                y = LeadingInt(line.substr(comma + 1, semi - comma - 1));
            }
            // A command that reads as (0, 0), including one with no digits, adds no point.
            if (x != 0 || y != 0)
                m_Points.push_back({x, y, bPenUp});
        }
    }
}

bool CPltReader::CreateObj(const std::vector<CPltPoint>& points, CObjList& list)
{
    auto pComposite = std::make_unique<CObjComposite>();
    for (const CPltPoint& pt : points)
        pComposite->AddStrokePt(CDataPoint(pt.x, pt.y, pt.bPenUp));
    // The composite is freed here when no stroke was made, since ownership is released only on
    // success.
    if (pComposite->GetObjList().IsEmpty())
        return false;
    CTransformPar move;
    move.m_Type = CTransformPar::MOVE;
    Dbxy center = pComposite->GetRect().GetCenterPt();
    move.m_Offset_x = -center.x;
    move.m_Offset_y = -center.y;
    // Centring first makes the stretches below, which act about the box centre, scale about the
    // origin.
    pComposite->Transform(move);
    ScaleAxis(pComposite.get(), 0, m_ScaleX);
    ScaleAxis(pComposite.get(), 1, m_ScaleY);
    list.AddNewObj(pComposite.release());
    return true;
}
