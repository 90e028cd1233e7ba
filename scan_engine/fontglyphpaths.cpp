/*
 * Caches glyph paths per font and per character, and loads a character from the font provider only
 * on its first request.
 */
#include "scan_engine/fontglyphpaths.h"

#include "platform/font/fontoutline.h"
#include "scan_engine/vbruntime.h"

namespace {
// Points to pixels at 96 dpi: 12 pt gives 16 px.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// Rounds half to even: 2.5 gives 2 and 3.5 gives 4.
int32_t ToDeviceUnit(double v) { return static_cast<int32_t>(VbRoundHalfEven(v)); }
}  // namespace

CFontGlyphPaths::CCharPaths& CFontGlyphPaths::PathsOf(const COutlineFont& font)
{
    // The last font is checked first to skip the map search. The pointers stay valid because
    // std::map never moves its nodes on insert.
    if (m_pLastFont && std::get<0>(*m_pLastFont) == font.m_Face && std::get<1>(*m_pLastFont) == font.m_SizePt &&
        std::get<2>(*m_pLastFont) == font.m_bBold && std::get<3>(*m_pLastFont) == font.m_bItalic)
        return *m_pLastPaths;
    // A new font gets an empty character table.
    auto it = m_Paths.try_emplace(CFontKey(font.m_Face, font.m_SizePt, font.m_bBold, font.m_bItalic)).first;
    m_pLastFont = &it->first;
    m_pLastPaths = &it->second;
    return it->second;
}

const COutlinePath& CFontGlyphPaths::GetPath(const COutlineFont& font, const std::string& gbkChar)
{
    CCharPaths& paths = PathsOf(font);
    auto it = paths.find(gbkChar);
    // A failed load is stored as an empty path too, so it is not asked for again.
    if (it == paths.end())
        it = paths.emplace(gbkChar, Load(font, gbkChar)).first;
    return it->second;
}

COutlinePath CFontGlyphPaths::Load(const COutlineFont& font, const std::string& gbkChar)
{
    CFontRequest request;
    request.m_Face = font.m_Face;
    request.m_Size = font.m_SizePt * kPixelsPerPoint;
    request.m_bEmSize = true;
    request.m_bBold = font.m_bBold;
    request.m_bItalic = font.m_bItalic;
    CGlyphPath glyph;
    COutlinePath path;
    if (!m_Provider.GetGlyphPath(request, gbkChar, glyph))
        return path;
    for (const CGlyphPathPt& pt : glyph.m_Pts) {
        path.m_Points.push_back({ToDeviceUnit(pt.x), ToDeviceUnit(pt.y)});
        path.m_Types.push_back(pt.type);
    }
    // The glyph's advance becomes the path's width.
    path.m_ExtentCx = ToDeviceUnit(glyph.m_Advance);
    return path;
}
