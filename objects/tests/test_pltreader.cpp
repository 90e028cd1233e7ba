/*
 * Tests the plotter-file reader. AnalysePltLines turns PU, PD and PA commands into integer points
 * that carry a pen-up flag. CreateObj groups those points into strokes inside one composite,
 * centred on the origin and scaled by m_ScaleX and m_ScaleY. OpenPltFile runs the whole import
 * against the drawing: it takes the queued file path, parses, builds, logs and refreshes. The
 * fixture sets both scales to 1, so the expected coordinates stay in plotter units. Further tests
 * cover error logging, file names that look like wildcards, the factory-parameter property group,
 * and parsing very long lines in linear time.
 */
#include "core/propertie.h"
#include "objects/objcomposite.h"
#include "objects/pltreader.h"
#include "objects/tests/drawingtest.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

std::vector<std::vector<Dbxy>> Strokes(const CObjBase& obj)
{
    std::vector<std::vector<Dbxy>> data;
    // Collects one point list per stroke, so tests compare whole stroke shapes rather than object
    // internals.
    obj.CollectPtData(data);
    return data;
}

class CPltTest : public CDrawingTest {
protected:
    void SetUp() override
    {
        CDrawingTest::SetUp();
        // With scale 1, an expected coordinate is simply the plotter value minus the centre of the
        // box.
        m_Reader.m_ScaleX = 1.0;
        m_Reader.m_ScaleY = 1.0;
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(m_Dir.File(name), std::ios::binary) << text;
        return m_Dir.File(name);
    }
    // The composite built from the lines (scale 1), or null when nothing was built.
    Sptr<CObjBase> Build(const std::vector<std::string>& lines)
    {
        m_Reader.AnalysePltLines(lines);
        CObjList list;
        m_Reader.CreateObj(m_Reader.GetPoints(), list);
        // Tests expect a single composite per build, so only the first object is returned.
        return list.IsEmpty() ? Sptr<CObjBase>() : list.GetObjVec()[0];
    }

    CPltReader m_Reader;
};

}  // namespace

TEST_F(CPltTest, CommandsGivePointsWithThePenState)
{
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::tuple<int, int, bool>> points;
    };
    const Case cases[] = {
        {{"IN;SP1;PU;PA10,0;PD;PA100,0;PA100,100;"}, {{10, 0, true}, {100, 0, false}, {100, 100, false}}},
        {{"IN;", "SP1;", "PU;", "PA10,0;", "PD;", "PA100,0;", "PA100,100;"},
         {{10, 0, true}, {100, 0, false}, {100, 100, false}}},
        {{"PU;PA0,0;PD;PA-5, 7;"}, {{-5, 7, false}}},                // (0, 0) is not stored
        {{"PD;PA100,200,300,400;"}, {{100, 200, false}}},           // only the first pair
        {{"PD;PA12.9,3.5;"}, {{12, 3, false}}},                     // fractions cut off
        {{"PD;PA10,20", "PA30,40;"}, {{30, 40, false}}},            // no semicolon on the line
        {{"pu;pa10,20;pd;pa30,40;"}, {}},                           // lower case
        {{"PD;PA;PA5;5,6;P"}, {}},                                   // semicolon before the comma
    };
    // The same reader is reused across cases. Each expected list holds only its own points, so
    // each call starts from an empty point list.
    for (const Case& c : cases) {
        m_Reader.AnalysePltLines(c.lines);
        std::vector<std::tuple<int, int, bool>> got;
        for (const CPltPoint& pt : m_Reader.GetPoints())
            got.emplace_back(pt.x, pt.y, pt.bPenUp);
        EXPECT_EQ(got, c.points) << c.lines[0];
    }
}

TEST_F(CPltTest, PenUpPointsStartStrokesCentredOnTheOrigin)
{
    Sptr<CObjBase> obj = Build({"PU;PA10,0;PD;PA100,0;PA100,100;PU;PA200,50;PD;PA300,50;"});
    ASSERT_FALSE(obj.IsNull());
    // Box 10..300 by 0..100, centre (155, 50).
    std::vector<std::vector<Dbxy>> expected = {{{-145, -50}, {-55, -50}, {-55, 50}}, {{45, 0}, {145, 0}}};
    // Traced: (10, 0) minus (155, 50) is (-145, -50), and (200, 50) minus the centre is (45, 0).
    // Each pen-up point starts a new stroke.
    EXPECT_EQ(Strokes(*obj), expected);
}

TEST_F(CPltTest, PointsWithoutAStrokeAreDroppedAndBuildNothing)
{
    // (0, 0) is not stored, so the pen-down points have no pen-up point to start a stroke, and
    // nothing is built.
    EXPECT_TRUE(Build({"PU;PA0,0;PD;PA100,0;PA100,100;"}).IsNull());
    EXPECT_TRUE(Build({"SP1;PU;PD;"}).IsNull());
    // Points before the first stroke are dropped; the strokes after them are kept.
    Sptr<CObjBase> obj = Build({"PD;PA5,5;PU;PA10,0;PD;PA20,0;"});
    ASSERT_FALSE(obj.IsNull());
    // Only the stroke (10, 0) to (20, 0) survives. Its centre is (15, 0), which gives (-5, 0) and
    // (5, 0).
    EXPECT_EQ(Strokes(*obj), (std::vector<std::vector<Dbxy>>{{{-5, 0}, {5, 0}}}));
}

TEST_F(CPltTest, FileStartingPenDownImportsNothingAndLogsAnError)
{
    // A composite already in the drawing keeps the count at 1 when nothing is added, which a count
    // of 0 could not show.
    GetObjContainer().AddNewObj(new CObjComposite);
    for (const char* text : {"IN;PD;PA10,0;PA100,0;PA100,100;", "IN;SP1;"}) {
        const std::string path = Write("down.plt", text);
        m_Ui.QueueFilePath(path);
        g_pPltReader->OpenPltFile();
        EXPECT_EQ(Drawing().GetCount(), 1) << text;
        // The error line carries the path. The success line checked next must be absent, and the
        // loop clears the log so the second file is judged on its own lines.
        EXPECT_TRUE(m_Log.HasLine("[Error]func :Open Plt File---->No Stroke In File: " + path)) << text;
        EXPECT_FALSE(m_Log.HasLine("func :Open Plt File---->" + path)) << text;
        m_Log.ClearLines();
    }
    // A failed import leaves the view alone: no refresh at all.
    EXPECT_EQ(m_Ui.m_RefreshCnt, 0);
}

TEST_F(CPltTest, DefaultFactorsScalePlotterUnitsToMillimetres)
{
    struct Case {
        const char* line;
        double width;
        double height;
    };
    // The points start at 1 rather than 0 because (0, 0) is never stored. 4000 units become 99.552
    // mm in x and 99.5 mm in y, so the default factors are 0.024888 and 0.024875 mm per unit.
    for (const Case& c : {Case{"PU;PA1,0;PD;PA4001,0;", 99.552, 0.0}, Case{"PU;PA0,1;PD;PA0,4001;", 0.0, 99.5}}) {
        CPltReader reader;
        reader.AnalysePltLines({c.line});
        CObjList list;
        reader.CreateObj(reader.GetPoints(), list);
        DbRect box = list.GetObjVec()[0]->GetRect();
        EXPECT_NEAR(box.Width(), c.width, 1e-9) << c.line;
        EXPECT_NEAR(box.Height(), c.height, 1e-9) << c.line;
        EXPECT_NEAR(box.GetCenterPt().x, 0.0, 1e-9) << c.line;
        EXPECT_NEAR(box.GetCenterPt().y, 0.0, 1e-9) << c.line;
    }
}

TEST_F(CPltTest, ImportAddsOneCompositeEachTime)
{
    GetObjContainer().AddNewObj(new CObjComposite);
    // CRLF line ends, with the strokes spread over several lines, must parse like a single line.
    std::string path = Write("a.plt", "IN;\r\nPU;PA10,0;PD;PA100,0;\r\nPA100,100;\r\n");
    for (int i = 0; i < 2; ++i) {
        m_Ui.QueueFilePath(path);
        g_pPltReader->OpenPltFile();
    }
    ASSERT_EQ(Drawing().GetCount(), 3);
    // Both imports of the same file give identical single-stroke composites, added after the one
    // already there.
    EXPECT_EQ(Strokes(*Drawing().GetObjVec()[1]), Strokes(*Drawing().GetObjVec()[2]));
    EXPECT_EQ(Strokes(*Drawing().GetObjVec()[1]).size(), 1u);
    EXPECT_TRUE(m_Log.HasLine("func :Open Plt File---->" + path));
    EXPECT_EQ(m_Ui.m_RefreshCnt, 2);
    EXPECT_EQ(m_Ui.m_RefreshedPages, (std::vector<int>{0, 0}));
    // Each import refreshes page 0 once, and an import is not put on the undo stack.
    EXPECT_FALSE(g_CommandStack.CanUndo());
}

TEST_F(CPltTest, UnreadableFileLogsAndChangesNothing)
{
    m_Ui.QueueFilePath(m_Dir.File("none.plt"));
    g_pPltReader->OpenPltFile();
    EXPECT_EQ(Drawing().GetCount(), 0);
    // A file that cannot be opened adds nothing and logs the analyse error.
    EXPECT_TRUE(m_Log.HasLine("func :AnalysePltFlie---->Error"));
}

TEST_F(CPltTest, FileWhoseNameLooksLikeAPatternIsRead)
{
    // Brackets, asterisks and question marks in a name are read as plain characters. The file
    // opens as named.
    for (const char* name : {"part[1].plt", "a*.plt", "b?.plt"}) {
        EXPECT_TRUE(m_Reader.AnalysePltFlie(Write(name, "PU;PA10,0;PD;PA100,0;"))) << name;
        EXPECT_EQ(m_Reader.GetPoints().size(), 2u) << name;
    }
    Write("cX.plt", "PU;PA10,0;");
    // "c?.plt" must not match "cX.plt": no pattern expansion takes place, so the read fails.
    EXPECT_FALSE(m_Reader.AnalysePltFlie(m_Dir.File("c?.plt")));
}

TEST_F(CPltTest, FactorsAreFactoryParametersInTheReport)
{
    // The reader of this test dies with it: its lines must not stay in the map's save list.
    g_DevicePropertieMap.SetCollectMode(false);
    // At level 2 the group is built but holds no sub-items. At level 3 it lists both factors.
    g_pAuthorityMgr->SetCurLevel(2);
    std::unique_ptr<CPropertyGridProperty> hidden(m_Reader.CreatePropertyGroup());
    EXPECT_EQ(hidden->GetSubItemsCount(), 0u);

    g_pAuthorityMgr->SetCurLevel(3);
    std::vector<uint8_t> bytes(8);
    double stored = 0.03;
    // Writes the host's raw eight bytes of the double, and CreatePropertyGroup loads them into
    // m_ScaleX.
    std::memcpy(bytes.data(), &stored, 8);
    m_Dir.WriteBytes("Parameter/PltSet/m_ScaleX.var", bytes);
    std::unique_ptr<CPropertyGridProperty> group(m_Reader.CreatePropertyGroup());
    EXPECT_EQ(group->GetName(), "plt 读取");
    ASSERT_EQ(group->GetSubItemsCount(), 2u);
    EXPECT_EQ(group->GetSubItem(0)->GetName(), "plt 读取比例X");
    EXPECT_EQ(group->GetSubItem(1)->GetName(), "plt 读取比例Y");
    EXPECT_EQ(m_Reader.m_ScaleX, 0.03);

    std::ostringstream os;
    m_Reader.WriteSettingsReport(os);
    // Each report line reads display name, then field name, then value, ending in CRLF. The Y
    // factor keeps the 1 set in SetUp.
    EXPECT_NE(os.str().find("[plt 读取比例X][m_ScaleX] = 0.03\r\n"), std::string::npos);
    EXPECT_NE(os.str().find("[plt 读取比例Y][m_ScaleY] = 1\r\n"), std::string::npos);
    group.reset();
    // Removes this reader's entries from the global map before collect mode is turned back on for
    // later tests.
    g_DevicePropertieMap.DeleteMapItems();
    g_DevicePropertieMap.SetCollectMode(true);
}

// One long line is read in one pass: a megabyte of commands without a comma, or commands that all share one
// far comma, give the same points as a short line would (a search per command would take minutes here).
TEST_F(CPltTest, LongLinesAreReadInOnePass)
{
    std::string noComma;
    for (int i = 0; i < 500000; ++i)
        noComma += "PA";
    // A million characters of PA with no comma up to the final "7;" give no point at all.
    m_Reader.AnalysePltLines({"PD;" + noComma + "7;"});
    EXPECT_TRUE(m_Reader.GetPoints().empty());

    std::string sharedComma = "PD;";
    for (int i = 0; i < 200000; ++i)
        sharedComma += "PA";
    // All 200000 PA commands share the comma after "3". The 300000 fours that follow form one
    // number.
    sharedComma += "3," + std::string(300000, '4') + ";PA5,6;";
    m_Reader.AnalysePltLines({sharedComma});
    ASSERT_EQ(m_Reader.GetPoints().size(), 200001u);
    EXPECT_EQ(m_Reader.GetPoints()[0].x, 0);
    // The first point reads x 0 and y INT_MAX, so the overlong number is capped rather than
    // wrapped.
    EXPECT_EQ(m_Reader.GetPoints()[0].y, INT_MAX);
    EXPECT_EQ(m_Reader.GetPoints()[199999].x, 3);
    // The command right before the comma gets x = 3, and the trailing PA5,6 is still read as its
    // own point.
    EXPECT_EQ(m_Reader.GetPoints()[200000].x, 5);
    EXPECT_EQ(m_Reader.GetPoints()[200000].y, 6);
}
