#include "scan_engine/fontglyphpaths.h"

#include "platform/font/fontoutline.h"
#include "scan_engine/vbruntime.h"

namespace {
constexpr double kPixelsPerPoint = 96.0 / 72.0;

int32_t ToDeviceUnit(double v) { return static_cast<int32_t>(VbRoundHalfEven(v)); }
}  // namespace

const COutlinePath& CFontGlyphPaths::GetPath(const COutlineFont& font, const std::string& gbkChar)
{
    auto key = std::make_tuple(font.m_Face, font.m_SizePt, font.m_bBold, font.m_bItalic, gbkChar);
    auto it = m_Paths.find(key);
    if (it == m_Paths.end())
        it = m_Paths.emplace(key, Load(font, gbkChar)).first;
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
    path.m_ExtentCx = ToDeviceUnit(glyph.m_Advance);
    return path;
}
