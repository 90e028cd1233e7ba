/*
 * Tests CTextToStrokes, which lays text out as segments on a CRecordingOutput at 100 counts per
 * mm. SetUp writes two small stroke fonts and resolves the element's double-byte and single-byte
 * fonts through the font table. Each test then sets the content, flags or angle on the element and
 * calls Mark, which runs TextToStrokes from a start point. The recorded segments are checked in
 * millimetres: advance and spacing, pen state, rotation rounding, vertical and arc layout, and
 * failures that come before any stroke. A last test reads a glyph's box straight from an outline
 * font file.
 */
#include "scan_engine/texttostrokes.h"
#include "scan_engine/tests/contentfiles.h"
#include "scan_engine/tests/recordingoutput.h"
#include "scan_engine/vbruntime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Segment ends are compared within 1e-4 mm.
constexpr float kTol = 1e-4f;

// romans.sl (24 units): A a pen-down stroke (10, 20); B starts pen up at (5, -5), then marks to (10, 0).
// xc29.sl (special_DS, 128 units, first zone 1): slot 561 holds a glyph that no GB2312 character owns.
class CTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both fonts are 24 units high; with Width and Height 2.4 mm each unit is 0.1 mm.
        m_Dir.Write("font/romans.sl", MakeSlFont(256, {{'A', {1, 8, 10, 20, 2, 0}},
                                                        {'B', {2, 8, 5, 0xFB, 1, 8, 5, 5, 0}}}));
        m_Dir.Write("font/xc29.sl", MakeSlFont(1000, {{561, {1, 8, 10, 10, 0}}}));
        m_Content.m_Fonts.InitFontTable(m_Dir.Path());
        CElementRecord& e = m_Content.m_Element;
        e.m_Fonts[0].Name = "special_DS";
        e.m_Fonts[1].Name = "special_Romans";
        for (FontRecord& f : e.m_Fonts) {
            f.Width = 2.4f;   // 10 counts per unit at S = 100
            f.Height = 2.4f;
            f.Spacing = 0.5f;
        }
        // The fixture stops the test here if the two names do not resolve to the files just
        // written.
        ASSERT_TRUE(m_Content.m_Fonts.LookupFonts(e.m_Fonts[0], e.m_Fonts[1]));
    }

    void Mark(const std::string& text, float x0 = 10, float y0 = 5)
    {
        m_Content.m_Element.m_Content = text;
        // Scale factors 1 and 1; segments are recorded in mm.
        CTextToStrokes(m_Out, m_Content, nullptr).TextToStrokes(x0, y0, 1, 1);
    }

    CContentDir m_Dir;
    CContentState m_Content;
    CRecordingOutput m_Out{100.0f};
};

void ExpectSegment(const CRecordedOp& op, float x1, float y1, float x2, float y2)
{
    EXPECT_NEAR(op.x1, x1, kTol);
    EXPECT_NEAR(op.y1, y1, kTol);
    EXPECT_NEAR(op.x2, x2, kTol);
    EXPECT_NEAR(op.y2, y2, kTol);
}
}  // namespace

TEST_F(CTextTest, StraightTextAdvancesByWidthAndSpacing)
{
    // A's stroke of (10, 20) units is (1, 2) mm. B starts at 10 + 1 + 0.5 = 11.5 mm and jumps (5,
    // -5) units to (12, 5), then marks (5, 5) units to (12.5, 5.5).
    Mark("AB");
    auto s = m_Out.Segments();
    ASSERT_EQ(s.size(), 3u);
    // MINY = -5 units x 10 counts: the origins sit 0.5 mm above y0.
    ExpectSegment(s[0], 10, 5.5f, 11, 7.5f);
    EXPECT_TRUE(s[0].bPenDown);
    ExpectSegment(s[1], 11.5f, 5.5f, 12.0f, 5.0f);  // 10 + 1 mm + 0.5 mm spacing; a jump
    EXPECT_FALSE(s[1].bPenDown);
    ExpectSegment(s[2], 12.0f, 5.0f, 12.5f, 5.5f);
    EXPECT_FALSE(m_Out.IsPenDown());
}

TEST_F(CTextTest, EmptyTextDrawsNothingAndAbsentGlyphStillAdvances)
{
    m_Out.SetPen(1);
    // Empty text leaves the pen as it found it, down here.
    Mark("");
    EXPECT_TRUE(m_Out.Segments().empty());
    EXPECT_TRUE(m_Out.IsPenDown());
    m_Out.SetPen(0);
    Mark("AzA");
    auto s = m_Out.Segments();
    ASSERT_EQ(s.size(), 2u);
    // The absent z measures one unit (0.1 mm) wide.
    EXPECT_NEAR(s[1].x1, 10 + 1 + 0.5f + 0.1f + 0.5f, kTol);
}

TEST_F(CTextTest, RotationIsRoundedToWholeDegreesHalvesToEven)
{
    struct Case {
        float angle;
        double used;
    } cases[] = {{30.5f, 30}, {31.5f, 32}, {0, 0}};
    for (const Case& c : cases) {
        m_Out.m_Ops.clear();
        m_Content.m_Element.m_Angle = c.angle;
        Mark("A");
        auto s = m_Out.Segments();
        ASSERT_EQ(s.size(), 1u);
        // The drawn angle is measured against the unrotated direction of A's (1, 2) stroke.
        double drawn = std::atan2(s[0].y2 - s[0].y1, s[0].x2 - s[0].x1) - std::atan2(2.0, 1.0);
        EXPECT_NEAR(drawn * 180 / 3.14159265358979, c.used, 1e-3) << c.angle;
        // The rotation is about the text box's centre (10.5, 6).
        double dx = s[0].x1 - 10.5, dy = s[0].y1 - 6;
        EXPECT_NEAR(std::hypot(dx, dy), std::hypot(0.5, 1.0), 1e-4);
    }
}

TEST_F(CTextTest, VerticalTextStacksFromTheTop)
{
    m_Content.m_Element.m_Flags = ELEMENT_VERTICAL;
    Mark("AA");
    auto s = m_Out.Segments();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0].x1, 10, kTol);
    EXPECT_NEAR(s[1].x1, 10, kTol);
    // Each character moves down by its 2 mm height plus the 0.5 mm spacing, with x kept at the
    // start.
    EXPECT_NEAR(s[0].y1 - s[1].y1, 2.0f + 0.5f, kTol);  // h1 + spacing
}

TEST_F(CTextTest, ArcWithoutDiameterUsesTen)
{
    CElementRecord& e = m_Content.m_Element;
    e.m_Flags = ELEMENT_ARC;
    e.m_ArcStartAngle = 90;
    e.m_ArcOffsetX = 1;
    e.m_ArcOffsetY = 2;
    Mark("A", 0, 0);
    // A diameter of 0 is replaced in the element by 10, not only used for this layout.
    EXPECT_EQ(e.m_ArcDiameter, 10.0f);
    auto s = m_Out.Segments();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NEAR(s[0].x1, -1, kTol);
    EXPECT_NEAR(s[0].y1, 5 - 2, kTol);
}

TEST_F(CTextTest, ArcTextThatDoesNotFitFailsBeforeItsFirstStroke)
{
    CElementRecord& e = m_Content.m_Element;
    e.m_Flags = ELEMENT_ARC;
    // A radius of 0.4 mm is shorter than half of C's width.
    e.m_ArcDiameter = 0.8f;  // the second character's half width exceeds the radius
    m_Content.m_Element.m_Fonts[0].Width = 0.5f;
    m_Dir.Write("font/romans.sl", MakeSlFont(256, {{'A', {1, 8, 10, 20, 2, 0}}, {'C', {1, 8, 100, 0, 0}}}));
    try {
        Mark("AC");
        FAIL() << "no error";
    } catch (const CVbError& err) {
        EXPECT_EQ(err.Number(), VBERR_INVALID_CALL);
    }
    // Nothing is drawn, not even the A that would have fitted.
    EXPECT_TRUE(m_Out.Segments().empty());
}

TEST_F(CTextTest, GbkOutsideGb2312GivesAnEmptyGlyph)
{
    Mark("\xCB\x8A");  // U+02CA, GBK A8 40: zone 8, cell -96 would land on slot 561
    EXPECT_TRUE(m_Out.Segments().empty());
}

TEST_F(CTextTest, SystemFontWithoutOutlineSourceFails)
{
    m_Content.m_Element.m_Fonts[1].Kind = FONT_SYSTEM;
    // A system font with no outline source throws instead of drawing nothing.
    EXPECT_THROW(Mark("A"), CVbError);
}

TEST(OutlineFontFileTest, GlyphBoxFromTheFile)
{
    // L at 178 = 200; the entry of code 0x41 at 200 + 4 x 0x41 points to the glyph record.
    std::string file(600, '\0');
    auto put32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](size_t at, int16_t v) {
        file[at] = static_cast<char>(v & 0xFF);
        file[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    // The index starts at 200, so code 0x41 has its entry at 200 + 4 × 65 = 460.
    put32(178, 200);
    put32(200 + 4 * 0x41, 500);
    put16(500, 2);                                   // two strokes
    // The first stroke has one point (-3, 4); the second has two, (10, 20) and (5, -6).
    file[502] = 7, put16(503, 1), put32(505, -3), put32(509, 4);
    file[513] = 7, put16(514, 2), put32(516, 10), put32(520, 20), put32(524, 5), put32(528, -6);
    CContentDir dir;
    std::string path = dir.Write("outline", file);
    CGlyphMeasure m = CTextToStrokes::MeasureOutlineFileGlyph(path, 0x41);
    // x spans -3..10 and y spans -6..20, so the box is 13 wide and 26 high.
    EXPECT_EQ(m.m_Width, 13);
    EXPECT_EQ(m.m_Height, 26);
    EXPECT_EQ(m.m_MinX, -3);
    EXPECT_EQ(m.m_MinY, -6);
    // An index entry past the file's end measures as a 1 by 1 box.
    CGlyphMeasure past = CTextToStrokes::MeasureOutlineFileGlyph(path, 0xB0A1);  // index past the end
    EXPECT_EQ(past.m_Width, 1);
    EXPECT_EQ(past.m_Height, 1);
}
