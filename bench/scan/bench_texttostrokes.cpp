// 10,000 characters (four in five GB2312 hanzi) laid out and drawn by the text layout from .sl stroke fonts
// and from the system font's outlines into a counting output, beside FreeType loading and decomposing the same characters of WenQuanYi Zen Hei.
#include "bench/scan/glyphoutlines.h"
#include "platform/font/fontoutline.h"
#include "scan_engine/fontglyphpaths.h"
#include "scan_engine/texttostrokes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
// A mark output that draws nothing: it counts every MoveMarkTo call as one segment and keeps the
// last end point and the pen state, so the text layout can be timed without a card.
class CCountingOutput : public IMarkOutput {
public:
    // Counted whether the pen is up or down; only the end point becomes the current position.
    void MoveMarkTo(float, float, float x2, float y2) override { ++m_Segments, m_X = x2, m_Y = y2; }
    void SetPen(int16_t on) override { m_bPen = on != 0; }
    bool IsPenDown() const override { return m_bPen; }
    float CurrentX() const override { return m_X; }
    float CurrentY() const override { return m_Y; }
    void MoveStepAxis(int32_t, bool) override {}
    int32_t DrumPosition() const override { return 0; }
    void DelayBusyWait(double) override {}
    float DataScale() const override { return 333.3f; }
    size_t m_Segments = 0;

private:
    bool m_bPen = false;
    float m_X = 0, m_Y = 0;
};

// A stroke font of `slots` glyphs, each `strokes` runs of four displacements between pen up and pen down.
std::string MakeFont(int slots, int strokes)
{
    std::string index(static_cast<size_t>(slots) * 3, '\0'), body;
    for (int slot = 0; slot < slots; ++slot) {
        // Each slot's offset is the length of index plus body so far, plus one, stored low byte
        // first in three bytes; for the 256-slot font, slot 0 gets 769, stored as 0x01, 0x03,
        // 0x00.
        uint32_t p = static_cast<uint32_t>(index.size() + body.size() + 1);
        index[slot * 3] = static_cast<char>(p & 0xFF);
        index[slot * 3 + 1] = static_cast<char>((p >> 8) & 0xFF);
        index[slot * 3 + 2] = static_cast<char>((p >> 16) & 0xFF);
        for (int s = 0; s < strokes; ++s) {
            // Each stroke adds sixteen bytes, so a glyph of n strokes takes 16n + 1 bytes with its
            // closing zero byte.
            body += {2, 8, static_cast<char>(s % 7 + 1), static_cast<char>(s % 5 + 1), 1, 9};
            body += {3, 4, static_cast<char>(-2), 5, 6, static_cast<char>(-3), 1, 2, 0, 0};
        }
        body += '\0';
    }
    return index + body;
}

struct CBenchText {
    std::string m_Dir;
    std::string m_Gbk;
    CBenchText()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-text-XXXXXX").string();
        m_Dir = mkdtemp(pattern.data());
        std::filesystem::create_directories(m_Dir + "/font");
        // 72 × 94 = 6,768 slots of six strokes for hz128f.sl, and 256 slots of two strokes for
        // romans.sl.
        std::ofstream(m_Dir + "/font/hz128f.sl", std::ios::binary) << MakeFont(72 * 94, 6);
        std::ofstream(m_Dir + "/font/romans.sl", std::ios::binary) << MakeFont(256, 2);
        std::vector<std::string> hanzi = HanziGbk(1000);
        // Every fifth character (i = 4, 9, ...) is one ASCII letter, 'A' + i % 26, so i = 4 gives
        // 'E'; the rest cycle through the 1,000 hanzi, giving 8,000 two-byte hanzi and 2,000
        // letters, 18,000 bytes in all.
        for (int i = 0; i < 10000; ++i)
            m_Gbk += (i % 5 == 4) ? std::string(1, static_cast<char>('A' + i % 26)) : hanzi[i % hanzi.size()];
    }
    ~CBenchText() { std::filesystem::remove_all(m_Dir); }
};

const CBenchText& Text()
{
    // Built on first use; its destructor removes the temporary directory at exit.
    static CBenchText text;
    return text;
}

void StrokeFontText(benchmark::State& state)
{
    CContentState content;
    content.m_Fonts.InitFontTable(Text().m_Dir);
    CElementRecord& e = content.m_Element;
    e.m_Fonts[0].Name = "special_DFS";
    e.m_Fonts[1].Name = "special_Romans";
    for (FontRecord& f : e.m_Fonts)
        f.Width = f.Height = 2, f.Spacing = 0.1f;
    content.m_Fonts.LookupFonts(e.m_Fonts[0], e.m_Fonts[1]);
    e.m_Content = GbkToUtf8(Text().m_Gbk);
    CCountingOutput out;
    for (auto _ : state) {
        // Reset each pass so the counter reports the segments of one whole text.
        out.m_Segments = 0;
        // Passes no outline glyphs, unlike TrueTypeText, which hands its COutlineGlyphs in at this
        // point.
        CTextToStrokes(out, content, nullptr).TextToStrokes(0, 0, 1, 1);
        benchmark::DoNotOptimize(out.m_Segments);
    }
    state.counters["segments"] = static_cast<double>(out.m_Segments);
}
BENCHMARK(StrokeFontText)->Unit(benchmark::kMillisecond);

void TrueTypeText(benchmark::State& state)
{
    CContentState content;
    CElementRecord& e = content.m_Element;
    for (FontRecord& f : e.m_Fonts) {
        f.Name = "WenQuanYi Zen Hei";
        f.Kind = FONT_SYSTEM;
        f.Width = f.Height = 2, f.Spacing = 0.1f;
    }
    e.m_Content = GbkToUtf8(Text().m_Gbk);
    CCountingOutput out;
    for (auto _ : state) {
        // Built inside the loop, so each pass pays for building the paths again rather than
        // reusing the last pass's.
        CFontGlyphPaths paths(GetFontOutlineProvider());  // paths kept for one text only
        COutlineGlyphs outlines(out, paths, 0.05f);
        out.m_Segments = 0;
        CTextToStrokes(out, content, &outlines).TextToStrokes(0, 0, 1, 1);
        benchmark::DoNotOptimize(out.m_Segments);
    }
    state.counters["segments"] = static_cast<double>(out.m_Segments);
}
BENCHMARK(TrueTypeText)->Unit(benchmark::kMillisecond);

// Anchor: FreeType loads each character's outline and decomposes it into a counting sink.
void FreeTypeLoadDecompose(benchmark::State& state)
{
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Face face = nullptr;
    FT_New_Face(lib, kZenHeiPath, 0, &face);
    FT_Set_Pixel_Sizes(face, 0, 666);
    std::vector<uint32_t> codes;
    const std::string& gbk = Text().m_Gbk;
    // A byte of 0x81 or more starts a two-byte GBK character, so a hanzi takes two bytes and a
    // letter one; i is then advanced past the second byte.
    for (size_t i = 0; i < gbk.size(); ++i) {
        bool bDouble = static_cast<uint8_t>(gbk[i]) >= 0x81;
        codes.push_back(CodePointOfGbk(gbk.substr(i, bDouble ? 2 : 1)));
        i += bDouble ? 1 : 0;
    }
    size_t calls = 0;
    // Every callback adds one to the counter passed as user data and returns 0, which lets
    // FreeType go on decomposing.
    auto count = [](const FT_Vector*, void* user) { return ++*static_cast<size_t*>(user), 0; };
    auto conic = [](const FT_Vector*, const FT_Vector*, void* user) { return ++*static_cast<size_t*>(user), 0; };
    auto cubic = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void* user) {
        return ++*static_cast<size_t*>(user), 0;
    };
    // Move and line share one callback; a shift and delta of 0 pass the coordinates through
    // unchanged.
    FT_Outline_Funcs funcs{count, count, conic, cubic, 0, 0};
    for (auto _ : state) {
        calls = 0;
        for (uint32_t cp : codes) {
            // Same load flags as LoadGlyphs, so both read unhinted outlines.
            FT_Load_Char(face, cp, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &calls);
        }
        benchmark::DoNotOptimize(calls);
    }
    state.counters["segments"] = static_cast<double>(calls);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(FreeTypeLoadDecompose)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
