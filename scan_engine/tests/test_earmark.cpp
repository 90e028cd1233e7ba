/*
 * Exercises CEarMark from template loading through marking. Each test writes a template (.nam) of
 * separator-joined element records, each followed by five geometry numbers, and loads it through
 * SetPrintInfo into the content state's print columns. It then copies tag lines in through
 * SAFEARRAYs with CopyEarMarkLines, marks them, and inspects the pen-down segments a recording
 * output kept. The fixture installs scripted host services before any engine call and clears them
 * afterwards, gives the clock a tick rate, and sets up pen 1 and two stroke-font files. A second
 * fixture runs the same flow on the simulated card to check that a Shift press stops a print
 * promptly.
 */
#include "scan_engine/earmark.h"
#include "scan_engine/tests/enginefixture.h"
#include "scan_engine/tests/contentfiles.h"
#include "scan_engine/tests/recordingoutput.h"

#include "platform/com/bstr.h"
#include "platform/com/hostservices.h"
#include "platform/com/safearray.h"
#include "scan_engine/enginemarkoutput.h"
#include "scan_engine/scanengine.h"
#include "scan_engine/vbruntime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Slack for float positions built from sums of steps, such as 10 - 0.125 * 2.
constexpr float kTol = 1e-4f;

// Joins fields with the separator byte, with none before the first: {"a", "b"} gives "a",
// separator, "b".
std::string Record(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "\xFF" : "") + fields[i];
    return line;
}

// A 25-field record: kind, content, flags, template width/height, step, fonts, pen 1, variable name.
std::string Element(const std::string& kind, const std::string& content, const std::string& variable = "",
                    const std::string& step = "0.5")
{
    // Fields 4 and 5 give a 10 by 10 template, field 10 the step ("0.5" unless a test passes
    // another) and field 22 the variable name.
    return Record({kind, "0", content, "0", "10", "10", "0", "0", "0", "0", step, "0", "0", "0", "special_DS",
                   "special_Romans", "1", "1", "0", "0", "0", "1", variable, "0", "0"});
}

// One template element: its record line plus the five numbers written after it, read back as that
// element's geometry; the first test finds a Var29 element's fifth number in slot 4 of the
// geometry table.
struct CNamElement {
    std::string record;
    std::array<float, 5> geometry;
};

// Builds the template text: the element count, then each record followed by its five numbers,
// every line ending in CRLF; std::to_string writes six decimals, so 1.6f becomes "1.600000".
std::string Nam(const std::vector<CNamElement>& elements)
{
    std::string text = std::to_string(elements.size()) + "\r\n";
    for (const CNamElement& e : elements) {
        text += e.record + "\r\n";
        for (float g : e.geometry)
            text += std::to_string(g) + "\r\n";
    }
    return text;
}

// Tag data: `lines` lines of 32 bytes (from `bytes`, zero-padded) and numbers "1"/"2" per line.
int32_t CopyTags(CEarMark& earMark, int32_t lines, const std::vector<uint8_t>& bytes = {})
{
    // Byte 0 of the sizes array holds the line count and bytes 1..lines hold each line's byte
    // length, so the count is cut to one byte.
    SAFEARRAY* sizes = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(lines) + 1);
    SAFEARRAY* image = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(lines) * 32);
    SAFEARRAY* n1 = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(lines));
    SAFEARRAY* n2 = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(lines));
    static_cast<uint8_t*>(sizes->pvData)[0] = static_cast<uint8_t>(lines);
    for (int32_t n = 0; n < lines; ++n) {
        static_cast<uint8_t*>(sizes->pvData)[n + 1] = 32;
        static_cast<BSTR*>(n1->pvData)[n] = BstrFromUtf8("1");
        static_cast<BSTR*>(n2->pvData)[n] = BstrFromUtf8("2");
    }
    // Bytes past lines * 32 are dropped here, before CopyEarMarkLines sees them.
    for (size_t i = 0; i < bytes.size() && i < static_cast<size_t>(lines) * 32; ++i)
        static_cast<uint8_t*>(image->pvData)[i] = bytes[i];
    // All four arrays are destroyed right after the call, so a test can rely only on the returned
    // count and on what the call stored in the content state.
    int32_t result = earMark.CopyEarMarkLines(image, n1, n2, sizes);
    for (SAFEARRAY* a : {sizes, image, n1, n2})
        SafeArrayDestroy(a);
    return result;
}

// Fixture wiring one CEarMark to a recording output, a temporary content folder and scripted host
// services, with no glyph-path source.
class CEarMarkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetHostServices(&m_Host);
        // Without a tick rate the clock's time reads fail with division by zero (see the engine
        // clock tests), so the rate is set from the host's counter frequency.
        m_State.m_Clock.SetTickRate(CEngineClock::InitTimer());
        m_Content.m_Pens[1].m_P[29] = 1;  // pen 1 marks each element once
        // The font table is set up before the .sl files exist; the tests rely on the files being
        // read only when a number is marked, which is also why removing xc29.sl in a test still
        // takes effect.
        m_Content.m_Fonts.InitFontTable(m_Dir.Path());
        // Romans gets glyphs only for "1" and "2", the two numbers CopyTags puts on each tag; the
        // tests look for the "1" as a vertical stroke and the "2" as a horizontal one, while xc29
        // gets an empty glyph list.
        m_Dir.Write("font/romans.sl", MakeSlFont(256, {{'1', {1, 8, 0, 24, 0}}, {'2', {1, 8, 24, 0, 0}}}));
        m_Dir.Write("font/xc29.sl", MakeSlFont(10, {}));
    }
    // Cleared so that no later test reaches this fixture's m_Host after it is destroyed.
    void TearDown() override { SetHostServices(nullptr); }

    // Writes the template as tag.nam but passes tag.mc1; the tests expect SetPrintInfo to drop the
    // extension and read the .nam beside it.
    void Load(const std::vector<CNamElement>& elements)
    {
        m_Dir.Write("tag.nam", Nam(elements));
        m_EarMark.SetPrintInfo(m_Object, m_Dir.Path() + "/tag.mc1");
    }

    int32_t Copy(int32_t lines, const std::vector<uint8_t>& bytes = {}) { return CopyTags(m_EarMark, lines, bytes); }

    CScriptedHostServices m_Host;
    CContentDir m_Dir;
    CEngineState m_State;
    CContentState m_Content;
    CRecordingOutput m_Out{100.0f};
    CEarMarkObject m_Object;
    // Declared last because members are built in declaration order and this one takes the state,
    // content and output above it.
    CEarMark m_EarMark{m_State, m_Content, m_Out, nullptr};
};

// Rectangles drawn with the pen down: their lower-left corners.
std::vector<std::array<float, 2>> MarkedSquares(const CRecordingOutput& out)
{
    std::vector<std::array<float, 2>> corners;
    auto marked = out.Segments(true);
    // Takes the pen-down segments four at a time, one rectangle's four sides, and keeps the start
    // of each group's first side; a trailing group of fewer than four is dropped by i + 3 < size.
    for (size_t i = 0; i + 3 < marked.size(); i += 4)
        corners.push_back({marked[i].x1, marked[i].y1});
    return corners;
}
}  // namespace

TEST_F(CEarMarkTest, ElementsAreSortedIntoTheirColumns)
{
    // Seven elements: Var28 and Var29 are expected in the two number columns, while Var030 and
    // Date raise none of the five counts checked below.
    Load({{Element("Barcode", ""), {1, 2, 16, 16, 0}},
          {Element("Variable Text", "", "Var28"), {3, 4, 5, 6, 7}},
          {Element("Variable Text", "", "Var030"), {0, 0, 0, 0, 0}},
          {Element("Variable Text", "", "Var29"), {8, 9, 10, 11, 12}},
          {Element("TEXT", "abc"), {0, 0, 0, 0, 0}},
          {Element("plt file", "d.plt"), {13, 14, 15, 16, 17}},
          {Element("Date", ""), {0, 0, 0, 0, 0}}});
    // Row 0 of each column holds its element count as text; rows 1 and up hold the elements, whose
    // five numbers sit in m_PrintGeometry[row][0..4][column].
    const auto& columns = m_Content.m_PrintColumns;
    EXPECT_EQ(columns[0][COLUMN_MATRIX], "1");
    EXPECT_EQ(columns[0][COLUMN_NUMBER1], "1");
    EXPECT_EQ(columns[0][COLUMN_NUMBER2], "1");
    EXPECT_EQ(columns[0][COLUMN_TEXT], "1");
    EXPECT_EQ(columns[0][COLUMN_FILE], "1");
    // 12 is Var29's fifth number and 13 is the plt file's first.
    EXPECT_EQ(m_Content.m_PrintGeometry[1][4][COLUMN_NUMBER2], 12.0f);
    EXPECT_EQ(m_Content.m_PrintGeometry[1][0][COLUMN_FILE], 13.0f);
    EXPECT_NE(columns[1][COLUMN_NUMBER1].find("Var28"), std::string::npos);
    EXPECT_EQ(m_Object.m_TemplateName, m_Dir.Path() + "/tag");
}

TEST_F(CEarMarkTest, TemplateNameLosesOnlyItsExtension)
{
    // Only the last dot's extension goes: "tag.old.mc1" names the template "tag.old", whose .nam
    // holds one matrix.
    m_Dir.Write("tag.old.nam", Nam({{Element("Barcode", ""), {1, 2, 16, 16, 0}}}));
    m_EarMark.SetPrintInfo(m_Object, m_Dir.Path() + "/tag.old.mc1");
    EXPECT_EQ(m_Object.m_TemplateName, m_Dir.Path() + "/tag.old");
    EXPECT_EQ(m_Content.m_PrintColumns[0][COLUMN_MATRIX], "1");
}

TEST_F(CEarMarkTest, MoreThanAHundredOfOneKindChangesNothing)
{
    // A good load comes first, so the failing load below has counts to leave alone.
    Load({{Element("Barcode", ""), {1, 2, 16, 16, 0}}});
    // 101 TEXT elements, one more than a hundred; the path below has no extension, which is left
    // as it is.
    std::vector<CNamElement> many(101, {Element("TEXT", "x"), {0, 0, 0, 0, 0}});
    m_Dir.Write("tag.nam", Nam(many));
    try {
        m_EarMark.SetPrintInfo(m_Object, m_Dir.Path() + "/tag");
        // Reached only if SetPrintInfo returns instead of raising the subscript error.
        FAIL();
    } catch (const CVbError& e) {
        EXPECT_EQ(e.Number(), VBERR_SUBSCRIPT);
    }
    // The first load's counts survive, so nothing from the rejected template was stored.
    EXPECT_EQ(m_Content.m_PrintColumns[0][COLUMN_MATRIX], "1");
    EXPECT_EQ(m_Content.m_PrintColumns[0][COLUMN_TEXT], "0");
}

TEST_F(CEarMarkTest, MatrixFrameCellsAndRings)
{
    // A 16 by 16 box at (10, 20) with step 0.125: cells are 1 mm, and frames and rings are 0.125
    // apart.
    Load({{Element("Barcode", "", "", "0.125"), {10, 20, 16, 16, 0}}});
    std::vector<uint8_t> bytes(64, 0);
    bytes[0] = 0x80;   // row 0, leftmost cell
    bytes[1] = 0x01;   // row 0, rightmost cell
    bytes[40] = 0xFF;  // beyond the 32 bytes of the code
    Copy(1, bytes);
    ParseElementRecord(m_Content.m_PrintColumns[1][COLUMN_MATRIX], m_Content.m_Element);
    m_EarMark.MarkEarTagMatrix(1);
    auto squares = MarkedSquares(m_Out);
    // Three frames plus five rings for each of the two set cells, 3 + 2 × 5 = 13 rectangles; the
    // all-zero remainder marks no other cell.
    ASSERT_EQ(squares.size(), 3u + 2u * 5u);
    // Frames: three nested rectangles from the box outwards by the step.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(squares[k][0], 10 - 0.125f * k, kTol);
        EXPECT_NEAR(squares[k][1], 20 - 0.125f * k, kTol);
    }
    // Cell (row 0, column 0) at the top left, (row 0, column 15) at the top right; five rings each.
    EXPECT_NEAR(squares[3][0], 10, kTol);
    // Row 0 is the top row, so its cells start at 20 + 15 = 35 in a box whose top is 36.
    EXPECT_NEAR(squares[3][1], 20 + 15, kTol);
    // Each ring is inset one step from the last, so ring 4, at 4 × 0.125 = 0.5, reaches the middle
    // of the 1 mm cell.
    EXPECT_NEAR(squares[7][0], 10 + 0.5f, kTol);  // the fifth ring: a point at the cell's centre
    // squares[8] is the first ring of the second cell, column 15, at x = 10 + 15.
    EXPECT_NEAR(squares[8][0], 10 + 15, kTol);
    EXPECT_NEAR(squares[8][1], 20 + 15, kTol);
    EXPECT_FALSE(m_Out.IsPenDown());
}

TEST_F(CEarMarkTest, MatrixStepZeroIsDivisionByZero)
{
    // The same box with a step of "0"; the test expects a VB division-by-zero error rather than a
    // return.
    Load({{Element("Barcode", "", "", "0"), {10, 20, 16, 16, 0}}});
    Copy(1);
    // Loads row 1 of the matrix column into m_Element, the element whose step the marking uses.
    ParseElementRecord(m_Content.m_PrintColumns[1][COLUMN_MATRIX], m_Content.m_Element);
    try {
        m_EarMark.MarkEarTagMatrix(1);
        FAIL();
    } catch (const CVbError& e) {
        EXPECT_EQ(e.Number(), VBERR_DIVISION_BY_ZERO);
    }
}

TEST_F(CEarMarkTest, TagsGetOnlyTheElementsTheTemplateHasForThem)
{
    CNamElement matrix{Element("Barcode", ""), {0, 0, 1.6f, 1.6f, 0}};
    // Three matrices at the origin, two Var28 positions and three Var29 positions; with three tags
    // copied, the counts below show how many tags each kind of number reaches.
    Load({matrix, matrix, matrix,
          {Element("Variable Text", "", "Var28"), {50, 0, 10, 10, 0}},
          {Element("Variable Text", "", "Var28"), {50, 10, 10, 10, 0}},
          {Element("Variable Text", "", "Var29"), {70, 0, 10, 10, 0}},
          {Element("Variable Text", "", "Var29"), {70, 10, 10, 10, 0}},
          {Element("Variable Text", "", "Var29"), {70, 20, 10, 10, 0}}});
    // Each of the three tags carries "1" as its first number and "2" as its second.
    int32_t lines = Copy(3);
    ASSERT_TRUE(m_EarMark.MakeEarMarkData(lines));
    int ones = 0, twos = 0;
    for (const CRecordedOp& op : m_Out.Segments(true)) {
        if (op.x1 == 50)
            ++ones;  // "1": a vertical stroke at x = 50
        if (op.x1 == 70 && op.y2 == op.y1)
            ++twos;  // "2": a horizontal stroke from x = 70
    }
    // Two "1"s for three tags: only as many tags get a first number as the template has Var28
    // positions.
    EXPECT_EQ(ones, 2);
    EXPECT_EQ(twos, 3);
    EXPECT_FALSE(m_Out.IsPenDown());
}

TEST_F(CEarMarkTest, TagsBeyondThisCallsLinesAreNotMarked)
{
    CNamElement matrix{Element("Barcode", ""), {0, 0, 1.6f, 1.6f, 0}};
    Load({matrix, matrix, matrix});
    // One line of tag data for a template with three matrix positions, so one matrix is marked;
    // its bytes are zero, so only its three frames appear.
    int32_t lines = Copy(1);
    m_EarMark.MakeEarMarkData(lines);
    size_t frames = MarkedSquares(m_Out).size();
    EXPECT_EQ(frames, 3u);
}

TEST_F(CEarMarkTest, BytesNotGivenReadZeroNotAnOlderCalls)
{
    Copy(2, std::vector<uint8_t>(64, 0xFF));
    Copy(1, std::vector<uint8_t>(32, 0x00));
    EXPECT_EQ(m_Content.m_EarMarkBytes[1][0], 0);
    EXPECT_EQ(m_Content.m_EarMarkNumbers[1][0], "");
    EXPECT_EQ(m_Content.m_EarMarkNumbers[0][1], "2");
}

TEST_F(CEarMarkTest, BadTagArraysChangeNothing)
{
    // A good copy whose 0x55 bytes must survive the two rejected calls below.
    Copy(1, std::vector<uint8_t>(32, 0x55));
    SAFEARRAY* sizes = SafeArrayCreateVector(VT_UI1, 0, 2);
    SAFEARRAY* image = SafeArrayCreateVector(VT_UI1, 0, 10);
    SAFEARRAY* n1 = SafeArrayCreateVector(VT_BSTR, 0, 1);
    SAFEARRAY* n2 = SafeArrayCreateVector(VT_BSTR, 0, 1);
    static_cast<uint8_t*>(sizes->pvData)[0] = 1;
    static_cast<uint8_t*>(sizes->pvData)[1] = 32;  // more bytes than the image holds
    // A line said to hold 32 bytes in a 10-byte image is rejected with a VB error.
    EXPECT_THROW(m_EarMark.CopyEarMarkLines(image, n1, n2, sizes), CVbError);
    static_cast<uint8_t*>(sizes->pvData)[0] = 102;  // more lines than the table
    // The same arrays with a line count of 102 are rejected as well.
    EXPECT_THROW(m_EarMark.CopyEarMarkLines(image, n1, n2, sizes), CVbError);
    for (SAFEARRAY* a : {sizes, image, n1, n2})
        SafeArrayDestroy(a);
    EXPECT_EQ(m_Content.m_EarMarkBytes[0][0], 0x55);
}

TEST_F(CEarMarkTest, MissingFontFileShowsTheBoxAndSkipsTheNumber)
{
    // With this file gone, the test expects the Var28 number's font to be unavailable.
    std::filesystem::remove(m_Dir.Path() + "/font/xc29.sl");
    Load({{Element("Barcode", ""), {0, 0, 1.6f, 1.6f, 0}}, {Element("Variable Text", "", "Var28"), {50, 0, 10, 10, 0}}});
    // One information box with this text and title is expected, and the number is left out: no
    // pen-down segment starts at or right of x = 50, where the number sits.
    m_EarMark.MakeEarMarkData(Copy(1));
    auto boxes = m_Host.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "无相应字库！");
    EXPECT_EQ(boxes[0].title, "marking system");
    EXPECT_EQ(boxes[0].icon, EMsgBoxIcon::Information);
    for (const CRecordedOp& op : m_Out.Segments(true))
        EXPECT_LT(op.x1, 50);
}

namespace {
// Every character a square of 100 device units.
class CSquarePaths : public IGlyphPathSource {
public:
    // Records each face asked for and returns the same square whatever the text, so any number's
    // outline has four sides.
    const COutlinePath& GetPath(const COutlineFont& font, const std::string&) override
    {
        m_Faces.push_back(font.m_Face);
        return m_Square;
    }
    std::vector<std::string> m_Faces;
    COutlinePath m_Square{{{0, 0}, {100, 0}, {100, 100}, {0, 100}},
                          {OUTLINE_MOVE_TO, OUTLINE_LINE_TO, OUTLINE_LINE_TO, OUTLINE_CLOSE},
                          100};
};
}  // namespace

TEST_F(CEarMarkTest, SystemFontNumbersAreMarkedAsOutlines)
{
    CSquarePaths paths;
    // A local CEarMark built with the glyph-path source, since the fixture's has none.
    CEarMark earMark(m_State, m_Content, m_Out, &paths);
    // Fields 14 and 15 name a system face instead of the special stroke fonts; the rest matches
    // Element with Var28.
    std::string number = Record({"Variable Text", "0", "", "0", "10", "10", "0", "0", "0", "0", "0.5", "0", "0", "0",
                                 "Sys Face", "Sys Face", "1", "1", "0", "0", "0", "1", "Var28", "0", "0"});
    m_Dir.Write("tag.nam", Nam({{Element("Barcode", ""), {0, 0, 1.6f, 1.6f, 0}}, {number, {50, 0, 10, 10, 0}}}));
    earMark.SetPrintInfo(m_Object, m_Dir.Path() + "/tag");
    earMark.MakeEarMarkData(Copy(1));
    ASSERT_FALSE(paths.m_Faces.empty());
    EXPECT_EQ(paths.m_Faces[0], "Sys Face");
    // Exactly four pen-down sides from x = 50 on: the square is traced once and nothing fills it.
    size_t outlineSides = 0;
    for (const CRecordedOp& op : m_Out.Segments(true))
        if (op.x1 >= 50)
            ++outlineSides;
    EXPECT_EQ(outlineSides, 4u);  // the number "1" as one closed square
    EXPECT_FALSE(m_Out.IsPenDown());
}

TEST_F(CEarMarkTest, SystemFontNumberAfterAStrokeFontNumberIsMarked)
{
    CSquarePaths paths;
    CEarMark earMark(m_State, m_Content, m_Out, &paths);
    std::string number2 = Record({"Variable Text", "0", "", "0", "10", "10", "0", "0", "0", "0", "0.5", "0", "0", "0",
                                  "Sys Face", "Sys Face", "1", "1", "0", "0", "0", "1", "Var29", "0", "0"});
    // A stroke-font Var28 at x = 20 before a system-face Var29 at x = 50 on the same tag.
    m_Dir.Write("tag.nam", Nam({{Element("Barcode", ""), {0, 0, 1.6f, 1.6f, 0}},
                                {Element("Variable Text", "", "Var28"), {20, 0, 10, 10, 0}},
                                {number2, {50, 0, 10, 10, 0}}}));
    earMark.SetPrintInfo(m_Object, m_Dir.Path() + "/tag");
    earMark.MakeEarMarkData(Copy(1));
    // No message box is expected for either number.
    EXPECT_TRUE(m_Host.Boxes().empty());
    size_t strokes = 0, outlineSides = 0;
    for (const CRecordedOp& op : m_Out.Segments(true)) {
        // Pen-down segments are split by where they start: the stroke number lies in [20, 50) and
        // the outline from 50 on.
        strokes += op.x1 >= 20 && op.x1 < 50 ? 1 : 0;
        outlineSides += op.x1 >= 50 ? 1 : 0;
    }
    EXPECT_EQ(strokes, 1u);       // "1" of the stroke font: one stroke
    EXPECT_EQ(outlineSides, 4u);  // "2" of the system face: one closed square
}

namespace {

// An ear-mark print on the simulated card: a matrix code, then a plot-file drawing that the drum places.
class EarMarkOnTheCardTest : public CEngineTest {
protected:
    void SetUp() override
    {
        CEngineTest::SetUp();
        m_Engine.MarkingInitPci(0x80, 0, 0, 3, 0, nullptr, 1);
        std::array<double, 30>& pen = m_Content.m_Pens[1].m_P;
        pen[3] = 100;   // mm/s
        pen[5] = 1000;  // µs a drum step
        pen[14] = 500;  // ms the drum's placement settles
        pen[29] = 1;
        // Write returns the file's path, which becomes the drum element's content field.
        std::string plt = m_Dir.Write("drawing.plt", "PU0,0;PD1000,0;PD1000,1000;");
        // A plot-file element built by hand, since Element cannot set fields 3 and 19.
        std::string drum = Record({"plt file", "0", plt, "8", "10", "10", "0", "0", "0", "0", "0.5", "0", "0", "0",
                                   "special_DS", "special_Romans", "1", "1", "0", "20", "0", "1", "", "0", "0"});
        // A 16 mm matrix at the origin first, then the drum element at x = 20.
        m_Dir.Write("tag.nam", Nam({{Element("Barcode", ""), {0, 0, 16, 16, 0}}, {drum, {20, 0, 10, 10, 0}}}));
        m_EarMark.SetPrintInfo(m_Object, m_Dir.Path() + "/tag");
    }

    CEngineState m_State;
    // Declared after m_State, which it takes by reference.
    CScanEngine m_Engine{m_State};
    CContentDir m_Dir;
    CContentState m_Content;
    CEngineMarkOutput m_Out{m_State};
    CEarMarkObject m_Object;
    CEarMark m_EarMark{m_State, m_Content, m_Out, nullptr};
};

// Shift pressed while the matrix code's frame is marked: the drum of the next element does not turn, its
// placement is not waited for and the print returns within the stop's bound, the stop noted for the client.
TEST_F(EarMarkOnTheCardTest, AStoppedPrintTurnsNoDrumAndMarksNoFurtherElement)
{
    CTimedKeysHost host;
    UseHost(host);
    // All bytes 0xFF set every cell, so the whole matrix is marked before the drum element is
    // reached.
    int32_t lines = CopyTags(m_EarMark, 1, std::vector<uint8_t>(32, 0xFF));
    m_EarMark.ResetScanState();
    // The card trace is cleared so that Trace() below holds only this print's output.
    CH365Sim_ClearTrace();
    // Shift is scheduled 100000 counter ticks from now.
    host.m_ShiftAt = host.PeekCounter() + 100000;
    m_EarMark.MakeEarMarkData(lines);
    double press = static_cast<double>(host.m_ShiftAt);
    // Both the last output and the return must fall within 50000 of the press.
    EXPECT_LT(LastOutputUs(Trace()) - press, 50000.0) << "µs of output (galvo, laser, drum steps) after the press";
    EXPECT_LT(static_cast<double>(host.PeekCounter()) - press, 50000.0) << "µs the print went on after the press";
    // The stop is left noted for the client and is taken here.
    EXPECT_TRUE(TakeJobStopped());
    // Restores the fixture's host, since the timed host is a local that ends with the test.
    UseHost(m_Host);
}

}  // namespace
