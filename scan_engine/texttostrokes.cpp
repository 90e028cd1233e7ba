/*
 * Turns a text element into marked strokes. MeasureText loads both fonts' bytes, splits the
 * content into GBK characters, fills the content state's glyph buffer for each through ReadGlyph,
 * and records per-character width, height and scale factors. TextToStrokes measures, then reads
 * each glyph again and places it straight, in a vertical column or on an arc. It passes the
 * position and rotation to DrawStrokeGlyph or to the outline source. Every ReadGlyph overwrites
 * the one shared buffer, so a measure or draw must directly follow the read of the same character.
 */
#include "scan_engine/texttostrokes.h"

#include "platform/system/gbkcodec.h"
#include "scan_engine/vbruntime.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace {
constexpr double kPi = 3.14159265358979;

double Radians(double degrees) { return degrees * kPi / 180.0; }
double Degrees(double radians) { return radians * 180.0 / kPi; }

// SplitGbkCharacters yields only 1- or 2-byte strings, so a size of 2 means a lead and trail pair.
bool IsDoubleByte(const std::string& ch) { return ch.size() == 2; }

// Reads little-endian numbers at file offsets; false past the end.
class CLeFile {
public:
    explicit CLeFile(const std::string& path) : m_File(path, std::ios::binary) {}
    // `bytes` is 2 or 4 at every call here; a 2-byte value is sign-extended as int16, a 4-byte one
    // as int32. A failed read clears the stream's error state so later reads on the same file
    // still work.
    bool Read(int64_t offset, int bytes, int64_t& value)
    {
        if (!m_File || offset < 0)
            return false;
        uint8_t b[4] = {0, 0, 0, 0};
        m_File.seekg(offset);
        if (!m_File.read(reinterpret_cast<char*>(b), bytes)) {
            m_File.clear();
            return false;
        }
        uint32_t u = 0;
        // Bytes are taken high to low: 0x34 0x12 gives 0x1234, and 0xFF 0xFF read as 2 bytes gives
        // -1.
        for (int i = bytes - 1; i >= 0; --i)
            u = (u << 8) | b[i];
        if (bytes == 2)
            value = static_cast<int16_t>(u);
        else
            value = static_cast<int32_t>(u);
        return true;
    }

private:
    std::ifstream m_File;
};

// The half-angle (degrees) of a chord of length 2 half on a circle of radius R.
double HalfAngle(double half, double R)
{
    // atan(half / sqrt(R² - half²)) is the angle whose sine is half / R: half 5, R 10 gives
    // sqrt(75) = 8.66 and atan(0.577) = 30°. A chord longer than the diameter makes the radicand
    // negative and throws.
    double radicand = R * R - half * half;
    if (radicand < 0)
        throw CVbError(VBERR_INVALID_CALL);
    return Degrees(std::atan(VbDivide(half, std::sqrt(radicand))));
}
}  // namespace

// Any byte 0x81..0xFE followed by another byte starts a pair, whatever the trail byte is. A lead
// byte at the very end stays single. "A\xB0\xA1" splits into "A" and "\xB0\xA1".
std::vector<std::string> SplitGbkCharacters(const std::string& gbk)
{
    std::vector<std::string> chars;
    for (size_t i = 0; i < gbk.size(); ++i) {
        auto b = static_cast<uint8_t>(gbk[i]);
        if (b >= 0x81 && b != 0xFF && i + 1 < gbk.size()) {
            chars.push_back(gbk.substr(i, 2));
            ++i;
        } else {
            chars.push_back(gbk.substr(i, 1));
        }
    }
    return chars;
}

const FontRecord& CTextToStrokes::FontOf(const std::string& ch) const
{
    // Font 0 serves double-byte characters, font 1 single-byte ones.
    return m_C.m_Element.m_Fonts[IsDoubleByte(ch) ? 0 : 1];
}

int CTextToStrokes::ReadGlyph(const std::string& ch)
{
    const FontRecord& font = FontOf(ch);
    GlyphBuffer& glyph = m_C.m_Glyph;
    int32_t zone = 1, cell = 0;
    int16_t firstZone = 1;
    if (IsDoubleByte(ch)) {
        // Each byte minus 160 gives row and cell: 0xB0 0xA1 is zone 16, cell 1.
        zone = static_cast<uint8_t>(ch[0]) - 160;
        cell = static_cast<uint8_t>(ch[1]) - 160;
        firstZone = font.FirstZone;
        // GBK outside the GB2312 rows and cells has no slot of its own.
        if (zone < 1 || zone > 94 || cell < 1 || cell > 94)
            zone = cell = -1000;
    } else {
        // Single bytes keep zone 1 and first zone 1 and use byte + 1, wrapping 0xFF to 0: 'A'
        // (0x41) becomes cell 0x42.
        cell = (static_cast<uint8_t>(ch[0]) + 1) & 0xFF;
    }
    // Outline-file and system kinds only tag byte 0; their shapes come later from the file or the
    // outline source. An unknown kind leaves the buffer as it was, so the returned kind is the one
    // the previous read left.
    switch (font.Kind) {
    case FONT_OUTLINE_FILE:
        glyph[0] = GLYPH_OUTLINE_FILE;
        break;
    case FONT_SYSTEM:
        glyph[0] = GLYPH_SYSTEM;
        break;
    case FONT_BITMAP_A:
    case FONT_BITMAP_B:
        ReadBitmapGlyph(zone, cell, font.Path, font.DesignWidth, font.DesignHeight, firstZone, glyph);
        break;
    case FONT_DOUBLE_BYTE:
    case FONT_SINGLE_BYTE:
        // The stroke-font bytes are those MeasureText loaded, indexed the same way as FontOf.
        ReadStrokeGlyph(zone, cell, m_pFontBytes[IsDoubleByte(ch) ? 0 : 1].get(), font.DesignWidth,
                        font.DesignHeight, firstZone, glyph);
        break;
    default:
        break;
    }
    return glyph[0];
}

// Starts at the origin and adds signed byte deltas. Extents are gathered only once a pen code (1
// or 2) has been seen, and code 1 also takes the current point. Since the extents start at 0,
// width and height are maxima measured from the origin, and the minima are never positive.
CGlyphMeasure CTextToStrokes::MeasureStrokeGlyph() const
{
    const GlyphBuffer& g = m_C.m_Glyph;
    double x = 0, y = 0, maxX = 0, maxY = 0, minX = 0, minY = 0;
    bool bTracking = false;
    auto take = [&] {
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
    };
    // Reading past kGlyphBufferLast throws a subscript error, so a stream without its closing 0
    // stops with an error.
    auto at = [&](int i) -> uint8_t {
        if (i > kGlyphBufferLast)
            throw CVbError(VBERR_SUBSCRIPT);
        return g[i];
    };
    auto move = [&](int i) {
        x += static_cast<int8_t>(at(i));
        y += static_cast<int8_t>(at(i + 1));
        if (bTracking)
            take();
    };
    for (int i = 5;;) {
        uint8_t code = at(i);
        if (code == 0)
            break;
        if (code == 1) {
            bTracking = true;
            take();
            ++i;
        } else if (code == 2) {
            bTracking = true;
            ++i;
        } else if (code == 8) {
            move(i + 1);
            i += 3;
        } else if (code == 9) {
            // Code 9 is followed by delta pairs up to a (0, 0) pair. For 9, 3, -2, 1, 4, 0, 0 the
            // point moves to (3, -2) and then (4, 2), and i advances 7 bytes in all.
            for (i += 1; at(i) != 0 || at(i + 1) != 0; i += 2)
                move(i);
            i += 2;
        } else {
            ++i;
        }
    }
    CGlyphMeasure m{maxX, maxY, static_cast<float>(minX), static_cast<float>(minY)};
    if (m.m_Width == 0)
        m.m_Width = 1;
    if (m.m_Height == 0)
        m.m_Height = 1;
    return m;
}

// Follows offsets as read: the 4-byte value at offset 178 locates a table of 4-byte record offsets
// indexed by code. A record holds a 2-byte stroke count, then per stroke one skipped byte, a
// 2-byte point count and 8-byte (x, y) points. Any failed read ends the walk; with no point read
// the result stays 1 x 1 at 0.
CGlyphMeasure CTextToStrokes::MeasureOutlineFileGlyph(const std::string& path, uint16_t code)
{
    CLeFile file(path);
    int64_t index = 0, record = 0, strokes = 0;
    double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
    bool bAny = false;
    if (file.Read(178, 4, index) && file.Read(index + 4 * int64_t(code), 4, record) && file.Read(record, 2, strokes)) {
        int64_t pos = record + 2;
        for (int64_t s = 0; s < strokes; ++s) {
            int64_t points = 0;
            if (!file.Read(pos + 1, 2, points))
                break;
            pos += 3;
            for (int64_t p = 0; p < points; ++p, pos += 8) {
                int64_t x = 0, y = 0;
                if (!file.Read(pos, 4, x) || !file.Read(pos + 4, 4, y))
                    break;
                bAny = true;
                minX = std::min<double>(minX, x);
                maxX = std::max<double>(maxX, x);
                minY = std::min<double>(minY, y);
                maxY = std::max<double>(maxY, y);
            }
        }
    }
    CGlyphMeasure m;
    if (bAny)
        m = {maxX - minX, maxY - minY, static_cast<float>(minX), static_cast<float>(minY)};
    if (m.m_Width == 0)
        m.m_Width = 1;
    if (m.m_Height == 0)
        m.m_Height = 1;
    return m;
}

// Sizes come out in counts, with the data scale S converting millimetres. For a stroke glyph, fx =
// font width × sx × S / glyph byte 1: with width 2, sx 1, S 280 and byte 1 = 20, fx is 28 counts
// per glyph unit. An outline-file glyph takes one factor from the height so its proportions stay.
// A system glyph is measured in counts by the source with fx = fy = 1. Other kinds add the w and h
// left from the previous character, since those live outside the loop.
CTextMeasure CTextToStrokes::MeasureText(float sx, float sy)
{
    const FontRecord& cn = m_C.m_Element.m_Fonts[0];
    double S = m_Out.DataScale();
    for (int f = 0; f < 2; ++f)
        m_pFontBytes[f] = m_C.m_FontFiles.Bytes(m_C.m_Element.m_Fonts[f].Path);
    std::vector<std::string> chars = SplitGbkCharacters(Utf8ToGbk(m_C.m_Element.m_Content));
    CTextMeasure t;
    double w = 0, h = 0;
    for (const std::string& ch : chars) {
        double fx = 1, fy = 1, mx = 0, my = 0;
        int kind = ReadGlyph(ch);
        if (kind == GLYPH_STROKE) {
            CGlyphMeasure g = MeasureStrokeGlyph();
            fx = VbDivide(double(cn.Width) * sx * S, m_C.m_Glyph[1]);
            fy = VbDivide(double(cn.Height) * sy * S, m_C.m_Glyph[2]);
            w = g.m_Width * fx, h = g.m_Height * fy, mx = g.m_MinX * fx, my = g.m_MinY * fy;
        } else if (kind == GLYPH_OUTLINE_FILE) {
            // A pair becomes lead << 8 | trail (0xB0 0xA1 gives 0xB0A1); a single byte is its own
            // code.
            uint16_t code = IsDoubleByte(ch) ? uint16_t(uint8_t(ch[0]) << 8 | uint8_t(ch[1])) : uint8_t(ch[0]);
            CGlyphMeasure g = MeasureOutlineFileGlyph(FontOf(ch).Path, code);
            fx = fy = VbDivide(double(cn.Height) * sy * S, g.m_Height);
            w = g.m_Width * fx, h = g.m_Height * fy, mx = g.m_MinX * fx, my = g.m_MinY * fy;
        } else if (kind == GLYPH_SYSTEM) {
            if (!m_pOutlines)
                throw CVbError(VBERR_INVALID_CALL, "TrueType outlines are not available");
            CGlyphMeasure g = m_pOutlines->Measure(ch, cn.Width * sx, cn.Height * sy, FontOf(ch).Name);
            w = g.m_Width, h = g.m_Height, mx = g.m_MinX, my = g.m_MinY;
        }
        t.W.push_back(static_cast<float>(w));
        t.H.push_back(static_cast<float>(h));
        t.FX.push_back(static_cast<float>(fx));
        t.FY.push_back(static_cast<float>(fy));
        t.TW += static_cast<float>(w);
        t.TH = std::max(t.TH, static_cast<float>(h));
        t.MINX = std::min(t.MINX, static_cast<float>(mx));
        t.MINY = std::min(t.MINY, static_cast<float>(my));
    }
    return t;
}

// Only the throw matters: each width (counts divided by S, halved) and the spacing go through
// HalfAngle, whose result is dropped. With diameter 10 (R 5), a 12 mm wide character has half 6 >
// 5 and fails before anything is marked.
void CTextToStrokes::CheckArcFits(const CTextMeasure& m, float sx) const
{
    const CElementRecord& e = m_C.m_Element;
    double R = e.m_ArcDiameter / 2.0;
    double sp = double(e.m_Fonts[0].Spacing) * sx;
    for (float w : m.W)
        HalfAngle(w / m_Out.DataScale() / 2.0, R);
    if (!m.W.empty())
        HalfAngle(sp / 2.0, R);
}

// Arc layout overrides vertical. A zero arc diameter is stored back into the element as 10.
void CTextToStrokes::TextToStrokes(float x0, float y0, float sx, float sy)
{
    CElementRecord& e = m_C.m_Element;
    const FontRecord& cn = e.m_Fonts[0];
    CTextMeasure m = MeasureText(sx, sy);
    std::vector<std::string> chars = SplitGbkCharacters(Utf8ToGbk(e.m_Content));
    double S = m_Out.DataScale();
    bool bArc = e.m_Flags & ELEMENT_ARC;
    bool bVertical = !bArc && (e.m_Flags & ELEMENT_VERTICAL);
    double sp = double(cn.Spacing) * sx;
    if (bArc && !chars.empty()) {
        if (e.m_ArcDiameter == 0)
            e.m_ArcDiameter = 10;
        CheckArcFits(m, sx);
    }
    // The straight angle is rounded to whole degrees, ties to even, before conversion to radians.
    double straightAngle = Radians(VbRoundHalfEven(e.m_Angle));
    // g is the arc angle used so far in degrees; a is the straight advance in millimetres.
    double g = 0, a = 0;
    size_t n = chars.size();
    for (size_t i = 0; i < n; ++i) {
        int kind = ReadGlyph(chars[i]);
        double X = 0, Y = 0, r = straightAngle;
        auto rotateAbout = [&](double px, double py, double cx, double cy) {
            X = (px - cx) * std::cos(r) - (py - cy) * std::sin(r) + cx;
            Y = (py - cy) * std::cos(r) + (px - cx) * std::sin(r) + cy;
        };
        // Each character spans 2h degrees of arc followed by the spacing's angle. With R 10, a 10
        // mm character has h = 30° and spans 60°. Its anchor is the span's start, or its end when
        // inside and counter-clockwise differ. The rotation is mid - 90 outside and mid - 270
        // inside, so an outside character at mid 90, or an inside one at mid 270, is unrotated.
        if (bArc) {
            double R = e.m_ArcDiameter / 2.0;
            double sigma = (e.m_Flags & ELEMENT_ARC_COUNTER_CLOCKWISE) ? 1 : -1;
            double A = e.m_ArcStartAngle;
            double px = R * std::cos(Radians(A + sigma * g)), py = R * std::sin(Radians(A + sigma * g));
            double h = HalfAngle(m.W[i] / S / 2.0, R);
            double mid = A + sigma * (g + h);
            g += 2 * h;
            bool bInside = e.m_Flags & ELEMENT_ARC_INSIDE;
            if (bInside != bool(e.m_Flags & ELEMENT_ARC_COUNTER_CLOCKWISE)) {
                px = R * std::cos(Radians(A + sigma * g));
                py = R * std::sin(Radians(A + sigma * g));
            }
            g += 2 * HalfAngle(sp / 2.0, R);
            r = Radians(bInside ? mid - 270 : mid - 90);
            X = x0 - e.m_ArcOffsetX + px;
            Y = y0 - e.m_ArcOffsetY + py;
        } else if (bVertical) {
            // Every character uses the first one's height and width, and character 0 sits highest.
            // With n 3, h1 5, sp 1, the column centre is y0 + 8.5 and character 0 is at y0 + 12.
            // Each character is rotated about the column centre.
            double h1 = m.H[0] / S, w1 = m.W[0] / S;
            double cy = y0 + (h1 * double(n) + sp * double(n - 1)) / 2.0;
            rotateAbout(x0, y0 + double(n - 1 - i) * (h1 + sp), x0 + w1 / 2.0, cy);
        } else {
            // The baseline is raised by -MINY so the lowest extent sits at y0, and each character
            // is rotated about the centre of the text's box.
            double cx = x0 + m.TW / S / 2.0, cy = y0 + (m.TH - m.MINY) / S / 2.0;
            rotateAbout(x0 + a, y0 - m.MINY / S, cx, cy);
        }
        auto c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
        if (kind == GLYPH_STROKE) {
            DrawStrokeGlyph(static_cast<float>(X), static_cast<float>(Y), m.FX[i], m.FY[i], c, s, 0, 0);
        } else if (kind == GLYPH_SYSTEM) {
            if (!m_pOutlines)
                throw CVbError(VBERR_INVALID_CALL, "TrueType outlines are not available");
            m_pOutlines->Draw(chars[i], FontOf(chars[i]).Name, static_cast<float>(X), static_cast<float>(Y),
                              cn.Width * sx, cn.Height * sy, c, s, 0, 0, e.m_Flags);
        }
        // Outline-file glyphs advance the layout though nothing draws them here.
        if (kind == GLYPH_STROKE || kind == GLYPH_SYSTEM || kind == GLYPH_OUTLINE_FILE)
            a += m.W[i] / S + sp;
    }
}

// Walks the same stream as MeasureStrokeGlyph, turning each move into a MoveMarkTo from the old to
// the new placed point. Pen codes set the pen, and the closing 0 lifts it. Glyph units are
// multiplied by FX or FY, divided by S into millimetres, rotated by (c, s) and then shifted: with
// FX 28 and S 280, 10 units make 1 mm.
void CTextToStrokes::DrawStrokeGlyph(float X, float Y, float FX, float FY, float c, float s, float offsetX,
                                     float offsetY)
{
    const GlyphBuffer& g = m_C.m_Glyph;
    double S = m_Out.DataScale();
    auto at = [&](int i) -> uint8_t {
        if (i > kGlyphBufferLast)
            throw CVbError(VBERR_SUBSCRIPT);
        return g[i];
    };
    auto place = [&](double x, double y, float& px, float& py) {
        double u = x * FX / S, v = y * FY / S;
        px = static_cast<float>(u * c - v * s + offsetX + X);
        py = static_cast<float>(u * s + v * c + offsetY + Y);
    };
    double x = 0, y = 0;
    auto segment = [&](int i) {
        double nx = x + static_cast<int8_t>(at(i)), ny = y + static_cast<int8_t>(at(i + 1));
        float x1, y1, x2, y2;
        place(x, y, x1, y1);
        place(nx, ny, x2, y2);
        m_Out.MoveMarkTo(x1, y1, x2, y2);
        x = nx, y = ny;
    };
    for (int i = 5;;) {
        uint8_t code = at(i);
        if (code == 0) {
            m_Out.SetPen(0);
            return;
        }
        if (code == 1 || code == 2) {
            m_Out.SetPen(code == 1 ? 1 : 0);
            ++i;
        } else if (code == 8) {
            segment(i + 1);
            i += 3;
        } else if (code == 9) {
            for (i += 1; at(i) != 0 || at(i + 1) != 0; i += 2)
                segment(i);
            i += 2;
        } else {
            ++i;
        }
    }
}
