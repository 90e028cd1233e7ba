// Contours, their generators and shape models made from them.
#include "lumivex.h"
#include "scenes.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// A truncated pi; every check built on it compares with a tolerance, such as the 1-pixel margin on
// the turned rectangle.
constexpr double kPi = 3.1415926;

// getPoints reports pointers and a count rather than a container, so these (x, y) pairs give the
// tests something to compare by value.
std::vector<std::pair<float, float>> PointsOf(CExtxld& c)
{
    float* x = nullptr;
    float* y = nullptr;
    int n = 0;
    c.getPoints(x, y, n);
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(x[i], y[i]);
    return out;
}

}  // namespace

TEST(Contours, GrowthAndOwnCopies)
{
    CExtxld c;
    // A non-null pointer and a negative count to start with show that an empty contour overwrites
    // both outputs, with a null pointer and a count of 0.
    float* x = reinterpret_cast<float*>(1);
    float* y = nullptr;
    int n = -1;
    c.getPoints(x, y, n);
    EXPECT_EQ(nullptr, x);
    EXPECT_EQ(0, n);
    // 101 points are read back in order, so point 99 must be (99, -99).
    for (int i = 0; i < 101; ++i)
        c.addPoint(static_cast<float>(i), static_cast<float>(-i));
    const auto points = PointsOf(c);
    ASSERT_EQ(101u, points.size());
    EXPECT_EQ(std::make_pair(99.0f, -99.0f), points[99]);
    CExtxld copy(c);
    CExtxld assigned;
    assigned = c;
    // Adding a point to c after copying shows that the copies do not share c's storage: copy still
    // reports 101 points and assigned stays equal to it.
    c.addPoint(5, 5);
    float* cx = nullptr;
    float* ax = nullptr;
    copy.getPoints(cx, y, n);
    EXPECT_EQ(101, n);
    assigned.getPoints(ax, y, n);
    // The two copies hold different point buffers yet equal points.
    EXPECT_NE(cx, ax);
    EXPECT_EQ(PointsOf(copy), PointsOf(assigned));
}

TEST(Contours, RectangleAndEllipseTurnCounterClockwise)
{
    CExtxld rect;
    ASSERT_EQ(1, gen_rectangle2_contour_xld(&rect, 100, 200, 0, 30, 10));
    // At angle 0 the half-lengths 30 and 10 span columns 170 to 230 and rows 90 to 110. The
    // outline starts at the corner with the smallest column and row and repeats it at the end to
    // close.
    const std::vector<std::pair<float, float>> expected = {{170, 90}, {230, 90}, {230, 110}, {170, 110}, {170, 90}};
    EXPECT_EQ(expected, PointsOf(rect));
    // Turned by +90 degrees the axis of length1 points up on the screen.
    CExtxld up;
    gen_rectangle2_contour_xld(&up, 100, 200, kPi / 2, 30, 10);
    const auto p = PointsOf(up);
    EXPECT_NEAR(70, p[1].second, 1.0);  // the second corner lies length1 above the centre
    // The first corner lies length1 below the centre, at 100 + 30; the tolerance absorbs the
    // truncated pi.
    EXPECT_NEAR(130, p[0].second, 1.0);

    CExtxld ellipse;
    ASSERT_EQ(1, gen_ellipse_contour_xld(&ellipse, 50, 60, kPi / 6, 40, 20));
    const auto e = PointsOf(ellipse);
    // 181 points, with the last repeating the first.
    ASSERT_EQ(181u, e.size());
    EXPECT_EQ(e.front(), e.back());
    // The first point lies 20 from the centre along 30 degrees: column 60 + 17.32, row 50 - 10.
    // The row falls as the angle grows because rows count downwards.
    EXPECT_NEAR(60 + 20 * std::cos(kPi / 6), e.front().first, 1e-4);
    EXPECT_NEAR(50 - 20 * std::sin(kPi / 6), e.front().second, 1e-4);
}

TEST(ContourModels, SquareResamplingHeaderBytesAndRefusals)
{
    CExtxld square;
    for (auto [x, y] : {std::pair{0, 0}, {200, 0}, {200, 200}, {0, 200}, {0, 0}})
        square.addPoint(static_cast<float>(x), static_cast<float>(y));
    CExtShapeMode* raw = nullptr;
    ASSERT_EQ(1, create_scaled_shape_model_xld(&square, &raw, 2, -5, 5, 1, 1));
    std::unique_ptr<CExtShapeMode> model(raw);
    EXPECT_EQ(2, model->GetKind());
    EXPECT_EQ(1, model->GetUserData());
    int high = 0, low = 0;
    model->GetContrast(&high, &low);
    EXPECT_EQ(100, high);
    int count = 0;
    float* xs = nullptr;
    float* ys = nullptr;
    model->GetXldPoints(&count, &xs, &ys);
    ASSERT_EQ(5, count);
    EXPECT_EQ(200, xs[1]);

    lvxtest::CTempDir dir;
    const std::string path = dir.File("square.shm");
    ASSERT_EQ(1, model->SaveToFile(path.c_str()));
    const auto bytes = lvxtest::ReadBytes(path);
    // Compared as fixed bytes, the first eight pin the start of the file format.
    const std::vector<unsigned char> head = {0x73, 0x6D, 0x01, 0x02, 0x05, 0, 0, 0};
    EXPECT_EQ(head, std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8));
    // 8 header bytes plus 8 bytes for each of the square's 5 points make 48 bytes before the
    // integer fields.
    const size_t ints = 8 + 40;
    EXPECT_EQ(203u, lvxtest::U32At(bytes, ints + 8));        // col_max = 200 + 3
    EXPECT_EQ(0x42C80000u, lvxtest::U32At(bytes, ints + 32));  // high threshold 100
    // Level 0 starts after 32 + 28 + 1 bytes, a 204 by 204 byte grid and 4 more bytes. The grid
    // spans 0 to 203, the maximum 200 plus 3, inclusive.
    const size_t level0 = ints + 32 + 28 + 1 + 204 * 204 + 4;
    // 60 points at level 0, 48 at level 1; the first and the last do not become model points.
    EXPECT_EQ(58u, lvxtest::U32At(bytes, level0 + 8));
    const uint32_t A = lvxtest::U32At(bytes, level0), S = lvxtest::U32At(bytes, level0 + 4);
    // Level 1 starts after the 12 bytes of level 0's three counts and 16 bytes for each of the A
    // times S entries. Then come 48 bytes for each of its 58 points in every entry, 4 bytes per A
    // and per S, and 12 more.
    const size_t level1 = level0 + 12 + A * S * 16 + A * S * 58 * 48 + 4 * A + 4 * S + 12;
    EXPECT_EQ(46u, lvxtest::U32At(bytes, level1 + 8));
    EXPECT_EQ(1u, lvxtest::U32At(bytes, bytes.size() - 4));
    std::unique_ptr<CExtShapeMode> loaded(CExtShapeMode::CreateShapeModeFromFile(path.c_str()));
    ASSERT_TRUE(loaded);
    const std::string again = dir.File("again.shm");
    loaded->SaveToFile(again.c_str());
    // Loading and saving again reproduces every byte, so the reader consumes exactly the fields
    // the writer emits.
    EXPECT_EQ(bytes, lvxtest::ReadBytes(again));

    CExtShapeMode* none = nullptr;
    // A reversed angle range (5 to -5) and a reversed scale range (1.2 to 1.0) are both refused.
    EXPECT_EQ(0, create_scaled_shape_model_xld(&square, &none, 2, 5, -5, 1, 1));
    EXPECT_EQ(0, create_scaled_shape_model_xld(&square, &none, 2, -5, 5, 1.2f, 1.0f));
    CExtxld one;
    one.addPoint(1, 1);
    // A single point cannot make a model; across all three refusals the output pointer stays null.
    EXPECT_EQ(0, create_scaled_shape_model_xld(&one, &none, 2, -5, 5, 1, 1));
    EXPECT_EQ(nullptr, none);
}

TEST(ContourModels, FindsADarkRectangleAndItsShift)
{
    CExtxld rect;
    gen_rectangle2_contour_xld(&rect, 100, 100, 0, 60, 35);
    CExtShapeMode* raw = nullptr;
    // The contour's half-lengths 60 and 35 match the dark box that render draws, grey 50 on 210.
    ASSERT_EQ(1, create_scaled_shape_model_xld(&rect, &raw, 3, -20, 20, 1, 1));
    std::unique_ptr<CExtShapeMode> model(raw);
    auto render = [](double row, double col, double angle) {
        return lvxtest::RenderImage(300, 340, [=](double x, double y) {
            const double u = std::cos(angle) * (x - col) - std::sin(angle) * (y - row);
            const double v = std::sin(angle) * (x - col) + std::cos(angle) * (y - row);
            return std::fabs(u) < 60 && std::fabs(v) < 35 ? 50.0 : 210.0;
        });
    };
    double r1 = 0, c1 = 0, a1 = 0, s1 = 0, q1 = 0, r2 = 0, c2 = 0, a2 = 0, s2 = 0, q2 = 0;
    // Both scenes turn the box by 8 degrees and differ only by a shift of 20 rows and 30 columns,
    // which the found poses must reproduce.
    auto first = render(150, 160, 8 * kPi / 180);
    auto second = render(170, 190, 8 * kPi / 180);
    find_scaled_shape_model(first.get(), model.get(), 3, &r1, &c1, &a1, &s1, &q1, 0.6, 0, 2);
    find_scaled_shape_model(second.get(), model.get(), 3, &r2, &c2, &a2, &s2, &q2, 0.6, 0, 2);
    EXPECT_GT(q1, 0.7);
    EXPECT_NEAR(8 * kPi / 180, a1, 0.02);
    EXPECT_NEAR(a1, a2, 1e-6);
    EXPECT_NEAR(20, r2 - r1, 0.5);
    EXPECT_NEAR(30, c2 - c1, 0.5);
}

TEST(ContourModels, NormalsAcrossTheNegativeXAxisKeepTheirSide)
{
    // A zigzag heading left: its segments alternate between angles just below +pi and just above -pi. Averaging
    // the angles themselves would turn the normal by half a turn; it must match a straight line heading left,
    // whose gradient points down (+200 rows).
    CExtxld zigzag;
    const int n = 62;
    for (int i = 0; i < n; ++i)
        zigzag.addPoint(static_cast<float>(400 - 5 * i), static_cast<float>(100 + i % 2));
    CExtShapeMode* raw = nullptr;
    // These arguments leave the first two level-0 values at 1 (checked below), so the first
    // point's record sits at a fixed offset.
    ASSERT_EQ(1, create_scaled_shape_model_xld(&zigzag, &raw, 1, 0, 0, 1, 1));
    std::unique_ptr<CExtShapeMode> model(raw);
    lvxtest::CTempDir dir;
    const std::string path = dir.File("zigzag.shm");
    ASSERT_EQ(1, model->SaveToFile(path.c_str()));
    const auto bytes = lvxtest::ReadBytes(path);
    // The grid covers rows 100 to 101 + 3 and columns 95 to 400 + 3, the same maximum-plus-3 rule
    // as the square's 0 to 203.
    const size_t rows = 101 + 3 - 100 + 1;
    const size_t cols = 403 - 95 + 1;
    const size_t level0 = 8 + 8 * n + 32 + 28 + 1 + rows * cols + 4;
    ASSERT_EQ(1u, lvxtest::U32At(bytes, level0));
    ASSERT_EQ(1u, lvxtest::U32At(bytes, level0 + 4));
    ASSERT_GT(lvxtest::U32At(bytes, level0 + 8), 10u);
    // The first point follows 12 bytes of counts and one 16-byte block; its gradient is two
    // doubles at +8 and +16.
    const size_t point0 = level0 + 12 + 16;
    double gx, gy;
    std::memcpy(&gx, bytes.data() + point0 + 8, sizeof gx);
    std::memcpy(&gy, bytes.data() + point0 + 16, sizeof gy);
    EXPECT_NEAR(0, gx, 1e-3);
    EXPECT_NEAR(200, gy, 1e-3);
}
