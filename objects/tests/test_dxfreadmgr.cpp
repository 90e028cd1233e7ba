/*
 * Drives the DXF reader end to end. Each test writes DXF text, built from group-code and value
 * pairs, into a file of the test directory. It then either reads the file into a list with
 * ReadDxfFile or imports it through OpenDxfFile, which takes the path from the queued file dialog
 * and rotates and centres the drawing. The checks cover the objects built and their points, number
 * parsing, line ends, the point budget counted before building, and the reasons logged and shown
 * to the operator when a file or an entity is refused.
 */
#include "objects/dxfreadmgr.h"
#include "objects/objcircle.h"
#include "objects/objpline.h"
#include "objects/tests/drawingtest.h"
#include "objects/tests/objectsservicesscope.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

std::string Lines(std::initializer_list<const char*> items)
{
    // Every item, the last included, ends in LF, so concatenated fragments keep one group code and
    // one value per line.
    std::string s;
    for (const char* item : items)
        s += std::string(item) + "\n";
    return s;
}

// A DXF text with a header section and the given entities.
std::string DxfFile(const std::string& entities)
{
    // The header takes 14 lines, so the first entity's type name stands on the sixteenth line of
    // the file; the refusal messages below count from there.
    return Lines({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1015", "0", "ENDSEC", "0", "SECTION", "2",
                  "ENTITIES"}) +
           entities + Lines({"0", "ENDSEC", "0", "EOF"});
}

std::string Line(const char* x1, const char* y1, const char* x2, const char* y2)
{
    // Group 5 is a handle and 8 the layer. The 100 groups are the subclass markers; a file without
    // them is refused as an older format.
    return Lines({"0", "LINE", "5", "2F", "100", "AcDbEntity", "8", "0", "100", "AcDbLine", "10", x1, "20", y1, "30",
                  "0.0", "11", x2, "21", y2, "31", "0.0"});
}

std::string Circle(const char* x, const char* y, const char* r)
{
    return Lines({"0", "CIRCLE", "100", "AcDbEntity", "8", "0", "100", "AcDbCircle", "10", x, "20", y, "30", "0.0",
                  "40", r});
}

std::string Arc(const char* r, const char* start, const char* end)
{
    return Lines({"0", "ARC", "100", "AcDbEntity", "8", "0", "100", "AcDbCircle", "10", "0.0", "20", "0.0", "30",
                  "0.0", "40", r, "100", "AcDbArc", "50", start, "51", end});
}

// A lightweight polyline; each vertex is "x y" or "x y bulge".
std::string Pline(bool bClosed, const std::vector<std::vector<const char*>>& vertices)
{
    std::string s = Lines({"0", "LWPOLYLINE", "100", "AcDbEntity", "8", "0", "100", "AcDbPolyline", "90"});
    // Group 90 carries the vertex count, taken from the vector so it matches the vertices written;
    // group 70 is 1 for a closed polyline.
    s += std::to_string(vertices.size()) + "\n" + Lines({"70", bClosed ? "1" : "0", "43", "0.0"});
    for (const auto& v : vertices) {
        s += Lines({"10", v[0], "20", v[1]});
        // A third string is the bulge, written as group 42 after its vertex.
        if (v.size() > 2)
            s += Lines({"42", v[2]});
    }
    return s;
}

class CDxfTest : public CDrawingTest {
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        // Binary mode writes the text byte for byte, so CR and LF sequences reach the reader
        // unchanged.
        std::ofstream(m_Dir.File(name), std::ios::binary) << text;
        return m_Dir.File(name);
    }
    // Reads the file into a list (no centring); false when the read failed.
    bool Read(const std::string& text, CObjList& out) { return CDxfReadMgr().ReadDxfFile(Write("in.dxf", text), out); }
    bool Import(const std::string& text, double angle)
    {
        // The path is queued for the file dialog that OpenDxfFile opens; an empty path acts as a
        // cancelled dialog.
        m_Ui.QueueFilePath(Write("in.dxf", text));
        return CDxfReadMgr().OpenDxfFile(angle);
    }
    static std::vector<Dbxy> Points(const CObjBase& obj)
    {
        std::vector<Dbxy> pts;
        for (const CDataPoint& pt : obj.GetPtList().GetPts())
            pts.push_back(pt.GetPt());
        return pts;
    }
};

void ExpectNear(const Dbxy& a, const Dbxy& b, double tol = 1e-4)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

}  // namespace

TEST_F(CDxfTest, LineIsCentredOnTheOriginAfterImport)
{
    // The circle already in the drawing must not survive the import, as the count of one below
    // checks.
    GetObjContainer().AddNewObj(new CObjCircle);
    g_CurMarkFilePath = "/work/old.mak";
    ASSERT_TRUE(Import(DxfFile(Line("0.0", "0.0", "10.0", "0.0")), 0.0));

    ASSERT_EQ(Drawing().GetCount(), 1);
    const CObjBase& line = *Drawing().GetObjVec()[0];
    ASSERT_EQ(line.GetPtCnt(), 2);
    // The line from (0, 0) to (10, 0) has its box centre at (5, 0). The import moves that centre
    // to the origin, giving -5 to 5.
    ExpectNear(line.GetFirstPt(), {-5, 0});
    ExpectNear(line.GetLastPt(), {5, 0});
    EXPECT_TRUE(line.GetPtList()[0].IsNode());
    EXPECT_FALSE(line.IsSelected());
    // The import leaves no undo or redo entry.
    EXPECT_FALSE(g_CommandStack.CanUndo());
    EXPECT_FALSE(g_CommandStack.CanRedo());
    EXPECT_TRUE(m_Log.HasLine("Func : ReadDxfFile ---->" + m_Dir.File("in.dxf")));
}

TEST_F(CDxfTest, ImportNeverMakesTheDxfTheCurrentMarkFile)
{
    g_CurMarkFilePath = "/work/old.mak";
    ASSERT_TRUE(Import(DxfFile(Line("0.0", "0.0", "10.0", "0.0")), 0.0));
    // The previous mark file path is cleared, and the window title shows the DXF path instead.
    EXPECT_TRUE(g_CurMarkFilePath.empty());
    EXPECT_EQ(m_Ui.m_Title, m_Dir.File("in.dxf"));

    // A plain save now asks for a name; cancelling it writes nothing over the DXF file.
    m_Ui.QueueFilePath("");
    // With no current path the save asks for a name. The empty queued answer cancels it, and the
    // DXF file still begins with its first group code 0.
    CTaggedFile().SaveMarkFile();
    EXPECT_EQ(m_Dir.ReadBytes("in.dxf").front(), '0');
}

TEST_F(CDxfTest, AngleMinus90TurnsTheLineUpright)
{
    ASSERT_TRUE(Import(DxfFile(Line("0.0", "0.0", "10.0", "0.0")), -90.0));
    const CObjBase& line = *Drawing().GetObjVec()[0];
    // -90 degrees turns clockwise: (-5, 0) goes to (0, 5) and (5, 0) to (0, -5).
    ExpectNear(line.GetFirstPt(), {0, 5});
    ExpectNear(line.GetLastPt(), {0, -5});
}

TEST_F(CDxfTest, ClosedPolylineRepeatsItsFirstVertex)
{
    CObjList out;
    ASSERT_TRUE(Read(DxfFile(Pline(true, {{"0.0", "0.0"}, {"10.0", "0.0"}, {"10.0", "10.0"}, {"0.0", "10.0"}})), out));
    ASSERT_EQ(out.GetCount(), 1);
    // The first vertex appears twice at the start and once more as the closing point: six points
    // for four vertices.
    std::vector<Dbxy> expected = {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    EXPECT_EQ(Points(*out.GetObjVec()[0]), expected);
    for (const CDataPoint& pt : out.GetObjVec()[0]->GetPtList().GetPts())
        EXPECT_TRUE(pt.IsNode());
}

TEST_F(CDxfTest, BulgesGiveHalfCirclesOnTheirSide)
{
    struct Case {
        const char* bulge;
        double side;  // sign of y on the arc
    };
    // A bulge of 1 is a half circle over the chord (0, 0)-(2, 0), radius 1 around (1, 0). Positive
    // bulges run below the chord and negative ones above it.
    for (const Case& c : {Case{"1.0", -1.0}, Case{"-1.0", 1.0}}) {
        CObjList out;
        ASSERT_TRUE(Read(DxfFile(Pline(false, {{"0.0", "0.0", c.bulge}, {"2.0", "0.0"}})), out)) << c.bulge;
        std::vector<Dbxy> pts = Points(*out.GetObjVec()[0]);
        ASSERT_GT(pts.size(), 10u);
        ExpectNear(pts[0], {0, 0});
        ExpectNear(pts[1], {0, 0});  // the arc starts at the first vertex
        ExpectNear(pts.back(), {2, 0});
        double extreme = 0.0;
        // Only interior points are checked, since the first two and the last sit on the vertices.
        for (size_t i = 1; i + 1 < pts.size(); ++i) {
            EXPECT_NEAR(CalDistance(pts[i], {1, 0}), 1.0, 1e-6);
            EXPECT_GE(pts[i].y * c.side, -1e-9);
            extreme = std::max(extreme, pts[i].y * c.side);
        }
        EXPECT_GT(extreme, 0.99) << c.bulge;  // passes close to (1, -1) or (1, 1)
        for (size_t i = 2; i < pts.size(); ++i)
            EXPECT_GE(pts[i].x, pts[i - 1].x - 1e-9);  // from the first vertex towards the second
    }
    // Building the arc logs its radius and its centre.
    EXPECT_TRUE(m_Log.HasLine("[圆弧半径ArcRadius] = [1.000000]"));
    EXPECT_TRUE(m_Log.HasLine("[CenterPoint.x] = [1.000000],[CenterPoint.y] = [0.000000]"));
}

TEST_F(CDxfTest, SmallBulgeArcStaysBetweenItsVertices)
{
    CObjList out;
    // A bulge of tan 22.5 degrees means a 90-degree arc; over a chord of 10 its radius is 10 / (2
    // sin 45) = 7.07.
    ASSERT_TRUE(Read(DxfFile(Pline(false, {{"0.0", "0.0", "0.414214"}, {"10.0", "0.0"}})), out));
    std::vector<Dbxy> pts = Points(*out.GetObjVec()[0]);
    ExpectNear(pts[1], {0, 0});
    ExpectNear(pts.back(), {10, 0});
    for (const Dbxy& pt : pts)
        EXPECT_LE(pt.y, 1e-6);  // a quarter arc (bulge tan 22.5) bulging to the right of the travel
}

TEST_F(CDxfTest, ArcEndingBeforeItsStartRunsOverZero)
{
    CObjList out;
    // With start 350 and end 10, the arc runs counterclockwise through 0 rather than back through
    // 180.
    ASSERT_TRUE(Read(DxfFile(Arc("10.0", "350.0", "10.0")), out));
    std::vector<Dbxy> pts = Points(*out.GetObjVec()[0]);
    ASSERT_GE(pts.size(), 2u);
    ExpectNear(pts.front(), {10 * std::cos(AngleToRadian(350)), 10 * std::sin(AngleToRadian(350))});
    ExpectNear(pts.back(), {10 * std::cos(AngleToRadian(10)), 10 * std::sin(AngleToRadian(10))});
    // Every point within 10 degrees of 0 has x of at least 10 cos 10 = 9.85.
    for (const Dbxy& pt : pts)
        EXPECT_GT(pt.x, 9.8);
}

TEST_F(CDxfTest, CircleIsBuiltWithTheAutomaticEdgeCount)
{
    CObjList out;
    ASSERT_TRUE(Read(DxfFile(Circle("5.0", "6.0", "2.0")), out));
    auto* pCircle = dynamic_cast<CObjCircle*>(out.GetObjVec()[0].GetPtr());
    ASSERT_NE(pCircle, nullptr);
    // The centre is exact, while the width of the polygon is within 0.01 of the diameter 4.
    EXPECT_EQ(pCircle->GetCenterPt(), Dbxy(5, 6));
    EXPECT_NEAR(pCircle->GetRect().Width(), 4.0, 0.01);
}

TEST_F(CDxfTest, TextAndDimensionsLeaveNoObject)
{
    // The TEXT value LINE and the MTEXT value CIRCLE are plain values; none of the three entities
    // builds an object.
    std::string entities =
        Lines({"0", "TEXT", "100", "AcDbEntity", "100", "AcDbText", "10", "1.0", "20", "2.0", "30", "0.0", "40", "2.5",
               "1", "LINE"}) +
        Lines({"0", "MTEXT", "100", "AcDbEntity", "100", "AcDbMText", "10", "1.0", "20", "2.0", "30", "0.0", "40", "2.5",
               "41", "10.0", "71", "1", "72", "1", "1", "CIRCLE"}) +
        Lines({"0", "DIMENSION", "100", "AcDbEntity", "100", "AcDbDimension", "10", "1.0", "20", "2.0", "30", "0.0",
               "11", "3.0", "21", "4.0", "31", "0.0", "70", "33", "71", "5", "42", "12.5", "100",
               "AcDbAlignedDimension", "13", "0.0"}) +
        Line("0.0", "0.0", "1.0", "0.0");
    CObjList out;
    ASSERT_TRUE(Read(DxfFile(entities), out));
    ASSERT_EQ(out.GetCount(), 1);
    // The one object is the line that follows them.
    EXPECT_EQ(out.GetObjVec()[0]->GetType(), 1);
}

TEST_F(CDxfTest, NumbersAreSinglePrecision)
{
    CObjList out;
    ASSERT_TRUE(Read(DxfFile(Line("123456.789", "-0.1", "1e2", "+2.5")), out));
    const CObjBase& line = *out.GetObjVec()[0];
    // Coordinates are parsed as float and widened, so 123456.789 and -0.1 carry the float
    // rounding, while 1e2 and +2.5 are exact.
    EXPECT_EQ(line.GetFirstPt().x, static_cast<double>(123456.789f));
    EXPECT_EQ(line.GetFirstPt().y, static_cast<double>(-0.1f));
    EXPECT_EQ(line.GetLastPt().x, 100.0);
    EXPECT_EQ(line.GetLastPt().y, 2.5);
}

TEST_F(CDxfTest, PolylinesOutsideTwoTo500VerticesBuildNothing)
{
    // A one-vertex polyline builds nothing; only the line that follows does.
    std::string entities = Pline(false, {{"1.0", "1.0"}}) + Line("0.0", "0.0", "1.0", "0.0");
    CObjList out;
    ASSERT_TRUE(Read(DxfFile(entities), out));
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_EQ(out.GetObjVec()[0]->GetPtCnt(), 2);

    // Counts far outside the int range or not a number are refused like any other count outside 2..500.
    for (const char* count : {"501", "1e30", "-1e30", "nan"}) {
        // The count in group 90 is checked itself, whatever the two vertices actually listed.
        std::string pline = Lines({"0", "LWPOLYLINE", "100", "AcDbPolyline", "90", count, "70", "0", "10", "0.0",
                                   "20", "0.0", "10", "1.0", "20", "0.0"});
        CObjList list;
        ASSERT_TRUE(Read(DxfFile(pline + Line("0.0", "0.0", "1.0", "0.0")), list)) << count;
        EXPECT_EQ(list.GetCount(), 1) << count;
    }

    // 500 vertices, the highest count allowed, are still built.
    std::vector<std::vector<const char*>> vertices(500, {"0.0", "0.0"});
    CObjList most;
    ASSERT_TRUE(Read(DxfFile(Pline(false, vertices)), most));
    ASSERT_EQ(most.GetCount(), 1);
    EXPECT_EQ(most.GetObjVec()[0]->GetPtCnt(), 501);  // vertex 0 twice
}

TEST_F(CDxfTest, LongTokensAreRead)
{
    // The layer name of 5000 characters is one value; the groups after it are still read as code
    // and value pairs.
    std::string entities = Lines({"0", "LINE", "8"}) + std::string(5000, 'L') + "\n" +
                           Lines({"100", "AcDbLine", "10", "1.0", "20", "2.0", "30", "0.0", "11", "3.0", "21", "4.0",
                                  "31", "0.0"});
    CObjList out;
    ASSERT_TRUE(Read(DxfFile(entities), out));
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_EQ(out.GetObjVec()[0]->GetLastPt(), Dbxy(3, 4));
}

// Each refusal is logged and shown to the operator with its reason.
TEST_F(CDxfTest, MalformedFilesFailAndLeaveTheDrawing)
{
    const std::string line = Line("0.0", "0.0", "10.0", "0.0");
    struct Case {
        const char* name;
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"no entities", Lines({"0", "SECTION", "2", "HEADER", "0", "ENDSEC", "0", "EOF"}),
         "DXF 文件没有图形段(ENTITIES), 未读取: "},
        {"no ENDSEC", Lines({"0", "SECTION", "2", "ENTITIES"}) + line, "DXF 文件的图形段没有结束(ENDSEC), 未读取: "},
        {"cut inside an entity", Lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "100", "AcDbLine", "10", "1.0"}),
         "DXF 文件在第 6 行的 LINE 中意外结束, 未读取: "},
        {"no subclass marker",
         Lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "10", "1.0", "0", "ENDSEC"}),
         "DXF 文件没有子类标记(R12 或更早的格式), 未读取; 请另存为 R2000 或更新的 DXF 格式: "},
        {"empty file", "", "DXF 文件没有图形段(ENTITIES), 未读取: "},
        {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION\0\2\0ENTITIES\0", 43),
         "DXF 文件是二进制格式(Binary DXF), 未读取; 请另存为 ASCII 格式的 DXF: "},
    };
    for (const Case& c : cases) {
        // Each case starts from a drawing of one polyline and an existing mark path, and a refused
        // import must keep both.
        GetObjContainer().DelAllObj();
        GetObjContainer().AddNewObj(new CObjPline);
        g_CurMarkFilePath = "/work/old.mak";
        m_Ui.Clear();
        CLogCapture log;
        EXPECT_FALSE(Import(c.text, 0.0)) << c.name;
        EXPECT_EQ(Drawing().GetCount(), 1) << c.name;
        EXPECT_EQ(g_CurMarkFilePath, "/work/old.mak") << c.name;
        const std::string reason = c.reason + m_Dir.File("in.dxf");
        EXPECT_TRUE(log.HasLine("[Error]" + reason)) << c.name;
        // The operator sees exactly one message: the reason followed by the file path.
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{reason}) << c.name;
    }
}

TEST_F(CDxfTest, MissingPathOrFileIsLogged)
{
    CObjList out;
    // An empty path and a missing file each fail with their own log line.
    EXPECT_FALSE(CDxfReadMgr().ReadDxfFile("", out));
    EXPECT_TRUE(m_Log.HasLine("Func : ReadDxfFile ---->Dxf File Path Empty!"));
    EXPECT_FALSE(CDxfReadMgr().ReadDxfFile(m_Dir.File("none.dxf"), out));
    EXPECT_TRUE(m_Log.HasLine("Func : ReadDxfFile ---->Dxf File Open Error!"));

    m_Ui.QueueFilePath("");
    // A cancelled dialog fails without reading.
    EXPECT_FALSE(CDxfReadMgr().OpenDxfFile(0.0));
}

TEST_F(CDxfTest, ArcAnglesAreTakenModuloAWholeTurn)
{
    struct Case {
        const char* start;
        const char* end;
        double firstDeg;
        double lastDeg;
    };
    // 1e9 degrees is 2,777,777 turns and 280 degrees.
    const Case cases[] = {{"0.0", "1e9", 0, 280}, {"-10.0", "10.0", 350, 370}, {"370.0", "380.0", 10, 20},
                          {"0.0", "360.0", 0, 360}, {"-1e9", "0.0", 80, 360}};
    // Angles are reduced modulo 360, and the end is placed above the start. So -10 to 10 becomes
    // 350 to 370, 370 to 380 becomes 10 to 20, and a full 0 to 360 stays whole. For -1e9 the
    // remainder -280 is 80, and end 0 is raised to 360.
    for (const Case& c : cases) {
        CObjList out;
        ASSERT_TRUE(Read(DxfFile(Arc("1000.0", c.start, c.end)), out)) << c.start << " " << c.end;
        ASSERT_EQ(out.GetCount(), 1);
        const std::vector<Dbxy> pts = Points(*out.GetObjVec()[0]);
        ASSERT_GE(pts.size(), 2u);
        // Even with radius 1000 an arc keeps within kMaxArcPtCnt points plus one.
        EXPECT_LE(pts.size(), size_t(kMaxArcPtCnt) + 1);
        const double a = AngleToRadian(c.firstDeg);
        const double e = AngleToRadian(c.lastDeg);
        ExpectNear(pts.front(), Dbxy(1000.0 * std::cos(a), 1000.0 * std::sin(a)), 1e-3);
        ExpectNear(pts.back(), Dbxy(1000.0 * std::cos(e), 1000.0 * std::sin(e)), 1e-3);
    }
}

TEST_F(CDxfTest, FileBeyondThePointBudgetIsRefusedBeforeAnythingIsBuilt)
{
    // A bulged polyline first (building it logs its first arc), then 2,000 circles of 1 km: 100,000 points each,
    // ten times the default budget. Nothing may be built, the polyline included.
    std::string entities = Pline(false, {{"0.0", "0.0", "1.0"}, {"2.0", "0.0"}});
    for (int i = 0; i < 2000; ++i)
        entities += Circle("0.0", "0.0", "1000000.0");
    CObjList out;
    out.AddNewObj(new CObjPline);
    const std::string path = Write("huge.dxf", DxfFile(entities));
    // The reader counts all entities first, so the refusal comes before the polyline is built, and
    // the list keeps its one existing object.
    EXPECT_FALSE(CDxfReadMgr().ReadDxfFile(path, out));
    EXPECT_EQ(out.GetCount(), 1);
    EXPECT_TRUE(m_Log.HasLine("[Error]DXF 文件的点数超过 20000000, 未读取: " + path));
    // No arc radius is logged, which shows the bulged polyline was never built.
    for (const std::string& line : m_Log.Lines())
        EXPECT_EQ(line.find("ArcRadius"), std::string::npos) << line;
}

TEST_F(CDxfTest, CountedPointsEqualTheBuiltOnes)
{
    // The budget is checked against counts made before building: each must equal what is built.
    const std::string files[] = {
        Circle("0.0", "0.0", "0.0"),     Circle("1.0", "2.0", "3.5"),      Circle("0.0", "0.0", "1000000.0"),
        Arc("10.0", "350.0", "10.0"),    Arc("0.0", "0.0", "90.0"),       Arc("1000.0", "0.0", "1e9"),
        Arc("5.0", "10.0", "10.0"),      Line("0.0", "0.0", "1.0", "1.0"),
        Pline(true, {{"0.0", "0.0", "1.0"}, {"100.0", "0.0", "-0.3"}, {"50.0", "50.0"}}),
        Pline(false, {{"0.0", "0.0", "2.5"}, {"0.0", "0.0", "1.0"}, {"1.0", "0.0"}})};
    // The cases include a zero-radius circle, a zero-radius arc, an arc whose start equals its
    // end, a huge circle, an arc spanning 1e9 degrees, and polylines with bulges, coincident
    // vertices and a closing segment.
    for (const std::string& entity : files) {
        CObjList built;
        ASSERT_TRUE(Read(DxfFile(entity), built)) << entity;
        ASSERT_EQ(built.GetCount(), 1) << entity;
        const size_t cnt = built.GetObjVec()[0]->GetPtCnt();
        CDxfReadMgr reader;
        // The same reader is reused with two budgets, and each read writes the file afresh.
        reader.SetMaxImportPtCnt(cnt);
        CObjList fits;
        EXPECT_TRUE(reader.ReadDxfFile(Write("one.dxf", DxfFile(entity)), fits)) << entity;
        reader.SetMaxImportPtCnt(cnt - 1);
        CObjList over;
        EXPECT_FALSE(reader.ReadDxfFile(Write("one.dxf", DxfFile(entity)), over)) << entity;
    }
}

TEST_F(CDxfTest, ImportBeyondItsPointBudgetStopsAndLeavesTheDrawing)
{
    std::string circles;
    for (int i = 0; i < 4; ++i)
        circles += Circle("0.0", "0.0", "10.0");
    CObjList one;
    ASSERT_TRUE(Read(DxfFile(Circle("0.0", "0.0", "10.0")), one));
    const size_t perCircle = one.GetObjVec()[0]->GetPtCnt();

    CDxfReadMgr reader;
    // Four circles need exactly 4 * perCircle points, which this budget just allows.
    reader.SetMaxImportPtCnt(4 * perCircle);
    CObjList fits;
    EXPECT_TRUE(reader.ReadDxfFile(Write("fits.dxf", DxfFile(circles)), fits));
    EXPECT_EQ(fits.GetCount(), 4);

    reader.SetMaxImportPtCnt(4 * perCircle - 1);
    CObjList over;
    over.AddNewObj(new CObjPline);
    const std::string path = Write("over.dxf", DxfFile(circles));
    EXPECT_FALSE(reader.ReadDxfFile(path, over));
    EXPECT_EQ(over.GetCount(), 1);
    // The logged limit is the configured budget, not the default.
    EXPECT_TRUE(m_Log.HasLine("[Error]DXF 文件的点数超过 " + std::to_string(4 * perCircle - 1) + ", 未读取: " + path));

    // Bulge arcs of one polyline count before the polyline is built.
    reader.SetMaxImportPtCnt(50);
    CObjList bulged;
    // The two bulge-1 arcs, one on a chord of 100, need more than 50 points between them, so the
    // polyline is refused as a whole and nothing is added.
    EXPECT_FALSE(reader.ReadDxfFile(Write("bulge.dxf", DxfFile(Pline(false, {{"0.0", "0.0", "1.0"},
                                                                             {"100.0", "0.0", "1.0"},
                                                                             {"0.0", "0.0"}}))),
                                    bulged));
    EXPECT_EQ(bulged.GetCount(), 0);
}

TEST_F(CDxfTest, FileEndingInsideAnEntityKeepsTheObjectsBeforeIt)
{
    const std::string cut = Lines({"0", "SECTION", "2", "ENTITIES"}) + Line("0.0", "0.0", "1.0", "0.0") +
                            Circle("5.0", "5.0", "1.0") +
                            Lines({"0", "LINE", "100", "AcDbEntity", "100", "AcDbLine", "10", "1.0"});
    GetObjContainer().DelAllObj();
    // The import succeeds with the two complete entities and reports the cut once.
    EXPECT_TRUE(Import(cut, 0.0));
    EXPECT_EQ(Drawing().GetCount(), 2);
    int errors = 0;
    for (const std::string& line : m_Log.Lines())
        errors += line.find("[Error]") != std::string::npos;
    EXPECT_EQ(errors, 1);
    const std::string ended = "DXF 文件在第 44 行的 LINE 中意外结束, 其后的内容未读取";
    EXPECT_TRUE(m_Log.HasLine("[Error]" + ended));
    // The message box states the count of unread places, then the reason.
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"DXF 文件中有 1 处未读取:\n" + ended});
}

// A value is the whole line after its group code: entity and section names inside texts, layer names or any
// other value start nothing and end nothing, and every entity around them is read without a word to the
// operator.
TEST_F(CDxfTest, NamesInsideValuesAreValues)
{
    // Each case is followed by a circle and a unit line, which must both be built for the case to
    // pass.
    const std::string after = Circle("5.0", "5.0", "1.0") + Line("0.0", "0.0", "1.0", "0.0");
    auto text = [](const char* value) {
        return Lines({"0", "TEXT", "100", "AcDbEntity", "8", "0", "100", "AcDbText", "10", "1.0", "20", "2.0", "30",
                      "0.0", "40", "2.5", "1", value, "7", "Standard", "100", "AcDbText", "73", "0"});
    };
    const std::string mtext = Lines({"0", "MTEXT", "100", "AcDbEntity", "8", "0", "100", "AcDbMText", "10", "1.0",
                                     "20", "2.0", "30", "0.0", "40", "2.5", "41", "10.0", "46", "0.0", "71", "1", "72",
                                     "5", "1", "Complex MTEXT content:", "73", "1", "44", "1.0"});
    // The POINT's layer is named LINE; the POINT itself adds no object, since the count stays two.
    const std::string pointOnLayerLine = Lines({"0", "POINT", "100", "AcDbEntity", "8", "LINE", "100", "AcDbPoint",
                                                "10", "3.0", "20", "3.0", "30", "0.0"});
    const std::string radialDimension =
        Lines({"0", "DIMENSION", "100", "AcDbEntity", "8", "0", "100", "AcDbDimension", "2", "*D1", "10", "5.0", "20",
               "5.0", "30", "0.0", "11", "6.0", "21", "6.0", "31", "0.0", "70", "36", "71", "5", "42", "1.0", "1",
               "R1", "100", "AcDbRadialDimension", "15", "6.0", "25", "5.0", "35", "0.0", "40", "0.0"});
    // A block whose text is the word ENTITIES, and a line of the block that is not part of the drawing.
    const std::string blocks = Lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "100", "AcDbEntity", "8", "0",
                                      "100", "AcDbBlockBegin", "2", "B1"}) +
                               text("ENTITIES") + Line("50.0", "50.0", "60.0", "50.0") +
                               Lines({"0", "ENDBLK", "100", "AcDbEntity", "100", "AcDbBlockEnd", "0", "ENDSEC"});
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"entity name in a text", DxfFile(text("TASK: polyline from 10.052 LINE entities") + after)},
        {"a text of entity names", DxfFile(text("TEXT TEXT TEXT") + after)},
        {"entity name in an mtext", DxfFile(mtext + after)},
        {"layer named LINE", DxfFile(pointOnLayerLine + after)},
        {"a text ENDSEC", DxfFile(text("ENDSEC") + after)},
        {"a dimension without an aligned marker", DxfFile(radialDimension + after)},
        {"a block's text ENTITIES", blocks + Lines({"0", "SECTION", "2", "ENTITIES"}) + after +
                                        Lines({"0", "ENDSEC", "0", "EOF"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GetObjContainer().DelAllObj();
        m_Ui.Clear();
        CLogCapture log;
        EXPECT_TRUE(Import(c.text, 0.0));
        // The streamed front() is evaluated only when the expectation fails, that is, when a
        // message exists.
        EXPECT_TRUE(m_Ui.Messages().empty()) << m_Ui.Messages().front();
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find("[Error]"), std::string::npos) << line;
        EXPECT_EQ(Drawing().GetCount(), 2);
        // Skipping the index checks avoids reading past a drawing with the wrong count.
        if (Drawing().GetCount() != 2)
            continue;
        EXPECT_NE(dynamic_cast<const CObjCircle*>(Drawing().GetObjVec()[0].GetPtr()), nullptr);
        // The unit line is second; a width of 1 tells it apart from the block's line of length 10.
        EXPECT_NEAR(Drawing().GetObjVec()[1]->GetRect().Width(), 1.0, 1e-6);
    }
}

// Lines end in LF, CR LF, CR CR LF or CR alone, and group codes may be padded: each such file is read alike.
TEST_F(CDxfTest, EveryLineEndAndPaddedCodesAreRead)
{
    const std::string lf = DxfFile(Circle("5.0", "5.0", "1.0") + Line("0.0", "0.0", "1.0", "0.0"));
    // Each LF of the plain file is replaced by the given ending.
    for (const std::string end : {"\r\n", "\r\r\n", "\r"}) {
        std::string text;
        for (char c : lf)
            text += c == '\n' ? end : std::string(1, c);
        CObjList out;
        ASSERT_TRUE(Read(text, out)) << end.size();
        EXPECT_EQ(out.GetCount(), 2) << end.size();
    }
    std::string padded;
    std::istringstream lines(lf);
    bool bCode = true;
    // Lines alternate between group code and value, so bCode flips after each line. Codes get two
    // leading spaces, values one trailing space, and every line ends in CR LF.
    for (std::string line; std::getline(lines, line); bCode = !bCode)
        padded += (bCode ? "  " + line : line + " ") + "\r\n";
    CObjList out;
    ASSERT_TRUE(Read(padded, out));
    ASSERT_EQ(out.GetCount(), 2);
    // The padded values still parse, giving the line's end (1, 0).
    EXPECT_EQ(out.GetObjVec()[1]->GetLastPt(), Dbxy(1, 0));
}

TEST_F(CDxfTest, NumbersBeyondSinglePrecisionSkipTheirEntity)
{
    struct Case {
        const char* number;
        bool bSkipped;
    };
    // The largest finite float is about 3.4028e38, so 3.4e38 is read and 1e39 is not. 1e-50 is
    // accepted as whatever strtof gives for it.
    const Case cases[] = {{"1e39", true}, {"-1e39", true}, {"1e400", true}, {"inf", true},
                          {"nan", true},  {"1e-50", false}, {"3.4e38", false}};
    for (const Case& c : cases) {
        CLogCapture log;
        CObjList out;
        ASSERT_TRUE(Read(DxfFile(Line("7.0", "0.0", c.number, "0.0") + Line("0.0", "0.0", "1.0", "0.0")), out))
            << c.number;
        EXPECT_EQ(out.GetCount(), c.bSkipped ? 1 : 2) << c.number;
        EXPECT_EQ(log.HasLine(std::string("[Error]第 16 行的 LINE 未读取: 第 32 行的值 \"") + c.number + "\" 超出范围"),
                  c.bSkipped)
            << c.number;
        if (!c.bSkipped) {
            EXPECT_EQ(out.GetObjVec()[0]->GetLastPt().x, static_cast<double>(std::strtof(c.number, nullptr)))
                << c.number;
        }
    }
}

namespace {

// Keeps the names of the opened drawing files.
class COpenedFiles : public CObjectsServicesScope {
public:
    void OnDrawingFileOpened(const std::string& name, bool bDxf) override
    {
        // Appends a suffix so a test can tell DXF imports from mark files.
        m_Names.push_back(name + (bDxf ? ":dxf" : ":mak"));
    }
    std::vector<std::string> m_Names;
};

}  // namespace

TEST_F(CDxfTest, AnImportedFileIsAnnouncedByItsName)
{
    COpenedFiles opened;
    ASSERT_TRUE(Import(DxfFile(Line("0.0", "0.0", "10.0", "0.0")), 0.0));
    m_Ui.QueueFilePath("");
    EXPECT_FALSE(CDxfReadMgr().OpenDxfFile(0.0));
    m_Ui.QueueFilePath(Write("bad.dxf", "nonsense"));
    CDxfReadMgr().OpenDxfFile(0.0);
    // Only the successful import is announced, by the file name without directory or extension.
    EXPECT_EQ(opened.m_Names, std::vector<std::string>{"in:dxf"}) << "cancelled and unreadable opens name nothing";
}

// A file without subclass markers (R12 and older) is refused, and the operator is told so in the program's
// language; the drawing stays.
TEST_F(CDxfTest, FileWithoutSubclassMarkersIsRefusedAndTheOperatorToldWhy)
{
    // The header names an older version, and the entities carry no 100 subclass markers.
    const std::string r12 = Lines({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "0", "ENDSEC", "0",
                                   "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "10", "0.0", "20", "0.0", "30",
                                   "0.0", "11", "10.0", "21", "0.0", "31", "0.0", "0", "CIRCLE", "8", "0", "10",
                                   "5.0", "20", "5.0", "30", "0.0", "40", "1.0", "0", "ENDSEC", "0", "EOF"});
    GetObjContainer().AddNewObj(new CObjPline);
    // The refusal keeps the existing polyline.
    EXPECT_FALSE(Import(r12, 0.0));
    EXPECT_EQ(Drawing().GetCount(), 1);
    const std::string reason = "DXF 文件没有子类标记(R12 或更早的格式), 未读取; 请另存为 R2000 或更新的 DXF 格式: " +
                               m_Dir.File("in.dxf");
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{reason});
    EXPECT_TRUE(m_Log.HasLine("[Error]" + reason));
}

// An entity with a value that is no number is not read (no circle of the previous number's size, which would
// become a locating mark); the others are, and the operator is told which entity was left out and why.
TEST_F(CDxfTest, EntityWithAValueThatIsNoNumberIsRefusedAndTheOperatorTold)
{
    const struct {
        const char* radius;
        const char* why;
    } cases[] = {{"abc", "不是数字"}, {"2.5mm", "不是数字"}, {"1e39", "超出范围"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        m_Ui.Clear();
        GetObjContainer().DelAllObj();
        // The circle's name stands on line 16 and its radius on line 30.
        ASSERT_TRUE(Import(DxfFile(Circle("5.0", "5.0", c.radius) + Circle("-5.0", "5.0", "1.0") +
                                   Line("0.0", "0.0", "1.0", "0.0")),
                           0.0));
        // The refused circle is skipped, while the second circle and the line remain; the first
        // object is the radius-1 circle, about 2 wide.
        ASSERT_EQ(Drawing().GetCount(), 2);
        EXPECT_NE(dynamic_cast<const CObjCircle*>(Drawing().GetObjVec()[0].GetPtr()), nullptr);
        EXPECT_GT(Drawing().GetObjVec()[0]->GetRect().Width(), 1.9);
        const std::string line = std::string("第 16 行的 CIRCLE 未读取: 第 30 行的值 \"") + c.radius + "\" " + c.why;
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"DXF 文件中有 1 处未读取:\n" + line});
        EXPECT_TRUE(m_Log.HasLine("[Error]" + line));
    }
}

// More refused entities than a box can list: the first ten and how many there were.
TEST_F(CDxfTest, ManyRefusedEntitiesAreCountedAndTheFirstTenListed)
{
    std::string entities;
    for (int i = 0; i < 12; ++i)
        entities += Circle("0.0", "0.0", "x");
    ASSERT_TRUE(Import(DxfFile(entities + Line("0.0", "0.0", "1.0", "0.0")), 0.0));
    ASSERT_EQ(m_Ui.Messages().size(), 1u);
    const std::string text = m_Ui.Messages()[0];
    EXPECT_EQ(text.rfind("DXF 文件中有 12 处未读取:\n", 0), 0u) << text;
    // The heading ends in LF, nine more join the ten listed entries, and a last one precedes the
    // ellipsis: eleven in all.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
    EXPECT_EQ(text.substr(text.size() - 4), "\n...");
}
