#pragma once
// Glyph outlines of installed outline fonts, in the form a GDI path of one character has: points in device
// units, y growing downwards, the top left corner of the character cell at (0, 0), curves flattened to short
// lines, each point tagged move-to, line-to or line-to closing the figure. Faces are found by family name
// through fontconfig or among font files added by path. Safe to call from several threads.
#include <memory>
#include <string>
#include <vector>

// Point kinds of a glyph path (the values a GDI path uses).
enum : unsigned char { kPathCloseFigure = 0x01, kPathLineTo = 0x02, kPathMoveTo = 0x06 };

struct CGlyphPathPt {
    double x = 0.0;  // device units, +x to the right
    double y = 0.0;  // device units, +y downwards
    unsigned char type = kPathLineTo;
};

struct CGlyphPath {
    std::vector<CGlyphPathPt> m_Pts;
    double m_Advance = 0.0;  // device units from this character's origin to the next one's
};

struct CFontRequest {
    std::string m_Face;      // family name
    double m_Size = 1000.0;  // device units: the cell height, or the em height when m_bEmSize
    bool m_bEmSize = false;  // false: cell height = the face's OS/2 win ascent + win descent
    bool m_bBold = false;
    bool m_bItalic = false;
};

// Largest distance between a curve and the lines that stand for it, in device units.
constexpr double kFlattenTolerance = 0.5;

class CFontOutlineProvider {
public:
    virtual ~CFontOutlineProvider() = default;
    // Family names of the outline faces that cover simplified Chinese, one per family, sorted, none
    // beginning with "@".
    virtual std::vector<std::string> ListFaces() = 0;
    // The path of one character given as its GBK bytes (one byte, or two). False, with an empty path, when
    // the face is unknown or the character is not valid GBK; a character the face has no glyph for gives
    // true and a path without points.
    virtual bool GetGlyphPath(const CFontRequest& request, const std::string& gbkChar, CGlyphPath& out) = 0;
};

// FreeType outlines of the faces fontconfig knows and of the files added by path.
class CFreeTypeFontProvider : public CFontOutlineProvider {
public:
    CFreeTypeFontProvider();
    ~CFreeTypeFontProvider() override;
    CFreeTypeFontProvider(const CFreeTypeFontProvider&) = delete;
    CFreeTypeFontProvider& operator=(const CFreeTypeFontProvider&) = delete;

    std::vector<std::string> ListFaces() override;
    bool GetGlyphPath(const CFontRequest& request, const std::string& gbkChar, CGlyphPath& out) override;
    // Makes every face of the file (a .ttf, .otf or .ttc) known by its family name; false when the file has
    // no face FreeType can read. Files added this way win over fontconfig's faces of the same name.
    bool AddFontFile(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

// The provider the program uses: the FreeType one unless another is installed.
CFontOutlineProvider& GetFontOutlineProvider();
// Installs a provider (tests); null restores the FreeType one. The provider must outlive its use.
void SetFontOutlineProvider(CFontOutlineProvider* pProvider);
