#pragma once
// Fonts for tests: a box-glyph outline provider whose layout tests can predict, and generated .sl fonts.
#include "platform/font/fontoutline.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Box glyphs in a 1000-unit cell (y down): a character's box is 100 units from the cell top to 900, its width
// 300 plus 100 for each step of its code modulo 5; a two-byte character is 800 wide; a space has no points;
// "_" is a flat stroke (no height).
class CBoxFontProvider : public CFontOutlineProvider {
public:
    std::vector<std::string> ListFaces() override { return {"Box Sans", "Box Serif"}; }
    bool GetGlyphPath(const CFontRequest& req, const std::string& gbkChar, CGlyphPath& out) override
    {
        out = CGlyphPath();
        if (req.m_Face.rfind("Box", 0) != 0 || gbkChar.empty())
            return false;
        ++m_CallCnt;
        if (gbkChar == " ")
            return true;
        if (gbkChar == "_") {
            out.m_Pts = {{0, 900, kPathMoveTo}, {500, 900, kPathLineTo | kPathCloseFigure}};
            return true;
        }
        const double w = Width(gbkChar);
        out.m_Pts = {{0, 100, kPathMoveTo}, {w, 100, kPathLineTo}, {w, 900, kPathLineTo},
                     {0, 900, kPathLineTo | kPathCloseFigure}};
        out.m_Advance = w;
        return true;
    }
    static double Width(const std::string& gbkChar)
    {
        return gbkChar.size() == 2 ? 800.0 : 300.0 + 100.0 * (static_cast<unsigned char>(gbkChar[0]) % 5);
    }
    int m_CallCnt = 0;
};

// The bytes of an .sl font: the 768-byte index of 24-bit offsets (counted from 1), then the glyph streams.
inline std::vector<uint8_t> MakeSlFont(const std::map<unsigned char, std::vector<uint8_t>>& glyphs)
{
    std::vector<uint8_t> file(768, 0);
    for (const auto& [code, stream] : glyphs) {
        const size_t at = file.size() + 1;
        file[3 * code] = at & 0xFF;
        file[3 * code + 1] = (at >> 8) & 0xFF;
        file[3 * code + 2] = (at >> 16) & 0xFF;
        file.insert(file.end(), stream.begin(), stream.end());
    }
    return file;
}

// Single-line test font: "-" a flat stroke of 2 units; "1" a vertical stroke of 4; "L" an L of 2 x 4; any
// other character empty. Lead bytes 0xB0..0xFE draw a vertical stroke too.
inline std::vector<uint8_t> TestSlFont()
{
    std::map<unsigned char, std::vector<uint8_t>> glyphs;
    glyphs['-'] = {2, 0x10, 1, 0x20, 0};                   // up to (1, 0), line to (3, 0)
    glyphs['1'] = {2, 0x10, 1, 0x44, 0};                   // up to (1, 0), line to (1, 4)
    glyphs['L'] = {2, 0x44, 1, 0x4C, 0x20, 0};             // up to (0, 4), down to (0, 0), right to (2, 0)
    for (int c = 0xB0; c <= 0xFE; ++c)
        glyphs[static_cast<unsigned char>(c)] = {2, 0x10, 1, 0x44, 0};
    return MakeSlFont(glyphs);
}
