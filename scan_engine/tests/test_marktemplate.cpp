#include "enginefixture.h"

#include "scan_engine/marktemplate.h"
#include "scan_engine/scanengine.h"
#include "scan_engine/tests/contentfiles.h"
#include "scan_engine/vbruntime.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
const std::string kSep = "\xEF\xA3\xB5";

// A .mc1 text: pen k's value at file position v is k * 100 + v; system value i (0-based) is 1000 + i, with
// S40 (position 34) 500 and S37 (position 31) overridden by the count; q quadrilaterals valued 7000 + n.
std::string MakeMc1(int quads, const std::string& header = "Korvat Mark File Ver1.0",
                    const std::string& fonts = "\"special_DS\",special_Romans,4.5,2.5,0.5")
{
    std::ostringstream out;
    out << header << "\r\n";
    for (int k = 0; k < 256; ++k) {
        for (int v = 0; v < 30; ++v)
            out << (v == 14 ? "\"pen, " + std::to_string(k) + "\"" : std::to_string(k * 100 + v)) << (v == 29 ? "\r\n" : ",");
    }
    for (int i = 0; i < 68; ++i) {
        int s = i < 7 ? std::vector<int>{1, 2, 3, 4, 7, 5, 6}[i] : i + 6;
        std::string value = std::to_string(1000 + i);
        if (s == 40)
            value = "500";
        if (s == 21 || (s >= 25 && s <= 29) || s == 39)
            value = "#TRUE#";
        out << value << "\r\n";
    }
    out << quads << "\r\n";
    for (int n = 0; n < quads * 8; ++n)
        out << 7000 + n << (n % 8 == 7 ? "\r\n" : ",");
    out << fonts << "\r\n" << 55 << "\r\n" << "3,45.5,22.5,9,1.5\r\n";
    return out.str();
}

std::string NamRecord(std::vector<std::string> fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "\xFF" : "") + fields[i];
    return line;
}
}  // namespace

TEST(MarkTemplateTest, Mc1BlocksWithTwoQuadrilaterals)
{
    CContentDir dir;
    dir.Write("tag.mc1", MakeMc1(2));
    CEngineState engine;
    CContentState content;
    ReadMarkTemplate(engine, content, dir.Path() + "/tag");
    // Pen 7: P2 first, P19 second, P0 at position 14, P3 at 20, P29 at 26.
    EXPECT_EQ(content.m_Pens[7].m_P[2], 700);
    EXPECT_EQ(content.m_Pens[7].m_P[19], 701);
    EXPECT_EQ(content.m_Pens[7].m_P0, "pen, 7");
    EXPECT_EQ(content.m_Pens[7].m_P[3], 720);
    EXPECT_EQ(content.m_Pens[7].m_P[29], 726);
    EXPECT_EQ(content.m_Pens[7].m_P[8], 729);
    EXPECT_EQ(content.m_SysValues[7], 1004);  // S7 is the fifth value
    EXPECT_EQ(engine.m_Sys.m_DataScale, 500.0f);
    EXPECT_EQ(engine.m_Sys.m_LaserOnLevel, -1);
    EXPECT_EQ(engine.m_Sys.m_FieldDivisions, 2);
    EXPECT_EQ(content.m_Quads[1][7], 7015.0f);
    EXPECT_EQ(content.m_TemplateFonts.m_First, "special_DS");
    EXPECT_EQ(content.m_TemplateFonts.m_Width, 2.5f);
    // The last block: S9, S11, S10, S12, S8.
    EXPECT_EQ(engine.m_Sys.m_LaserType, 3);
    EXPECT_EQ(engine.m_Sys.m_MaxLaserFrequency, 45.5f);
    EXPECT_EQ(engine.m_Sys.m_MaxLaserPower, 22.5f);
    EXPECT_EQ(engine.m_Sys.m_FixedPulseWidth, 9);
    // Pen 1 is the active marking parameter set.
    EXPECT_EQ(engine.m_Mark.m_CurrentPen, 1);
    EXPECT_EQ(engine.m_Mark.m_MarkSpeed, 120.0f);
}

using MarkTemplateOnCardTest = CEngineTest;

// The engine has one laser type: a template's (S9) is the one the card's job values go by, whatever the
// last set-up said. The job values after a set-up of type 1 and the template of type 3 write what they write
// after a set-up of type 3 and that template.
TEST_F(MarkTemplateOnCardTest, TheTemplatesLaserTypeIsTheOneTheCardGoesBy)
{
    CContentDir dir;
    dir.Write("tag.mc1", MakeMc1(2));  // S9 = 3
    auto jobWrites = [&](int16_t setUpType) {
        CEngineState engine;
        CContentState content;
        CScanEngine(engine).MarkingInitPci(0x80, 0, 0, setUpType, 0, nullptr, 1);
        ReadMarkTemplate(engine, content, dir.Path() + "/tag");
        EXPECT_EQ(engine.m_Sys.m_LaserType, 3);
        CH365Sim_ClearTrace();
        CScanEngine(engine).MarkingPara(100, 2000, 0, 0, 0, 0, 1000.0 / 280.0, 10, 20, 22.5f, 0);
        return WriteText();
    };
    EXPECT_EQ(jobWrites(1), jobWrites(3));
}

TEST(MarkTemplateTest, QuadrilateralsBeyondTheTableKeepLaterBlocksAligned)
{
    CContentDir dir;
    dir.Write("big.mc1", MakeMc1(305));
    CEngineState engine;
    CContentState content;
    ReadMarkTemplate(engine, content, dir.Path() + "/big");
    EXPECT_EQ(engine.m_Sys.m_FieldDivisions, 301);
    EXPECT_EQ(content.m_Quads[300][0], 7000.0f + 300 * 8);
    EXPECT_EQ(content.m_TemplateFonts.m_First, "special_DS");
    EXPECT_EQ(engine.m_Sys.m_LaserType, 3);
    EXPECT_EQ(engine.m_Sys.m_MaxLaserFrequency, 45.5f);
}

// The engine busy-waits a pen's settle factor in milliseconds after every pen change: a factor that is no
// number, negative or beyond 100 ms is refused when the template is read (the pen keeps the value it had).
TEST(MarkTemplateTest, ASettleFactorOutsideItsBoundIsRefused)
{
    struct Case {
        int pen;
        const char* text;
        double kept;
    } cases[] = {{2, "5000", 0}, {3, "3E+38", 0}, {4, "-1", 0}, {5, "100.5", 0}, {6, "100", 100}, {7, "2.5", 2.5}};
    std::string mc1 = MakeMc1(0);
    for (const Case& c : cases) {
        // The settle factor (P25) is the pen's 19th value: k * 100 + 18 in the made file.
        const std::string made = "," + std::to_string(c.pen * 100 + 18) + ",";
        mc1.replace(mc1.find(made), made.size(), std::string(",") + c.text + ",");
    }
    CContentDir dir;
    dir.Write("settle.mc1", mc1);
    CEngineState engine;
    CContentState content;
    ReadMarkTemplate(engine, content, dir.Path() + "/settle");
    for (const Case& c : cases)
        EXPECT_EQ(content.m_Pens[c.pen].m_P[25], c.kept) << c.text;
    EXPECT_EQ(content.m_Pens[0].m_P[25], 18);
    EXPECT_EQ(content.m_Pens[7].m_P[3], 720);
}

// Every point is converted at the data scale (S40, counts per mm): one that is not above zero is refused when the
// template is read, and the engine keeps the data scale it had.
TEST(MarkTemplateTest, ADataScaleNotAboveZeroIsRefused)
{
    for (const char* text : {"-280", "0", "-0.5"}) {
        std::string mc1 = MakeMc1(0);
        mc1.replace(mc1.find("\r\n500\r\n"), 7, std::string("\r\n") + text + "\r\n");
        CContentDir dir;
        dir.Write("scale.mc1", mc1);
        CEngineState engine;
        CContentState content;
        ReadMarkTemplate(engine, content, dir.Path() + "/scale");
        EXPECT_EQ(engine.m_Sys.m_DataScale, SystemParams{}.m_DataScale) << text;
        EXPECT_EQ(engine.m_Sys.m_LaserType, 3) << text;
    }
}

TEST(MarkTemplateTest, OtherVersionLoadsOnlyTheNameFileAndEmptyFontsDefault)
{
    CContentDir dir;
    dir.Write("v11.mc1", MakeMc1(0, "Korvat Mark File Ver1.1"));
    dir.Write("v11.nam", "1\r\n" + NamRecord({"TEXT", "0", "AB"}) + "\r\n1\r\n2\r\n3\r\n4\r\n5\r\n");
    CEngineState engine;
    CContentState content;
    ReadMarkTemplate(engine, content, dir.Path() + "/v11");
    EXPECT_EQ(content.m_Pens[1].m_P[3], 0);
    EXPECT_EQ(engine.m_Sys.m_DataScale, SystemParams{}.m_DataScale);
    EXPECT_EQ(content.m_NameCount, 1);
    EXPECT_EQ(content.m_NameTable[1].m_Geometry[4], 5.0f);

    dir.Write("nofont.mc1", MakeMc1(0, "Korvat Mark File Ver1.0", ",,7,7,7"));
    ReadMarkTemplate(engine, content, dir.Path() + "/nofont");
    EXPECT_EQ(content.m_TemplateFonts.m_First, "special_DFS");
    EXPECT_EQ(content.m_TemplateFonts.m_Height, 3.0f);
    EXPECT_EQ(content.m_TemplateFonts.m_Width, 3.0f);
    EXPECT_EQ(content.m_TemplateFonts.m_Spacing, 0.0f);
    EXPECT_EQ(content.m_TemplateFonts.m_Second, "special_Romans");
    EXPECT_EQ(engine.m_Sys.m_FieldDivisions, 1);
}

TEST(MarkTemplateTest, NameFileCountsAndKeptEntries)
{
    CContentDir dir;
    std::string nam = "3005\r\n";
    for (int i = 1; i <= 3005; ++i)
        nam += NamRecord({"TEXT", "0", "e" + std::to_string(i)}) + "\r\n" + std::to_string(i) + "\r\n1\r\n2\r\n3\r\nx\r\n";
    dir.Write("many.nam", nam);
    CEngineState engine;
    CContentState content;
    content.m_NameTable[5].m_Geometry[4] = 9;
    ReadMarkTemplate(engine, content, dir.Path() + "/many");
    EXPECT_EQ(content.m_NameCount, 3000);
    EXPECT_EQ(content.m_NameTable[3000].m_Geometry[0], 3000.0f);
    EXPECT_EQ(content.m_NameTable[5].m_Geometry[4], 9.0f);  // "x" is not a number: unchanged
    EXPECT_EQ(content.m_NameTable[2].m_Text, "TEXT" + kSep + "0" + kSep + "e2");

    dir.Write("short.nam", "4\r\n" + NamRecord({"TEXT", "0", "a"}) + "\r\n1\r\n2\r\n3\r\n4\r\n5\r\n" +
                               NamRecord({"TEXT", "0", "b"}) + "\r\n");
    ReadMarkTemplate(engine, content, dir.Path() + "/short");
    EXPECT_EQ(content.m_NameCount, 2);
    ReadMarkTemplate(engine, content, dir.Path() + "/absent");
    EXPECT_EQ(content.m_NameCount, 2);
    EXPECT_EQ(content.m_NameTable[2].m_Text, "TEXT" + kSep + "0" + kSep + "b");
}

TEST(MarkTemplateTest, ElementRecordFields)
{
    std::vector<std::string> f = {"Variable Text", "1", "A12", "273", "40", "20", "30", "1.5", "90", "0", "0.125", "0",
                                  "0", "1", "special_DFS", "special_Romans", "2", "3", "0.5", "2.5", "30.5", "7",
                                  "Var28", "0", "0"};
    std::string record;
    for (size_t i = 0; i < f.size(); ++i)
        record += (i ? kSep : "") + f[i];
    CElementRecord e;
    ParseElementRecord(record, e);
    EXPECT_EQ(e.m_Kind, "Variable Text");
    EXPECT_EQ(e.m_Content, "A12");
    EXPECT_EQ(e.m_Flags, 273);
    EXPECT_EQ(e.m_HatchSpacing, 0.125f);
    EXPECT_EQ(e.m_Fonts[0].Name, "special_DFS");
    EXPECT_EQ(e.m_Fonts[1].Name, "special_Romans");
    EXPECT_EQ(e.m_Fonts[1].Height, 3.0f);
    EXPECT_EQ(e.m_Fonts[0].Width, 2.0f);
    EXPECT_EQ(e.m_Fonts[1].Spacing, 0.5f);
    EXPECT_EQ(e.m_Fonts[0].Flag, -1);
    EXPECT_EQ(e.m_ArcOffsetY, 2.5f);
    EXPECT_EQ(e.m_Angle, 30.5f);
    EXPECT_EQ(e.m_Pen, 7);
    EXPECT_EQ(e.m_VariableName, "Var28");

    CElementRecord shortRecord;
    ParseElementRecord("TEXT" + kSep + "1" + kSep + "x" + kSep + "2" + kSep + "5.5mm", shortRecord);
    EXPECT_EQ(shortRecord.m_TemplateWidth, 5.5f);
    EXPECT_EQ(shortRecord.m_HatchSpacing, 5.5f);
    EXPECT_EQ(shortRecord.m_Pen, 6);  // 5.5 to the even neighbour
}

TEST(MarkTemplateTest, NameLineSeparatorsAndKindTags)
{
    EXPECT_EQ(NameLineToUtf8("TEXT\xFF\xC4\xE3\xFF"), "TEXT" + kSep + "\xE4\xBD\xA0" + kSep);
    CellFlagConst flags;
    EXPECT_EQ(flags.VariableTextFlag(), "Variable Text");
    EXPECT_EQ(flags.BarFlag(), "Barcode");
    EXPECT_EQ(flags.PltFlag(), "plt file");
    EXPECT_EQ(flags.BmpFlag(), "bmp file");
    EXPECT_EQ(flags.WordFlag(), "TEXT");
    EXPECT_EQ(flags.AddFlag(), "volatile number");
}

TEST(MarkTemplateTest, PenOutsideTheTableIsSubscriptError)
{
    CEngineState engine;
    CContentState content;
    try {
        ApplyItemMarkParams(engine, content, 257);
        FAIL();
    } catch (const CVbError& e) {
        EXPECT_EQ(e.Number(), VBERR_SUBSCRIPT);
    }
}
