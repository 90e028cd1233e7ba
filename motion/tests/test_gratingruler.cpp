/*
 * Runs a CGratingRuler against a scripted serial peer on a fake clock. Each test sets the 17-byte
 * reply the peer gives to the "R\r\n" request, then checks how readings are decoded or refused and
 * how an origin turns readings into offsets. It also covers how CalibrateOrigin jogs a
 * CFakePlatform and when it gives up, how MeasureAxis records errors, and the settings report.
 * Most tests need SetOrigin to succeed first, and m_OnMove lets a reading follow each commanded
 * position.
 */
#include "marking/tests/serialfixture.h"
#include "marking/tests/serialpeer.h"
#include "motion/gratingruler.h"
#include "motion/tests/fakeplatform.h"

#include <cmath>
#include <sstream>

namespace {

// 17-byte reply: status, faults, X and Y as packed BCD (least significant byte first).
std::string Reply(uint8_t status, uint8_t faults, uint32_t xBcd, uint32_t yBcd)
{
    std::string r(CGratingRuler::kReplyLen, '\0');
    r[0] = 0x02;
    r[1] = static_cast<char>(status);
    r[2] = static_cast<char>(faults);
    for (int i = 0; i < 4; i++) {
        // X fills bytes 3..6 and Y bytes 7..10, low byte first, so 0x00025000 becomes 00 50 02 00;
        // bytes 11..16 stay zero.
        r[3 + i] = static_cast<char>(xBcd >> (8 * i));
        r[7 + i] = static_cast<char>(yBcd >> (8 * i));
    }
    return r;
}

// BCD of a non-negative reading in ten-thousandths of a millimetre.
uint32_t Bcd(double mm)
{
    // The sign is carried by the status bits instead. For example, 2.5 mm gives 25000, packed one
    // decimal digit per nibble as 0x00025000. Only eight digits fit, so values from 10000 mm up
    // lose their high digits.
    uint32_t value = static_cast<uint32_t>(std::llround(std::fabs(mm) * 10000.0));
    uint32_t bcd = 0;
    for (int shift = 0; shift < 32; shift += 4, value /= 10)
        bcd |= (value % 10) << shift;
    return bcd;
}

std::string ReplyOf(Dbxy mm)
{
    // Status bit 0 marks X negative and bit 1 marks Y negative; no fault bits are set.
    return Reply((mm.x < 0 ? 1 : 0) | (mm.y < 0 ? 2 : 0), 0, Bcd(mm.x), Bcd(mm.y));
}

class RulerTest : public SerialFixture {
protected:
    RulerTest()
    {
        SetClock(&m_Clock);
        m_Clock.SetPeer(&m_Peer);
        m_Ruler.m_CommPort = kPort;
        m_Ruler.m_bUseGratingRuler = true;
    }
    ~RulerTest() override
    {
        m_Clock.SetPeer(nullptr);
        SetClock(nullptr);
    }
    // Later "R\r\n" requests get this reply until another answer replaces it.
    void ShowReading(Dbxy mm) { m_Peer.Answer("R\r\n", ReplyOf(mm)); }
    void SetOriginAt(Dbxy mm)
    {
        ShowReading(mm);
        // SetOrigin reads the ruler, so the reading must be set up first.
        ASSERT_TRUE(m_Ruler.SetOrigin());
    }

    CPeerClock m_Clock;
    CSerialPeer m_Peer{m_Pty, m_Clock};
    CGratingRuler m_Ruler;
    CFakePlatform m_Platform;
};

TEST_F(RulerTest, GoldenReplyAndRequest)
{
    // Status 0x01 makes X negative: digits 12345678 read as -1234.5678 mm, and Y digits 00025000
    // read as 2.5 mm.
    const uint8_t bytes[] = {0x02, 0x01, 0x00, 0x78, 0x56, 0x34, 0x12, 0x00, 0x50, 0x02, 0x00, 0, 0, 0, 0, 0, 0};
    m_Peer.Answer("R\r\n", std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    Dbxy reading;
    ASSERT_TRUE(m_Ruler.ReadRuler(reading));
    EXPECT_DOUBLE_EQ(reading.x, -1234.5678);
    EXPECT_DOUBLE_EQ(reading.y, 2.5);
    // The request is sent once as R, CR, LF, and that one exchange leaves the peer clock at 100
    // ms.
    EXPECT_EQ(m_Peer.Texts(), (std::vector<std::string>{std::string{0x52, 0x0D, 0x0A}}));
    EXPECT_EQ(m_Clock.NowMs(), 100);
}

TEST_F(RulerTest, RefusedReplies)
{
    struct Case {
        std::string reply;
        const char* log;
    } cases[] = {
        {Reply(0x10, 0, 0x12345678, 0), "[error] [数显表单位设置为英尺]"},
        {Reply(0x00, 0x01, 0, 0), "[error] [X 轴光栅尺异常]"},
        {Reply(0x00, 0x03, 0, 0), "[error] [X 轴光栅尺异常]"},
        {Reply(0x00, 0x02, 0, 0), "[error] [Y 轴光栅尺异常]"},
        {Reply(0x00, 0, 0x0000000A, 0), "[Error][光栅尺读数不是BCD码]"},
        {Reply(0x00, 0, 0, 0xF0000000), "[Error][光栅尺读数不是BCD码]"},
        {Reply(0x00, 0, 0, 0).substr(0, 16), nullptr},
        {"", nullptr},
    };
    // Every refused reply leaves the reading at (7, 7): a 0x10 status bit, a fault bit (0x03 logs
    // the X fault), a nibble above 9, 16 bytes, or nothing.
    for (const Case& c : cases) {
        m_Peer.Answer("R\r\n", c.reply);
        Dbxy reading(7, 7);
        EXPECT_FALSE(m_Ruler.ReadRuler(reading)) << c.reply.size();
        EXPECT_EQ(reading, Dbxy(7, 7));
        if (c.log) {
            EXPECT_TRUE(m_Log.HasLine(c.log)) << c.log;
        }
    }
}

TEST_F(RulerTest, MissingPortFails)
{
    m_Ruler.m_CommPort = 99;
    Dbxy reading;
    EXPECT_FALSE(m_Ruler.ReadRuler(reading));
    EXPECT_FALSE(m_Ruler.SetOrigin());
}

TEST_F(RulerTest, OffsetNeedsAnOrigin)
{
    ShowReading({1, 2});
    Dbxy offset;
    EXPECT_FALSE(m_Ruler.GetOffset(offset));
    SetOriginAt({1, 2});
    ShowReading({1.5, -3});
    ASSERT_TRUE(m_Ruler.GetOffset(offset));
    // The offset is reading minus origin: (1.5 - 1, -3 - 2) = (0.5, -5).
    EXPECT_EQ(offset, Dbxy(0.5, -5));
}

TEST_F(RulerTest, SmallOffsetConvergesWithoutMoving)
{
    SetOriginAt({0, 0});
    // Both parts are under the 0.02 tolerance, so no jog is needed.
    ShowReading({0.015, -0.01});
    EXPECT_TRUE(m_Ruler.CalibrateOrigin(m_Platform));
    EXPECT_TRUE(m_Platform.m_Jogs.empty());
}

TEST_F(RulerTest, CalibrationJogsAgainstTheOffset)
{
    SetOriginAt({0, 0});
    ShowReading({0.5, -0.25});
    // The reading moves with the platform from the starting offset, so the jogs can bring it back.
    m_Platform.m_OnMove = [&](Dbxy pos) { ShowReading(Dbxy(0.5, -0.25) + pos); };
    EXPECT_TRUE(m_Ruler.CalibrateOrigin(m_Platform));
    // There is one jog per axis, X first, each as long as that axis's offset.
    ASSERT_EQ(m_Platform.m_Jogs.size(), 2u);
    EXPECT_EQ(m_Platform.m_Jogs[0].m_Dir, 2);
    EXPECT_DOUBLE_EQ(m_Platform.m_Jogs[0].m_Dis, 0.5);
    EXPECT_EQ(m_Platform.m_Jogs[0].m_Flag, 0);
    EXPECT_EQ(m_Platform.m_Jogs[1].m_Dir, 3);
    EXPECT_DOUBLE_EQ(m_Platform.m_Jogs[1].m_Dis, 0.25);
}

TEST_F(RulerTest, CalibrationGivesUpAfterItsRounds)
{
    SetOriginAt({0, 0});
    ShowReading({0.5, 0});
    // The reading never changes, so each of the 3 rounds jogs X once before failing.
    m_Ruler.m_MaxCalibrationTimes = 3;
    EXPECT_FALSE(m_Ruler.CalibrateOrigin(m_Platform));
    EXPECT_EQ(m_Platform.m_Jogs.size(), 3u);
}

// A large offset stops the calibration whichever its sign.
TEST_F(RulerTest, LargeOffsetStopsForEitherSign)
{
    SetOriginAt({0, 0});
    // Each offset exceeds the 10 mm limit in one axis, so calibration fails before any jog.
    for (Dbxy offset : {Dbxy(10.5, 0), Dbxy(-10.5, 0), Dbxy(0, -20)}) {
        ShowReading(offset);
        EXPECT_FALSE(m_Ruler.CalibrateOrigin(m_Platform));
    }
    EXPECT_TRUE(m_Platform.m_Jogs.empty());
}

TEST_F(RulerTest, CalibrationSwitchedOffOrWithoutOrigin)
{
    // Even the refused first call sends no request.
    EXPECT_FALSE(m_Ruler.CalibrateOrigin(m_Platform));
    m_Ruler.m_bUseGratingRuler = false;
    EXPECT_TRUE(m_Ruler.CalibrateOrigin(m_Platform));
    EXPECT_TRUE(m_Ruler.MeasureErrorTable(DbRect(0, 2, 2, 0), m_Platform));
    EXPECT_TRUE(m_Peer.Texts().empty());
}

// The measurement advances by the gap from start to end inclusive and then ends.
TEST_F(RulerTest, MeasureAxisStepsToTheEnd)
{
    SetOriginAt({0, 0});
    // The X pass keeps Y at 4 and leaves X at 1 for the Y pass; each reading is 0.1% above its
    // position.
    m_Platform.m_Pos = {3, 4};
    m_Platform.m_OnMove = [&](Dbxy pos) { ShowReading(pos * 1.001); };
    m_Ruler.m_MeasureErrorGap = 0.5;
    ASSERT_TRUE(m_Ruler.MeasureErrorTable(DbRect(0, 1, 2, 1), m_Platform));
    EXPECT_EQ(m_Platform.m_Moves, (std::vector<Dbxy>{{0, 4}, {0.5, 4}, {1, 4}, {1, 1}, {1, 1.5}, {1, 2}}));
    const ErrorTable& x = m_Ruler.XErrorTable();
    ASSERT_EQ(x.size(), 3u);
    EXPECT_NEAR(x[2].first, 1.0, 1e-12);
    // The error is reading minus position: 1.001 - 1 = 0.001.
    EXPECT_NEAR(x[2].second, 0.001, 1e-9);
    ASSERT_EQ(m_Ruler.YErrorTable().size(), 3u);
    EXPECT_NEAR(m_Ruler.YErrorTable()[0].second, 0.001, 1e-9);
}

TEST_F(RulerTest, MeasureAxisRefusesABadGapAndStopsOnAFailedRead)
{
    SetOriginAt({0, 0});
    ErrorTable table = {{1, 1}};
    // A zero or negative gap is refused and clears the table that was passed in.
    for (double gap : {0.0, -1.0}) {
        m_Ruler.m_MeasureErrorGap = gap;
        EXPECT_FALSE(m_Ruler.MeasureAxis(m_Platform, CGratingRuler::AXIS_X, 0, 5, table));
        EXPECT_TRUE(table.empty());
    }
    m_Ruler.m_MeasureErrorGap = 1e-300;
    EXPECT_FALSE(m_Ruler.MeasureAxis(m_Platform, CGratingRuler::AXIS_X, 0, 5, table));
    EXPECT_TRUE(m_Platform.m_Moves.empty());
    m_Ruler.m_MeasureErrorGap = 1.0;
    // Moves go to 0, 1 and 2; the read at 2 fails, so the table keeps two points.
    m_Platform.m_OnMove = [&](Dbxy pos) { m_Peer.Answer("R\r\n", pos.x > 1.5 ? "" : ReplyOf(pos)); };
    EXPECT_FALSE(m_Ruler.MeasureAxis(m_Platform, CGratingRuler::AXIS_X, 0, 5, table));
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(m_Platform.m_Moves.size(), 3u);
}

TEST_F(RulerTest, SettingsReport)
{
    std::ostringstream os;
    m_Ruler.WriteSettingsReport(os);
    // Port 7 comes from the fixture's kPort; every entry ends in CRLF.
    EXPECT_EQ(os.str(), "[模块] [CGratingRuler]------------------------------------------------\r\n"
                        "[光栅尺][m_bUseGratingRuler] = 1\r\n[串口号][m_CommPort] = 7\r\n"
                        "[原点校准误差][m_OriginCalibrationError] = 0.02\r\n"
                        "[最大校准次数][m_MaxCalibrationTimes] = 10\r\n[测量间隔][m_MeasureErrorGap] = 1\r\n"
                        "[原点最大允许误差][m_MaxOriginError] = 10\r\n");
}

}  // namespace
