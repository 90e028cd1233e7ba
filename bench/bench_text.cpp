// Text: a text of 10,000 characters in the Chinese TrueType face built into character outlines (goal: at most
// twice the anchor: FreeType loading each character's outline, decomposing it and flattening its curves into
// point lists at the same tolerance, without the objects; Qt's QPainterPath::addText with toSubpathPolygons
// on the same text for comparison), and one character of a generated 1 MB single-line font, which reads the
// whole file (goal: well under 100 ms; anchor: reading the file alone).
#include "core/tests/tempdir.h"
#include "objects/fonttype.h"
#include "objects/objcomposite.h"
#include "objects/objtxt.h"
#include "objects/tests/fontfakes.h"
#include "platform/font/fontoutline.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainterPath>

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// Both the text object's font selection and the Qt anchor's QFont use this one family name, so
// they render the same face.
const char* kFace = "WenQuanYi Zen Hei";

// Builds exactly 10,000 characters, not bytes, by walking the sample one UTF-8 character at a
// time. The lead byte gives the length: below 0x80 is one byte, below 0xE0 two, otherwise three.
// Each Chinese character here therefore counts as three bytes and one character.
std::string LongText()
{
    const std::string sample = "激光打标机控制软件中文字体Laser Marking 0123456789";
    std::string text;
    int cnt = 0;
    for (size_t i = 0; cnt < 10000; ++cnt) {
        const auto lead = static_cast<unsigned char>(sample[i]);
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        text += sample.substr(i, len);
        // i only ever lands on character starts and the sample ends on a whole character, so
        // wrapping back to byte 0 never splits one.
        i = (i + len) % sample.size();
    }
    return text;
}

// Adds each object's own point count and, for composites, recurses into their child list. A
// composite's own GetPtCnt is added beside its children's.
size_t PtCnt(const CObjList& list)
{
    size_t n = 0;
    for (const auto& obj : list.GetObjVec()) {
        n += obj->GetPtCnt();
        if (const auto* pComposite = dynamic_cast<const CObjComposite*>(obj.GetPtr()))
            n += PtCnt(pComposite->GetObjList());
    }
    return n;
}

// Order matters here. The outline provider is installed and the font types created before
// SelectFont and SetCurFont, so the text object takes the TrueType face. At the end the provider
// is reset to null before the local `fonts` is destroyed.
void BM_TextTrueType(benchmark::State& state)
{
    CFreeTypeFontProvider fonts;
    fonts.AddFontFile("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
    SetFontOutlineProvider(&fonts);
    GetFontTypeMgr().CreatFontTypes();
    GetFontTypeMgr().SelectFont("FontTrueType", kFace);
    CObjTxt txt;
    txt.SetCurFont();
    CVariableString vs;
    vs.SetText(LongText());
    txt.SetVariableString(vs);
    // Only Update, which rebuilds the character objects from the string, is timed. The string and
    // font are set once before the loop.
    for (auto _ : state) {
        txt.Update();
        benchmark::DoNotOptimize(txt.GetObjList().GetCount());
    }
    // The counters come from the last Update: chars is the top-level object count, points the
    // recursive total from PtCnt.
    state.counters["chars"] = txt.GetObjList().GetCount();
    state.counters["points"] = static_cast<double>(PtCnt(txt.GetObjList()));
    GetFontTypeMgr().Clear();
    SetFontOutlineProvider(nullptr);
}

// Decodes with the same one-, two- or three-byte rule as LongText. The lead byte is masked to 5 or
// 4 bits, then six bits come from each continuation byte. For example, 0xC3 0xA9 gives (0x03 << 6)
// | 0x29 = 0xE9.
std::vector<char32_t> CodePoints(const std::string& utf8)
{
    std::vector<char32_t> cps;
    for (size_t i = 0; i < utf8.size();) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        const size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : 3;
        char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : (b0 & 0x0F);
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        cps.push_back(cp);
        i += len;
    }
    return cps;
}

// The anchor's flattening: uniform steps, as many as keep a curve within the tolerance (font units); the
// points of every contour in one list per character.
struct CFlatSink {
    // Largest allowed distance, in font units, between a curve and its chords. The caller sets it
    // per character.
    double tolerance = 1;
    // MoveTo opens a new list and the other callbacks append to the last one, relying on FreeType
    // starting every contour with a move.
    std::vector<std::vector<Dbxy>> contours;

    // The chord error falls with the square of the step count, so n = ceil(sqrt(k / tolerance)),
    // clamped to 1..1000. For example, k = 50 at tolerance 2 gives 5 steps, and k <= 0 (a flat
    // curve) gives 1.
    int Steps(double k) const
    {
        return k > 0 ? std::clamp(static_cast<int>(std::ceil(std::sqrt(k / tolerance))), 1, 1000) : 1;
    }
    static Dbxy Pt(const FT_Vector* v) { return Dbxy(static_cast<double>(v->x), static_cast<double>(v->y)); }
    static int MoveTo(const FT_Vector* to, void* user)
    {
        static_cast<CFlatSink*>(user)->contours.push_back({Pt(to)});
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user)
    {
        static_cast<CFlatSink*>(user)->contours.back().push_back(Pt(to));
        return 0;
    }
    static int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user)
    {
        auto* self = static_cast<CFlatSink*>(user);
        std::vector<Dbxy>& pts = self->contours.back();
        const Dbxy p0 = pts.back(), p1 = Pt(c), p2 = Pt(to);
        // For a quadratic the deviation bound is |p0 - 2p1 + p2| / 8 over n squared. For example,
        // p0 (0,0), p1 (50,100), p2 (100,0) gives 200 / 8 = 25, which is 5 steps at tolerance 1.
        const int n = self->Steps(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y) / 8.0);
        // Steps start at i = 1 because p0 is already the contour's last point.
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            pts.emplace_back(u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                             u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y);
        }
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto* self = static_cast<CFlatSink*>(user);
        std::vector<Dbxy>& pts = self->contours.back();
        const Dbxy p0 = pts.back(), p1 = Pt(c1), p2 = Pt(c2), p3 = Pt(to);
        // A cubic uses the larger of its two control-polygon second differences, scaled by 0.75
        // instead of the quadratic's 1/8.
        const double dd = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                                   std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
        const int n = self->Steps(dd * 0.75);
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, d = t * t * t;
            pts.emplace_back(a * p0.x + b * p1.x + cc * p2.x + d * p3.x, a * p0.y + b * p1.y + cc * p2.y + d * p3.y);
        }
        return 0;
    }
};

// FreeType: each character's unscaled outline loaded, decomposed and flattened at the tolerance the text's
// characters are made with (kFlattenTolerance at the 1000-unit request size over the face's cell).
void BM_AnchorFreeTypeFlatten(benchmark::State& state)
{
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Face face = nullptr;
    FT_New_Face(lib, "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0, &face);
    // The cell is the OS/2 Windows ascent plus descent when that table exists and the sum is
    // positive. Otherwise it is ascender minus descender; the descender is negative, so that is
    // their spread.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const double cell = os2 && os2->usWinAscent + os2->usWinDescent > 0 ? os2->usWinAscent + os2->usWinDescent
                                                                        : face->ascender - face->descender;
    const std::vector<char32_t> cps = CodePoints(LongText());
    // The last two fields, shift and delta, are zero, so coordinates reach the callbacks
    // unchanged.
    FT_Outline_Funcs funcs{&CFlatSink::MoveTo, &CFlatSink::LineTo, &CFlatSink::ConicTo, &CFlatSink::CubicTo, 0, 0};
    size_t pts = 0;
    for (auto _ : state) {
        // Reset each pass so the counter reports one pass over the text, not the sum of all
        // passes.
        pts = 0;
        for (char32_t cp : cps) {
            CFlatSink sink;
            // Converts the tolerance from the 1000-unit request size to font units. A 1000-unit
            // cell keeps kFlattenTolerance as is; a 2000-unit cell doubles it.
            sink.tolerance = kFlattenTolerance / (1000.0 / cell);
            // FT_LOAD_NO_SCALE keeps the outline in font units, like the tolerance. A character
            // that fails to load adds no points.
            if (FT_Load_Char(face, cp, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
                continue;
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
            for (const auto& c : sink.contours)
                pts += c.size();
            benchmark::DoNotOptimize(sink.contours.data());
        }
    }
    state.counters["points"] = static_cast<double>(pts);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

void BM_AnchorQtAddText(benchmark::State& state)
{
    QFont font(kFace);
    // Pixel size 1000 matches the 1000-unit request size of the other two measurements.
    font.setPixelSize(1000);
    const QString text = QString::fromStdString(LongText());
    qsizetype polygons = 0;
    for (auto _ : state) {
        QPainterPath path;
        path.addText(0, 0, font, text);
        // The conversion to polygons is inside the timed loop, so Qt's curve flattening is
        // measured too.
        polygons = path.toSubpathPolygons().size();
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["polygons"] = static_cast<double>(polygons);
}

// A font folder holding a 1 MB single-line font of 255 long glyphs.
class CBigSlFont {
public:
    CBigSlFont()
    {
        // 255 glyphs, each a three-byte prefix, 4000 repeated bytes (one value for odd codes,
        // another for even) and a closing 0. That is 255 × 4004 = 1,021,020 bytes before
        // MakeSlFont's own framing.
        std::map<unsigned char, std::vector<uint8_t>> glyphs;
        for (int c = 1; c < 256; ++c) {
            std::vector<uint8_t> stream = {2, 0x10, 1};
            stream.insert(stream.end(), 4000, static_cast<uint8_t>(c % 2 ? 0x21 : 0x2F));
            stream.push_back(0);
            glyphs[static_cast<unsigned char>(c)] = stream;
        }
        m_Dir.WriteBytes("font/big.sl", MakeSlFont(glyphs));
        // Font types are created only after the file is written. The destructor clears them before
        // the member m_Dir is destroyed.
        GetFontTypeMgr().CreatFontTypes();
        GetFontTypeMgr().SelectFont("FontDorvi", "big.sl");
    }
    ~CBigSlFont() { GetFontTypeMgr().Clear(); }
    std::string Path() const { return m_Dir.File("font/big.sl"); }

private:
    CTempDir m_Dir;
};

void BM_SlFontCharacter1MB(benchmark::State& state)
{
    CBigSlFont font;
    size_t pts = 0;
    for (auto _ : state) {
        // A new list each pass keeps points from piling up across passes.
        CStrokePtList list;
        GetFontTypeMgr().GetCharPts("A", list);
        benchmark::DoNotOptimize(pts = list.size());
    }
    state.counters["points"] = static_cast<double>(pts);
}

void BM_AnchorReadFile1MB(benchmark::State& state)
{
    CBigSlFont font;
    for (auto _ : state) {
        std::ifstream in(font.Path(), std::ios::binary);
        // The extra parentheses stop the first argument from being parsed as a function
        // declaration.
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
}

BENCHMARK(BM_TextTrueType)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorFreeTypeFlatten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorQtAddText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlFontCharacter1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorReadFile1MB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is built, so QFont and QPainterPath work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
