// The edge toolbox: gradients against OpenCV, pyramid sizes, suppression, thinning, chaining, sampling.
#include "edges.h"
#include "lumivex.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <random>

using namespace lvx;

namespace {

// Builds a row-major grey buffer from value(x, y). The size comes as height then width, while
// value takes column then row.
std::unique_ptr<CImg> GreyImage(int height, int width, const std::function<int(int, int)>& value)
{
    std::vector<unsigned char> buffer(static_cast<size_t>(height) * width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            buffer[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(value(x, y));
    std::unique_ptr<CImg> image(create_image(nullptr));
    image->CreateFromGrayBuffer(buffer.data(), height, width);
    return image;
}

// Copies each row through GetRowPtr, width bytes at a time, into a new 8-bit Mat for the OpenCV
// reference.
cv::Mat MatOf(const CImg* image)
{
    cv::Mat m(image->GetHeight(), image->GetWidth(), CV_8U);
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(m.ptr(y), image->GetRowPtr(y), m.cols);
    return m;
}

}  // namespace

TEST(EdgeGradients, SobelEqualsOpenCvWithReplicatedBorders)
{
    std::mt19937 rng(7);
    auto image = GreyImage(37, 53, [&](int, int) { return static_cast<int>(rng() % 256); });
    FloatGrid A(37, 53), gx(37, 53), gy(37, 53);
    // The rectangle is given by its last column and row, 52 and 36, not by its width and height.
    ASSERT_EQ(1, sobel_gradient(image.get(), 0, 0, 52, 36, A.Rows(), gx.Rows(), gy.Rows()));
    cv::Mat dx, dy;
    // OpenCV's 3×3 Sobel with scale 1, delta 0 and replicated borders must agree to the exact
    // float, border pixels included, and A must equal the hypotenuse of the two.
    cv::Sobel(MatOf(image.get()), dx, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(MatOf(image.get()), dy, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    for (int r = 0; r < 37; ++r)
        for (int c = 0; c < 53; ++c) {
            ASSERT_EQ(dx.at<float>(r, c), gx[r][c]) << r << "," << c;
            ASSERT_EQ(dy.at<float>(r, c), gy[r][c]) << r << "," << c;
            ASSERT_FLOAT_EQ(std::hypot(gx[r][c], gy[r][c]), A[r][c]);
        }
}

TEST(EdgeGradients, ConstantImageGivesNoGradientAndNoCandidates)
{
    auto image = GreyImage(20, 20, [](int, int) { return 90; });
    FloatGrid A(20, 20), gx(20, 20), gy(20, 20);
    ByteGrid edges(20, 20);
    sobel_gradient(image.get(), 0, 0, 19, 19, A.Rows(), gx.Rows(), gy.Rows());
    float high = 0, low = 0;
    // A flat image has zero magnitude, so the 0.4 threshold leaves no candidate pixel and chaining
    // finds nothing.
    edge_threshold_rect(A.Rows(), 20, 20, 0.4f, edges.Rows(), &high, &low);
    EXPECT_EQ(0, edge_count(edges.Rows(), 20, 20));
    std::vector<EdgeChain> chains;
    edge_chain(chains, edges.Rows(), 20, 20);
    EXPECT_TRUE(chains.empty());
}

TEST(EdgeGradients, RecursiveKindsPointTowardsBrighterAndUnknownKindsFillNothing)
{
    // Bright right half: gx positive at the step, gy about 0; kinds 4 and 5 divide A by a factor 1 at theta 0.
    auto image = GreyImage(30, 40, [](int x, int) { return x >= 20 ? 200 : 50; });
    for (int kind : {2, 3, 4, 5}) {
        FloatGrid A(30, 40), gx(30, 40), gy(30, 40);
        // Unlike sobel_gradient, this call takes the width and height, 40 and 30.
        ASSERT_EQ(1, edge_filter(image.get(), 0, 0, 40, 30, 0.5f, kind, A.Rows(), gx.Rows(), gy.Rows()));
        // The step lies between columns 19 and 20. Summing both columns accepts a peak on either
        // side, and gx must be positive towards the bright side.
        EXPECT_GT(gx[15][19] + gx[15][20], 0.0f) << kind;
        EXPECT_NEAR(0.0f, gy[15][20], 1e-2f * std::fabs(gx[15][20])) << kind;
    }
    for (int kind : {0, 6, 8, -1}) {
        FloatGrid A(30, 40), gx(30, 40), gy(30, 40);
        // A is filled with -3 so that an unknown kind must both return 0 and leave A untouched.
        A.Fill(-3);
        EXPECT_EQ(0, edge_filter(image.get(), 0, 0, 40, 30, 0.5f, kind, A.Rows(), gx.Rows(), gy.Rows()));
        EXPECT_EQ(-3.0f, A[5][5]);
    }
}

TEST(EdgePyramid, SizesLevelsAndRegions)
{
    auto image = GreyImage(70, 90, [](int x, int y) { return (x + 3 * y) % 256; });
    std::vector<unsigned char> buffer(70 * 90, 77);
    int rows = 0, cols = 0;
    // Levels 5 to 9 fill their blocks too; a level beyond the table and a null buffer are refused.
    ASSERT_EQ(1, pyramid_image(image.get(), 5, buffer.data(), &rows, &cols, nullptr, 0));
    // Level 5 works in 32 by 32 blocks: 70 / 32 and 90 / 32 both round down to 2.
    EXPECT_EQ(2, rows);
    EXPECT_EQ(2, cols);
    int sum = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            sum += (x + 3 * y) % 256;
    // The first output byte is the integer mean of the top-left block.
    EXPECT_EQ(sum / 1024, buffer[0]);
    EXPECT_EQ(0, pyramid_image(image.get(), 10, buffer.data(), &rows, &cols, nullptr, 0));
    EXPECT_EQ(0, pyramid_image(image.get(), 1, nullptr, &rows, &cols, nullptr, 0));
    std::fill(buffer.begin(), buffer.end(), 0);
    // Only the run's pixels are copied at level 0: column 11 of row 4 holds 11 + 3·4 = 23, and
    // column 13 stays 0.
    const RegionRun run{4, 10, 12};
    ASSERT_EQ(1, pyramid_image(image.get(), 0, buffer.data(), &rows, &cols, &run, 1));
    EXPECT_EQ((11 + 12) % 256, buffer[4 * 90 + 11]);
    EXPECT_EQ(0, buffer[4 * 90 + 13]);
    FloatGrid gx(35, 45), gy(35, 45);
    // Level 1 halves 70 by 90 to 35 by 45, the size of the gradient grids.
    ASSERT_EQ(1, pyramid_gradient(image.get(), 0, 0, 89, 69, 1, gx.Rows(), gy.Rows(), nullptr, &rows, &cols));
    EXPECT_EQ(35, rows);
    EXPECT_EQ(45, cols);
}

TEST(EdgeSuppression, KeepsTheRidgeOfAVerticalEdge)
{
    // A ramp across columns 8..12: the magnitude peaks at column 10; suppression keeps only that column.
    const int n = 20;
    FloatGrid A(n, n), gx(n, n), gy(n, n);
    ByteGrid edges(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 8; c <= 12; ++c) {
            // Magnitudes 8, 9, 10, 9, 8 across columns 8 to 12, with gx equal to them and gy left
            // at 0.
            gx[r][c] = A[r][c] = static_cast<float>(10 - std::abs(c - 10));
            edges[r][c] = 1;
        }
    edge_nonmax_suppress(n, n, edges.Rows(), A.Rows(), gx.Rows(), gy.Rows());
    // Border rows 0 and 19 are left out of the check.
    for (int r = 1; r < n - 1; ++r)
        for (int c = 8; c <= 12; ++c)
            EXPECT_EQ(c == 10 ? 1 : 0, edges[r][c]) << r << "," << c;
}

TEST(EdgeThinning, OnePixelLineStaysAndTwoPixelLineKeepsItsUpperRow)
{
    const int n = 16;
    FloatGrid A(n, n);
    // A flat magnitude of 5 gives neither row of the pair a stronger claim. The upper row survives
    // in columns 5 to 9; the line ends are not checked.
    A.Fill(5);
    ByteGrid single(n, n);
    for (int c = 2; c < 13; ++c)
        single[7][c] = 1;
    ByteGrid before(n, n);
    before.Data() = single.Data();
    edge_thin(single.Rows(), n, n, A.Rows());
    EXPECT_EQ(before.Data(), single.Data());

    ByteGrid twin(n, n);
    for (int c = 2; c < 13; ++c)
        twin[6][c] = twin[7][c] = 1;
    edge_thin(twin.Rows(), n, n, A.Rows());
    for (int c = 5; c < 10; ++c) {
        EXPECT_EQ(1, twin[6][c]) << c;
        EXPECT_EQ(0, twin[7][c]) << c;
    }
}

TEST(EdgeChains, OneChainPerTraceAndSamplesAlongIt)
{
    const int n = 40;
    ByteGrid edges(n, n);
    for (int c = 5; c < 35; ++c)
        edges[10][c] = 1;
    for (int c = 5; c < 15; ++c)
        edges[30][c] = 1;
    std::vector<EdgeChain> chains;
    edge_chain(chains, edges.Rows(), n, n);
    ASSERT_EQ(2u, chains.size());
    // 30 pixels give 29 nodes and 10 pixels give 9, one fewer than the pixels in each trace.
    EXPECT_EQ(29, chains[0].NodeCount());
    EXPECT_EQ(9, chains[1].NodeCount());
    EXPECT_EQ(40, edge_count(edges.Rows(), n, n));
    // 40 pixels, 10 wanted: every 4th pixel of the walks (start pixels are not counted).
    const auto points = SampleEdgePoints(edges.Rows(), n, n, 10);
    ASSERT_FALSE(points.empty());
    // The walk starts at column 5, which is not counted, so the fourth pixel is column 9 on row
    // 10.
    EXPECT_EQ(9, points[0].col);
    EXPECT_EQ(10, points[0].row);
    const auto all = SampleEdgePoints(edges.Rows(), n, n, 100);
    // Asking for more points than exist returns all 40.
    EXPECT_EQ(40u, all.size());
}

TEST(EdgeEnds, AnEndIsExtendedAlongTheStrongestMagnitudeInsideTheMask)
{
    const int n = 20;
    FloatGrid A(n, n);
    ByteGrid edges(n, n), mask(n, n);
    // An all-ones mask lets extension go anywhere, and the ridge of 50 runs the full height of
    // column 8.
    mask.Fill(1);
    // A vertical line ending at row 10 going up: its upper end continues upwards along the magnitude ridge.
    for (int r = 10; r < 16; ++r)
        edges[r][8] = 1;
    for (int r = 0; r < n; ++r)
        A[r][8] = 50;
    // With a limit of 10, rows 1 to 9 are checked above the line's upper end; row 0 is not.
    edge_extend_ends(edges.Rows(), mask.Rows(), n, n, A.Rows(), 10);
    for (int r = 1; r < 10; ++r)
        EXPECT_EQ(1, edges[r][8]) << r;
    // Nothing beyond the mask.
    ByteGrid edges2(n, n), mask2(n, n);
    for (int r = 10; r < 16; ++r)
        edges2[r][8] = 1;
    // An empty mask blocks every step, so row 9 stays 0.
    edge_extend_ends(edges2.Rows(), mask2.Rows(), n, n, A.Rows(), 10);
    EXPECT_EQ(0, edges2[9][8]);
}
