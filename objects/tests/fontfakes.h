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

// Seven-segment digit strokes, 2 units wide and 4 high: pen-up moves to each segment's start, then a line.
inline std::vector<uint8_t> SevenSegmentGlyph(const char* segments)
{
    struct Seg {
        char name;
        int x1, y1, x2, y2;
    };
    static const Seg kSegs[] = {{'a', 0, 4, 2, 4}, {'b', 2, 4, 2, 2}, {'c', 2, 2, 2, 0}, {'d', 2, 0, 0, 0},
                                {'e', 0, 0, 0, 2}, {'f', 0, 2, 0, 4}, {'g', 0, 2, 2, 2}};
    std::vector<uint8_t> stream;
    int x = 0, y = 0;
    for (const Seg& seg : kSegs) {
        if (std::string(segments).find(seg.name) == std::string::npos)
            continue;
        stream.insert(stream.end(), {2, 8, static_cast<uint8_t>(seg.x1 - x), static_cast<uint8_t>(seg.y1 - y)});
        stream.insert(stream.end(),
                      {1, 8, static_cast<uint8_t>(seg.x2 - seg.x1), static_cast<uint8_t>(seg.y2 - seg.y1)});
        x = seg.x2;
        y = seg.y2;
    }
    stream.push_back(0);
    return stream;
}

// Single-line test font: "-" a flat stroke of 2 units; "1" a vertical stroke of 4; "L" an L of 2 x 4; the other
// digits seven-segment strokes 2 x 4; any other character empty. Lead bytes 0xB0..0xFE draw a vertical
// stroke too.
inline std::vector<uint8_t> TestSlFont()
{
    std::map<unsigned char, std::vector<uint8_t>> glyphs;
    glyphs['-'] = {2, 0x10, 1, 0x20, 0};                   // up to (1, 0), line to (3, 0)
    glyphs['1'] = {2, 0x10, 1, 0x44, 0};                   // up to (1, 0), line to (1, 4)
    glyphs['L'] = {2, 0x44, 1, 0x4C, 0x20, 0};             // up to (0, 4), down to (0, 0), right to (2, 0)
    const char* digits[] = {"abcdef", nullptr, "abged",   "abgcd",  "fgbc",
                            "afgcd",  "afedcg", "abc", "abcdefg", "abcdfg"};
    for (int d = 0; d < 10; ++d)
        if (digits[d])
            glyphs[static_cast<unsigned char>('0' + d)] = SevenSegmentGlyph(digits[d]);
    for (int c = 0xB0; c <= 0xFE; ++c)
        glyphs[static_cast<unsigned char>(c)] = {2, 0x10, 1, 0x44, 0};
    return MakeSlFont(glyphs);
}
