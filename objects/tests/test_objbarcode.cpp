/*
 * Checks how bar codes become strokes and outlines. The static helpers turn a module matrix into
 * two-point boundary segments and add light rows. The encoder fills a matrix, or a list of closed
 * shapes, for a symbology number and a text. A CObjBarCode object combines these: it takes its
 * symbology from the selected font, encodes its text when Update is called, and keeps the result
 * as child objects under its base point.
 */
#include "objects/objbarcode.h"
#include "objects/tests/texttest.h"

#include <gmock/gmock.h>

namespace {

// One boundary segment; its two ends are compared without regard to direction.
struct Seg {
    Dbxy a, b;
};

// Every child must be a type-1 object with exactly two points; only two-point children are turned
// into segments, so a failing child adds to the failures but never to the list.
std::vector<Seg> SegsOf(const CObjList& list)
{
    std::vector<Seg> segs;
    for (const Sptr<CObjBase>& obj : list.GetObjVec()) {
        EXPECT_EQ(obj->GetType(), 1);
        EXPECT_EQ(obj->GetPtCnt(), 2);
        if (obj->GetPtCnt() == 2)
            segs.push_back({obj->GetFirstPt(), obj->GetLastPt()});
    }
    return segs;
}

// Accepts a segment stored either way round, since the tests do not depend on the direction
// strokes are drawn in.
bool HasSeg(const std::vector<Seg>& segs, Dbxy a, Dbxy b)
{
    for (const Seg& s : segs)
        if ((s.a == a && s.b == b) || (s.a == b && s.b == a))
            return true;
    return false;
}

TEST(BarCodeStrokes, OneDarkModuleGivesItsFourSides)
{
    const CModuleMatrix m = {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    CObjList out;
    // Column c spans x = origin.x + c * width and row r spans y = origin.y - r * height, so the
    // middle module (1, 1) at origin (10, 20) covers x 11 to 12 and y 19 down to 18.
    CObjBarCode::CreatStrokes(m, Dbxy(10, 20), 1.0, 1.0, out);
    const std::vector<Seg> segs = SegsOf(out);
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_TRUE(HasSeg(segs, {11, 19}, {11, 18}));
    EXPECT_TRUE(HasSeg(segs, {12, 19}, {12, 18}));
    EXPECT_TRUE(HasSeg(segs, {11, 19}, {12, 19}));
    EXPECT_TRUE(HasSeg(segs, {11, 18}, {12, 18}));
}

TEST(BarCodeStrokes, RunsOfBoundariesJoinIntoOneSegment)
{
    const CModuleMatrix m = {{0, 0, 0, 0}, {0, 1, 1, 0}, {0, 0, 0, 0}};
    CObjList out;
    // With width 2 and height 0.5, modules (1, 1) and (1, 2) cover x 2 to 6 and y -0.5 to -1; the
    // top and bottom edges join into one 4-long segment each instead of two per module.
    CObjBarCode::CreatStrokes(m, Dbxy(0, 0), 2.0, 0.5, out);
    const std::vector<Seg> segs = SegsOf(out);
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_TRUE(HasSeg(segs, {2, -0.5}, {2, -1}));
    EXPECT_TRUE(HasSeg(segs, {6, -0.5}, {6, -1}));
    EXPECT_TRUE(HasSeg(segs, {2, -0.5}, {6, -0.5}));
    EXPECT_TRUE(HasSeg(segs, {2, -1}, {6, -1}));
    // A column of dark modules down to the last row ends its run there.
    CObjList column;
    // Only the boundary to light column 0 yields a segment: a count of one shows that sides on the
    // matrix's outer edge give none.
    CObjBarCode::CreatStrokes({{0, 1}, {0, 1}}, Dbxy(0, 0), 1, 1, column);
    ASSERT_EQ(column.GetCount(), 1);
    EXPECT_TRUE(HasSeg(SegsOf(column), {1, 0}, {1, -2}));
    CObjList none;
    // An empty matrix yields no strokes at all.
    CObjBarCode::CreatStrokes({}, Dbxy(0, 0), 1, 1, none);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(BarCodeStrokes, ZeroRowsAreLightRowsOfTheCount)
{
    CModuleMatrix m;
    CObjBarCode::AddZeroRow(m, 3);
    // A negative count still appends a row, but an empty one, so the matrix ends up with two rows.
    CObjBarCode::AddZeroRow(m, -1);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], (std::vector<CBarCodeModule>{0, 0, 0}));
    EXPECT_TRUE(m[1].empty());
}

TEST(BarCodeEncode, SymbolSizesForText)
{
    struct Case {
        int symbology;
        size_t rows, cols;
    };
    // Each case gives a symbology number with the rows and columns its matrix has for the same
    // text.
    for (const Case& c : {Case{58, 21, 21}, Case{71, 12, 12}, Case{57, 33, 30}}) {
        CModuleMatrix m;
        std::vector<std::vector<Dbxy>> shapes;
        std::string error;
        ASSERT_TRUE(EncodeBarcode(c.symbology, "Text", m, shapes, error)) << error;
        ASSERT_EQ(m.size(), c.rows) << c.symbology;
        EXPECT_EQ(m[0].size(), c.cols) << c.symbology;
        // Only the third symbology returns shapes in addition to its matrix.
        EXPECT_EQ(!shapes.empty(), c.symbology == 57);
    }
}

TEST(BarCodeEncode, QrFinderPatternIsInTheMatrix)
{
    CModuleMatrix m;
    std::vector<std::vector<Dbxy>> shapes;
    std::string error;
    ASSERT_TRUE(EncodeBarcode(58, "Text", m, shapes, error));
    // The top left finder: a dark 7 x 7 ring, a light ring inside, a dark 3 x 3 core.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(m[0][i], 1);
        EXPECT_EQ(m[6][i], 1);
        EXPECT_EQ(m[i][0], 1);
        EXPECT_EQ(m[i][6], 1);
    }
    EXPECT_EQ(m[1][1], 0);
    EXPECT_EQ(m[3][3], 1);
    // Index 7 lies just outside the 7 x 7 ring, so m[7][7] checks the light border around it.
    EXPECT_EQ(m[7][7], 0);
}

class ObjBarCodeTest : public CTextTest {
protected:
    // Builds a bar code whose base point is (x, y) and whose symbology is taken from the font
    // selected here; Update encodes the text into child strokes.
    Sptr<CObjBase> MakeBarCode(const std::string& symbology, const std::string& text, double x, double y)
    {
        GetFontTypeMgr().SelectFont("FontBarcode", symbology);
        auto* pCode = new CObjBarCode;
        Sptr<CObjBase> obj(pCode);
        pCode->SetBasePt(x, y);
        pCode->SetCurFont();
        CVariableString vs;
        vs.SetText(text);
        pCode->SetVariableString(vs);
        // Update runs after the font and text are set, since it rebuilds the children from both.
        pCode->Update();
        return obj;
    }
};

TEST_F(ObjBarCodeTest, QrSymbolOfOneMillimetreModulesStandsOnTheBasePoint)
{
    Sptr<CObjBase> obj = MakeBarCode("QRCode", "Text", 3, 4);
    auto& code = dynamic_cast<CObjBarCode&>(*obj);
    EXPECT_EQ(obj->GetType(), 7);
    EXPECT_EQ(obj->GetTypeName(), "条码");
    ASSERT_FALSE(code.GetObjList().IsEmpty());
    // Called only for its expectations: every child is a two-point segment.
    SegsOf(code.GetObjList());
    // With 1 mm modules the 21 x 21 symbol stands on its base point as its lower left corner: x 3
    // to 24 and y 4 to 25.
    ExpectNearRect(DbRect(3, 24, 25, 4), obj->GetRect());
}

TEST_F(ObjBarCodeTest, TurnedLikeATextAndOtherFontNamesMeanDataMatrix)
{
    Sptr<CObjBase> obj = MakeBarCode("QRCode", "Text", 0, 0);
    auto& code = dynamic_cast<CObjBarCode&>(*obj);
    code.SetFontName("Box Sans");
    CTransformPar turn;
    turn.m_Type = CTransformPar::ROTATE;
    turn.m_Angle = 90;
    obj->Transform(turn);
    // The 12 x 12 square that spanned x 0 to 12 and y 0 to 12 now spans x -12 to 0 after a quarter
    // turn about (0, 0), and the rebuild under the new font name keeps that turn.
    code.Update();
    // DataMatrix 12 x 12, turned a quarter about the base point.
    ExpectNearRect(DbRect(-12, 0, 12, 0), obj->GetRect());
}

TEST_F(ObjBarCodeTest, MaxiCodeIsHexagonsAndRingsAsClosedOutlines)
{
    Sptr<CObjBase> obj = MakeBarCode("MAXICODE", "Text", 0, 0);
    auto& code = dynamic_cast<CObjBarCode&>(*obj);
    ASSERT_GT(code.GetObjList().GetCount(), 6);
    int hexagons = 0, rings = 0;
    for (const Sptr<CObjBase>& line : code.GetObjList().GetObjVec()) {
        // Each child outline is closed; a closed hexagon has seven points, its first repeated at
        // the end, and every other outline counts as a ring.
        EXPECT_TRUE(line->GetFirstPt() == line->GetLastPt());
        (line->GetPtCnt() == 7 ? hexagons : rings)++;
    }
    EXPECT_GT(hexagons, 100);
    EXPECT_EQ(rings, 6);  // three rings, inner and outer edge each
    // About 30 modules wide.
    EXPECT_NEAR(obj->GetRect().Width(), 29.5, 1.0);
}

TEST_F(ObjBarCodeTest, EncoderErrorLeavesNoChildrenAndLogsAnError)
{
    // A text of 8000 digits makes the encoder fail: the object is left with no children and the
    // failure shows up as an error line in the log.
    Sptr<CObjBase> obj = MakeBarCode("QRCode", std::string(8000, '1'), 0, 0);
    EXPECT_TRUE(dynamic_cast<CObjBarCode&>(*obj).GetObjList().IsEmpty());
    bool bLogged = false;
    for (const std::string& line : m_Log.Lines())
        bLogged = bLogged || line.find("[Error]") != std::string::npos;
    EXPECT_TRUE(bLogged);
}

TEST_F(ObjBarCodeTest, CopyIsRebuiltAtTheNewObjectsModuleSize)
{
    Sptr<CObjBase> obj = MakeBarCode("DataMatrix", "Text", 5, 5);
    Sptr<CObjBase> copy(obj->Clone());
    auto& c = dynamic_cast<CObjBarCode&>(*copy);
    // The copy is rebuilt with its own module width of 1 and origin (0, 0), yet covers the same
    // box and keeps the font name.
    EXPECT_EQ(c.GetModuleW(), 1.0);
    EXPECT_TRUE(c.GetOrigin() == Dbxy(0, 0));
    ExpectNearRect(obj->GetRect(), copy->GetRect());
    EXPECT_EQ(c.GetFontName(), "DataMatrix");
}

TEST_F(ObjBarCodeTest, DumpWritesOneLineARow)
{
    m_Log.InitFile();
    // DumpMatrix writes each row as a line of its module values into the debug file that InitFile
    // set up in the test directory.
    CObjBarCode::DumpMatrix({{0, 1, 1}, {1, 0, 0}});
    std::vector<std::string> lines;
    CFileMgr().ReadFileLines(m_Dir.File("Debug.txt"), lines);
    EXPECT_THAT(lines, testing::Contains("011"));
    EXPECT_THAT(lines, testing::Contains("100"));
}

}  // namespace
