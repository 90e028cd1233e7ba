#pragma once
// Glyph paths of system fonts from the platform's font outlines: the face found by name, the size an em
// height in points at 96 dpi, the path in pixels with the cell's top left at the origin and y down.
#include "scan_engine/outlineglyph.h"

#include <map>
#include <tuple>

class CFontOutlineProvider;

// Paths are kept for the object's life: a text measures each character before it draws it, and numbers
// repeat their digits.
class CFontGlyphPaths final : public IGlyphPathSource {
public:
    explicit CFontGlyphPaths(CFontOutlineProvider& provider) : m_Provider(provider) {}
    const COutlinePath& GetPath(const COutlineFont& font, const std::string& gbkChar) override;

private:
    COutlinePath Load(const COutlineFont& font, const std::string& gbkChar);

    CFontOutlineProvider& m_Provider;
    std::map<std::tuple<std::string, float, bool, bool, std::string>, COutlinePath> m_Paths;
};
