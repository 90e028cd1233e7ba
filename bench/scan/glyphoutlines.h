/*
 * Turns GB2312 hanzi into flattened integer outlines for the scan-engine benchmarks. HanziGbk
 * lists GBK byte pairs row by row, and CodePointOfGbk turns one into a code point through its
 * UTF-8 form. LoadGlyphs opens the face once, sets the em to the requested size, and has FreeType
 * decompose each character into a CFlattener. The flattener's callbacks append points and their
 * types to one CBenchGlyph, cutting each curve into eight line pieces, and Take closes the last
 * figure and hands the glyph over before the next character starts.
 */
#pragma once
// Flattened outlines of GB2312 hanzi from WenQuanYi Zen Hei through FreeType, as move/line/close points in
// whole counts (y up), for the scan-engine benchmarks.
#include "platform/system/gbkcodec.h"
#include "scan_engine/hatchfill.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <string>
#include <vector>

// Parallel vectors: types[i] tells what points[i] is.
struct CBenchGlyph {
    std::vector<CHatchPoint> points;
    std::vector<uint8_t> types;
};

constexpr const char* kZenHeiPath = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// The first `count` GB2312 hanzi (rows 16 on) as GBK byte pairs.
inline std::vector<std::string> HanziGbk(size_t count)
{
    std::vector<std::string> chars;
    for (int zone = 16; zone <= 87 && chars.size() < count; ++zone)
        for (int cell = 1; cell <= 94 && chars.size() < count; ++cell)
            chars.push_back({static_cast<char>(zone + 160), static_cast<char>(cell + 160)});
    return chars;
}

// The code point of a GBK character.
inline uint32_t CodePointOfGbk(const std::string& gbk)
{
    std::string u = GbkToUtf8(gbk);
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(u[i])); };
    // A three-byte UTF-8 sequence is decoded to its 16 bits; any other length yields the first
    // byte as is, which covers ASCII, so 'A' gives 65.
    return u.size() == 3 ? ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F) : b(0);
}

class CFlattener {
public:
    static int MoveTo(const FT_Vector* to, void* user)
    {
        auto* self = static_cast<CFlattener*>(user);
        // Marks the previous figure closed before the new one starts.
        self->CloseFigure();
        self->Add(to->x, to->y, OUTLINE_MOVE_TO);
        self->m_Last = *to;
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user)
    {
        auto* self = static_cast<CFlattener*>(user);
        self->Add(to->x, to->y, OUTLINE_LINE_TO);
        self->m_Last = *to;
        return 0;
    }
    static int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user)
    {
        auto* self = static_cast<CFlattener*>(user);
        // Eight even steps of t from the last end point; at t = 1 the point is exactly `to`, so
        // the figure stays joined.
        for (int i = 1; i <= 8; ++i) {
            double t = i / 8.0, u = 1 - t;
            self->Add(u * u * self->m_Last.x + 2 * u * t * c->x + t * t * to->x,
                      u * u * self->m_Last.y + 2 * u * t * c->y + t * t * to->y, OUTLINE_LINE_TO);
        }
        self->m_Last = *to;
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto* self = static_cast<CFlattener*>(user);
        for (int i = 1; i <= 8; ++i) {
            double t = i / 8.0, u = 1 - t;
            self->Add(u * u * u * self->m_Last.x + 3 * u * u * t * c1->x + 3 * u * t * t * c2->x + t * t * t * to->x,
                      u * u * u * self->m_Last.y + 3 * u * u * t * c1->y + 3 * u * t * t * c2->y + t * t * t * to->y,
                      OUTLINE_LINE_TO);
        }
        self->m_Last = *to;
        return 0;
    }
    void CloseFigure()
    {
        // Only a trailing line point is turned into a close point; a figure that is a lone move is
        // left as it is.
        if (!m_Glyph.types.empty() && m_Glyph.types.back() == OUTLINE_LINE_TO)
            m_Glyph.types.back() = OUTLINE_CLOSE;
    }
    CBenchGlyph Take()
    {
        CloseFigure();
        CBenchGlyph g = std::move(m_Glyph);
        m_Glyph = {};
        return g;
    }

private:
    void Add(double x, double y, uint8_t type)
    {
        // FreeType gives 26.6 fixed point, so dividing by 64 gives whole counts, truncated toward
        // zero: 130 gives 2 and -130 gives -2.
        m_Glyph.points.push_back({static_cast<int32_t>(x / 64), static_cast<int32_t>(y / 64)});
        m_Glyph.types.push_back(type);
    }
    CBenchGlyph m_Glyph;
    FT_Vector m_Last{};
};

// Loads and flattens `codes` at an em of `emCounts`.
inline std::vector<CBenchGlyph> LoadGlyphs(FT_Library lib, const std::vector<uint32_t>& codes, unsigned emCounts,
                                           FT_Face* pFace = nullptr)
{
    FT_Face face = nullptr;
    FT_New_Face(lib, kZenHeiPath, 0, &face);
    FT_Set_Pixel_Sizes(face, 0, emCounts);
    FT_Outline_Funcs funcs{&CFlattener::MoveTo, &CFlattener::LineTo, &CFlattener::ConicTo, &CFlattener::CubicTo, 0, 0};
    std::vector<CBenchGlyph> glyphs;
    CFlattener flattener;
    for (uint32_t cp : codes) {
        FT_Load_Char(face, cp, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &flattener);
        glyphs.push_back(flattener.Take());
    }
    // With pFace the caller gets the open face and must release it; otherwise it is released here.
    if (pFace)
        *pFace = face;
    else
        FT_Done_Face(face);
    return glyphs;
}
