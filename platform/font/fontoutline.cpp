/*
 * Turns one GBK-encoded character into a scaled outline path. The character becomes a single code
 * point, and its family is resolved to a font file: files added by path come first, then
 * fontconfig, with hits and misses cached. Each face is opened once and kept, and the unscaled
 * glyph outline is decomposed by FreeType into COutlineFlattener, which replaces curves with line
 * segments. The contours are scaled so the requested size spans either the em square or the
 * ascent-plus-descent cell, then flipped so y grows downwards from the ascent line. A single mutex
 * guards the library and caches; GetFontOutlineProvider returns an installed provider or a static
 * FreeType one.
 */
#include "platform/font/fontoutline.h"

#include "platform/system/gbkcodec.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace {

// The code point of a UTF-8 text holding exactly one character; 0 for anything else.
char32_t SingleCodePoint(const std::string& utf8)
{
    if (utf8.empty())
        return 0;
    const auto b0 = static_cast<unsigned char>(utf8[0]);
    // The lead byte fixes the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four; any other lead byte gives 0.
    size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    // A text longer or shorter than its first character needs is either several characters or
    // truncated, and is rejected.
    if (len == 0 || utf8.size() != len)
        return 0;
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (size_t i = 1; i < len; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    // U+FFFD also gives 0, so a replacement character is never drawn.
    return cp == 0xFFFD ? 0 : cp;
}

struct Vec {
    double x;
    double y;
};

// Collects the flattened contours of an unscaled outline in font units, y growing upwards.
class COutlineFlattener {
public:
    explicit COutlineFlattener(double tolerance) : m_Tolerance(tolerance) {}

    std::vector<std::vector<Vec>> m_Contours;

    // Each MoveTo starts a new contour, so a contour holds the points from one move to the next.
    static int MoveTo(const FT_Vector* to, void* user)
    {
        auto* self = static_cast<COutlineFlattener*>(user);
        self->m_Contours.push_back({ToVec(to)});
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user)
    {
        static_cast<COutlineFlattener*>(user)->Add(ToVec(to));
        return 0;
    }
    static int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user)
    {
        auto* self = static_cast<COutlineFlattener*>(user);
        const Vec p0 = self->Last(), p1 = ToVec(c), p2 = ToVec(to);
        // dd is the length of the second difference. For a quadratic, the error with n uniform
        // steps is at most dd / (8 n^2), hence k = dd / 8.
        const double dd = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
        // For example, dd = 200 with a tolerance of 1 unit gives k = 25 and n = ceil(sqrt(25)) = 5
        // segments.
        const int n = self->SegmentCount(dd / 8.0);
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            self->Add({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
        }
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto* self = static_cast<COutlineFlattener*>(user);
        const Vec p0 = self->Last(), p1 = ToVec(c1), p2 = ToVec(c2), p3 = ToVec(to);
        // For a cubic, the larger of the two second differences bounds the error by three quarters
        // of it over n^2.
        const double dd = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                                   std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
        const int n = self->SegmentCount(dd * 0.75);
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, d = t * t * t;
            self->Add({a * p0.x + b * p1.x + cc * p2.x + d * p3.x, a * p0.y + b * p1.y + cc * p2.y + d * p3.y});
        }
        return 0;
    }

    // The tolerance in font units, set once the scale is known.
    void SetTolerance(double tolerance) { m_Tolerance = tolerance; }

private:
    // Unscaled outlines hold font units.
    static Vec ToVec(const FT_Vector* v) { return {static_cast<double>(v->x), static_cast<double>(v->y)}; }
    // A curve that arrives before any MoveTo starts from the origin.
    Vec Last() const { return m_Contours.empty() || m_Contours.back().empty() ? Vec{0, 0} : m_Contours.back().back(); }
    void Add(const Vec& v)
    {
        // Lines or curves that arrive before any MoveTo open a contour of their own.
        if (m_Contours.empty())
            m_Contours.push_back({});
        m_Contours.back().push_back(v);
    }
    // Uniform steps of a curve whose error for n steps is at most k / n^2.
    int SegmentCount(double k) const
    {
        // A zero or negative second difference (a straight curve), or NaN, needs only one step.
        if (!(k > 0))
            return 1;
        // Solving k / n^2 <= tolerance gives n = ceil(sqrt(k / tolerance)), clamped to 1..1000;
        // for example, k = 50 with tolerance 2 gives 5.
        return std::clamp(static_cast<int>(std::ceil(std::sqrt(k / m_Tolerance))), 1, 1000);
    }

    double m_Tolerance;
};

}  // namespace

struct CFreeTypeFontProvider::Impl {
    struct FaceFile {
        std::string m_Path;
        int m_Index = 0;
    };

    // AddFontFile and GetGlyphPath hold this lock for their whole run while they use the library
    // and the maps.
    std::mutex m_Mutex;
    FT_Library m_Library = nullptr;
    std::map<std::string, FaceFile> m_AddedFaces;          // family name -> file
    std::map<std::string, FaceFile> m_ResolvedFaces;       // family name -> file found by fontconfig
    std::set<std::string> m_UnknownFaces;                  // names fontconfig has no face for
    std::map<std::pair<std::string, int>, FT_Face> m_Open; // open faces by file

    ~Impl()
    {
        // Faces are closed before the library that owns them is released.
        for (auto& entry : m_Open)
            FT_Done_Face(entry.second);
        if (m_Library)
            FT_Done_FreeType(m_Library);
    }

    FT_Face OpenFace(const FaceFile& file)
    {
        auto key = std::make_pair(file.m_Path, file.m_Index);
        // Faces stay open for the provider's lifetime, keyed by path and face index, so a face
        // opened by AddFontFile is reused by GetGlyphPath.
        if (auto it = m_Open.find(key); it != m_Open.end())
            return it->second;
        FT_Face face = nullptr;
        if (FT_New_Face(m_Library, file.m_Path.c_str(), file.m_Index, &face) != 0)
            return nullptr;
        m_Open[key] = face;
        return face;
    }

    // The file of a family: an added file first, then the face fontconfig matches when its family (in any of
    // its names) is the one asked for.
    bool FindFaceFile(const std::string& family, FaceFile& out)
    {
        if (auto it = m_AddedFaces.find(family); it != m_AddedFaces.end()) {
            out = it->second;
            return true;
        }
        if (auto it = m_ResolvedFaces.find(family); it != m_ResolvedFaces.end()) {
            out = it->second;
            return true;
        }
        // A family that fontconfig failed to match once is not looked up again.
        if (m_UnknownFaces.count(family))
            return false;
        const bool bFound = MatchWithFontconfig(family, out);
        if (bFound)
            m_ResolvedFaces[family] = out;
        else
            m_UnknownFaces.insert(family);
        return bFound;
    }

    static bool MatchWithFontconfig(const std::string& family, FaceFile& out)
    {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        // Configuration and default substitutions fill in the pattern before matching, as
        // FcFontMatch expects.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match)
            return false;
        bool bFound = false;
        FcChar8* name = nullptr;
        // FcFontMatch returns its closest face even for an unknown family, so the match counts
        // only when one of its family names equals the requested one exactly.
        for (int i = 0; !bFound && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            bFound = family == reinterpret_cast<const char*>(name);
        FcChar8* file = nullptr;
        int index = 0;
        if (bFound && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            // The index stays 0 when the match carries none.
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            out.m_Path = reinterpret_cast<const char*>(file);
            out.m_Index = index;
        } else {
            bFound = false;
        }
        FcPatternDestroy(match);
        return bFound;
    }
};

CFreeTypeFontProvider::CFreeTypeFontProvider() : m_pImpl(std::make_unique<Impl>())
{
    // On failure the library stays null, and AddFontFile and GetGlyphPath then return false.
    if (FT_Init_FreeType(&m_pImpl->m_Library) != 0)
        m_pImpl->m_Library = nullptr;
}

CFreeTypeFontProvider::~CFreeTypeFontProvider() = default;

std::vector<std::string> CFreeTypeFontProvider::ListFaces()
{
    std::set<std::string> names;
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    // Only outline families that support Simplified Chinese are listed, and names starting with
    // '@' are skipped; the set sorts the names and drops duplicates.
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family[0] != '@')
                names.insert(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcLangSetDestroy(langs);
    FcPatternDestroy(pattern);
    return {names.begin(), names.end()};
}

bool CFreeTypeFontProvider::AddFontFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_pImpl->m_Mutex);
    if (!m_pImpl->m_Library)
        return false;
    FT_Face face = nullptr;
    // Face index -1 opens the file only to read num_faces; each face is then opened by its index
    // and cached.
    if (FT_New_Face(m_pImpl->m_Library, path.c_str(), -1, &face) != 0)
        return false;
    const long count = face->num_faces;
    FT_Done_Face(face);
    bool bAny = false;
    for (int i = 0; i < count; ++i) {
        FT_Face one = m_pImpl->OpenFace({path, i});
        if (!one || !one->family_name)
            continue;
        // emplace keeps the first file registered for a family, so a later file with the same
        // family name does not replace it.
        m_pImpl->m_AddedFaces.emplace(one->family_name, Impl::FaceFile{path, i});
        bAny = true;
    }
    return bAny;
}

bool CFreeTypeFontProvider::GetGlyphPath(const CFontRequest& request, const std::string& gbkChar, CGlyphPath& out)
{
    out = CGlyphPath();
    const char32_t cp = SingleCodePoint(GbkToUtf8(gbkChar));
    // Anything other than exactly one character after GBK conversion, or a size that is zero,
    // negative, NaN or infinite, fails before the lock is taken.
    if (cp == 0 || !(request.m_Size > 0) || !std::isfinite(request.m_Size))
        return false;
    std::lock_guard<std::mutex> lock(m_pImpl->m_Mutex);
    if (!m_pImpl->m_Library)
        return false;
    Impl::FaceFile file;
    if (!m_pImpl->FindFaceFile(request.m_Face, file))
        return false;
    FT_Face face = m_pImpl->OpenFace(file);
    if (!face || face->units_per_EM == 0)
        return false;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    double ascent = face->ascender, cell = face->ascender - face->descender;
    // When present and nonzero, the OS/2 table's Windows ascent and descent replace FreeType's
    // ascender and descender.
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        cell = os2->usWinAscent + os2->usWinDescent;
    }
    if (!(cell > 0))
        cell = face->units_per_EM;
    // With size 24 and a 2048-unit em in em mode, scale = 24 / 2048 = 0.01171875 output units per
    // font unit.
    const double scale = request.m_Size / (request.m_bEmSize ? face->units_per_EM : cell);

    const FT_UInt glyph = FT_Get_Char_Index(face, cp);
    // A character without a glyph succeeds with an empty path and zero advance, since out was
    // reset above.
    if (glyph == 0)
        return true;
    // FT_LOAD_NO_SCALE keeps the points in font units, the same units as the ascent and the
    // tolerance below.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return true;
    FT_Outline& outline = face->glyph->outline;
    if (request.m_bBold)
        FT_Outline_EmboldenXY(&outline, face->units_per_EM / 24, 0);
    if (request.m_bItalic) {
        FT_Matrix shear = {0x10000, 0x366A, 0, 0x10000};  // x += 0.2126 y, about 12 degrees
        FT_Outline_Transform(&outline, &shear);
    }
    // The advance comes from the unscaled metrics and is converted with the same scale as the
    // points.
    out.m_Advance = face->glyph->metrics.horiAdvance * scale;

    // kFlattenTolerance is in output units; dividing by scale turns it into font units, about 85
    // times larger at a scale of 24/2048.
    COutlineFlattener flattener(kFlattenTolerance / scale);
    FT_Outline_Funcs funcs = {&COutlineFlattener::MoveTo, &COutlineFlattener::LineTo,
                              &COutlineFlattener::ConicTo, &COutlineFlattener::CubicTo, 0, 0};
    // A decomposition error still returns true, with the advance set and no points.
    if (FT_Outline_Decompose(&outline, &funcs, &flattener) != 0)
        return true;
    for (std::vector<Vec>& contour : flattener.m_Contours) {
        // The outline returns to its start; the path's closing flag stands for that last line.
        if (contour.size() > 2 && contour.back().x == contour.front().x && contour.back().y == contour.front().y)
            contour.pop_back();
        // Contours left with fewer than two points draw nothing and are skipped.
        if (contour.size() < 2)
            continue;
        for (size_t i = 0; i < contour.size(); ++i) {
            unsigned char type = i == 0 ? kPathMoveTo : kPathLineTo;
            if (i + 1 == contour.size())
                type |= kPathCloseFigure;
            // y is measured down from the ascent, so the top of the cell maps to 0 and y grows
            // downwards.
            out.m_Pts.push_back({contour[i].x * scale, (ascent - contour[i].y) * scale, type});
        }
    }
    return true;
}

namespace {
CFontOutlineProvider* g_pInstalledProvider = nullptr;
}

CFontOutlineProvider& GetFontOutlineProvider()
{
    static CFreeTypeFontProvider s_FreeType;
    // An installed provider takes precedence; the static FreeType provider is built on the first
    // call and kept.
    return g_pInstalledProvider ? *g_pInstalledProvider : s_FreeType;
}

// Passing null restores the FreeType provider. The installed object is not owned here and must
// outlive its use.
void SetFontOutlineProvider(CFontOutlineProvider* pProvider) { g_pInstalledProvider = pProvider; }
