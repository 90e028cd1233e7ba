// Distortion models, their inverses, the estimation from a calibration pattern and the correction of points.
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lvxtest;

TEST(RadialModel, LimitsAndRoundTrip)
{
    double x = -1, y = -1;
    // A k this small maps the point exactly onto itself, while k = 6 is refused and leaves the
    // outputs as they were.
    ASSERT_EQ(radial_trans(30, 40, 100, 100, 0.00005, 1, 0, 0, &x, &y), 1);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(30.0, 40.0));
    x = y = -1;
    EXPECT_EQ(radial_trans(30, 40, 100, 100, 6, 1, 0, 0, &x, &y), 0);
    EXPECT_EQ(x, -1);
    // For negative and positive k, radial_trans_T undoes radial_trans to within 1e-6, with centre
    // (95, 98), scale 1.1 and offsets (5, 2).
    for (double k : {-2.0, -0.3, 0.4, 3.0}) {
        for (auto [px, py] : {std::make_pair(110.0, 170.0), std::make_pair(90.0, 20.0), std::make_pair(140.0, 140.0)}) {
            SCOPED_TRACE(k);
            double fx = 0, fy = 0, bx = 0, by = 0;
            ASSERT_EQ(radial_trans(px, py, 95, 98, k, 1.1, 5, 2, &fx, &fy), 1);
            ASSERT_EQ(radial_trans_T(fx, fy, 95, 98, k, 1.1, 5, 2, &bx, &by), 1);
            EXPECT_NEAR(bx, px, 1e-6);
            EXPECT_NEAR(by, py, 1e-6);
        }
    }
}

TEST(RadialModel, PointsBesideTheCentreAreReflectedAboutTheirDiagonal)
{
    // On the column axis the point keeps its row and its column becomes 2u - x'.
    const double k = 2, s = 1, K = k / 100000;
    double x = 0, y = 0;
    ASSERT_EQ(radial_trans(100 + 50, 100, 100, 100, k, s, 0, 0, &x, &y), 1);
    // With K = 2e-5, 50·50·K = 0.05. So plain = 50 / 1.05 ≈ 47.62 and u = 50 / 1.1 ≈ 45.45, which
    // gives x ≈ 100 + 43.29.
    const double plain = 50 / (50 * 50 * K + 1);
    const double u = 50 / (2 * 50 * 50 * K + 1);
    EXPECT_NEAR(x - 100, 2 * u - plain, 1e-6);
    EXPECT_NEAR(y, 100, 1e-6);
}

TEST(ShearAndTrapezoid, LimitsAndInverses)
{
    double x = -1, y = -1;
    ASSERT_EQ(paral_trans(30, 40, 0, 0, 0, 0.3, 0, 0, &x, &y), 1);  // only a1 is tested
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(30.0, 40.0));
    // A first angle of 0.9 is refused, while 0.2 and 0.1 below pass and paral_trans_T brings (130,
    // 70) back to within 1e-9.
    EXPECT_EQ(paral_trans(30, 40, 0, 0, 0.9, 0, 0, 0, &x, &y), 0);
    double fx = 0, fy = 0, bx = 0, by = 0;
    ASSERT_EQ(paral_trans(130, 70, 100, 100, 0.2, 0.1, 3, 4, &fx, &fy), 1);
    ASSERT_EQ(paral_trans_T(fx, fy, 100, 100, 0.2, 0.1, 3, 4, &bx, &by), 1);
    EXPECT_NEAR(bx, 130, 1e-9);
    EXPECT_NEAR(by, 70, 1e-9);
    x = y = -1;
    // Trapezoid angles 0.5 and 0.9 are refused without writing the outputs; angles of ±0.00001
    // give the point back exactly.
    EXPECT_EQ(trap_trans(30, 40, 0, 0, 0.5, 0.9, 400, 0, 0, &x, &y), 0);
    EXPECT_EQ(x, -1);
    ASSERT_EQ(trap_trans(30, 40, 0, 0, 0.00001, -0.00001, 400, 0, 0, &x, &y), 1);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(30.0, 40.0));
    ASSERT_EQ(trap_trans(150, 60, 100, 100, 0.1, 0.05, 400, 0, 0, &fx, &fy), 1);
    // Real angles must move (150, 60) by more than a tenth of a pixel.
    EXPECT_GT(std::hypot(fx - 150, fy - 60), 0.1);
    ASSERT_EQ(trap_trans_T(150, 60, 100, 100, 0.1, 0.05, 400, 0, 0, &bx, &by), 1);
    double ex = 0, ey = 0;
    // CrdRadialDistCrt2 maps (100, 0) with parameters 1 and 1 to (50, 0), and refuses 6 by
    // returning 0.
    CrdRadialDistCrt2(100, 0, 1, 1, &ex, &ey);
    EXPECT_NEAR(ex, 50, 1e-9);
    EXPECT_EQ(ey, 0);
    EXPECT_EQ(CrdRadialDistCrt2(100, 0, 6, 1, &ex, &ey), 0);
}

TEST(AutoParEst, SquarePatternNeedsNoCorrection)
{
    // Marks 100 apart: C at the centre, N S W E at 100, corners at 100 sqrt(2).
    const double a = 100, d = 100 * std::sqrt(2.0);
    DistortionParams p{};
    ASSERT_EQ(auto_par_est(&p, d, d, d, d, a, a, a, a, a, a, 0, a, a, a, 0, a, 0, 0), 1);
    EXPECT_NEAR(p.m_TrapAngle1, 0, 1e-9);
    EXPECT_NEAR(p.m_TrapAngle2, 0, 1e-9);
    EXPECT_EQ(p.m_ShearAngle, 0);
    EXPECT_EQ(p.m_ShearRotation, 0);
    EXPECT_EQ(p.m_ScaleX, 1.0);
    EXPECT_NEAR(p.m_ScaleY, 1.0, 1e-5);
    // Unlike the angles and scales, the distance is not neutral: it comes out at 350 or more for
    // this pattern.
    EXPECT_GE(p.m_TrapDistance, 350);
}

TEST(CoordinateCorrect, NeutralParametersKeepThePoint)
{
    DistortionParams p{};
    // Starting from a zero-filled struct, setting the trapezoid distance and the three scales is
    // enough for the point to come back exactly.
    p.m_TrapDistance = 400;
    p.m_RadialScale = 1;
    p.m_ScaleX = p.m_ScaleY = 1;
    double row = 0, col = 0;
    ASSERT_EQ(coordinate_correct(&row, &col, 123.5, 77.25, &p, 200, 200, 3, 4), 1);
    EXPECT_EQ(row, 123.5);
    EXPECT_EQ(col, 77.25);
}

TEST(CoordinateCorrect, ChainsEveryStepOnTheResultOfTheOneBefore)
{
    DistortionParams p{};
    p.m_TrapAngle1 = 0.05;
    p.m_TrapAngle2 = -0.03;
    p.m_TrapDistance = 400;
    p.m_RadialK = -0.2;
    p.m_RadialScale = 1.1;
    p.m_ShearAngle = 0.02;
    p.m_ShearRotation = 0;
    p.m_ScaleX = 1;
    p.m_ScaleY = 1.05;
    // coordinate_correct takes row and column and the centre as (cy, cx), while the single
    // transforms take x, the column, first.
    const double cy = 200, cx = 210, ox = 3, oy = 4, row = 150, col = 260;
    // The row is scaled about cy first: (150 - 200)·1.05 + 200 = 147.5, and ScaleX = 1 leaves the
    // column at 260. Trapezoid, radial and shear then each act on the previous output.
    double expRow = (row - cy) * 1.05 + cy;
    double expCol = col;
    double x = 0, y = 0;
    ASSERT_EQ(trap_trans(expCol, expRow, cx, cy, 0.05, -0.03, 400, 3, 4, &x, &y), 1);
    ASSERT_EQ(radial_trans(x, y, cx, cy, -0.2, 1.1, 3, 4, &expCol, &expRow), 1);
    ASSERT_EQ(paral_trans(expCol, expRow, cx, cy, 0.02, 0, 3, 4, &x, &y), 1);
    double outRow = 0, outCol = 0;
    coordinate_correct(&outRow, &outCol, row, col, &p, cy, cx, ox, oy);
    EXPECT_NEAR(outRow, y, 1e-9);
    EXPECT_NEAR(outCol, x, 1e-9);
}

TEST(ImageRadialDist, GrowsForNegativeKAndCopiesOnlyWhatExists)
{
    std::vector<unsigned char> pixels(40 * 30);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(1 + i % 200);
    auto image = GreyImage(40, 30, pixels);
    COut<CImg> same;
    // k = 0.5 keeps the 40 by 30 size and every pixel up to the last one.
    ASSERT_EQ(ImageRadialDist(image.get(), &same, 0.5, 0, 0, 0), 1);
    EXPECT_EQ(same->GetWidth(), 40);
    EXPECT_EQ(same->GetHeight(), 30);
    EXPECT_EQ(same->GetRowPtr(29)[39], pixels[29 * 40 + 39]);
    COut<CImg> grown;
    // k = -3 enlarges the result; the source keeps its place at the top-left and the new area is
    // 0.
    ASSERT_EQ(ImageRadialDist(image.get(), &grown, -3, 0, 0, 0), 1);
    ASSERT_GT(grown->GetWidth(), 40);
    ASSERT_GT(grown->GetHeight(), 30);
    EXPECT_EQ(grown->GetRowPtr(0)[0], pixels[0]);
    EXPECT_EQ(grown->GetRowPtr(29)[39], pixels[29 * 40 + 39]);
    EXPECT_EQ(grown->GetRowPtr(29)[40], 0);  // beyond the source
    EXPECT_EQ(grown->GetRowPtr(30)[0], 0);
    COut<CImg> single;
    // With the last argument at 1 the result still grows.
    ASSERT_EQ(ImageRadialDist(image.get(), &single, -3, 0, 0, 1), 1);
    EXPECT_GT(single->GetWidth(), 40);
    COut<CImg> refused;
    EXPECT_EQ(ImageRadialDist(image.get(), &refused, -6, 0, 0, 0), 0);  // the extents collapse to nothing
    EXPECT_EQ(refused.p, nullptr);
}
