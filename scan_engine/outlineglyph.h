#pragma once
// System-font characters: the character's outline path in device units (pixels, y down, the cell's top left
// at the origin, curves flattened) scaled to counts, measured for the layout and marked as closed figures,
// optionally hatch-filled first.
#include "scan_engine/hatchfill.h"
#include "scan_engine/markoutput.h"
#include "scan_engine/texttostrokes.h"

#include <cstdint>
#include <string>
#include <vector>

// A character's flattened path. Types: 6 move-to, 2 line-to, 3 line-to closing the figure; others are passed
// over.
struct COutlinePath {
    std::vector<CHatchPoint> m_Points;  // device units
    std::vector<uint8_t> m_Types;
    int32_t m_ExtentCx = 0;             // the character's advance, device units
};

struct COutlineFont {
    std::string m_Face;
    float m_SizePt = 0;   // em height in points at 96 dpi
    bool m_bBold = false;
    bool m_bItalic = false;
};

class IGlyphPathSource {
public:
    // The path of one character (its 1 or 2 GBK bytes); an unknown face or character gives an empty path.
    // NOTE: the path stays valid until the next call.
    virtual const COutlinePath& GetPath(const COutlineFont& font, const std::string& gbkChar) = 0;

protected:
    ~IGlyphPathSource() = default;
};

class COutlineGlyphs final : public IOutlineGlyphSource {
public:
    // `hatchSpacing` in mm (the element's field 10).
    COutlineGlyphs(IMarkOutput& out, IGlyphPathSource& paths, float hatchSpacing)
        : m_Out(out), m_Paths(paths), m_HatchSpacing(hatchSpacing)
    {
    }

    CGlyphMeasure Measure(const std::string& gbkChar, float W, float H, const std::string& face) override;
    void Draw(const std::string& gbkChar, const std::string& face, float X, float Y, float W, float H, float c, float s,
              float offsetX, float offsetY, int32_t flags) override;

    // Scale of a glyph of height H and width W (mm): font size, aspect q, counts per device unit k, cell
    // height Hc in counts.
    struct CScale {
        float m_SizePt;
        double q, k, Hc;
    };
    CScale ScaleOf(float W, float H) const;

private:
    IMarkOutput& m_Out;
    IGlyphPathSource& m_Paths;
    float m_HatchSpacing;
};
