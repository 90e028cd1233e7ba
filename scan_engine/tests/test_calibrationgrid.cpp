/*
 * Tests the calibration grid correction in four areas: grid and measured file names per head, and
 * looking a point up in the correction tables. It also covers the analytic correction used when no
 * grid file exists, and writing, reading, sharing and rejecting grid files. Finally it covers
 * converting a measured-points file into a grid file. Every test reaches the code through Grid(),
 * which wraps the fixture's own CGridState and SystemParams. As a result, tables and the loaded
 * flag set by one call are what the next call sees. In these tests m_bLoaded is -1 when tables are
 * in use and 0 after a load finds no grid or fails.
 */
#include "enginefixture.h"

#include "platform/system/fileio.h"
#include "scan_engine/calibrationgrid.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

class CalibrationGridTest : public CEngineTest {
protected:
    // A new wrapper on each call, but over the same m_Grid and m_Sys, so edits to either carry
    // into the next call.
    CCalibrationGrid Grid() { return CCalibrationGrid(m_Grid, m_Sys); }
    void WriteText(const std::string& name, const std::string& text)
    {
        ASSERT_TRUE(WriteFileAtomic(m_Dir + "/" + name, std::vector<uint8_t>(text.begin(), text.end())));
    }
    std::string ReadText(const std::string& name)
    {
        // Read in binary so CR LF line ends reach the caller unchanged.
        std::ifstream in(m_Dir + "/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Tables whose entry e holds e % 20000 (X) and -(e % 7000) (Y).
    static std::shared_ptr<CGridTables> CountingTables()
    {
        auto tables = std::make_shared<CGridTables>();
        tables->m_X.resize(kGridEntries);
        tables->m_Y.resize(kGridEntries);
        for (int32_t e = 0; e < kGridEntries; ++e) {
            // Example: entry 2048 * 1024 + 1024 = 2098176 holds X 18176 and Y -5176, so a point at
            // the origin moves to (18176, -5176).
            tables->m_X[e] = static_cast<int16_t>(e % 20000);
            tables->m_Y[e] = static_cast<int16_t>(-(e % 7000));
        }
        return tables;
    }

    CGridState m_Grid;
    SystemParams m_Sys;
};

TEST_F(CalibrationGridTest, FileNamesByHead)
{
    // Head 0 uses the plain names, head -1 puts a 0 on the grid name, and every positive head
    // shares the suffix 1.
    struct {
        int32_t head;
        const char* grid;
        const char* measured;
    } cases[] = {{0, "grid_data.dat", "vision_data.dat"},
                 {-1, "grid_data0.dat", "vision_data.dat1"},
                 {1, "grid_data.dat1", "vision_data.dat1"},
                 {2, "grid_data.dat1", "vision_data.dat1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.grid, GridFileName(c.head));
        EXPECT_EQ(c.measured, MeasuredFileName(c.head));
    }
}

TEST_F(CalibrationGridTest, EachPointTakesTheNodeBelowAndLeft)
{
    m_Grid.m_pTables = CountingTables();
    // A flag of -1 with tables present makes the correction read the tables.
    m_Grid.m_bLoaded = -1;
    // The entry is row * 2048 + column, where a point's node index is (value + 32768) / 32 rounded
    // down. Example: x = 32 gives 32800 / 32 = 1025, x = 31 stays at 1024 and x = -1 falls to
    // 1023.
    struct {
        int32_t x, y;
        int32_t entry;
    } cases[] = {
        {0, 0, 2048 * 1024 + 1024},
        {-32768, -32768, 0},
        {31, 31, 2048 * 1024 + 1024},
        {32, 0, 2048 * 1024 + 1025},
        {-1, 0, 2048 * 1024 + 1023},
        {32767, 32767, 2048 * 2048 - 1},
        // Beyond the DAC range the nearest node of the table.
        {40000, 0, 2048 * 1024 + 2047},
        {-40000, -40000, 0},
    };
    for (const auto& c : cases) {
        int32_t x = c.x, y = c.y;
        EXPECT_TRUE(Grid().ComputeGridCorrection(x, y));
        // The result is the input plus the table offset stored at the node's entry.
        EXPECT_EQ(c.x + c.entry % 20000, x) << c.x << "," << c.y;
        EXPECT_EQ(c.y - c.entry % 7000, y) << c.x << "," << c.y;
    }
}

TEST_F(CalibrationGridTest, ACorrectedPointBeyondTheFieldIsReported)
{
    auto tables = std::make_shared<CGridTables>();
    tables->m_X.assign(kGridEntries, 0);
    tables->m_Y.assign(kGridEntries, 0);
    // Only the last node of the middle row carries an offset, so x = 65500 lands on that node and
    // comes out as 65500 + 40.
    tables->m_X[2048 * 1024 + 2047] = 40;
    m_Grid.m_pTables = tables;
    m_Grid.m_bLoaded = -1;
    int32_t x = 65500, y = 0;
    EXPECT_FALSE(Grid().ComputeGridCorrection(x, y));
    EXPECT_EQ(65540, x);  // kept, not clipped
}

TEST_F(CalibrationGridTest, WithoutAGridFileTheAnalyticCorrectionApplies)
{
    m_Grid.m_pTables = CountingTables();
    m_Grid.m_bLoaded = -1;
    // The fresh folder has no grid_data.dat, so the load drops the tables and clears the flag.
    // With default parameters the analytic correction then leaves each point unchanged.
    Grid().LoadCalibrationGrid(m_Dir, true, 0, false);
    EXPECT_EQ(0, m_Grid.m_bLoaded);
    EXPECT_FALSE(m_Grid.m_pTables);
    for (auto [px, py] : {std::pair{0, 0}, {1000, -2000}, {-32768, 32767}}) {
        int32_t x = px, y = py;
        EXPECT_TRUE(Grid().ComputeGridCorrection(x, y));
        EXPECT_EQ(px, x);
        EXPECT_EQ(py, y);
    }
}

TEST_F(CalibrationGridTest, AnalyticCurvatureAndZoneFactors)
{
    struct {
        int32_t orientation;
        int k;  // index of the one non-zero coefficient (k1 = 0)
        float x1, y1, x2, y2;
    } cases[] = {
        {0, 3, 1000, 1000, 1000, 1000},       // k4 bends x >= 0 ...
        {0, 2, -1000, 1000, -2000, 1000},     // k3 x < 0
        {0, 0, 1000, 1000, 1000, 2000},       // k1 y >= 0
        {1, 0, 1000, 1000, 2000, 1000},       // k1 is x >= 0 in orientation 1
        {4, 0, 1000, 1000, 1000, 1000},       // no such orientation: unchanged
    };
    for (const auto& c : cases) {
        // Reset before each case so that only the case's own coefficient is non-zero.
        m_Sys = SystemParams{};
        m_Sys.m_Orientation = c.orientation;
        m_Sys.m_FieldK[c.k] = 0.000001f;
        int32_t x = static_cast<int32_t>(c.x1), y = static_cast<int32_t>(c.y1);
        Grid().ComputeGridCorrection(x, y);
        // The k4 case is checked against fixed values here rather than its row's listed result.
        if (c.orientation == 0 && c.k == 3) {
            EXPECT_EQ(2000, x);
            EXPECT_EQ(1000, y);
        } else {
            EXPECT_EQ(c.x2, x) << c.orientation << " k" << c.k + 1;
            EXPECT_EQ(c.y2, y) << c.orientation << " k" << c.k + 1;
        }
    }
    // Top edge factor 1.1, bottom 0.9 for x > 0: the x factor runs linearly with y over the field height.
    m_Sys = SystemParams{};
    // Index 0 is the top-edge factor and index 3 the bottom-edge factor. At y = 280 * 55 the full
    // 1.1 applies, giving 1100; y = 0 sits midway at 1.0; the opposite y gets 0.9, giving 900.
    m_Grid.m_Quads[0].m_XFactor[0] = 1.1f;
    m_Grid.m_Quads[0].m_XFactor[3] = 0.9f;
    int32_t x = 1000, y = 280 * 55;
    Grid().ComputeGridCorrection(x, y);
    EXPECT_EQ(1100, x);
    x = 1000, y = 0;
    Grid().ComputeGridCorrection(x, y);
    EXPECT_EQ(1000, x);
    x = 1000, y = -280 * 55;
    Grid().ComputeGridCorrection(x, y);
    EXPECT_EQ(900, x);
    // Results round halves to the even neighbour.
    m_Grid.m_Quads[0] = {{0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 1, 1}};
    for (auto [in, out] : {std::pair{5, 2}, {7, 4}, {-5, -2}, {-7, -4}}) {
        x = in, y = 0;
        Grid().ComputeGridCorrection(x, y);
        EXPECT_EQ(out, x) << in;
    }
    // Zero field divisions makes the correction fail with 11, the number the card tests use for
    // division by zero.
    m_Sys.m_FieldDivisions = 0;
    EXPECT_EQ(11, ErrorNumberOf([&] { Grid().ComputeGridCorrection(x, y); }));
}

// A template can carry any data scale, field size and curvature: the correction refuses a data scale that is not
// a finite number above zero, and takes a zone outside the correction quads as the nearest one.
TEST_F(CalibrationGridTest, AnalyticCorrectionRefusesABadDataScaleAndKeepsItsZoneInTheQuads)
{
    const float inf = std::numeric_limits<float>::infinity();
    // A zero scale fails with 11. Negative, NaN and infinite scales all fail with 5.
    for (auto [scale, error] : {std::pair{0.0f, 11}, {-280.0f, 5}, {std::nanf(""), 5}, {inf, 5}, {-inf, 5}}) {
        m_Sys.m_DataScale = scale;
        int32_t x = 1000, y = 1000;
        EXPECT_EQ(error, ErrorNumberOf([&] { Grid().ComputeGridCorrection(x, y); })) << scale;
    }
    struct {
        int32_t width;
        float k4;
        int32_t x, y;
        int error;
        int32_t x2;
    } cases[] = {
        {-110, 0, 1000, 0, 0, 1000},           // negative zone width: zone 0
        {110, 3e38f, 0, 30000, 6, 0},          // 0 x infinite curvature: no number, overflow
    };
    for (const auto& c : cases) {
        m_Sys = SystemParams{};
        m_Sys.m_FieldWidth = c.width;
        m_Sys.m_FieldK[3] = c.k4;
        int32_t x = c.x, y = c.y;
        EXPECT_EQ(c.error, ErrorNumberOf([&] { Grid().ComputeGridCorrection(x, y); })) << c.width << " " << c.k4;
        if (c.error == 0) {
            EXPECT_EQ(c.x2, x) << c.width;
        }
    }
}

TEST_F(CalibrationGridTest, GridFileGoldenBytesAndRoundTrip)
{
    auto tables = CountingTables();
    // The header line is followed by "20,20.5,32,32" and then one "x,y" line per table entry, in
    // entry order.
    std::vector<uint8_t> bytes = GridFileBytes(20, 20.5, *tables);
    const std::string golden = "\"Marking calibrate Data Ver 1.0\"\r\n20,20.5,32,32\r\n0,0\r\n1,-1\r\n2,-2\r\n";
    // Only the golden-length prefix is compared.
    EXPECT_EQ(golden, std::string(bytes.begin(), bytes.begin() + static_cast<long>(golden.size())));
    EXPECT_EQ("\r\n14304,-1304\r\n", std::string(bytes.end() - 15, bytes.end()));  // entry 4194304
    ASSERT_TRUE(WriteFileAtomic(m_Dir + "/grid_data.dat", bytes));
    Grid().LoadCalibrationGrid(m_Dir, true, 0, false);
    EXPECT_EQ(-1, m_Grid.m_bLoaded);
    ASSERT_TRUE(m_Grid.m_pTables);
    EXPECT_EQ(tables->m_X, m_Grid.m_pTables->m_X);
    EXPECT_EQ(tables->m_Y, m_Grid.m_pTables->m_Y);

    // The same file version is read once and shared.
    CGridState other;
    CCalibrationGrid(other, m_Sys).LoadCalibrationGrid(m_Dir, true, 0, false);
    EXPECT_EQ(m_Grid.m_pTables.get(), other.m_pTables.get());

    // LF line ends, blanks and blank lines are read alike; a new version is read again.
    size_t data = golden.size() - 17;  // the first correction line
    const std::string changed = "0 , 0\n\n  \n 1,-1 \r\n\t\n";
    std::vector<uint8_t> relaxed(bytes.begin(), bytes.begin() + static_cast<long>(data));
    relaxed.insert(relaxed.end(), changed.begin(), changed.end());
    // Skips the 11 bytes of the first two entry lines, which changed replaces. Every CR after the
    // insert is then removed, so the rest of the file uses LF only.
    relaxed.insert(relaxed.end(), bytes.begin() + static_cast<long>(data + 11), bytes.end());
    relaxed.erase(std::remove(relaxed.begin() + static_cast<long>(data + changed.size()), relaxed.end(), '\r'),
                  relaxed.end());
    // Written under the suffix-1 name and loaded for head 3. Being a different file, it must give
    // tables separate from the ones shared above.
    ASSERT_TRUE(WriteFileAtomic(m_Dir + "/grid_data.dat1", relaxed));
    CGridState lf;
    CCalibrationGrid(lf, m_Sys).LoadCalibrationGrid(m_Dir, true, 3, false);
    ASSERT_TRUE(lf.m_pTables);
    EXPECT_NE(m_Grid.m_pTables.get(), lf.m_pTables.get());
    EXPECT_EQ(tables->m_X, lf.m_pTables->m_X);
    EXPECT_EQ(tables->m_Y, lf.m_pTables->m_Y);
}

TEST_F(CalibrationGridTest, ADamagedFileFailsWithItsLineAndKeepsNoTable)
{
    // Each case follows the header with the listed entries. Running out of entries gives 62 at the
    // first missing line, a bad separator, an extra field or a non-number gives 13, and a value
    // outside the int16 range gives 6. The message starts with the file name and line number.
    const std::string head = "\"Marking calibrate Data Ver 1.0\"\r\n20,20,32,32\r\n";
    struct {
        std::string text;
        int number;
        const char* where;
    } cases[] = {
        {head + "1,2\r\n3,4\r\n", 62, "grid_data.dat line 5: "},
        {head, 62, "grid_data.dat line 3: "},
        {head + "1,2\r\n3;4\r\n", 13, "grid_data.dat line 4: "},
        {head + "1,2\r\n3,4,5\r\n", 13, "grid_data.dat line 4: "},
        {head + "40000,0\r\n", 6, "grid_data.dat line 3: "},
        {head + "0,-32769\r\n", 6, "grid_data.dat line 3: "},
        {head + "x,1\r\n", 13, "grid_data.dat line 3: "},
    };
    for (const auto& c : cases) {
        WriteText("grid_data.dat", c.text);
        // Tables and flag are set beforehand so the test can see that a failed load clears both.
        m_Grid.m_pTables = std::make_shared<CGridTables>();
        m_Grid.m_bLoaded = -1;
        try {
            Grid().LoadCalibrationGrid(m_Dir, true, 0, false);
            ADD_FAILURE() << c.where;
        } catch (const CVbError& e) {
            EXPECT_EQ(c.number, e.Number()) << c.where;
            EXPECT_EQ(0u, std::string(e.what()).find(c.where)) << e.what();
        }
        EXPECT_FALSE(m_Grid.m_pTables);
        EXPECT_EQ(0, m_Grid.m_bLoaded);
    }
}

// A 3 x 3 measurement (range 20, gap 10) of a field that images 1 % too large, turned by 2 degrees and
// shifted: the conversion levels the centre row, moves the centre to the origin and keeps the scale error.
TEST_F(CalibrationGridTest, ConversionOfAThreeByThreeMeasurement)
{
    // The header "20,20,10,10" is followed by nine points in row order. Each is a nominal point
    // (col * 10 - 10, row * 10 - 10) scaled by 1.01, turned 2 degrees and shifted by (5, -3).
    double turn = 2.0 * 3.14159265358979 / 180.0;
    std::string text = "20,20,10,10\r\n";
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            double nx = (col * 10 - 10) * 1.01, ny = (row * 10 - 10) * 1.01;
            double x = nx * std::cos(turn) - ny * std::sin(turn) + 5;
            double y = nx * std::sin(turn) + ny * std::cos(turn) - 3;
            char line[64];
            std::snprintf(line, sizeof line, "%.9f,%.9f\r\n", x, y);
            text += line;
        }
    }
    WriteText("vision_data.dat", text);
    m_Grid.m_bLoaded = -1;
    // Passing false converts vision_data.dat into grid_data.dat instead of loading. The flag stays
    // -1 and no tables are attached.
    Grid().LoadCalibrationGrid(m_Dir, false, 0, false);
    EXPECT_EQ(-1, m_Grid.m_bLoaded);
    EXPECT_FALSE(m_Grid.m_pTables);  // the tables in memory stay as they were

    std::string grid = ReadText("grid_data.dat");
    EXPECT_EQ(0u, grid.find("\"Marking calibrate Data Ver 1.0\"\r\n20,20,32,32\r\n"));
    auto tables = ReadGridFile(m_Dir + "/grid_data.dat");
    // Entry of row r, column c; node (1024, 1024) is the field centre.
    auto entry = [](int r, int c) { return static_cast<size_t>(r) * 2048 + static_cast<size_t>(c); };
    struct {
        int r, c;
        int16_t x, y;
    } nodes[] = {
        {1024, 1024, 0, 0},
        {1024, 1024 + 50, -16, 0},     // 5.71 mm right of the centre: -0.01 x 1600 counts
        {1024 + 50, 1024, 0, -16},
        {1024, 1024 - 87, 28, 0},      // -2784 counts, near the left edge
        {1024, 1024 + 88, 0, 0},       // 2816 counts: outside the measured range
        {1024 + 88, 1024 + 88, 0, 0},
        {0, 0, 0, 0},
    };
    for (const auto& n : nodes) {
        EXPECT_EQ(n.x, tables->m_X[entry(n.r, n.c)]) << n.r << "," << n.c;
        EXPECT_EQ(n.y, tables->m_Y[entry(n.r, n.c)]) << n.r << "," << n.c;
    }
    // The last entry lies outside the measured range, so it holds no correction.
    EXPECT_EQ(0, tables->m_X[kGridEntries - 1]);
}

TEST_F(CalibrationGridTest, ConversionWithoutMeasuredPointsFailsAndRestoresTheFlag)
{
    // With no vision_data.dat the conversion throws with a message, keeps the flag and writes no
    // grid file.
    m_Grid.m_bLoaded = -1;
    try {
        Grid().LoadCalibrationGrid(m_Dir, false, 0, false);
        ADD_FAILURE();
    } catch (const CVbError& e) {
        EXPECT_STREQ("需要打开的文件不存在。", e.what());
    }
    EXPECT_EQ(-1, m_Grid.m_bLoaded);
    EXPECT_FALSE(std::filesystem::exists(m_Dir + "/grid_data.dat"));
    // A header asking for 3 x 3 points followed by a single point runs out of input, giving 62.
    WriteText("vision_data.dat", "20,20,10,10\r\n0,0\r\n");
    EXPECT_EQ(62, ErrorNumberOf([&] { Grid().LoadCalibrationGrid(m_Dir, false, 0, false); }));
    EXPECT_EQ(-1, m_Grid.m_bLoaded);
}

// A measured-points file whose header asks for more points than the tables have nodes a side fails as such
// before anything is read or made.
TEST_F(CalibrationGridTest, AMeasuredFileAskingForTooManyPointsIsRefused)
{
    // Points a side are range / gap + 1, as in the 3 x 3 case (20 / 10 + 1). Here 50 / 0.001 + 1 =
    // 50001 and 50 / 0.01 + 1 = 5001, both beyond the table's 2048 nodes a side.
    for (const char* header : {"50,50,0.001,0.001\r\n", "50,50,0.01,2\r\n", "1e300,20,1,10\r\n"}) {
        WriteText("vision_data.dat", std::string(header) + "0,0\r\n");
        m_Grid.m_bLoaded = -1;
        try {
            Grid().LoadCalibrationGrid(m_Dir, false, 0, false);
            ADD_FAILURE() << header;
        } catch (const CVbError& e) {
            EXPECT_NE(std::string(e.what()).find("more measured points a side than the grid has nodes"),
                      std::string::npos)
                << header << e.what();
        }
        EXPECT_EQ(-1, m_Grid.m_bLoaded);
        EXPECT_FALSE(std::filesystem::exists(m_Dir + "/grid_data.dat"));
    }
}

}  // namespace
