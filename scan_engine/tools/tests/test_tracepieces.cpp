// The pieces of the ear-mark trace tool: the laser-on path rebuilt from card accesses, the code modules read
// from an image, and the tags file.
#include "scan_engine/tools/earmarkclient.h"
#include "scan_engine/tools/lasertrace.h"
#include "scan_engine/tools/traceimage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {
namespace fs = std::filesystem;

CH365SimTraceEntry Write(uint16_t bus, uint8_t value) { return {0.0, 'W', bus, value}; }

// The accesses that load a DAC code into channel 0 (X) or 1 (Y).
void LoadDac(CLaserTrace& trace, int channel, int16_t code)
{
    trace.Take(Write(0xFFDB, static_cast<uint8_t>(code & 0xFF)));
    trace.Take(Write(0xFFD7, static_cast<uint8_t>((code >> 8) & 0xFF)));
    trace.Take(Write(0xFFCF, channel == 0 ? 0xC8 : 0x8C));
    trace.Take(Write(0xFFCF, 0xCC));
}

TEST(LaserTraceTest, MovesCountOnlyWhileTheLaserIsOn)
{
    CLaserTrace trace(7, true);
    LoadDac(trace, 0, 100);  // a jump: laser off
    LoadDac(trace, 1, -200);
    trace.Take(Write(0xFFDE, 0x7F));  // output 7 low: on
    LoadDac(trace, 0, 300);
    LoadDac(trace, 1, 50);
    trace.Take({0.0, 'R', 0xFFDE, 0xFF});  // reads change nothing
    trace.Take(Write(0xFFDE, 0xFF));        // off
    LoadDac(trace, 0, -5);
    trace.Take(Write(0xFFDE, 0x00));  // on again, without a move: a pulse on a standing spot
    trace.Take(Write(0xFFDE, 0x80));
    ASSERT_EQ(trace.Runs().size(), 2u);
    const CLaserRun& first = trace.Runs()[0];
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].x, 100);
    EXPECT_EQ(first[0].y, -200);
    EXPECT_EQ(first[1].x, 300);
    EXPECT_EQ(first[1].y, -200);
    EXPECT_EQ(first[2].y, 50);
    ASSERT_EQ(trace.Runs()[1].size(), 1u);
    EXPECT_EQ(trace.Runs()[1][0].x, -5);
    EXPECT_EQ(trace.MoveCount(), 2u);
}

TEST(LaserTraceTest, LaserOutputAndLevelAreChosen)
{
    struct CCase {
        int output;
        bool bOnWhenLow;
        uint16_t bus;
        uint8_t onValue, offValue;
    };
    for (const CCase& c : {CCase{7, true, 0xFFDE, 0x00, 0x80}, CCase{7, false, 0xFFDE, 0x80, 0x00},
                           CCase{10, true, 0xFFDD, 0xFB, 0x04}}) {
        CLaserTrace trace(c.output, c.bOnWhenLow);
        trace.Take(Write(c.bus, c.onValue));
        LoadDac(trace, 0, 10);
        trace.Take(Write(c.bus, c.offValue));
        LoadDac(trace, 0, 20);
        EXPECT_EQ(trace.MoveCount(), 1u) << "output " << c.output;
    }
}

class CImageFolder : public ::testing::Test {
protected:
    CImageFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "trace-pieces-XXXXXX").string();
        m_Dir = mkdtemp(pattern.data());
    }
    ~CImageFolder() override { fs::remove_all(m_Dir); }

    // A 16 x 16 code image: 4 px modules, an 8 px white margin, module (r, c) dark where `dark` says.
    fs::path CodeImage(const std::string& name, const std::function<bool(int, int)>& dark)
    {
        QImage image(16 * 4 + 16, 16 * 4 + 16, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c)
                if (dark(r, c))
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 4; ++x)
                            image.setPixel(8 + c * 4 + x, 8 + r * 4 + y, qRgb(0, 0, 0));
        fs::path path = m_Dir / name;
        image.save(QString::fromStdString(path.string()), "PNG");
        return path;
    }
    fs::path m_Dir;
};

using CodeModulesTest = CImageFolder;

TEST_F(CodeModulesTest, RowsTopDownMostSignificantBitLeft)
{
    // Finder edges (left column, bottom row), the top right module and one module in row 3, column 9.
    auto dark = [](int r, int c) { return c == 0 || r == 15 || (r == 0 && c == 15) || (r == 3 && c == 9); };
    std::array<uint8_t, 32> bytes{};
    std::string error;
    ASSERT_TRUE(ReadCodeModules(CodeImage("code.png", dark).string(), bytes, error)) << error;
    EXPECT_EQ(bytes[0], 0x80);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[6], 0x80);
    EXPECT_EQ(bytes[7], 0x40);
    EXPECT_EQ(bytes[30], 0xFF);
    EXPECT_EQ(bytes[31], 0xFF);
}

TEST_F(CodeModulesTest, ImagesWithoutACodeAreRefused)
{
    std::array<uint8_t, 32> bytes{};
    std::string error;
    EXPECT_FALSE(ReadCodeModules((m_Dir / "none.png").string(), bytes, error));
    EXPECT_NE(error.find("not a readable image"), std::string::npos);
    EXPECT_FALSE(ReadCodeModules(CodeImage("white.png", [](int, int) { return false; }).string(), bytes, error));
    EXPECT_NE(error.find("no matrix code"), std::string::npos);
    // A dark box whose left column has a gap is no 16 x 16 code.
    auto gap = [](int r, int c) { return r == 0 || r == 15 || c == 15 || (c == 0 && r != 7); };
    EXPECT_FALSE(ReadCodeModules(CodeImage("gap.png", gap).string(), bytes, error));
    EXPECT_NE(error.find("not a 16 x 16 matrix code"), std::string::npos);
}

using TagsFileTest = CImageFolder;

TEST_F(TagsFileTest, LinesGiveCodeAndNumbersAndAtMostAHundredTags)
{
    CodeImage("code.png", [](int r, int c) { return c == 0 || r == 15; });
    std::string line = "code.png\t123\t456\n";
    std::ofstream(m_Dir / "tags.txt") << line << "\r\n" << line;
    std::vector<CEarTag> tags;
    std::string error;
    ASSERT_TRUE(ReadTagsFile((m_Dir / "tags.txt").string(), tags, error)) << error;
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[1].m_Number1, "123");
    EXPECT_EQ(tags[1].m_Number2, "456");
    EXPECT_EQ(tags[0].m_Code[30], 0xFF);

    std::ofstream(m_Dir / "short.txt") << "code.png\t123\n";
    EXPECT_FALSE(ReadTagsFile((m_Dir / "short.txt").string(), tags, error));
    EXPECT_NE(error.find("short.txt:1:"), std::string::npos);
    std::ofstream many(m_Dir / "many.txt");
    for (int i = 0; i < 101; ++i)
        many << line;
    many.close();
    EXPECT_FALSE(ReadTagsFile((m_Dir / "many.txt").string(), tags, error));
    EXPECT_NE(error.find("more than 100 tags"), std::string::npos);
}
}  // namespace
