// The camera flows, the two-point measurer and the galvo measuring file.
#include "flows/measuremgr.h"
#include "flows/tests/flowstest.h"
#include "motion/camera.h"
#include "motion/tests/fakeplatform.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using S = std::vector<std::string>;

// Finds the scripted pixel points in turn (100 x 100 px of 1 mm, the platform at its origin); none left:
// nothing found.
class CScriptCamera : public CCamera {
public:
    // A 100 x 100 px frame at 1 mm per pixel in pixel coordinates, on a fake platform, so caught
    // points are given in pixels.
    CScriptCamera()
    {
        m_Size = DbSize(100, 100);
        m_bPixCoord = true;
        m_OnePixDis = 1;
        SetPlatform(&m_Platform);
    }
    // Hands out the scripted points first in, first out; an empty queue is a failed catch.
    bool Catch(Dbxy& pt) override
    {
        if (m_Found.empty())
            return false;
        pt = m_Found.front();
        m_Found.pop_front();
        return true;
    }
    std::deque<Dbxy> m_Found;
    CFakePlatform m_Platform;
};

// Services with a fixed drawing: marks at (1, 2) and (30, 2), reported as two only while
// m_bTwoMarks; a third measured mark starts the list over as a new pair. Clears, offset clears and
// raised alarms are counted.
class CMarkServices : public CFlowsServices {
public:
    bool GetMarkPts(Dbxy& a, Dbxy& b) override
    {
        a = {1, 2};
        b = {30, 2};
        return m_bTwoMarks;
    }
    void GetTheoryMarkPt(CProduct*, Dbxy& a, Dbxy& b) override { GetMarkPts(a, b); }
    bool HasRealMarkPt1(CProduct*) override { return m_Real.size() >= 1; }
    bool HasRealMarkPt2(CProduct*) override { return m_Real.size() >= 2; }
    void SetRealMarkPt(CProduct*, const Dbxy& pt) override
    {
        if (m_Real.size() == 2)
            m_Real.clear();
        m_Real.push_back(pt);
    }
    void ClearRealMarkPt(CProduct*) override { m_Real.clear(), ++m_Clears; }
    void ClearOffset(CProduct*) override { ++m_OffsetClears; }
    void SetTrack1Alarm(bool bOn) override { m_Alarms += bOn; }
    bool m_bTwoMarks = true;
    std::vector<Dbxy> m_Real;
    int m_Clears = 0, m_OffsetClears = 0, m_Alarms = 0;
};

class CameraFlowTest : public FlowsTest {
protected:
    void SetUp() override
    {
        FlowsTest::SetUp();
        m_Flow.SetCamera(&m_Camera);
        SetFlowsServices(&m_Marks);
    }
    // The vision file's whole bytes; a missing file reads as an empty string.
    std::string ReadVisionData() const
    {
        std::ifstream in(CCommonFlowMgr::GetVisionDataPath(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    CScriptCamera m_Camera;
    CMarkServices m_Marks;
};

// Trace: the first catch moves from mark 1 (x 1) and takes (10, 10); the next moves from mark 2 (x
// 30) and takes (20, 10). With both set, the next starts at mark 1 again and takes (30, 30),
// leaving one mark. The fourth finds nothing: it still returns true, but the marks are cleared,
// one alarm is raised and the failed fourth command is reported.
TEST_F(CameraFlowTest, TwoMarksAreCaughtOneACallAndAFailureClearsThem)
{
    CProduct* pProduct = reinterpret_cast<CProduct*>(&m_Marks);  // opaque to the flows
    const Dbxy fov = m_Camera.GetFovCenter();
    // The point the last run's first platform move started from, after checking it targeted the
    // camera's field centre; -1 when the run had no move.
    auto movedFrom = [&] {
        for (const Sptr<CWorkCmd>& cmd : RanList())
            if (auto* p = dynamic_cast<CWorkCmdMovePlatformXY*>(cmd.GetPtr())) {
                EXPECT_DOUBLE_EQ(p->GetTargetPt().x, fov.x);
                return p->GetMovePt().x;
            }
        return -1.0;
    };
    m_Camera.m_Found = {{10, 10}, {20, 10}, {30, 30}};
    m_Flow.CatchTwoMarkOfProduct(pProduct);
    EXPECT_EQ(movedFrom(), 1.0);
    EXPECT_TRUE(m_Flow.CameraCatchTwoMark(pProduct));
    EXPECT_EQ(movedFrom(), 30.0);
    ASSERT_EQ(m_Marks.m_Real.size(), 2u);
    EXPECT_DOUBLE_EQ(m_Marks.m_Real[1].x, 20);
    EXPECT_TRUE(m_Flow.CameraCatchTwoMark(pProduct));  // both set: mark 1 again
    EXPECT_EQ(movedFrom(), 1.0);
    EXPECT_TRUE(m_Flow.CameraCatchTwoMark(pProduct));  // nothing found
    EXPECT_TRUE(m_Marks.m_Real.empty());
    EXPECT_EQ(m_Marks.m_Alarms, 1);
    EXPECT_EQ(m_Ui.Messages(), S{"第 4 条命令(相机抓取定位点)执行失败: 定位点抓取失败!"});
    m_Marks.m_bTwoMarks = false;
    m_Flow.CatchTwoMarkOfProduct(pProduct);
    EXPECT_EQ(m_Marks.m_OffsetClears, 1);
}

// While a track holds the gantry, the operator's catches are refused by the machine gate: a refused catch is a
// failed one, nothing runs and no mark is measured.
TEST_F(CameraFlowTest, CatchesTheGateRefusesFailAndRunNothing)
{
    CProduct* pProduct = reinterpret_cast<CProduct*>(&m_Marks);
    m_Camera.m_Found = {{10, 10}, {20, 10}};
    m_Services.m_GantryHolder = 1;
    EXPECT_FALSE(m_Flow.CameraCatchTwoMark(pProduct));
    EXPECT_FALSE(m_Flow.CameraCatchMark3(pProduct));
    EXPECT_FALSE(m_Flow.CatchMarkToMeasure());
    EXPECT_TRUE(RanList().empty());
    EXPECT_TRUE(m_Marks.m_Real.empty());
    // Two motor refusals for the two mark catches and one camera refusal for the measuring catch,
    // in call order.
    EXPECT_EQ(m_Ui.Messages(), (S{"轨道1占用平台,不能移动电机!", "轨道1占用平台,不能移动电机!",
                                  "轨道1占用平台,不能使用相机!"}));
    // No point reached the measurer.
    EXPECT_FALSE(m_Log.Mentions("MeasureMgr"));
}

TEST_F(CameraFlowTest, WithoutAThirdMarkOnlyTheSpeedRuns)
{
    // CMarkServices keeps the default answer of no third mark, so the run holds only the XY speed
    // command and still succeeds.
    EXPECT_TRUE(m_Flow.CameraCatchMark3(nullptr));
    EXPECT_EQ(Describe(RanList()), S{"Speed1XY"});
}

// (3, 4) lies 5 from (0, 0) at atan2(4, 3) = 53.130102 degrees; (6, 8) is still measured from (0,
// 0), giving 10, not the 5 from (3, 4).
TEST_F(CameraFlowTest, MeasurerReferencesTheFirstPointEver)
{
    CMeasureMgr measure;
    measure.AddPt(0, 0);
    EXPECT_FALSE(m_Log.Mentions("[Dis]"));
    measure.AddPt(3, 4);
    EXPECT_TRUE(m_Log.Mentions("MeasureMgr:[Dis] = [5.000000] ,[Ang] = [53.130102]"));
    measure.AddPt(6, 8);
    EXPECT_TRUE(m_Log.Mentions("MeasureMgr:[Dis] = [10.000000]"));
}

TEST_F(CameraFlowTest, CatchToMeasureFeedsTheMeasurer)
{
    // The pixel point (10, 20) reaches the measurer as (10, -20): the y sign is flipped on the
    // way.
    m_Camera.m_Found = {{10, 20}};
    EXPECT_TRUE(m_Flow.CatchMarkToMeasure());
    EXPECT_TRUE(m_Log.Mentions("MeasureMgr:[pt.x] = [10.000000] ,[pt.y] = [-20.000000]"));
}

TEST(VisionData, GoldenText)
{
    CTempDir dir;
    // The header is range, range, gap, gap; each point follows as x,y with CRLF endings and the
    // stream's default six significant digits, so 0.1234567 becomes 0.123457 and 100000000 becomes
    // 1e+08.
    ASSERT_TRUE(WriteVisionData(dir.File("vision_data.dat"), 50, 2, {{1.5, -2}, {3, 4}, {0.1234567, 100000000}}));
    std::ifstream in(dir.File("vision_data.dat"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "50,50,2,2\r\n1.5,-2\r\n3,4\r\n0.123457,1e+08\r\n");
}

// The whole grid is written; a measuring that misses a point keeps the old file and says false.
TEST_F(CameraFlowTest, AutoMeasureWritesOnlyAFullGrid)
{
    // Range 4 and gap 2 give 4 / 2 + 1 = 3 points a side, 9 in all; the file holds the header and
    // 9 point lines, 10 line ends, starting with the first caught x of 10.
    m_Flow.m_CalibrationRange = 4;
    m_Flow.m_CalibrationPointGap = 2;
    for (int i = 0; i < 9; ++i)
        m_Camera.m_Found.push_back({double(10 + i), 10});
    EXPECT_TRUE(m_Flow.AutoMeasureVisionData());
    EXPECT_TRUE(m_Log.Mentions("[点数] = [9]"));
    const std::string full = ReadVisionData();
    EXPECT_EQ(full.substr(0, 11), "4,4,2,2\r\n10");
    EXPECT_EQ(std::count(full.begin(), full.end(), '\n'), 10);
    for (int i = 0; i < 4; ++i)
        m_Camera.m_Found.push_back({50, 50});
    EXPECT_FALSE(m_Flow.AutoMeasureVisionData());
    EXPECT_EQ(ReadVisionData(), full);
    EXPECT_EQ(m_Marks.m_Alarms, 0);  // the grid catches raise no alarm
    // A zero gap is refused outright.
    m_Flow.m_CalibrationPointGap = 0;
    EXPECT_FALSE(m_Flow.AutoMeasureVisionData());
}

TEST_F(CameraFlowTest, TheGridRunsRowsOutsideTowardSmallerXAndY)
{
    // 51 / 3 + 1 = 18 points a side, 324 in all. The fourth command is the second platform move;
    // it targets (-3, 0), one gap of 3 toward smaller x with y still 0.
    m_Flow.m_CalibrationRange = 51;
    m_Flow.m_CalibrationPointGap = 3;
    m_Flow.AutoMeasureVisionData();
    EXPECT_TRUE(m_Log.Mentions("[点数] = [324]"));
    const WorkCmdList list = RanList();
    ASSERT_GE(list.size(), 6u);
    auto* pSecond = dynamic_cast<CWorkCmdMovePlatformXY*>(list[3].GetPtr());
    ASSERT_TRUE(pSecond);
    EXPECT_DOUBLE_EQ(pSecond->GetTargetPt().x, -3);
    EXPECT_DOUBLE_EQ(pSecond->GetTargetPt().y, 0);
}

// A grid the engine could not read, or one too large to build, is refused with the reason before anything is
// built or moves; nothing is written.
TEST_F(CameraFlowTest, GalvoMeasuringRefusesAnUnusableGridBeforeAnythingMoves)
{
    // Each case runs with 289 points (17 x 17) queued, so the camera never runs short. Example: 50
    // / 0.2 + 1 = 251 points a row, above 201; 50 / 3 is not whole; zero, negative, infinite or
    // NaN values are invalid; the huge quotients 1e300 / 1 and 50 / 1e-300 also report too many.
    const std::string kTooMany = "振镜校准点数过多: 每行最多 201 点";
    const std::string kNotMultiple = "振镜校准范围必须是点间距的整数倍";
    const std::string kInvalid = "振镜校准范围或点间距无效";
    const struct {
        double range, gap;
        const std::string& msg;
    } cases[] = {
        {50, 0.2, kTooMany},  {50, 0.01, kTooMany},     {50, 0.001, kTooMany}, {1e300, 1, kTooMany},
        {50, 1e-300, kTooMany}, {50, 3, kNotMultiple},  {0.25, 0.1, kNotMultiple}, {0, 2, kInvalid},
        {50, 0, kInvalid},    {50, -2, kInvalid},       {-50, 2, kInvalid},    {INFINITY, 2, kInvalid},
        {50, NAN, kInvalid},
    };
    for (const auto& c : cases) {
        m_Flow.m_CalibrationRange = c.range;
        m_Flow.m_CalibrationPointGap = c.gap;
        for (int i = 0; i < 289; ++i)
            m_Camera.m_Found.push_back({1.0 + i % 90, 1.0 + i / 90 % 90});
        ASSERT_FALSE(m_Flow.AutoMeasureVisionData()) << c.range << " / " << c.gap;
        // An empty global list shows nothing was built for the refused grid.
        ASSERT_TRUE(GetWorkCmdList().empty()) << c.range << " / " << c.gap;
        ASSERT_FALSE(m_Ui.Messages().empty()) << c.range << " / " << c.gap;
        EXPECT_EQ(m_Ui.Messages().back(), c.msg) << c.range << " / " << c.gap;
        m_Camera.m_Found.clear();
    }
    // No refused case wrote the vision file.
    EXPECT_FALSE(std::filesystem::exists(CCommonFlowMgr::GetVisionDataPath()));
}

// The engine counts range / gap + 1 points a side, rounded: so does the measuring, also where the quotient of
// the two numbers falls just below a whole number.
TEST_F(CameraFlowTest, GalvoMeasuringCatchesThePointCountTheEngineReads)
{
    const struct {
        double range, gap;
        int side;
    } cases[] = {{0.3, 0.1, 4}, {0.7, 0.1, 8}, {50, 2, 26}, {50, 2.5, 21}};
    for (const auto& c : cases) {
        m_Flow.m_CalibrationRange = c.range;
        m_Flow.m_CalibrationPointGap = c.gap;
        // Distinct points inside the 100 px frame, one per grid point.
        for (int i = 0; i < c.side * c.side; ++i)
            m_Camera.m_Found.push_back({1.0 + i % 90, 1.0 + i / 90 % 90});
        EXPECT_TRUE(m_Flow.AutoMeasureVisionData()) << c.range << " / " << c.gap;
        EXPECT_TRUE(m_Log.Mentions("[点数] = [" + std::to_string(c.side * c.side) + "]")) << c.range << " / " << c.gap;
        const std::string text = ReadVisionData();
        // One line per point plus the header.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.side * c.side + 1) << c.range << " / " << c.gap;
        m_Camera.m_Found.clear();
    }
}

}  // namespace
