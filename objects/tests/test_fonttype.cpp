/*
 * Tests decoding of single-line glyphs and the font type manager. ReadGlyph runs on font images
 * that MakeSlFont builds from opcode streams for each character code. Those tests check how
 * opcodes become stroke points, that a damaged index or cut-off tail gives no points or only the
 * points so far, and that a font over one megabyte still decodes. The fixture tests work through
 * GetFontTypeMgr: the combos it fills, SelectFont, the points each type returns, and how the font
 * folder and face list shape its lists. A last test loads a real TrueType font through FreeType
 * and checks where the outline lies and that it closes.
 */
#include "objects/fonttype.h"
#include "objects/tests/texttest.h"

#include <gmock/gmock.h>

namespace {

using Pts = CStrokePtList;

// In a stroke point the second member is true for a pen-up point, which starts a new figure, and
// false for a pen-down point, which draws to it from the previous point.
CStrokePt Up(int x, int y) { return {CPoint{x, y}, true}; }
CStrokePt Dn(int x, int y) { return {CPoint{x, y}, false}; }

// Builds a font image holding only this glyph under code, then decodes that code from it.
Pts Decode(const std::vector<uint8_t>& glyph, unsigned char code = 'A')
{
    std::vector<unsigned char> file = MakeSlFont({{code, glyph}});
    Pts pts;
    CFontDorvi::ReadGlyph(file, code, pts);
    return pts;
}

// Records what the manager writes into a combo, in order, so tests can compare it. m_Sel starts at
// -2 so a call that never sets a selection stays distinguishable from one that sets -1.
class CComboRecorder : public CComboList {
public:
    // Counting resets lets a test check that each fill clears the combo exactly once before
    // inserting.
    void ResetContent() override { m_Items.clear(), ++m_ResetCnt; }
    void InsertString(int idx, const std::string& text) override { m_Items.insert(m_Items.begin() + idx, text); }
    void SetCurSel(int idx) override { m_Sel = idx; }
    std::vector<std::string> m_Items;
    int m_Sel = -2;
    int m_ResetCnt = 0;
};

TEST(SlGlyph, OpcodesDecodeAsStrokePoints)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> glyph;
        Pts expected;
    };
    // Traced from the expectations: a byte with a high nibble of 1 to 15 is a vector of that
    // length, and its low nibble is a direction. Direction 0 moves along +x and 4 along +y. Odd
    // directions move the full length on one axis and half on the other, so 0x33 gives (1, 3) from
    // 1.5 truncated. Opcode 9 adds (1, 2) and then (-3, 0), stops at (0, 0), and 0x10 then adds
    // (1, 0), giving (-1, 2). Points start at the origin with the pen down.
    const Case cases[] = {
        {"pen up, vector, pen down, vector", {2, 0x20, 1, 0x24, 0}, {Up(2, 0), Dn(2, 2)}},
        {"odd direction truncates towards zero", {0x33, 0}, {Dn(1, 3)}},
        {"negative halves truncate towards zero", {0x3B, 0}, {Dn(-1, -3)}},
        {"opcode 8 moves by two signed bytes", {8, 0x05, 0xFD, 0}, {Dn(5, -3)}},
        {"opcode 9 pairs until (0, 0)", {9, 1, 2, 0xFD, 0, 0, 0, 0x10, 0}, {Dn(1, 2), Dn(-2, 2), Dn(-1, 2)}},
        {"length-0 vectors append the position again", {0x10, 0x03, 0x0F, 0}, {Dn(1, 0), Dn(1, 0), Dn(1, 0)}},
        {"pen flag holds until changed", {2, 0x10, 0x10, 1, 0x10, 0}, {Up(1, 0), Up(2, 0), Dn(3, 0)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.glyph), c.expected) << c.name;
}

TEST(SlGlyph, DamagedIndexAndTailsStayInsideTheFile)
{
    // Index entry 0: no points.
    std::vector<unsigned char> file(768, 0);
    Pts pts;
    CFontDorvi::ReadGlyph(file, 'A', pts);
    EXPECT_TRUE(pts.empty());
    // An entry past the end: no points.
    file[3 * 'A'] = 0xFF;
    file[3 * 'A' + 1] = 0xFF;
    CFontDorvi::ReadGlyph(file, 'A', pts);
    EXPECT_TRUE(pts.empty());
    // A file too short to hold the entry: no points.
    std::vector<unsigned char> tiny = {1, 0};
    CFontDorvi::ReadGlyph(tiny, 'A', pts);
    EXPECT_TRUE(pts.empty());
    // Operands cut off by the end of the file stop the glyph with the points so far.
    for (const std::vector<uint8_t>& tail : {std::vector<uint8_t>{0x10, 8, 5}, {0x10, 9, 1, 2, 3},
                                             {0x10, 9, 1}, {0x10, 2}}) {
        std::vector<unsigned char> cut = MakeSlFont({{'A', tail}});
        // ReadGlyph appends to pts, so it is emptied before each tail.
        pts.clear();
        CFontDorvi::ReadGlyph(cut, 'A', pts);
        ASSERT_GE(pts.size(), 1u);
        EXPECT_EQ(pts.front(), Dn(1, 0));
        EXPECT_LE(pts.size(), 2u);
    }
}

TEST(SlGlyph, AOneMegabyteFontDecodesEveryGlyph)
{
    std::map<unsigned char, std::vector<uint8_t>> glyphs;
    // Each glyph is 4004 bytes, so 255 of them push the file past one megabyte and put a late code
    // such as 200 far from the index.
    for (int c = 1; c < 256; ++c) {
        std::vector<uint8_t> stream = {2, 0x10, 1};
        stream.insert(stream.end(), 4000, 0x21);
        stream.push_back(0);
        glyphs[static_cast<unsigned char>(c)] = stream;
    }
    const std::vector<unsigned char> file = MakeSlFont(glyphs);
    ASSERT_GT(file.size(), 1000000u);
    Pts pts;
    CFontDorvi::ReadGlyph(file, 200, pts);
    // Pen up with 0x10 gives Up(1, 0). Each of the 4000 bytes 0x21 (length 2, direction 1) then
    // adds (2, 1), ending at (8001, 4000) after 4001 points.
    ASSERT_EQ(pts.size(), 4001u);
    EXPECT_EQ(pts.back(), Dn(2 * 4000 + 1, 4000));
}

class FontTypeMgrTest : public CTextTest {};

TEST_F(FontTypeMgrTest, TypesComeInOrderWithTheirLists)
{
    CFontTypeMgr& mgr = GetFontTypeMgr();
    CComboRecorder types;
    mgr.SetCurTypeIndex(0);
    // The type combo is selected at the current type index, 0 here.
    mgr.FillTypeCombo(types);
    EXPECT_THAT(types.m_Items, testing::ElementsAre("FontTrueType", "FontDorvi", "FontBarcode"));
    EXPECT_EQ(types.m_Sel, 0);

    CComboRecorder fonts;
    mgr.FillFontCombo(fonts);
    EXPECT_THAT(fonts.m_Items, testing::ElementsAre("Box Sans", "Box Serif"));
    mgr.SetCurTypeIndex(2);
    mgr.FillFontCombo(fonts);
    EXPECT_THAT(fonts.m_Items, testing::ElementsAre("DataMatrix", "QRCode", "MAXICODE"));
    // One reset for each of the two FillFontCombo calls on the same recorder.
    EXPECT_EQ(fonts.m_ResetCnt, 2);
    // The barcode type lists three fonts. Indexes 0 to 2 select 71, 58 and 57 as its current
    // value, and index 3, past the list, gives 0.
    for (int idx : {0, 1, 2, 3}) {
        mgr.SetCurFontIndex(idx);
        EXPECT_EQ(mgr.GetCurType()->GetCurSel(), std::vector<int>({71, 58, 57, 0})[idx]);
    }
}

TEST_F(FontTypeMgrTest, SingleLineListTakesOnlyTheTwoExtensionSpellings)
{
    // Only an exact ".SL" or ".sl" ending is listed, so the mixed-case spellings, other extensions
    // and names without one stay out; "test.sl" is among the files the fixture already provides.
    for (const char* name : {"b.SL", "c.Sl", "d.sL", "e.txt", "noext"})
        m_Dir.WriteBytes(std::string("font/") + name, {0});
    // Clear and CreatFontTypes rebuild the types so the folder is scanned again with the new
    // files.
    GetFontTypeMgr().Clear();
    GetFontTypeMgr().CreatFontTypes();
    GetFontTypeMgr().SetCurTypeIndex(1);
    CComboRecorder fonts;
    GetFontTypeMgr().FillFontCombo(fonts);
    EXPECT_THAT(fonts.m_Items, testing::ElementsAre("b.SL", "test.sl"));
}

TEST_F(FontTypeMgrTest, MissingFontFolderLeavesTheSingleLineTypeEmpty)
{
    std::filesystem::remove_all(m_Dir.File("font"));
    GetFontTypeMgr().Clear();
    GetFontTypeMgr().CreatFontTypes();
    GetFontTypeMgr().SetCurTypeIndex(1);
    EXPECT_EQ(GetFontTypeMgr().GetCurFontName(), "");
    Pts pts;
    GetFontTypeMgr().GetCharPts("1", pts);
    EXPECT_TRUE(pts.empty());
}

TEST_F(FontTypeMgrTest, SelectFontNeedsTypeAndFontToMatch)
{
    CFontTypeMgr& mgr = GetFontTypeMgr();
    mgr.SelectFont("FontTrueType", "Box Serif");
    // A failed selection leaves the earlier one in place, whether the type or only the font is
    // unknown.
    mgr.SelectFont("FontDorvi", "missing.sl");
    EXPECT_EQ(mgr.GetCurTypeName(), "FontTrueType");
    EXPECT_EQ(mgr.GetCurFontName(), "Box Serif");
    mgr.SelectFont("NoType", "test.sl");
    EXPECT_EQ(mgr.GetCurTypeName(), "FontTrueType");
    mgr.SelectFont("FontDorvi", "test.sl");
    EXPECT_EQ(mgr.GetCurTypeName(), "FontDorvi");
    EXPECT_EQ(mgr.GetCurFontName(), "test.sl");
}

TEST_F(FontTypeMgrTest, InvalidTypeIndexGivesEmptyNamesAndNoPoints)
{
    CFontTypeMgr& mgr = GetFontTypeMgr();
    // Only three types exist, so index 7 selects none; names come back empty and no points are
    // produced.
    mgr.SetCurTypeIndex(7);
    EXPECT_EQ(mgr.GetCurTypeName(), "");
    EXPECT_EQ(mgr.GetCurFontName(), "");
    Pts pts;
    mgr.GetCharPts("A", pts);
    EXPECT_TRUE(pts.empty());
    CComboRecorder fonts;
    fonts.m_Items = {"old"};
    // The combo is still reset, so its old items do not survive an invalid type.
    mgr.FillFontCombo(fonts);
    EXPECT_TRUE(fonts.m_Items.empty());
}

TEST_F(FontTypeMgrTest, GlyphsOfEachType)
{
    CFontTypeMgr& mgr = GetFontTypeMgr();
    Pts pts;
    mgr.SelectFont("FontTrueType", "Box Sans");
    mgr.GetCharPts("A", pts);  // 'A' = 65: width 300
    // A closed box traced from a pen-up start at its top-left, back to the same point. Its y
    // values are negative, below the cell's top line.
    EXPECT_EQ(pts, (Pts{Up(0, -100), Dn(300, -100), Dn(300, -900), Dn(0, -900), Dn(0, -100)}));

    pts.clear();
    mgr.SelectFont("FontDorvi", "test.sl");
    mgr.GetCharPts("1", pts);
    EXPECT_EQ(pts, (Pts{Up(1, 0), Dn(1, 4)}));
    // A two-byte character draws its lead byte's glyph.
    pts.clear();
    mgr.GetCharPts(Gbk("中"), pts);
    EXPECT_EQ(pts, (Pts{Up(1, 0), Dn(1, 4)}));

    pts.clear();
    mgr.SelectFont("FontBarcode", "QRCode");
    mgr.GetCharPts("A", pts);
    EXPECT_TRUE(pts.empty());
}

TEST_F(FontTypeMgrTest, TrueTypeListLeavesOutVerticalFaces)
{
    class CAtProvider : public CBoxFontProvider {
    public:
        std::vector<std::string> ListFaces() override { return {"@Box Sans", "Box Sans"}; }
    } provider;
    // The provider is a local object, so the global pointer is set back to the fixture's provider
    // before the test ends.
    SetFontOutlineProvider(&provider);
    GetFontTypeMgr().Clear();
    GetFontTypeMgr().CreatFontTypes();
    // The raw face list keeps the '@' name; only the combo leaves it out.
    EXPECT_THAT(g_TrueTypeFontNames, testing::ElementsAre("@Box Sans", "Box Sans"));
    CComboRecorder fonts;
    GetFontTypeMgr().FillFontCombo(fonts);
    EXPECT_THAT(fonts.m_Items, testing::ElementsAre("Box Sans"));
    SetFontOutlineProvider(&m_Fonts);
}

TEST(FontTrueTypeReal, ZenHeiGlyphGrowsUpwardsFromTheCellTop)
{
    CFreeTypeFontProvider provider;
    // Needs this font file to be installed at this path on the machine running the test.
    ASSERT_TRUE(provider.AddFontFile("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"));
    SetFontOutlineProvider(&provider);
    CFontTrueType type;
    type.LoadFontList();
    ASSERT_TRUE(type.SelectFontByName("WenQuanYi Zen Hei"));
    Pts pts;
    type.GetCharPts(Utf8ToGbk("中"), pts);
    // The global provider is cleared right after its last use, before the checks below.
    SetFontOutlineProvider(nullptr);
    ASSERT_GT(pts.size(), 4u);
    EXPECT_TRUE(pts.front().second);
    for (const CStrokePt& pt : pts) {
        // Glyph coordinates lie between 0 and -1000, so the outline stays within one 1000-unit
        // cell with y growing upwards as it falls.
        EXPECT_LE(pt.first.y, 0);
        EXPECT_GE(pt.first.y, -1000);
    }
    // Every figure ends on its own start point.
    CPoint start = pts.front().first;
    // Running i to pts.size() checks the last figure too. Each pen-up point closes the previous
    // figure, whose last point must equal its start, and begins the next one.
    for (size_t i = 1; i <= pts.size(); ++i) {
        if (i == pts.size() || pts[i].second) {
            EXPECT_EQ(pts[i - 1].first, start);
            if (i < pts.size())
                start = pts[i].first;
        }
    }
    // LoadFontList filled the global face list, so it is emptied to keep it from leaking into
    // later tests.
    g_TrueTypeFontNames.clear();
}

}  // namespace
