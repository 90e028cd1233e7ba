#pragma once
// Text elements as strokes: the text is measured first, then each character is laid out straight, as a
// vertical column or along an arc, rotated, and marked through the vector output. Stroke-font glyphs are
// drawn here; system-font glyphs through an outline-glyph source.
#include "scan_engine/contentstate.h"
#include "scan_engine/markoutput.h"

#include <string>
#include <vector>

struct CGlyphMeasure {
    double m_Width = 1;    // counts or glyph units
    double m_Height = 1;
    float m_MinX = 0;
    float m_MinY = 0;
};

// System (TrueType) font glyphs: measured and drawn from the face's outlines.
class IOutlineGlyphSource {
public:
    // `gbkChar`: the character's 1 or 2 GBK bytes; W, H in mm; results in counts.
    virtual CGlyphMeasure Measure(const std::string& gbkChar, float W, float H, const std::string& face) = 0;
    // Marks the glyph with its origin at (X, Y) mm, rotated by (c, s); `flags` are the element's.
    virtual void Draw(const std::string& gbkChar, const std::string& face, float X, float Y, float W, float H, float c,
                      float s, float offsetX, float offsetY, int32_t flags) = 0;

protected:
    ~IOutlineGlyphSource() = default;
};

// Measures of one text, per character from index 0, in counts.
struct CTextMeasure {
    std::vector<float> W, H, FX, FY;
    float TW = 0, TH = 0, MINX = 0, MINY = 0;
};

class CTextToStrokes {
public:
    // `outlines` may be null: a system-font character then fails with error 5.
    CTextToStrokes(IMarkOutput& out, CContentState& content, IOutlineGlyphSource* outlines)
        : m_Out(out), m_C(content), m_pOutlines(outlines)
    {
    }

    // Marks the current element's text at (x0, y0) mm; sx scales widths and spacing, sy heights.
    // Arc text that does not fit its circle fails (error 5) before its first stroke.
    void TextToStrokes(float x0, float y0, float sx, float sy);
    CTextMeasure MeasureText(float sx, float sy);
    // Walks the stroke stream of the glyph buffer: extents in glyph units.
    CGlyphMeasure MeasureStrokeGlyph() const;
    // Extents of glyph `code` of an outline font file, in its units.
    static CGlyphMeasure MeasureOutlineFileGlyph(const std::string& path, uint16_t code);
    void DrawStrokeGlyph(float X, float Y, float FX, float FY, float c, float s, float offsetX, float offsetY);

private:
    // Fills the glyph buffer for one character (1 or 2 GBK bytes); returns the glyph kind.
    int ReadGlyph(const std::string& gbkChar);
    const FontRecord& FontOf(const std::string& gbkChar) const;
    void CheckArcFits(const CTextMeasure& m, float sx) const;

    IMarkOutput& m_Out;
    CContentState& m_C;
    IOutlineGlyphSource* m_pOutlines;
    // The two fonts' file bytes, taken once per text.
    std::shared_ptr<const std::string> m_pFontBytes[2];
};

// The characters of a GBK text: double-byte characters as lead and trail byte, others as one byte.
std::vector<std::string> SplitGbkCharacters(const std::string& gbk);
