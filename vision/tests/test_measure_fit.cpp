// Edge measuring, fits, shape features and calibration mark centres.
#include "lumivex.h"
#include "testutil.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace {

// The function takes the height before the width, the same order CreateFromGrayBuffer receives,
// while value receives (x, y) sample positions.
std::unique_ptr<CImg> Render(int height, int width, const std::function<double(double, double)>& value)
{
    // Each pixel is the mean of 8 x 8 samples inside it (pixel x covers x - 0.5 .. x + 0.5).
    std::vector<unsigned char> buffer(static_cast<size_t>(height) * width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int i = 0; i < 8; ++i)
                for (int j = 0; j < 8; ++j)
                    sum += value(x - 0.5 + (j + 0.5) / 8, y - 0.5 + (i + 0.5) / 8);
            // Rounding to nearest keeps constant values exact, so a step edge gives an
            // intermediate grey only in pixels it crosses.
            buffer[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(std::lround(sum / 64));
        }
    std::unique_ptr<CImg> image(create_image(nullptr));
    image->CreateFromGrayBuffer(buffer.data(), height, width);
    return image;
}

// Edges owns the four arrays the measure functions allocate with new[] and frees them with
// delete[]. n starts at -1, so a test can tell whether a call wrote the count.
struct Edges {
    int n = -1;
    float* x = nullptr;
    float* y = nullptr;
    float* amplitude = nullptr;
    float* distance = nullptr;
    ~Edges()
    {
        delete[] x;
        delete[] y;
        delete[] amplitude;
        delete[] distance;
    }
};

// The MeasureProfile only points into the three vectors, so they must outlive it and hold at least
// as many samples as the profile needs.
struct Profile {
    explicit Profile(int capacity) : xs(capacity), ys(capacity), values(capacity)
    {
        m = MeasureProfile{};
        m.sampleX = xs.data();
        m.sampleY = ys.data();
        m.profile = values.data();
    }
    std::vector<float> xs, ys, values;
    MeasureProfile m;
};

}  // namespace

TEST(Measure, SubPixelStepsInBothDirectionsAndPolarity)
{
    // Edges blurred like a camera's (a Gaussian of sigma 0.8 pixel).
    auto blurred = [](double d, double dark, double bright) {
        // At d = 0 the value lies halfway between dark and bright, so the edge sits exactly at the
        // shifted position, x = 40.3.
        return dark + (bright - dark) * 0.5 * (1 + std::erf(d / (0.8 * std::sqrt(2.0))));
    };
    auto image = Render(60, 100, [&](double x, double) { return blurred(x - 40.3, 40, 210); });
    Edges e;
    // The profile crosses the step once. Exactly one edge is expected, at sub-pixel x 40.3 on row
    // 30, and the first edge's distance is 0.
    ASSERT_EQ(1, measure(image.get(), 1.0f, 20, 45, 30, 0, 30, 1, 0, &e.n, &e.x, &e.y, &e.amplitude, &e.distance));
    ASSERT_EQ(1, e.n);
    EXPECT_NEAR(40.3, e.x[0], 0.05);
    EXPECT_NEAR(30.0, e.y[0], 1e-4);
    EXPECT_GT(e.amplitude[0], 0);
    EXPECT_EQ(0.0f, e.distance[0]);

    // Pointing left (phi = pi) the same step is falling; transition 1 finds nothing, 2 finds it.
    Edges rising, falling;
    ASSERT_EQ(1, measure1(image.get(), 1.0f, 20, 60, 30, 20, 30, 1, 1, 0, &rising.n, &rising.x, &rising.y,
                          &rising.amplitude, &rising.distance));
    EXPECT_EQ(0, rising.n);
    ASSERT_EQ(1, measure1(image.get(), 1.0f, 20, 60, 30, 20, 30, 1, 2, 0, &falling.n, &falling.x, &falling.y,
                          &falling.amplitude, &falling.distance));
    ASSERT_EQ(1, falling.n);
    EXPECT_NEAR(40.3, falling.x[0], 0.05);

    // phi = pi / 2 runs upwards (counter-clockwise): dark below, bright above is rising.
    auto vertical = Render(80, 40, [&](double, double y) { return blurred(y - 35.6, 220, 30); });
    Edges up;
    ASSERT_EQ(1, measure(vertical.get(), 1.0f, 20, 20, 40, 1.5707963, 30, 3, 0, &up.n, &up.x, &up.y, &up.amplitude,
                         &up.distance));
    ASSERT_EQ(1, up.n);
    EXPECT_NEAR(35.6, up.y[0], 0.05);
    EXPECT_GT(up.amplitude[0], 0);
}

TEST(Measure, ProfileLengthsAndRefusals)
{
    auto image = Render(40, 40, [](double x, double) { return x * 4; });
    Edges e;
    // Refused calls return 0 without writing outputs: n stays -1 and the arrays stay null.
    EXPECT_EQ(0, measure1(image.get(), 1, 10, 10, 10, 12, 11, 1, 0, 0, &e.n, &e.x, &e.y, &e.amplitude, &e.distance));
    EXPECT_EQ(-1, e.n);
    EXPECT_EQ(nullptr, e.x);
    EXPECT_EQ(0, measure(image.get(), 1, 10, 20, 20, 0, 3, 1, 0, &e.n, &e.x, &e.y, &e.amplitude, &e.distance));
    EXPECT_EQ(nullptr, e.x);

    struct Case {
        int x1, y1, x2, y2, count;
    };
    // Both counts fit the profile length rounded down plus one: 4 pixels give 5 samples, and the
    // diagonal of about 2.83 gives 3.
    for (const Case& c : {Case{10, 10, 14, 10, 5}, Case{10, 10, 12, 12, 3}}) {
        Profile p(8);
        ASSERT_EQ(1, gen_measure_rectangle3(&p.m, image.get(), c.x1, c.y1, c.x2, c.y2, 1, 0));
        EXPECT_EQ(c.count, p.m.count);
    }

    // A sample point beyond the right border fails; one left of column 0 counts 0.
    Profile beyond(41);
    EXPECT_EQ(0, gen_measure_rectangle2(&beyond.m, image.get(), 30, 20, 0, 40, 1, 0));
    Profile left(41);
    ASSERT_EQ(1, gen_measure_rectangle2(&left.m, image.get(), 10, 20, 0, 40, 1, 0));
    // A sample left of column 0 contributes 0 to the profile.
    EXPECT_EQ(0.0f, left.m.profile[0]);
    Edges failed;
    // When generating the profile fails, measure returns 0 and sets the count to 0, not -1.
    EXPECT_EQ(0, measure(image.get(), 1, 10, 30, 20, 0, 40, 1, 0, &failed.n, &failed.x, &failed.y,
                         &failed.amplitude, &failed.distance));
    EXPECT_EQ(0, failed.n);
}

TEST(Measure, ConstantSlopeGivesEveryOtherSampleWithoutNaN)
{
    // A constant slope gives every sample the same gradient, so the edge search meets plateaus,
    // not peaks. It must still report more than five edges, with finite positions and distances.
    auto ramp = Render(20, 60, [](double x, double) { return 2 * x; });
    Edges e;
    ASSERT_EQ(1, measure1(ramp.get(), 1, 1, 10, 10, 50, 10, 1, 0, 0, &e.n, &e.x, &e.y, &e.amplitude, &e.distance));
    ASSERT_GT(e.n, 5);
    for (int k = 0; k < e.n; ++k) {
        EXPECT_TRUE(std::isfinite(e.x[k]));
        EXPECT_TRUE(std::isfinite(e.distance[k]));
    }
}

TEST(CircleFits, AlgebraicAndRobustCirclesIncludingSmallSets)
{
    std::vector<float> pts;
    for (int k = 0; k < 36; ++k) {
        // The 36 points lie 10 degrees (0.1745 rad) apart on a circle of radius 20 around (50,
        // 40), stored as interleaved x, y pairs.
        pts.push_back(static_cast<float>(50 + 20 * std::cos(k * 0.1745)));
        pts.push_back(static_cast<float>(40 + 20 * std::sin(k * 0.1745)));
    }
    float* p = pts.data();
    int n = 36;
    float cx = -1, cy = -1, r = -1;
    ASSERT_EQ(1, fit_circle(&p, &n, &cx, &cy, &r));
    EXPECT_NEAR(50, cx, 1e-2);
    EXPECT_NEAR(40, cy, 1e-2);
    EXPECT_NEAR(20, r, 1e-2);
    int two = 2;
    cx = -1;
    // Two points do not fix a circle: the call returns 0 and leaves the outputs untouched.
    EXPECT_EQ(0, fit_circle(&p, &two, &cx, &cy, &r));
    EXPECT_EQ(-1, cx);

    // Seven points (five to nine used to give no sample at all) and 30 points with outliers.
    std::vector<float> seven(pts.begin(), pts.begin() + 14);
    float* s = seven.data();
    ASSERT_EQ(1, circle_fit_ransac(&s, 7, 2, 0.5f, &cx, &cy, &r));
    EXPECT_NEAR(20, r, 0.05);
    std::vector<float> noisy(pts.begin(), pts.begin() + 60);
    // Index 10 is the x of point 5, index 31 the y of point 15 and index 45 the y of point 22,
    // giving three outliers among 30 points that the robust fit must ignore.
    noisy[10] += 15;
    noisy[31] -= 12;
    noisy[45] += 9;
    float* q = noisy.data();
    ASSERT_EQ(1, circle_fit_ransac(&q, 30, 2, 0.5f, &cx, &cy, &r));
    EXPECT_NEAR(50, cx, 1e-2);
    EXPECT_NEAR(40, cy, 1e-2);
    EXPECT_NEAR(20, r, 1e-2);
}

// Points on one line, on one spot or beyond the float range have no circle: the fits say so and write nothing
// that is not a number.
TEST(CircleFits, PointsWithoutACircleGiveNoFit)
{
    const float nan = std::nanf("");
    // The cases are three collinear points, four points on y = 5, one spot repeated, coordinates
    // whose squares overflow float, and a NaN. Every case except the four-point line also runs
    // through RANSAC, which must return 0 and write 0.
    const std::vector<std::vector<float>> cases = {
        {0, 0, 1, 1, 2, 2},
        {0, 5, 3, 5, 7, 5, 9, 5},
        {4, 4, 4, 4, 4, 4},
        {0, 0, 1e30f, 0, 0, 1e30f},
        {0, 0, 10, 0, nan, 10},
    };
    for (const std::vector<float>& pts : cases) {
        std::vector<float> copy = pts;
        float* p = copy.data();
        int n = static_cast<int>(copy.size() / 2);
        float cx = -1, cy = -1, r = -1;
        // Streaming pts[2] identifies the failing case in the output.
        EXPECT_EQ(0, fit_circle(&p, &n, &cx, &cy, &r)) << pts[2];
        EXPECT_EQ(-1, cx);
        EXPECT_EQ(-1, cy);
        EXPECT_EQ(-1, r);
        if (n == 3) {
            EXPECT_EQ(0, circle_fit_ransac(&p, 3, 2, 0.5f, &cx, &cy, &r)) << pts[2];
            EXPECT_EQ(0, cx);
            EXPECT_EQ(0, r);
        }
    }
}

TEST(LineFit, VerticalDiagonalAndTooFewPoints)
{
    std::vector<float> xs, ys;
    for (int i = 0; i < 20; ++i) {
        xs.push_back(10);
        ys.push_back(static_cast<float>(i));
    }
    xs[7] = 30;  // an outlier
    float x1, y1, x2, y2;
    // The outlier at x = 30 is dropped. The segment ends at the extreme inliers, y = 0 and y = 19.
    ASSERT_EQ(1, linear_fit_ransac(xs.data(), ys.data(), 20, 2, &x1, &y1, &x2, &y2));
    EXPECT_NEAR(10, x1, 1e-3);
    EXPECT_NEAR(10, x2, 1e-3);
    EXPECT_EQ(0, y1);
    EXPECT_EQ(19, y2);
    // Four points are refused, and the outputs are set to 0.
    EXPECT_EQ(0, linear_fit_ransac(xs.data(), ys.data(), 4, 2, &x1, &y1, &x2, &y2));
    EXPECT_EQ(0, x1);

    std::vector<float> dx, dy;
    for (int i = 0; i <= 20; ++i) {
        dx.push_back(static_cast<float>(i));
        dy.push_back(static_cast<float>(2 * i + 1));
    }
    // For y = 2x + 1 with x from 0 to 20, the segment ends are (0, 1) and (20, 41).
    ASSERT_EQ(1, linear_fit_ransac(dx.data(), dy.data(), 21, 1, &x1, &y1, &x2, &y2));
    EXPECT_NEAR(0, x1, 1e-3);
    EXPECT_NEAR(1, y1, 1e-3);
    EXPECT_NEAR(20, x2, 1e-3);
    EXPECT_NEAR(41, y2, 1e-3);
}

TEST(RegionFeatures, SmallestCircleEnclosesEveryRunEnd)
{
    // The region is one run on row 5, columns 10..30, so the smallest circle has its centre at
    // column 20 and radius 10.
    CExtRegion one(CRectangle1(CPoint2D(10, 5), CPoint2D(30, 5)));
    float row = 0, col = 0, radius = 0;
    ASSERT_EQ(1, smallest_circle(&one, &row, &col, &radius));
    EXPECT_FLOAT_EQ(5, row);
    EXPECT_FLOAT_EQ(20, col);
    EXPECT_FLOAT_EQ(10, radius);

    CExtRegion blob(CEllipse(CPoint2D(60, 50), 50, 24, 0.6));
    ASSERT_EQ(1, smallest_circle(&blob, &row, &col, &radius));
    // Run ends bound every pixel of their row, so only the ends are checked. OpenCV's
    // minEnclosingCircle on the same points gives a reference radius within 0.01.
    std::vector<cv::Point2f> ends;
    const Hrlregion* rec = blob.GetRL();
    for (int i = 0; i < rec->run_count; ++i) {
        ends.emplace_back(rec->runs[i].first, rec->runs[i].row);
        ends.emplace_back(rec->runs[i].last, rec->runs[i].row);
        for (const auto& e : {ends[ends.size() - 2], ends.back()})
            EXPECT_LE(std::hypot(e.x - col, e.y - row), radius + 1e-3);
    }
    cv::Point2f centre;
    float cvRadius;
    cv::minEnclosingCircle(ends, centre, cvRadius);
    EXPECT_NEAR(cvRadius, radius, 1e-2);

    CExtRegion empty;
    row = -7;
    // An empty region is refused, and the outputs keep their values.
    EXPECT_EQ(0, smallest_circle(&empty, &row, &col, &radius));
    EXPECT_EQ(-7, row);
}

TEST(RegionFeatures, IntensitySkipsPixelsOffTheImage)
{
    // Pixels 0..9 are 10 and pixels 10..19 are 30. Columns 5..14 take five of each, giving mean 20
    // and deviation 10.
    auto image = Render(20, 20, [](double x, double) { return x < 9.5 ? 10 : 30; });
    CExtRegion half = lvxtest::RegionOf({{2, 5, 14}, {3, 5, 14}});
    double mean = -1, deviation = -1;
    ASSERT_EQ(1, intensity(image.get(), &half, &mean, &deviation));
    EXPECT_DOUBLE_EQ(20, mean);
    EXPECT_DOUBLE_EQ(10, deviation);
    // Row -3 and columns 20..40 lie off the image, so only columns 15..19 on row 0 count, all of
    // value 30.
    CExtRegion partly = lvxtest::RegionOf({{0, 15, 40}, {-3, 15, 16}});
    ASSERT_EQ(1, intensity(image.get(), &partly, &mean, &deviation));
    EXPECT_DOUBLE_EQ(30, mean);
    EXPECT_DOUBLE_EQ(0, deviation);
    CExtRegion outside = lvxtest::RegionOf({{0, 25, 40}});
    // A region entirely off the image returns 0 and writes 0 to both outputs.
    EXPECT_EQ(0, intensity(image.get(), &outside, &mean, &deviation));
    EXPECT_EQ(0, mean);
    EXPECT_EQ(0, deviation);
}

TEST(RegionFeatures, MinAreaRectSidesAngleSenseAndSortedInput)
{
    std::vector<float> xs = {10, 0, 10, 0}, ys = {0, 0, 4, 4};
    // Ra * Rb = 40 and the longer side is 10, so Ra and Rb are full side lengths, and the angle is
    // a multiple of pi/2. The call leaves xs sorted, so callers must not rely on the original
    // order of their arrays.
    CRectangle2 box = minAreaRect(xs.data(), ys.data(), 4);
    EXPECT_NEAR(40, box.Ra() * box.Rb(), 1e-3);
    EXPECT_NEAR(10, std::max(box.Ra(), box.Rb()), 1e-4);
    EXPECT_NEAR(0, std::remainder(box.Phi(), 1.5707963), 1e-6);
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    EXPECT_EQ(5, box.Center().X());
    EXPECT_EQ(2, box.Center().Y());

    // A rectangle turned 30 degrees counter-clockwise on the screen (rows grow downwards).
    const double a = 30 * 3.1415926 / 180;
    std::vector<float> rx, ry;
    std::vector<cv::Point2f> cvPts;
    // The inside point (3, 1) must not change the box. Subtracting the sine term in y turns the
    // rectangle counter-clockwise on the screen.
    for (auto [u, v] : {std::pair{-20.0, -5.0}, {20.0, -5.0}, {20.0, 5.0}, {-20.0, 5.0}, {3.0, 1.0}}) {
        rx.push_back(static_cast<float>(100 + u * std::cos(a) + v * std::sin(a)));
        ry.push_back(static_cast<float>(100 - u * std::sin(a) + v * std::cos(a)));
        cvPts.emplace_back(rx.back(), ry.back());
    }
    box = minAreaRect(rx.data(), ry.data(), 5);
    const cv::RotatedRect ref = cv::minAreaRect(cvPts);
    EXPECT_NEAR(ref.size.area(), box.Ra() * box.Rb(), 0.05);
    // Phi belongs to the Ra side. When Rb is longer, pi/2 is subtracted to get the long side's
    // angle, which is compared modulo pi.
    const double longSide = box.Ra() > box.Rb() ? box.Phi() : box.Phi() - 1.5707963;
    EXPECT_NEAR(0, std::remainder(longSide - a, 3.1415926), 1e-4);

    std::vector<float> two = {1, 2};
    // Two points enclose no area, so Ra is 0.
    box = minAreaRect(two.data(), two.data(), 2);
    EXPECT_EQ(0, box.Ra());
}

TEST(CalibrationMark, DiscCentreAndRadiusWithEveryFilterKind)
{
    // The image shows a dark disc of radius 20 at (50.3, 40.7) on a bright background. The kinds
    // tried here are accepted, while 0, 1, 6 and 8 are refused further below.
    auto image = Render(100, 110, [](double x, double y) { return std::hypot(x - 50.3, y - 40.7) < 20 ? 30 : 220; });
    for (int kind : {2, 3, 4, 5, 7}) {
        float cx = 0, cy = 0, r = 0;
        ASSERT_EQ(1, circle_center_extrt(image.get(), 20, 10, 81, 72, &kind, &cx, &cy, &r)) << kind;
        EXPECT_NEAR(50.3, cx, 0.05) << kind;
        EXPECT_NEAR(40.7, cy, 0.05) << kind;
        EXPECT_NEAR(20.0, r, 0.1) << kind;
        // Corners given in the other order give the same result.
        float cx2 = 0, cy2 = 0, r2 = 0;
        ASSERT_EQ(1, circle_center_extrt(image.get(), 81, 72, 20, 10, &kind, &cx2, &cy2, &r2));
        EXPECT_EQ(cx, cx2);
        EXPECT_EQ(r, r2);
    }
}

TEST(CalibrationMark, RefusalsAndUniformAreas)
{
    auto image = Render(60, 60, [](double, double) { return 128; });
    float cx = -1, cy = -1, r = -1;
    int kind = 2;
    // A rectangle with no width (x from 10 to 10) is refused, and the outputs stay untouched.
    EXPECT_EQ(0, circle_center_extrt(image.get(), 10, 10, 10, 40, &kind, &cx, &cy, &r));
    EXPECT_EQ(-1, cx);
    for (int bad : {0, 1, 6, 8}) {
        EXPECT_EQ(0, circle_center_extrt(image.get(), 5, 5, 50, 50, &bad, &cx, &cy, &r));
        EXPECT_EQ(-1, cx);
    }
    // The Sobel gradient of a uniform area is 0: no edge point, outputs 0.
    int sobel = 7;
    EXPECT_EQ(0, circle_center_extrt(image.get(), 5, 5, 50, 50, &sobel, &cx, &cy, &r));
    EXPECT_EQ(0, cx);
    EXPECT_EQ(0, r);
    // A rectangle reaching beyond the image is clipped.
    auto disc = Render(60, 60, [](double x, double y) { return std::hypot(x - 40, y - 40) < 12 ? 20 : 200; });
    // The corner (200, 300) is clipped to the 60 x 60 image, and the disc of radius 12 at (40, 40)
    // lies inside.
    ASSERT_EQ(1, circle_center_extrt(disc.get(), 15, 15, 200, 300, &kind, &cx, &cy, &r));
    EXPECT_NEAR(40, cx, 0.05);
    EXPECT_NEAR(40, cy, 0.05);
}
