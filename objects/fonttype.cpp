/*
 * Turns a character into stroke points through one of three font kinds, and keeps track of which
 * kind and which font within it are current. CFontTypeMgr::CreatFontTypes builds the TrueType,
 * single-line and barcode types, and each fills its name list through LoadFontList. The manager
 * then passes combo filling, selection and GetCharPts to the type picked by m_CurTypeIdx. Each
 * type's m_CurIdx picks a name in its m_FontNames, and the getters give empty results when an
 * index is out of range. g_TrueTypeFontNames is shared by CFontTrueType::LoadFontList and
 * CFontTypeMgr::Clear.
 */
#include "objects/fonttype.h"

#include "core/filemgr.h"
#include "platform/font/fontoutline.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

std::vector<std::string> g_TrueTypeFontNames;
CFontTypeMgr g_FontTypeMgr;

CFontTypeMgr& GetFontTypeMgr() { return g_FontTypeMgr; }

std::string CFontType::GetCurFontName() const
{
    return IsValidIdx(m_CurIdx) ? m_FontNames[m_CurIdx] : std::string();
}

bool CFontType::SelectFontByName(const std::string& name)
{
    auto it = std::find(m_FontNames.begin(), m_FontNames.end(), name);
    if (it == m_FontNames.end())
        return false;
    m_CurIdx = static_cast<int>(it - m_FontNames.begin());
    return true;
}

void CFontType::FillComboBox(CComboList& combo) const
{
    for (size_t i = 0; i < m_FontNames.size(); ++i)
        combo.InsertString(static_cast<int>(i), m_FontNames[i]);
    // m_CurIdx is passed on without a range check, even when the list is empty.
    combo.SetCurSel(m_CurIdx);
}

// ---- TrueType

void CFontTrueType::LoadFontList()
{
    for (const std::string& name : GetFontOutlineProvider().ListFaces())
        g_TrueTypeFontNames.push_back(name);
    // This loop walks the whole shared list, not only the names just added. CreatFontTypes
    // therefore calls Clear first, so that no earlier run's names are listed again. Empty names
    // and names starting with '@' stay out of the combo list.
    for (const std::string& name : g_TrueTypeFontNames)
        if (!name.empty() && name[0] != '@')
            m_FontNames.push_back(name);
}

void CFontTrueType::GetCharPts(const std::string& gbkChar, CStrokePtList& pts)
{
    CFontRequest req;
    req.m_Face = GetCurFontName();
    // Each coordinate is rounded to an integer below, so the size of 1000 keeps outline detail
    // down to a thousandth of the cell.
    req.m_Size = 1000.0;
    CGlyphPath path;
    // An empty face name (current index out of range) or a failed outline request leaves pts
    // untouched.
    if (req.m_Face.empty() || !GetFontOutlineProvider().GetGlyphPath(req, gbkChar, path))
        return;
    CStrokePtList glyph;
    CPoint figureStart;
    // Only move-to, line-to and line-to-with-close points are used; a point of any other type
    // value is skipped without adding a point.
    for (const CGlyphPathPt& p : path.m_Pts) {
        const CPoint pt{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
        // A move-to starts a new figure. Its point carries the pen-up flag and is remembered so
        // that a later close can return to it.
        if (p.type == kPathMoveTo) {
            glyph.emplace_back(pt, true);
            figureStart = pt;
        } else if (p.type == kPathLineTo) {
            glyph.emplace_back(pt, false);
        } else if (p.type == (kPathLineTo | kPathCloseFigure)) {
            glyph.emplace_back(pt, false);
            glyph.emplace_back(figureStart, false);
        }
    }
    // The flip runs on the local list before appending, so points already in pts from earlier
    // characters are not flipped a second time.
    InvertY(glyph);
    pts.insert(pts.end(), glyph.begin(), glyph.end());
}

void CFontTrueType::InvertY(CStrokePtList& pts)
{
    for (CStrokePt& pt : pts)
        pt.first.y = -pt.first.y;
}

// ---- Single-line fonts

void CFontDorvi::LoadFontList()
{
    std::error_code ec;
    const std::filesystem::path dir = CFileMgr().GetFullFilePath("\\font");
    std::vector<std::string> names;
    // The error_code overload means that opening a missing font folder gives an empty list instead
    // of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // The extension is whatever follows the last dot. Names without a dot are skipped, and
        // only exactly "SL" or "sl" match, so mixed case such as "Sl" does not.
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos)
            continue;
        const std::string ext = name.substr(dot + 1);
        if (ext == "SL" || ext == "sl")
            names.push_back(name);
    }
    // Directory order differs between file systems; a sorted list reads the same on every machine.
    std::sort(names.begin(), names.end());
    m_FontNames.insert(m_FontNames.end(), names.begin(), names.end());
}

void CFontDorvi::GetCharPts(const std::string& gbkChar, CStrokePtList& pts)
{
    // Tested before gbkChar[0] is read below.
    if (gbkChar.empty())
        return;
    std::ifstream in(CFontTypeMgr::GetFontFilePath(GetCurFontName()), std::ios::binary);
    if (GetCurFontName().empty() || !in)
        return;
    // The whole file is read on every call. Only the first byte of the character selects the
    // glyph, so the second byte of a two-byte character is not used.
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ReadGlyph(file, static_cast<unsigned char>(gbkChar[0]), pts);
}

namespace {
// Unit steps of the 16 vector directions; the odd ones are half a step on one axis.
constexpr double kDirX[16] = {1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5, 0, 0.5, 1, 1};
constexpr double kDirY[16] = {0, 0.5, 1, 1, 1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5};
}  // namespace

void CFontDorvi::ReadGlyph(const std::vector<unsigned char>& file, unsigned char c, CStrokePtList& pts)
{
    // The file begins with an index of three bytes per code; code 65 reads bytes 195, 196 and 197.
    const size_t entry = 3u * c;
    if (entry + 2 >= file.size())
        return;
    // The three bytes form a little-endian offset counted from 1. For bytes 0x10, 0x02, 0x00,
    // start is 0x0210 = 528 and decoding begins at file index 527.
    const size_t start = file[entry] | (file[entry + 1] << 8) | (static_cast<size_t>(file[entry + 2]) << 16);
    if (start == 0 || start - 1 >= file.size())
        return;
    size_t pos = start - 1;
    CPoint cur;
    // Positions start at (0, 0) with the pen down. Each move appends the new position with
    // whatever flag is set at that moment.
    bool bPenUp = false;
    auto moveBy = [&](int dx, int dy) {
        cur.x += dx;
        cur.y += dy;
        pts.emplace_back(cur, bPenUp);
    };
    auto signedByte = [&file](size_t at) { return static_cast<int>(static_cast<signed char>(file[at])); };
    // Reaching the end of the file without a 0 command ends the glyph with the points decoded so
    // far.
    while (pos < file.size()) {
        const unsigned char op = file[pos++];
        if (op == 0)
            return;
        // Commands 1 and 2 only change the flag for the moves that follow; they add no point.
        if (op == 1) {
            bPenUp = false;
        } else if (op == 2) {
            bPenUp = true;
        } else if (op == 8) {
            if (pos + 1 >= file.size())
                return;
            moveBy(signedByte(pos), signedByte(pos + 1));
            pos += 2;
        } else if (op == 9) {
            for (;;) {
                if (pos + 1 >= file.size())
                    return;
                const int dx = signedByte(pos), dy = signedByte(pos + 1);
                pos += 2;
                if (dx == 0 && dy == 0)
                    break;
                moveBy(dx, dy);
            }
        } else {
            // Any other command packs a length in the high nibble and one of 16 directions in the
            // low nibble. For example, 0x24 moves (0, 2), and 0x33 moves 3 x (0.5, 1), truncated
            // to (1, 3). A byte below 16 that is not handled above has length 0 and adds a point
            // at the unchanged position.
            const int len = op >> 4, dir = op & 0x0F;
            moveBy(static_cast<int>(len * kDirX[dir]), static_cast<int>(len * kDirY[dir]));
        }
    }
}

// ---- Barcodes

void CFontBarcode::LoadFontList()
{
    // m_Codes and m_FontNames share their indices; GetCurSel relies on this to map the current
    // index to a code.
    m_Codes = {{"DataMatrix", 71}, {"QRCode", 58}, {"MAXICODE", 57}};
    for (const auto& code : m_Codes)
        m_FontNames.push_back(code.first);
}

int CFontBarcode::GetCurSel() const
{
    return m_CurIdx >= 0 && m_CurIdx < static_cast<int>(m_Codes.size()) ? m_Codes[m_CurIdx].second : 0;
}

// ---- The manager

void CFontTypeMgr::CreatFontTypes()
{
    // Clear empties the types and the shared TrueType name list before the lists are built again.
    Clear();
    for (CFontType* pType : {static_cast<CFontType*>(new CFontTrueType), static_cast<CFontType*>(new CFontDorvi),
                             static_cast<CFontType*>(new CFontBarcode)}) {
        // Each raw pointer is handed to an Sptr at once. LoadFontList runs before the type is
        // added, so each type's index is its position in the braced list: 0 TrueType, 1
        // single-line, 2 barcode.
        Sptr<CFontType> type(pType);
        type->LoadFontList();
        AddFontType(type);
    }
    m_CurTypeIdx = 0;
}

void CFontTypeMgr::FillTypeCombo(CComboList& combo) const
{
    combo.ResetContent();
    for (size_t i = 0; i < m_FontTypes.size(); ++i)
        combo.InsertString(static_cast<int>(i), m_FontTypes[i]->GetTypeName());
    combo.SetCurSel(m_CurTypeIdx);
}

void CFontTypeMgr::FillFontCombo(CComboList& combo) const
{
    combo.ResetContent();
    if (CFontType* pType = GetCurType())
        pType->FillComboBox(combo);
}

void CFontTypeMgr::SetCurFontIndex(int idx)
{
    if (CFontType* pType = GetCurType())
        pType->SetCurIdx(idx);
}

std::string CFontTypeMgr::GetCurTypeName() const
{
    CFontType* pType = GetCurType();
    return pType ? pType->GetTypeName() : std::string();
}

std::string CFontTypeMgr::GetCurFontName() const
{
    CFontType* pType = GetCurType();
    return pType ? pType->GetCurFontName() : std::string();
}

void CFontTypeMgr::SelectFont(const std::string& typeName, const std::string& fontName)
{
    for (size_t i = 0; i < m_FontTypes.size(); ++i) {
        // A type whose name matches but lacks the font does not end the search. Later types are
        // still tried, and that type's current font is left as it was.
        if (m_FontTypes[i]->GetTypeName() == typeName && m_FontTypes[i]->SelectFontByName(fontName)) {
            m_CurTypeIdx = static_cast<int>(i);
            return;
        }
    }
}

void CFontTypeMgr::GetCharPts(const std::string& gbkChar, CStrokePtList& pts)
{
    if (CFontType* pType = GetCurType())
        pType->GetCharPts(gbkChar, pts);
}

CFontType* CFontTypeMgr::GetCurType() const
{
    // The index is checked on every call because SetCurTypeIndex stores any value unchecked.
    return IsValidTypeIndex(m_CurTypeIdx) ? m_FontTypes[m_CurTypeIdx].GetPtr() : nullptr;
}

std::string CFontTypeMgr::GetFontFilePath(const std::string& fileName)
{
    // This is the same folder that CFontDorvi::LoadFontList scans, so a listed name opens the file
    // it came from.
    return CFileMgr().GetFullFilePath("\\font\\" + fileName);
}

void CFontTypeMgr::Clear()
{
    m_FontTypes.clear();
    m_CurTypeIdx = 0;
    g_TrueTypeFontNames.clear();
}
