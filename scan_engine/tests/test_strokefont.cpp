/*
 * Tests the stroke and bitmap font readers, the font table and the font file cache, using font
 * files that MakeSlFont writes into a temporary CContentDir. ReadStrokeGlyph fills a GlyphBuffer:
 * header bytes, a little-endian stream length at bytes 3 and 4, and the translated shape stream
 * from byte 5. The tests check shape-byte translation, which index slot a zone and cell pick,
 * absent and missing entries, and buffer overflow. Further tests cover the 60-row table,
 * resolution of special font names to files, bitmap glyph rows, and a cache that rereads or drops
 * a file as it changes.
 */
#include "scan_engine/strokefont.h"
#include "scan_engine/tests/contentfiles.h"
#include "scan_engine/vbruntime.h"

#include <gtest/gtest.h>

namespace {
// The golden head {1, 24, 20, 9, 0, ...} gives length 9 | 0 << 8 = 9, so the stream is the nine
// bytes from index 5.
std::vector<uint8_t> Stream(const GlyphBuffer& g)
{
    int length = g[3] | (g[4] << 8);
    return std::vector<uint8_t>(g.begin() + 5, g.begin() + 5 + length);
}

// Zone 1, cell code + 1 and first zone 1 read the single-byte entry of code, as 1/66 reads code
// 65.
GlyphBuffer ReadSingle(const std::string& path, int code)
{
    GlyphBuffer g{};
    ReadStrokeGlyph(1, code + 1, path, 24, 24, 1, g);
    return g;
}
}  // namespace

TEST(StrokeFontTest, ShapeBytesBecomeTheStrokeStream)
{
    struct Case {
        std::vector<uint8_t> shapes;
        std::vector<uint8_t> stream;
    } cases[] = {
        {{2, 8, 5, 0xFB, 1, 0x40, 0}, {2, 8, 5, 0xFB, 1, 8, 4, 0, 0}},
        {{9, 1, 2, 3, 4, 0, 0, 0}, {9, 1, 2, 3, 4, 0, 0, 0}},
        {{0x43, 0}, {8, 2, 4, 0}},
        {{0x13, 0}, {8, 0, 1, 0}},
        {{0x3C, 0}, {8, 0, 0xFD, 0}},
        {{0x33, 0}, {8, 2, 3, 0}},
        {{3, 9, 4, 9, 7, 9, 5, 6, 12, 1, 2, 3, 0}, {0}},
        {{0x0A, 0}, {8, 0, 0, 0}},
        {{1, 8}, {1, 8, 0, 0, 0}},  // runs past the file's end: the missing bytes read as the end code
    };
    CContentDir dir;
    for (const Case& c : cases) {
        std::string path = dir.Write("t.sl", MakeSlFont(256, {{65, c.shapes}}));
        GlyphBuffer g = ReadSingle(path, 65);
        // Byte 0 is 1 for a stroke glyph (the bitmap reader leaves 0), and byte 1 holds the width
        // passed in, 24.
        EXPECT_EQ(g[0], 1);
        EXPECT_EQ(g[1], 24);
        EXPECT_EQ(Stream(g), c.stream) << "first shape byte " << int(c.shapes[0]);
    }
}

TEST(StrokeFontTest, GoldenBufferOfOneGlyph)
{
    CContentDir dir;
    std::string path = dir.Write("t.sl", MakeSlFont(256, {{65, {2, 8, 5, 0xFB, 1, 0x40, 0}}}));
    GlyphBuffer g{};
    ReadStrokeGlyph(1, 66, path, 24, 20, 1, g);
    std::vector<uint8_t> head(g.begin(), g.begin() + 14);
    // Bytes 1 and 2 carry the two sizes passed (24 and 20), then length 9 and the stream.
    EXPECT_EQ(head, (std::vector<uint8_t>{1, 24, 20, 9, 0, 2, 8, 5, 0xFB, 1, 8, 4, 0, 0}));
}

TEST(StrokeFontTest, SlotsOfSingleAndDoubleByteCharacters)
{
    // Code 65 reads the entry at offset 195; zone 16 cell 1 is slot 0 with first zone 16 and slot 1410 with 1.
    CContentDir dir;
    // 1500 entries make room for slot 1410; slots 0, 1410 and 65 carry glyphs that can be told
    // apart.
    std::string font = dir.Write("hz.sl", MakeSlFont(1500, {{0, {0x10, 0}}, {1410, {0x20, 0}}, {65, {0x30, 0}}}));
    struct Case {
        int zone, cell, firstZone;
        std::vector<uint8_t> stream;
    } cases[] = {
        {16, 1, 16, {8, 1, 0, 0}}, {16, 1, 1, {8, 2, 0, 0}}, {1, 66, 1, {8, 3, 0, 0}},
        {3, 5, 16, {0}},           // zone below the first zone: empty
        {90, 94, 1, {0}},          // index entry past the file's end: absent
        {1, 67, 1, {0}},           // entry 0: absent
    };
    for (const Case& c : cases) {
        GlyphBuffer g{};
        ReadStrokeGlyph(c.zone, c.cell, font, 128, 128, c.firstZone, g);
        EXPECT_EQ(Stream(g), c.stream) << c.zone << "/" << c.cell << "/" << c.firstZone;
    }
    GlyphBuffer g{};
    // A font file that does not exist gives a stream of just the end code, not an error.
    ReadStrokeGlyph(1, 66, dir.Path() + "/missing.sl", 24, 24, 1, g);
    EXPECT_EQ(Stream(g), std::vector<uint8_t>{0});
}

TEST(StrokeFontTest, StreamLongerThanTheBufferIsSubscriptError)
{
    CContentDir dir;
    // 2000 bytes of 0x11 grow past the buffer, and ReadStrokeGlyph throws the subscript error.
    std::vector<uint8_t> shapes(2000, 0x11);
    shapes.push_back(0);
    std::string path = dir.Write("t.sl", MakeSlFont(256, {{65, shapes}}));
    GlyphBuffer g{};
    try {
        ReadStrokeGlyph(1, 66, path, 24, 24, 1, g);
        FAIL() << "no error";
    } catch (const CVbError& e) {
        EXPECT_EQ(e.Number(), VBERR_SUBSCRIPT);
    }
    // The buffer was filled up to its last slots before the error.
    EXPECT_EQ(g[4094], 8);
}

TEST(StrokeFontTest, TableRowsAndLookup)
{
    CStrokeFonts fonts;
    FontRecord a, b;
    // LookupFonts throws until InitFontTable has built the table.
    EXPECT_THROW(fonts.LookupFonts(a, b), CVbError);
    CContentDir dir;
    fonts.InitFontTable(dir.Path());
    ASSERT_EQ(fonts.Table().size(), 60u);
    EXPECT_EQ(fonts.Table()[5].m_File, "hz128f.sl");
    EXPECT_EQ(fonts.Table()[5].m_FirstZone, 16);
    EXPECT_EQ(fonts.Table()[43].m_Kind, FONT_SINGLE_BYTE);
    EXPECT_EQ(fonts.Table()[42].m_Extra16, 87);
    EXPECT_EQ(fonts.Table()[59].m_Extra32, 256);

    auto lookup = [&](const std::string& chinese, const std::string& western, FontRecord& c, FontRecord& w) {
        c = FontRecord{};
        w = FontRecord{};
        c.Name = chinese;
        w.Name = western;
        return fonts.LookupFonts(c, w);
    };
    FontRecord c, w;
    dir.Write("font/romans.sl", "x");
    // A Romans file alone is not enough; special_DS needs xc29.sl or xc19.sl.
    EXPECT_FALSE(lookup("special_DS", "special_Romans", c, w));  // neither xc29 nor xc19
    dir.Write("font/xc19.sl", "x");
    // With only xc19.sl present it is used, as a double-byte font; xc29.sl takes over once it
    // exists.
    EXPECT_TRUE(lookup("special_DS", "special_Romans", c, w));
    EXPECT_EQ(c.Path, dir.Path() + "/font/xc19.sl");
    EXPECT_EQ(c.Kind, FONT_DOUBLE_BYTE);
    EXPECT_EQ(w.Kind, FONT_SINGLE_BYTE);
    EXPECT_EQ(w.DesignWidth, 24);
    dir.Write("font/xc29.sl", "x");
    EXPECT_TRUE(lookup("special_DS", "special_Romans", c, w));
    EXPECT_EQ(c.Path, dir.Path() + "/font/xc29.sl");

    dir.Write("font/MyOutline", "x");
    // A name matching a file in font/ resolves as an outline file; an unknown name becomes a
    // system font with no path and Found false.
    EXPECT_TRUE(lookup("MyOutline", "WenQuanYi Zen Hei", c, w));
    EXPECT_EQ(c.Kind, FONT_OUTLINE_FILE);
    EXPECT_EQ(c.Path, dir.Path() + "/font/MyOutline");
    EXPECT_EQ(w.Kind, FONT_SYSTEM);
    EXPECT_TRUE(w.Path.empty());
    EXPECT_FALSE(w.Found);

    // A record that resolved to a stroke font before resolves again by its new name alone.
    ASSERT_TRUE(lookup("special_DS", "special_Romans", c, w));
    c.Name = w.Name = "WenQuanYi Zen Hei";
    EXPECT_TRUE(fonts.LookupFonts(c, w));
    EXPECT_EQ(w.Kind, FONT_SYSTEM);
    EXPECT_FALSE(w.Found);
}

TEST(StrokeFontTest, BitmapGlyphRows)
{
    CContentDir dir;
    std::string bytes(4 * 32, '\0');
    for (int i = 0; i < 32; ++i)
        bytes[32 + i] = static_cast<char>(i + 1);
    std::string path = dir.Write("b.fnt", bytes);
    GlyphBuffer g{};
    // Zone 1, cell 2 reads the second 32-byte block: 32 bytes from 1 to 32, starting at byte 5.
    ReadBitmapGlyph(1, 2, path, 16, 16, 1, g);
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(g[3], 32);
    EXPECT_EQ(g[5], 1);
    EXPECT_EQ(g[5 + 31], 32);
    // Zone 0 gives a length of 0.
    ReadBitmapGlyph(0, 1, path, 16, 16, 1, g);
    EXPECT_EQ(g[3], 0);
}

TEST(StrokeFontTest, FontFileCacheFollowsTheFile)
{
    CContentDir dir;
    CFontFileCache cache;
    // A missing file gives a null pointer rather than an empty string.
    EXPECT_EQ(cache.Bytes(dir.Path() + "/none.sl"), nullptr);
    std::string path = dir.Write("c.sl", "abc");
    auto first = cache.Bytes(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, "abc");
    // A second call for an unchanged file returns the same shared string.
    EXPECT_EQ(cache.Bytes(path).get(), first.get());  // read once
    dir.Write("c.sl", "abcdef");
    // Rewriting the file makes the cache read it again; removing it makes the cache return null.
    EXPECT_EQ(*cache.Bytes(path), "abcdef");
    std::filesystem::remove(path);
    EXPECT_EQ(cache.Bytes(path), nullptr);
}
