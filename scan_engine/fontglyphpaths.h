#pragma once
// Glyph paths of system fonts from the platform's font outlines: the face found by name, the size an em
// height in points at 96 dpi, the path in pixels with the cell's top left at the origin and y down.
#include "scan_engine/outlineglyph.h"

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

class CFontOutlineProvider;

// Paths are kept for the object's life: a text measures each character before it draws it, and numbers
// repeat their digits.
class CFontGlyphPaths final : public IGlyphPathSource {
public:
    explicit CFontGlyphPaths(CFontOutlineProvider& provider) : m_Provider(provider) {}
    const COutlinePath& GetPath(const COutlineFont& font, const std::string& gbkChar) override;

private:
    using CFontKey = std::tuple<std::string, float, bool, bool>;
    using CCharPaths = std::unordered_map<std::string, COutlinePath>;

    COutlinePath Load(const COutlineFont& font, const std::string& gbkChar);
    CCharPaths& PathsOf(const COutlineFont& font);

    CFontOutlineProvider& m_Provider;
    // Per font the paths by character; a text asks the same font again and again.
    std::map<CFontKey, CCharPaths> m_Paths;
    const CFontKey* m_pLastFont = nullptr;
    CCharPaths* m_pLastPaths = nullptr;
};
