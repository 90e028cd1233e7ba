#pragma once
// Glyph paths of system fonts from the platform's font outlines: the face found by name, the size an em
// height in points at 96 dpi, the path in pixels with the cell's top left at the origin and y down.
#include "scan_engine/outlineglyph.h"

class CFontOutlineProvider;

class CFontGlyphPaths final : public IGlyphPathSource {
public:
    explicit CFontGlyphPaths(CFontOutlineProvider& provider) : m_Provider(provider) {}
    COutlinePath GetPath(const COutlineFont& font, const std::string& gbkChar) override;

private:
    CFontOutlineProvider& m_Provider;
};
