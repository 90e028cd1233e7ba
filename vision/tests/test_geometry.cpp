// Geometry values, line operators, matrices and the point-pair estimation.
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lvxtest;

TEST(GeometryValues, PointsRectanglesAndCorners)
{
    EXPECT_EQ(CPoint2D(3, 4) == CPoint2D(3, 4), 1);
    EXPECT_EQ(CPoint2D(3, 4) == CPoint2D(4, 3), 0);
    // NaN never compares equal, so two points holding NaN are unequal even with identical values.
    EXPECT_EQ(Point2F(NAN, 1) == Point2F(NAN, 1), 0);
    // With corners given in reverse order (right 2 before left 5, bottom 4 before top 9), width
    // and height still come out positive: 3 and 5.
    const CRectangle1 r(5, 9, 2, 4);
    EXPECT_EQ(r.Width(), 3);
    EXPECT_EQ(r.Height(), 5);
    EXPECT_EQ(r.IsEmpty(), 0);
    // A rectangle one column wide spanning rows 1..6 is not empty. A rectangle whose two corners
    // coincide is.
    EXPECT_EQ(CRectangle1(1, 1, 1, 6).IsEmpty(), 0);
    EXPECT_EQ(CRectangle1(2, 2, 2, 2).IsEmpty(), 1);
    const CRectangle2 r2(CPoint2D(10, 10), 4, 2, 0);
    // Around (10, 10) with length 4 and width 2 at angle 0, the corners span 8..12 in x and 9..11
    // in y. They start top-left and go clockwise on the screen.
    EXPECT_EQ(r2.Point1() == CPoint2D(8, 9), 1);
    EXPECT_EQ(r2.Point2() == CPoint2D(12, 9), 1);
    EXPECT_EQ(r2.Point3() == CPoint2D(12, 11), 1);
    EXPECT_EQ(r2.Point4() == CPoint2D(8, 11), 1);
    EXPECT_EQ(r2.IsEmpty(), 0);
    const CEllipse e(CPoint2D(10, 10), 4, 2, 0);
    // An ellipse with the same centre, axes and angle shares the rectangle's corners.
    EXPECT_EQ(e.Point3() == r2.Point3(), 1);
    EXPECT_DOUBLE_EQ(e.Ra(), 4);
}

TEST(LineOperators, DirectionsAndAngles)
{
    struct Case {
        double x1, y1, x2, y2;
        int result;
        double angle;
    };
    // angle_lx measures against the x axis with y flipped: (0, -5), upwards on the screen, gives
    // +pi/2, and (0, 5) gives -pi/2. A zero-length line returns 0 and leaves the output at its
    // previous value, 42.
    const Case cases[] = {{0, 0, 10, 0, 1, 0},          {0, 0, 0, -5, 1, 1.5707963},
                          {0, 0, -10, 0, 1, 3.1415926}, {0, 0, 0, 5, 1, -1.5707963},
                          {0, 0, 0, 0, 0, 42}};
    for (const Case& c : cases) {
        double angle = 42;
        EXPECT_EQ(angle_lx(c.x1, c.y1, c.x2, c.y2, &angle), c.result);
        EXPECT_NEAR(angle, c.angle, 1e-9);
    }
    double angle = 0;
    // From a line pointing at 3 radians to one at -3 radians.
    ASSERT_EQ(angle_ll(0, 0, std::cos(3.0), -std::sin(3.0), 0, 0, std::cos(-3.0), -std::sin(-3.0), &angle), 1);
    // Going from direction 3 to direction -3 is a raw difference of -6 radians. angle_ll adds 2 pi
    // to bring it near zero, giving about 0.283.
    EXPECT_NEAR(angle, -6 + 6.2831852, 1e-6);
}

TEST(LineOperators, CrossingsDistancesAndFeet)
{
    double x = -1, y = -1;
    // The line along y = 0 and the line along x = 5 cross at (5, 0).
    ASSERT_EQ(cross_ll(0, 0, 10, 0, 5, -3, 5, 7, &x, &y), 1);
    EXPECT_NEAR(x, 5, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    // Slopes 1 and 1.01 are not parallel: they meet at the origin.
    ASSERT_EQ(cross_ll(-1, -1, 1, 1, -1, -1.01, 1, 1.01, &x, &y), 1);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
    x = y = 99;
    // Parallel lines (both of slope 1) and a line whose two points coincide both return 0 and
    // leave the outputs at 99.
    EXPECT_EQ(cross_ll(0, 0, 1, 1, 0, 1, 1, 2, &x, &y), 0);
    EXPECT_EQ(cross_ll(0, 0, 0, 0, 0, 1, 1, 2, &x, &y), 0);
    EXPECT_EQ(x, 99);
    EXPECT_NEAR(distance_pl(0, 0, 10, 0, 5, 3), 3, 1e-6);
    // For a zero-length line, distance_pl returns 0 rather than dividing by zero.
    EXPECT_EQ(distance_pl(0, 0, 10, 0, 0, 0), 0);
    EXPECT_FLOAT_EQ(distance_pp(0, 0, 3, 4), 5);
    double fx = 0, fy = 0;
    // The foot of the perpendicular from (5, 3) onto the x axis is (5, 0). Mirroring across the
    // line y = x swaps the coordinates, so (5, 3) becomes (3, 5).
    projection_pl(5, 3, 0, 0, 10, 0, &fx, &fy);
    EXPECT_NEAR(fx, 5, 1e-6);
    EXPECT_NEAR(fy, 0, 1e-6);
    mirror_pl(5, 3, 0, 0, 10, 10, &fx, &fy);
    EXPECT_NEAR(fx, 3, 1e-6);
    EXPECT_NEAR(fy, 5, 1e-6);
}

TEST(Matrices, TranslateScaleRotateCompose)
{
    float m[9];
    hom_mat2d_identity(m);
    const float five = 5, seven = 7;
    float t[9];
    // The matrix is row-major 3 x 3 and acts on (row, column, 1). The first amount (5) goes to the
    // column offset and the second (7) to the row offset.
    hom_mat2d_translate(m, &five, &seven, t);
    EXPECT_EQ(t[2], 7);  // rows
    EXPECT_EQ(t[5], 5);  // columns
    const float quarter = static_cast<float>(1.5707963), col = 10, row = 20;
    float r[9];
    hom_mat2d_rotate(m, &quarter, &col, &row, r);
    // The centre stays; a point one column to the right turns up (row - 1) on the screen.
    EXPECT_NEAR(r[0] * 20 + r[1] * 10 + r[2], 20, 1e-4);
    EXPECT_NEAR(r[3] * 20 + r[4] * 10 + r[5], 10, 1e-4);
    EXPECT_NEAR(r[0] * 20 + r[1] * 11 + r[2], 19, 1e-4);
    EXPECT_NEAR(r[3] * 20 + r[4] * 11 + r[5], 10, 1e-4);
    const float two = 2, half = 0.5f;
    float s[9];
    hom_mat2d_scale(m, &two, &half, &col, &row, s);
    EXPECT_NEAR(s[0] * 21 + s[2], 22, 1e-5);   // row 21 is 1 below row 20: 2 below after scaling
    EXPECT_NEAR(s[4] * 14 + s[5], 12, 1e-5);   // column 14 is 4 right of 10: 2 after scaling
}

TEST(Matrices, RigidTurnsTheFirstDirectionIntoTheSecond)
{
    float m[9];
    // Direction 0 (right) at (row 5, col 5) becomes direction pi/2 (up) at (row 50, col 30).
    ASSERT_EQ(vector_angle_to_rigid(5, 5, 0, 50, 30, static_cast<float>(1.5707963), m), 1);
    auto map = [&](float row, float col) {
        return std::make_pair(m[0] * row + m[1] * col + m[2], m[3] * row + m[4] * col + m[5]);
    };
    auto [r0, c0] = map(5, 5);
    EXPECT_NEAR(r0, 50, 1e-4);
    EXPECT_NEAR(c0, 30, 1e-4);
    auto [r1, c1] = map(5, 6);  // one step along the first direction
    EXPECT_NEAR(r1, 49, 1e-4);
    EXPECT_NEAR(c1, 30, 1e-4);
}

TEST(CameraParEst, RecoversTheParametersOfExactPairs)
{
    const float angle = 0.3f, su = 1.5f, sv = 0.8f, tx = 10, ty = -4;
    std::vector<double> u, v, X, Y;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            float x = 0, y = 0;
            // Each grid point (u, v) is mapped with rotation 0.3, scales 1.5 and 0.8 and shift
            // (10, -4). camera_par_est must recover all five values from the 20 point pairs.
            affine_trans_point_2d(static_cast<float>(i * 20), static_cast<float>(j * 15 + i), &angle, &su, &sv, &tx,
                                  &ty, &x, &y);
            u.push_back(i * 20);
            v.push_back(j * 15 + i);
            X.push_back(x);
            Y.push_back(y);
        }
    const int n = static_cast<int>(u.size());
    float a = 0, s1 = 0, s2 = 0, t1 = 0, t2 = 0;
    ASSERT_EQ(camera_par_est(u.data(), v.data(), X.data(), Y.data(), &n, &a, &s1, &s2, &t1, &t2), 1);
    EXPECT_NEAR(a, angle, 1e-4);
    EXPECT_NEAR(s1, su, 1e-4);
    EXPECT_NEAR(s2, sv, 1e-4);
    EXPECT_NEAR(t1, tx, 1e-2);
    EXPECT_NEAR(t2, ty, 1e-2);
    const int two = 2;
    float untouched = 77;
    // Two pairs are too few: the call returns 0 and the angle output keeps 77.
    EXPECT_EQ(camera_par_est(u.data(), v.data(), X.data(), Y.data(), &two, &untouched, &s1, &s2, &t1, &t2), 0);
    EXPECT_EQ(untouched, 77);
    const std::vector<double> same(5, 3.0);
    const int five = 5;
    // If every u is 3, the pairs cannot determine the parameters, and the call returns 0.
    EXPECT_EQ(camera_par_est(same.data(), v.data(), X.data(), Y.data(), &five, &untouched, &s1, &s2, &t1, &t2), 0);
    // Both functions take no arguments and return 1.
    EXPECT_EQ(find_shape_mode(), 1);
    EXPECT_EQ(gen_circle(), 1);
}
