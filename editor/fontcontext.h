#pragma once
// Text fonts on a drawing context. A context that can change its font implements this beside CDrawContext;
// callers find it with dynamic_cast and keep the context's own font otherwise. Text is always drawn with a
// transparent background.
#include <string>

struct CLogFont {
    std::string m_FaceName;
    int m_Height = 0;      // logical units (the context converts with its zoom)
    int m_Escapement = 0;  // tenths of a degree, counter-clockwise: 900 reads upwards
    int m_Weight = 400;
    bool operator==(const CLogFont&) const = default;
};

class CFontContext {
public:
    virtual ~CFontContext() = default;
    // Returns the previous font.
    virtual CLogFont SelectFont(const CLogFont& font) = 0;
};
