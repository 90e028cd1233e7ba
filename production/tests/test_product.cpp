/*
 * These tests check CProduct, which maps theoretical drawing points to measured positions using
 * two, or optionally three, marks. A test sets the theoretical marks, then feeds the measured
 * marks one at a time through SetRealMarkPt with a CCorrectionPar. Once the second mark arrives,
 * the correction gives the offset, rotation and stretch that the mapping of points and polylines
 * uses. A spacing error out of range throws, clears the measured marks and raises the track alarm,
 * which CAlarmRecorder records. The last test runs a clearing thread against the measuring thread.
 */
#include "core/exceptionmsg.h"
#include "core/tests/exceptiontext.h"
#include "core/tests/logcapture.h"
#include "production/product.h"
#include "production/productionservices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>

namespace {

// Keeps only the last state of the track 1 alarm.
class CAlarmRecorder : public CProductionServices {
public:
    void SetTrack1Alarm(bool bOn) override { m_bAlarm = bOn; }
    bool m_bAlarm = false;
};

class ProductTest : public ::testing::Test {
protected:
    // Installs the recorder for the fixture's lifetime; removing it in the destructor keeps the
    // global from pointing at a destroyed member.
    ProductTest() { SetProductionServices(&m_Alarm); }
    ~ProductTest() override { SetProductionServices(nullptr); }

    // Theoretical marks t1, t2; measured r1, r2.
    void Measure(const Dbxy& t1, const Dbxy& t2, const Dbxy& r1, const Dbxy& r2)
    {
        // Storing the second measured mark completes the pair and runs the correction.
        m_Product.SetTheoryMarkPt(t1, t2);
        m_Product.SetRealMarkPt(r1, m_Par);
        m_Product.SetRealMarkPt(r2, m_Par);
    }
    static void ExpectNear(const Dbxy& got, const Dbxy& want, double tol)
    {
        EXPECT_NEAR(got.x, want.x, tol) << "tolerance " << tol;
        EXPECT_NEAR(got.y, want.y, tol) << "tolerance " << tol;
    }

    CLogCapture m_Log;
    CAlarmRecorder m_Alarm;
    CProduct m_Product;
    CCorrectionPar m_Par;
};

TEST_F(ProductTest, TheoreticalMarksAreOrderedByX)
{
    Dbxy m1;
    Dbxy m2;
    // The marks are kept ordered by X, so (5, 1) becomes mark 1.
    m_Product.SetTheoryMarkPt(Dbxy(10, 0), Dbxy(5, 1));
    m_Product.GetTheoryMarkPt(m1, m2);
    EXPECT_DOUBLE_EQ(m1.x, 5);
    m_Product.SetTheoryMarkPt(Dbxy(5, 0), Dbxy(5, 9));
    m_Product.GetTheoryMarkPt(m1, m2);
    EXPECT_DOUBLE_EQ(m1.y, 9) << "on equal X the second point is mark 1";
}

TEST_F(ProductTest, MeasuredMarksFillInTurnAndAThirdStartsOver)
{
    m_Par.m_RotateAdjust = 0.5;
    m_Product.SetTheoryMarkPt(Dbxy(0, 0), Dbxy(100, 0));
    // A measured point at (0, 0) counts as not measured, so mark 1 is still unset after it.
    m_Product.SetRealMarkPt(Dbxy(0, 0), m_Par);
    EXPECT_FALSE(m_Product.HasRealMarkPt1()) << "(0, 0) counts as not measured";
    m_Product.SetRealMarkPt(Dbxy(1, 1), m_Par);
    EXPECT_TRUE(m_Product.HasRealMarkPt1());
    EXPECT_TRUE(m_Log.HasLine("SetRealMarkPt1"));
    m_Product.SetRealMarkPt(Dbxy(100.5, 1), m_Par);
    EXPECT_TRUE(m_Log.HasLine("SetRealMarkPt2"));
    EXPECT_TRUE(m_Product.HasRealMarkPt2());
    // The offset is measured mark 1 minus theoretical mark 1: (1, 1) - (0, 0).
    ExpectNear(*m_Product.GetOffset(), Dbxy(1, 1), 1e-12);
    // Mark 2 got the fine adjustment: (101, 1), so theoretical mark 2 lands on (101, ~1).
    ExpectNear(m_Product.TheoryPtToRealPt(Dbxy(100, 0)), Dbxy(101, 1), 2e-3);
    // A third measurement starts a new pair. It becomes mark 1, clears mark 2 and resets the
    // offset to 0.
    m_Product.SetRealMarkPt(Dbxy(3, 3), m_Par);
    EXPECT_TRUE(m_Product.HasRealMarkPt1());
    EXPECT_FALSE(m_Product.HasRealMarkPt2());
    ExpectNear(*m_Product.GetOffset(), Dbxy(0, 0), 0);
}

TEST_F(ProductTest, AShiftedProductIsCorrectedByOffsetAndTheNudgedRotation)
{
    Measure({10, 0}, {110, 0}, {12, 3}, {112, 3});
    // The offset is (12, 3) - (10, 0) = (2, 3). Both spacings are 100, so the spacing error is 0.
    ExpectNear(*m_Product.GetOffset(), Dbxy(2, 3), 1e-12);
    // Both directions are horizontal, yet the expected angle is -atan(0.001 / 100). Mark 2, 100
    // units from mark 1, therefore lands 0.001 lower, at (112, 2.999).
    EXPECT_NEAR(m_Product.GetRotateAngle(), -std::atan(0.001 / 100), 1e-12);
    ExpectNear(m_Product.TheoryPtToRealPt(Dbxy(110, 0)), Dbxy(112, 2.999), 1e-8);
    ExpectNear(m_Product.TheoryPtToRealPt(Dbxy(10, 0)), Dbxy(12, 3), 1e-12);
    EXPECT_TRUE(m_Log.HasLine("[m_Offset.x] = [2.000000] ,[m_Offset.y] = [3.000000]"));
    EXPECT_TRUE(m_Log.HasLine("[Mark 间距误差] = [0.000000]"));
}

TEST_F(ProductTest, ARotatedProductMapsMarkTwoOntoTheMeasuredRay)
{
    // 0.3 degrees in radians; mark 2 is measured 100 units from (5, 7) along that direction.
    const double a = 0.3 * std::numbers::pi / 180.0;
    const Dbxy r2(5 + 100 * std::cos(a), 7 + 100 * std::sin(a));
    Measure({0, 0}, {100, 0}, {5, 7}, r2);
    const Dbxy mapped = m_Product.TheoryPtToRealPt(Dbxy(100, 0));
    EXPECT_NEAR(std::atan2(mapped.y - 7, mapped.x - 5), a, 1e-5);
    // The reported angle in degrees has the opposite sign to the measured turn.
    EXPECT_NEAR(m_Product.GetRotateAngleDeg(), -0.3, 1e-3);
}

// A vertical measured ray turns by the difference of both directions, not by a right angle.
TEST_F(ProductTest, AVerticalMeasuredRayGivesTheTrueRotation)
{
    const double spacing = std::sqrt(2.0) * 100;
    // The theoretical direction is 45 degrees and the measured direction is 90 degrees, so the
    // rotation is the difference, pi / 4.
    Measure({0, 0}, {100, 100}, {10, 10}, {10, 10 + spacing});
    EXPECT_NEAR(m_Product.GetRotateAngle(), std::numbers::pi / 4, 1e-12) << "not a right angle";
    ExpectNear(m_Product.TheoryPtToRealPt(Dbxy(100, 100)), Dbxy(10, 10 + spacing), 1e-9);
    // A measured direction pointing down is -90 degrees, and -90 - 45 gives -135 degrees, or -3 pi
    // / 4.
    Measure({0, 0}, {100, 100}, {10, 10}, {10, 10 - spacing});
    EXPECT_NEAR(m_Product.GetRotateAngle(), -3 * std::numbers::pi / 4, 1e-12);
    ExpectNear(m_Product.TheoryPtToRealPt(Dbxy(100, 100)), Dbxy(10, 10 - spacing), 1e-9);
}

TEST_F(ProductTest, ASpacingErrorBeyondTheLimitRaisesTheAlarm)
{
    m_Product.SetTheoryMarkPt(Dbxy(0, 0), Dbxy(100, 0));
    m_Product.SetRealMarkPt(Dbxy(1, 1), m_Par);
    // The measured spacing of 100.31 against 100 gives an error of 0.31, which is beyond the limit
    // this CCorrectionPar holds.
    const std::string text = ThrownText([&] { m_Product.SetRealMarkPt(Dbxy(101.31, 1), m_Par); });
    EXPECT_EQ(text, "Mark 间距误差超出范围,定位可能误判!");
    EXPECT_TRUE(m_Alarm.m_bAlarm);
    EXPECT_FALSE(m_Product.HasRealMarkPt1());
    Dbxy t1;
    Dbxy t2;
    m_Product.GetTheoryMarkPt(t1, t2);
    EXPECT_DOUBLE_EQ(t2.x, 100) << "the theoretical marks stay";
}

TEST_F(ProductTest, ASpacingErrorEqualToTheLimitPassesAndANegativeLimitCountsAsPositive)
{
    // The error of 100.5 - 100 = 0.5 equals the absolute value of the limit and passes.
    m_Par.m_MaxMarkDisDiff = -0.5;
    EXPECT_NO_THROW(Measure({0, 0}, {100, 0}, {1, 0}, {101.5, 0}));
    EXPECT_FALSE(m_Alarm.m_bAlarm);
}

// Coincident theoretical marks give no direction and no ratio: a spacing error, never inf or NaN.
TEST_F(ProductTest, CoincidentTheoreticalMarksFailAsASpacingError)
{
    // A wide limit and stretching on: the spacing error is still raised, and neither the angle nor
    // the stretch picks up a non-finite value.
    m_Par.m_MaxMarkDisDiff = 1000;
    m_Par.m_bStretch = true;
    m_Product.SetTheoryMarkPt(Dbxy(5, 5), Dbxy(5, 5));
    m_Product.SetRealMarkPt(Dbxy(1, 1), m_Par);
    const std::string text = ThrownText([&] { m_Product.SetRealMarkPt(Dbxy(1.2, 1), m_Par); });
    EXPECT_EQ(text, "Mark 间距误差超出范围,定位可能误判!");
    EXPECT_TRUE(m_Alarm.m_bAlarm);
    EXPECT_FALSE(m_Product.HasRealMarkPt1());
    EXPECT_TRUE(std::isfinite(m_Product.GetRotateAngle()));
    EXPECT_EQ(m_Product.GetStretchX().m_SizeDiff, 0.0);
}

TEST_F(ProductTest, StretchingScalesAboutTheBoxCentreAndLeavesNoSpacingError)
{
    m_Par.m_bStretch = true;
    m_Par.m_EnabledBox = DbRect(-10, 110, 20, -20);
    // The measured spacing is 100.2 against 100, a ratio of 1.002. The box is 120 wide and 40
    // high, so the size increments are 0.002 x 120 and 0.002 x 40.
    Measure({0, 0}, {100, 0}, {0, 0.5}, {100.2, 0.5});
    EXPECT_NEAR(m_Product.GetStretchX().m_SizeDiff, 0.002 * 120, 1e-12);
    EXPECT_NEAR(m_Product.GetStretchY().m_SizeDiff, 0.002 * 40, 1e-12);
    // The box centre is (50, 0). That point stays, and (110, 20) moves to 50 + 60 x 1.002 in X and
    // 20 x 1.002 in Y.
    PolylineList data{{Dbxy(50, 0), Dbxy(110, 20)}};
    m_Product.StretchData(data);
    ExpectNear(data[0][0], Dbxy(50, 0), 1e-12);
    ExpectNear(data[0][1], Dbxy(50 + 60 * 1.002, 20 * 1.002), 1e-9);
    EXPECT_TRUE(m_Log.HasLine("[拉伸比例x] = [1.002000]"));
    // The second run of the correction sees the stretched theoretical marks: no spacing error left.
    EXPECT_TRUE(m_Log.Lines().back().find("[Mark 间距误差] = [0.000000]") != std::string::npos);
}

TEST_F(ProductTest, StretchRecordsOfNoIncrementChangeNothing)
{
    Dbxy pt(3, 4);
    // A default CTransformPar holds no increment, so the point stays put.
    CProduct::StretchPt(pt, CTransformPar());
    ExpectNear(pt, Dbxy(3, 4), 0);
    PolylineList data{{Dbxy(3, 4)}};
    m_Product.StretchData(data);
    ExpectNear(data[0][0], Dbxy(3, 4), 0);
}

TEST_F(ProductTest, AnEmptyBoxStretchesAboutTheOrigin)
{
    m_Par.m_bStretch = true;
    // With no enabled box set, scaling is about (0, 0): (10, 10) becomes (10.02, 10.02).
    Measure({0, 0}, {100, 0}, {0, 0.5}, {100.2, 0.5});
    PolylineList data{{Dbxy(10, 10)}};
    m_Product.StretchData(data);
    ExpectNear(data[0][0], Dbxy(10 * 1.002, 10 * 1.002), 1e-9);
}

TEST_F(ProductTest, ABoxOfNoWidthDoesNotStretchThatAxis)
{
    m_Par.m_bStretch = true;
    // The box is 0 wide, so X is left alone while Y still scales by 1.002.
    m_Par.m_EnabledBox = DbRect(5, 5, 10, -10);
    Measure({0, 0}, {100, 0}, {0, 0.5}, {100.2, 0.5});
    PolylineList data{{Dbxy(10, 10)}};
    m_Product.StretchData(data);
    EXPECT_DOUBLE_EQ(data[0][0].x, 10);
    EXPECT_NEAR(data[0][0].y, 10 * 1.002, 1e-9);
}

TEST_F(ProductTest, TheThirdMarkGivesTheYRatio)
{
    m_Product.SetHasMark3(true);
    m_Product.SetTheoryMark3Pt(Dbxy(0, 50));
    // The Y ratio is the measured height of mark 3 above measured mark 1 over the theoretical
    // height. Here that is (50.5 - 0.001) / 50, while X stays at ratio 1.
    m_Product.SetRealMarkPt3(Dbxy(0, 50.5));
    Measure({0, 0}, {100, 0}, {0, 0.001}, {100, 0.001});
    Dbxy ratio;
    m_Product.GetStretchRatio(ratio);
    EXPECT_NEAR(ratio.x, 1.0, 1e-9);
    EXPECT_NEAR(ratio.y, 50.499 / 50.0, 1e-6);
}

TEST_F(ProductTest, PairwiseConversionSkipsPolylinesOfOtherLengths)
{
    Measure({0, 0}, {100, 0}, {1, 2}, {101, 2});
    const PolylineList src{{Dbxy(0, 0)}, {Dbxy(1, 1), Dbxy(2, 2)}};
    PolylineList dst{{Dbxy()}, {Dbxy()}};
    // The first polyline has matching lengths: (0, 0) plus the offset (1, 2) plus the extra (10,
    // 0) gives (11, 2). The second polyline has 2 source points but 1 destination point, so it is
    // logged and left alone.
    m_Product.TheoryDataToRealData(src, dst, Dbxy(10, 0));
    EXPECT_TRUE(m_Log.HasLine("SrcVec.size() != DecVec.size()"));
    ExpectNear(dst[0][0], Dbxy(11, 2), 1e-9);
    ExpectNear(dst[1][0], Dbxy(0, 0), 0);
    PolylineList wrong{{Dbxy()}};
    // A destination list of a different length from the source is left untouched.
    m_Product.TheoryDataToRealData(src, wrong, Dbxy());
    ExpectNear(wrong[0][0], Dbxy(0, 0), 0);
}

TEST_F(ProductTest, InPlaceConversionMatchesThePointByPointMap)
{
    const double a = 0.3 * std::numbers::pi / 180.0;
    Measure({0, 0}, {100, 0}, {5, 7}, {5 + 100 * std::cos(a), 7 + 100 * std::sin(a)});
    PolylineList data{{Dbxy(13, -4), Dbxy(50, 60)}};
    const Dbxy want0 = m_Product.TheoryPtToRealPt(data[0][0]) + Dbxy(1, 2);
    const Dbxy want1 = m_Product.TheoryPtToRealPt(data[0][1]) + Dbxy(1, 2);
    // In-place conversion must equal the point mapping plus the extra offset (1, 2) for each
    // point.
    m_Product.TheoryDataToRealData(data, Dbxy(1, 2));
    ExpectNear(data[0][0], want0, 1e-9);
    ExpectNear(data[0][1], want1, 1e-9);
    EXPECT_TRUE(m_Log.HasLine("CProduct::TheoryDataToRealData"));
}

TEST_F(ProductTest, LocatedFollowsTheMarksOfTheDrawingOrTheOption)
{
    m_Product.SetTheoryMarkPt(Dbxy(0, 0), Dbxy(100, 0));
    m_Product.SetRealMarkPt(Dbxy(1, 1), m_Par);
    // When the drawing has marks, both measured marks are needed to count as located. When it has
    // none, the second argument decides.
    EXPECT_FALSE(m_Product.IsLocated(true, true));
    m_Product.SetRealMarkPt(Dbxy(101, 1), m_Par);
    EXPECT_TRUE(m_Product.IsLocated(true, false));
    EXPECT_FALSE(m_Product.IsLocated(false, false)) << "no marks in the drawing: the option decides";
    EXPECT_TRUE(m_Product.IsLocated(false, true));
}

// The camera-catch command stores the marks on the runner's thread while the GUI clears every product's marks
// (a drawing move): a clear lands before or after a stored mark, never inside the correction of the second.
TEST_F(ProductTest, MarksStoredOnTheRunnerAndClearedByTheGuiNeverMixTwoMeasurements)
{
    m_Product.SetTheoryMarkPt(Dbxy(10, 0), Dbxy(110, 0));
    std::atomic<bool> bDone{false};
    // Clears the measured marks over and over with a varying number of yields, so the clears fall
    // at different points of the runner's work.
    std::thread gui([&] {
        for (int i = 0; !bDone; ++i) {
            m_Product.ClearRealMarkPt();
            for (int k = 0; k < i % 64; ++k)
                std::this_thread::yield();
        }
    });
    int spacingErrors = 0;
    for (int i = 0; i < 3000; ++i) {
        try {
            // Stores both marks in turn. If a clear lands in between, (112, 3) becomes mark 1 of a
            // new pair.
            m_Product.SetRealMarkPt(Dbxy(12, 3), m_Par);
            m_Product.SetRealMarkPt(Dbxy(112, 3), m_Par);
        } catch (const CExceptionMsg&) {
            ++spacingErrors;
        }
        // Theoretical mark 1 maps to one of three results: (12, 3) after a full pair, (10, 0)
        // after a clear, or (112, 3) when a clear split the two stores and 112 was taken as mark
        // 1.
        const Dbxy real = m_Product.TheoryPtToRealPt(Dbxy(10, 0));
        EXPECT_TRUE((real.x == 12 && real.y == 3) || (real.x == 10 && real.y == 0) || (real.x == 112 && real.y == 3))
            << real.x << ", " << real.y;
    }
    bDone = true;
    gui.join();
    EXPECT_EQ(spacingErrors, 0) << "a clear met a half-stored measurement";
    EXPECT_FALSE(m_Alarm.m_bAlarm);
}

}  // namespace
