// Region operators: threshold, area and centre, components, selection, disc morphology, hole filling,
// rasterisers and affine transformation. OpenCV serves as the oracle for components and morphology.
#include "testutil.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

using namespace lvxtest;

namespace {

// A binary mask of the region's pixels at their coordinates (origin 0, 0).
cv::Mat MaskOf(const CExtRegion& region, int width, int height)
{
    cv::Mat mask = cv::Mat::zeros(height, width, CV_8U);
    // Pixels outside the width by height grid are skipped, so at<> never indexes outside the mask.
    for (auto [row, col] : PixelsOf(region))
        if (row >= 0 && row < height && col >= 0 && col < width)
            mask.at<unsigned char>(row, col) = 1;
    return mask;
}

PixelSet PixelsOfMask(const cv::Mat& mask)
{
    // Any nonzero byte counts as set, and pairs are (row, column), matching PixelsOf.
    PixelSet out;
    for (int y = 0; y < mask.rows; ++y)
        for (int x = 0; x < mask.cols; ++x)
            if (mask.at<unsigned char>(y, x))
                out.emplace(y, x);
    return out;
}

// A random region of blobs and single pixels inside width x height.
CExtRegion RandomRegion(unsigned seed, int width, int height)
{
    // A fixed seed makes each region reproducible, so a failing comparison can be replayed.
    std::mt19937 random(seed);
    cv::Mat mask = cv::Mat::zeros(height, width, CV_8U);
    for (int i = 0; i < 12; ++i) {
        const cv::Point centre(static_cast<int>(random() % width), static_cast<int>(random() % height));
        // Sizes range from 2 to 10. Every third shape is a filled rectangle r * 2 wide and r tall;
        // the others are discs. OpenCV clips shapes at the mask border.
        const int r = 2 + static_cast<int>(random() % 9);
        if (i % 3 == 0)
            cv::rectangle(mask, cv::Rect(centre.x, centre.y, r * 2, r), 1, cv::FILLED);
        else
            cv::circle(mask, centre, r, 1, cv::FILLED);
    }
    // 200 scattered single pixels add isolated components; some land on shapes and merge with
    // them.
    for (int i = 0; i < 200; ++i)
        mask.at<unsigned char>(static_cast<int>(random() % height), static_cast<int>(random() % width)) = 1;
    return CExtRegion(0, 0, mask.data, width, height);
}

cv::Mat DiscKernel(int r)
{
    cv::Mat k = cv::Mat::zeros(2 * r + 1, 2 * r + 1, CV_8U);
    // Keeps offsets whose Euclidean distance from the centre is at most r. For r = 1 this gives a
    // plus of 5 elements, because the corners lie at about 1.41.
    for (int i = 0; i <= 2 * r; ++i)
        for (int j = 0; j <= 2 * r; ++j)
            if (std::sqrt(static_cast<double>((j - r) * (j - r) + (i - r) * (i - r))) <= r)
                k.at<unsigned char>(i, j) = 1;
    return k;
}

}  // namespace

TEST(Threshold, KeepsDomainPixelsInRangeInsideTheImage)
{
    std::vector<unsigned char> pixels(6 * 4);
    // Values cycle through 95 to 101, so only indices with i % 7 == 5 hold 100.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(95 + i % 7);
    auto image = GreyImage(6, 4, pixels);
    // Runs are (row, first column, last column). Row 1 spans columns -3 to 10 of a 6-wide image,
    // and row 7 lies below its 4 rows, so the expected set clips both.
    const CExtRegion domain = RegionOf({{0, 0, 5}, {1, -3, 10}, {3, 2, 9}, {7, 0, 5}});
    COut<CExtRegion> out;
    // Both bounds are inclusive, so 100 to 100 keeps only pixels equal to 100.
    ASSERT_EQ(threshold(image.get(), &domain, &out, 100, 100), 1);
    PixelSet expected;
    for (int y : {0, 1, 3})
        for (int x = (y == 3 ? 2 : 0); x < 6; ++x)
            if (pixels[static_cast<size_t>(y) * 6 + x] == 100)
                expected.emplace(y, x);
    EXPECT_EQ(PixelsOf(*out), expected);
    // Guards against a vacuous pass where both sets are empty.
    EXPECT_FALSE(expected.empty());
    COut<CExtRegion> untouched;
    // A null domain or an empty domain makes threshold fail with 0.
    EXPECT_EQ(threshold(image.get(), nullptr, &untouched, 0, 255), 0);
    CExtRegion empty;
    EXPECT_EQ(threshold(image.get(), &empty, &untouched, 0, 255), 0);
    std::unique_ptr<CImg> colour(create_image(nullptr));
    colour->CreateFromRgbBuffer(std::vector<unsigned char>(6 * 4 * 3).data(), 4, 6);
    // A three-channel image is refused. After all three failed calls, untouched is still null, so
    // a failing call leaves the output unset.
    EXPECT_EQ(threshold(colour.get(), &domain, &untouched, 0, 255), 0);
    EXPECT_EQ(untouched.p, nullptr);
}

TEST(AreaCenter, SumsPixelsAndTruncatesTheCentre)
{
    const CExtRegion run = RegionOf({{5, 10, 13}});
    int area = -1, row = -1, col = -1;
    ASSERT_EQ(area_center(&run, &area, &row, &col), 1);
    // The run on row 5 covers columns 10 to 13: area 4, with a mean column of 11.5 truncated to
    // 11.
    EXPECT_EQ(std::make_tuple(area, row, col), std::make_tuple(4, 5, 11));
    const CExtRegion empty;
    EXPECT_EQ(area_center(&empty, &area, &row, &col), 0);
    // An empty region returns 0 and sets all three outputs to 0.
    EXPECT_EQ(std::make_tuple(area, row, col), std::make_tuple(0, 0, 0));
}

TEST(Connection, RunsJoinOnlyOnAdjacentRowsWithSharedColumns)
{
    struct Case {
        const char* name;
        RunList runs;
        std::vector<RunList> components;
    };
    // Components use 4-connectivity. In "corner only", column 4 of row 0 and column 5 of row 1
    // touch only diagonally, so they stay apart. In "u shape", the two arms meet only at the
    // bottom row, so labels found separately above must be merged.
    const std::vector<Case> cases = {
        {"a row between", {{0, 0, 4}, {2, 0, 4}}, {{{0, 0, 4}}, {{2, 0, 4}}}},
        {"corner only", {{0, 0, 4}, {1, 5, 9}}, {{{0, 0, 4}}, {{1, 5, 9}}}},
        {"joined below", {{0, 0, 2}, {0, 6, 8}, {1, 0, 8}}, {{{0, 0, 2}, {0, 6, 8}, {1, 0, 8}}}},
        {"u shape",
         {{0, 0, 0}, {0, 4, 4}, {1, 0, 0}, {1, 4, 4}, {2, 0, 4}},
         {{{0, 0, 0}, {0, 4, 4}, {1, 0, 0}, {1, 4, 4}, {2, 0, 4}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CExtRegion region = RegionOf(c.runs);
        CExtRegionArray array;
        int count = -1;
        ASSERT_EQ(connection(&region, &array, &count), 1);
        ASSERT_EQ(count, static_cast<int>(c.components.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(RunsOf(*array.GetRegion(i)), c.components[static_cast<size_t>(i)]);
            // Each component's run buffer is sized exactly, with capacity equal to run_count.
            EXPECT_EQ(array.GetRegion(i)->GetRL()->capacity, array.GetRegion(i)->GetRL()->run_count);
        }
    }
}

TEST(Connection, AppendsBehindWhatTheArrayHeld)
{
    CExtRegionArray array;
    for (int i = 0; i < 3; ++i)
        array.AddItem(new CExtRegion(CRectangle1(0, i, 0, i)));
    const CExtRegion region = RegionOf({{0, 0, 4}, {2, 0, 4}});
    int count = 0;
    connection(&region, &array, &count);
    // count reports only the new components, which are appended after the three existing regions
    // in row order, making 5 in total.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(array.GetRegionNum(), 5);
    EXPECT_EQ(RunsOf(*array.GetRegion(4)), (RunList{{2, 0, 4}}));
    const CExtRegion empty;
    // Empty input sets count to 0.
    connection(&empty, &array, &count);
    EXPECT_EQ(count, 0);
}

TEST(Connection, ComponentsEqualOpenCvFourConnectedLabels)
{
    constexpr int kWidth = 120;
    constexpr int kHeight = 90;
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const CExtRegion region = RandomRegion(seed, kWidth, kHeight);
        CExtRegionArray array;
        int count = 0;
        connection(&region, &array, &count);
        cv::Mat labels;
        // connectedComponents labels the background 0 and counts it, hence the - 1. Connectivity 4
        // matches the region operator.
        const int cvCount = cv::connectedComponents(MaskOf(region, kWidth, kHeight), labels, 4, CV_32S) - 1;
        ASSERT_EQ(count, cvCount);
        // Comparing sets of pixel sets makes the check independent of component order.
        std::set<PixelSet> ours;
        std::vector<PixelSet> theirs(static_cast<size_t>(cvCount));
        for (int i = 0; i < count; ++i)
            ours.insert(PixelsOf(*array.GetRegion(i)));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (const int l = labels.at<int>(y, x))
                    theirs[static_cast<size_t>(l - 1)].emplace(y, x);
        EXPECT_EQ(ours, std::set<PixelSet>(theirs.begin(), theirs.end()));
    }
}

TEST(SelectShape, MeasuresComponentsInPixels)
{
    // Row 0 has a run of 5 pixels, and row 3 holds a separate 2-pixel component.
    const CExtRegion five = RegionOf({{0, 0, 4}, {3, 0, 1}});
    COut<CExtRegion> kept;
    // Both bounds are inclusive, so 5 to 5 keeps only the 5-pixel component.
    ASSERT_EQ(select_shape(&five, &kept, 5, 5), 1);
    EXPECT_EQ(RunsOf(*kept), (RunList{{0, 0, 4}}));
    EXPECT_EQ(kept->GetRL()->capacity, 2);
    COut<CExtRegion> none;
    // When nothing is kept, the call still returns 1 but leaves the output null.
    ASSERT_EQ(select_shape(&five, &none, 4, 4), 1);
    EXPECT_EQ(none.p, nullptr);
    const CExtRegion empty;
    // An empty input region returns 0.
    EXPECT_EQ(select_shape(&empty, &none, 0, 100), 0);
}

TEST(SelectShape, OverAnArrayUnitesTheKeptComponents)
{
    CExtRegionArray array;
    // The first region splits into a 5-pixel and a 1-pixel component. The null entry is skipped,
    // and the kept components from all regions are united into one output.
    array.AddItem(new CExtRegion(RegionOf({{0, 0, 4}, {5, 0, 0}})));
    array.AddItem(nullptr);
    array.AddItem(new CExtRegion(RegionOf({{1, 0, 4}})));
    COut<CExtRegion> out;
    ASSERT_EQ(select_shape1(&array, &out, 5, 5), 1);
    EXPECT_EQ(RunsOf(*out), (RunList{{0, 0, 4}, {1, 0, 4}}));
    // An empty region in the array makes the call return 0, yet the output still holds the union
    // of the earlier regions.
    array.AddItem(new CExtRegion);
    COut<CExtRegion> partial;
    EXPECT_EQ(select_shape1(&array, &partial, 5, 5), 0);
    EXPECT_EQ(PixelsOf(*partial), PixelsOf(*out));
}

TEST(DiscMorphology, SmallCases)
{
    const CExtRegion square(CRectangle1(10, 10, 12, 12));
    COut<CExtRegion> eroded;
    // With the plus-shaped disc of radius 1, only the centre of the 3 by 3 square has all four
    // neighbours, so it alone survives.
    erosion_pix(&square, &eroded, 1);
    EXPECT_EQ(RunsOf(*eroded), (RunList{{11, 11, 11}}));
    COut<CExtRegion> same;
    // Radius 0 leaves the region unchanged.
    dilation_pix(&square, &same, 0);
    EXPECT_EQ(RunsOf(*same), RunsOf(square));
    // A band of three rows with a one-column gap: closing fills the gap in the middle row.
    const CExtRegion broken = RegionOf({{4, 0, 3}, {4, 5, 9}, {5, 0, 3}, {5, 5, 9}, {6, 0, 3}, {6, 5, 9}});
    COut<CExtRegion> closed;
    closing_circle(&broken, &closed, 1);
    EXPECT_EQ(PixelsOf(*closed).count({5, 4}), 1u);
    COut<CExtRegion> closed256;
    // 256 wraps to 0 as an unsigned char, so this closing with radius 0 returns the region
    // unchanged.
    closing_circle(&broken, &closed256, static_cast<unsigned char>(256));
    EXPECT_EQ(RunsOf(*closed256), RunsOf(broken));
    // closing_circle1 closes, as its name says; opening would not fill the gap.
    COut<CExtRegion> closed1;
    closing_circle1(&broken, &closed1, 1);
    EXPECT_EQ(RunsOf(*closed1), RunsOf(*closed));
    COut<CExtRegion> nothing;
    const CExtRegion empty;
    // Opening an empty region yields a region with a null run list.
    opening_circle(&empty, &nothing, 3);
    EXPECT_EQ(nothing->GetRL(), nullptr);
    // A disc of radius 200 has more elements than a 16-bit counter can count: the centre of a 401 x 401 square
    // is still found.
    const CExtRegion big(CRectangle1(0, 0, 400, 400));
    COut<CExtRegion> centre;
    // Only the centre pixel lies 200 from all four sides, so it alone survives.
    erosion_pix(&big, &centre, 200);
    EXPECT_EQ(RunsOf(*centre), (RunList{{200, 200, 200}}));
    // Dilation near the origin drops negative coordinates.
    const CExtRegion corner = RegionOf({{0, 0, 0}});
    COut<CExtRegion> grown;
    // The plus disc around (0, 0) would add (-1, 0) and (0, -1); those are dropped, leaving three
    // pixels.
    dilation_pix(&corner, &grown, 1);
    EXPECT_EQ(RunsOf(*grown), (RunList{{0, 0, 1}, {1, 0, 0}}));
}

TEST(DiscMorphology, EqualsOpenCvWithTheSameDisc)
{
    constexpr int kWidth = 110;
    constexpr int kHeight = 100;
    constexpr int kPad = 40;  // OpenCV works on a padded image so that nothing touches its border
    const CExtRegion region = RandomRegion(7, kWidth, kHeight);
    cv::Mat mask = cv::Mat::zeros(kHeight + 2 * kPad, kWidth + 2 * kPad, CV_8U);
    // The region is copied into the middle of the padded mask, kPad pixels from each side.
    MaskOf(region, kWidth, kHeight).copyTo(mask(cv::Rect(kPad, kPad, kWidth, kHeight)));
    using Op = int (*)(const CExtRegion*, CExtRegion**, unsigned char);
    struct Case {
        const char* name;
        Op op;
        int cvOp;
    };
    const Case cases[] = {{"erosion", erosion_pix, cv::MORPH_ERODE},
                          {"dilation", dilation_pix, cv::MORPH_DILATE},
                          {"opening", opening_circle, cv::MORPH_OPEN},
                          {"closing", closing_circle, cv::MORPH_CLOSE}};
    for (int r : {1, 2, 3, 5, 8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " r " + std::to_string(r));
            COut<CExtRegion> out;
            ASSERT_EQ(c.op(&region, &out, static_cast<unsigned char>(r)), 1);
            cv::Mat expected;
            // One iteration, with the anchor at the kernel centre and a constant zero border.
            cv::morphologyEx(mask, expected, c.cvOp, DiscKernel(r), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                             cv::Scalar(0));
            PixelSet theirs;
            // The result is shifted back by kPad and only negative coordinates are dropped.
            // Equality therefore shows the operators keep pixels that grow past the mask's right
            // and bottom edges.
            for (auto [y, x] : PixelsOfMask(expected))
                if (y - kPad >= 0 && x - kPad >= 0)
                    theirs.emplace(y - kPad, x - kPad);
            EXPECT_EQ(PixelsOf(*out), theirs);
        }
    }
}

TEST(FillUp, FillsEnclosedBackgroundOnly)
{
    // A square outline of 5 x 5 at (2, 2).
    const RunList ring = {{2, 2, 6}, {3, 2, 2}, {3, 6, 6}, {4, 2, 2}, {4, 6, 6}, {5, 2, 2}, {5, 6, 6}, {6, 2, 6}};
    const CExtRegion outline = RegionOf(ring);
    COut<CExtRegion> filled;
    ASSERT_EQ(fill_up(&outline, &filled), 1);
    EXPECT_EQ(RunsOf(*filled), RunsOf(CExtRegion(CRectangle1(2, 2, 6, 6))));
    RunList gap = ring;
    gap[3] = {4, 2, 1};  // no pixel at (4, 2): the inside reaches the border
    const CExtRegion open = RegionOf(gap);
    COut<CExtRegion> same;
    fill_up(&open, &same);
    // With the gap, the inside connects to the outside, so nothing is added.
    EXPECT_EQ(PixelsOf(*same), PixelsOf(open));
    // Diagonal contact does not close a hole (steps are up, down, left and right only).
    const CExtRegion diamond = RegionOf({{0, 1, 1}, {1, 0, 0}, {1, 2, 2}, {2, 1, 1}});
    COut<CExtRegion> diamondFilled;
    fill_up(&diamond, &diamondFilled);
    EXPECT_EQ(PixelsOf(*diamondFilled).count({1, 1}), 1u);
    COut<CExtRegion> empty;
    const CExtRegion none;
    // Filling an empty region yields a null run list.
    fill_up(&none, &empty);
    EXPECT_EQ(empty->GetRL(), nullptr);
}

TEST(FillUp, EqualsFloodFillOfTheBackground)
{
    constexpr int kWidth = 100;
    constexpr int kHeight = 80;
    cv::Mat mask = cv::Mat::zeros(kHeight, kWidth, CV_8U);
    // The shapes are a ring of thickness 2, a thick rectangle outline with a thin one nested
    // inside it, and a thin circle. Each encloses background that must be filled.
    cv::circle(mask, cv::Point(30, 30), 15, 1, 2);
    cv::rectangle(mask, cv::Rect(55, 10, 30, 50), 1, 3);
    cv::rectangle(mask, cv::Rect(62, 20, 10, 10), 1, 1);
    cv::circle(mask, cv::Point(25, 60), 9, 1, 1);
    const CExtRegion region(0, 0, mask.data, kWidth, kHeight);
    COut<CExtRegion> filled;
    fill_up(&region, &filled);
    // Flood the background from outside the region's box, 4-connected, on a padded copy.
    const lvxtest::PixelSet pixels = PixelsOf(region);
    // The bounding box of the region's pixels.
    int rowMin = kHeight, rowMax = 0, colMin = kWidth, colMax = 0;
    for (auto [y, x] : pixels) {
        rowMin = std::min(rowMin, y), rowMax = std::max(rowMax, y);
        colMin = std::min(colMin, x), colMax = std::max(colMax, x);
    }
    cv::Mat box = mask(cv::Rect(colMin, rowMin, colMax - colMin + 1, rowMax - rowMin + 1));
    cv::Mat padded;
    // A one-pixel zero border lets the flood from (0, 0) reach background on every side of the
    // box.
    cv::copyMakeBorder(box, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
    // Fills outside background with 2, using connectivity 4. Whatever is not 2 is either region or
    // enclosed hole.
    cv::floodFill(padded, cv::Point(0, 0), 2, nullptr, 0, 0, 4);
    PixelSet expected;
    for (int y = 1; y < padded.rows - 1; ++y)
        for (int x = 1; x < padded.cols - 1; ++x)
            if (padded.at<unsigned char>(y, x) != 2)
                expected.emplace(y - 1 + rowMin, x - 1 + colMin);
    EXPECT_EQ(PixelsOf(*filled), expected);
    // Guards that the shapes really enclose holes, with at least 500 pixels added.
    EXPECT_GT(expected.size(), pixels.size() + 500);
}

TEST(Rasterisers, DrawOnlyInsideTheirGridIncludingRowAndColumnZero)
{
    // A rectangle larger than the grid around the origin fills the grid and writes nothing beside it.
    std::vector<unsigned char> memory(2 + 6 * 5 + 2, 7);
    unsigned char* grid = memory.data() + 2;
    std::fill(grid, grid + 30, 0);
    const int column = 2, row = 2, ra = 20, rb = 20;
    const double phi = 0;
    // Half sides of 20 around (2, 2) cover the whole grid.
    rectangle2binregion(&column, &row, &phi, &ra, &rb, grid, 5, 6, 0, 0);
    EXPECT_EQ(std::count(grid, grid + 30, 1), 30);
    EXPECT_EQ(memory[0], 7);
    EXPECT_EQ(memory[1], 7);
    EXPECT_EQ(memory[32], 7);
    EXPECT_EQ(memory[33], 7);
    std::fill(grid, grid + 30, 0);
    const int era = 40, erb = 40;
    // An ellipse with 40 in both size arguments covers every cell, including cell 0.
    ellipse2binregion(&column, &row, &phi, &era, &erb, grid, 5, 6, 0, 0);
    EXPECT_EQ(grid[0], 1);
    EXPECT_EQ(std::count(grid, grid + 30, 1), 30);
    EXPECT_EQ(memory[32], 7);
    // A small rectangle: half sides 2 and 1, bottom row and right column left out.
    std::vector<unsigned char> small(10 * 10, 0);
    const int c5 = 5, r5 = 5, ra4 = 4, rb2 = 2;
    rectangle2binregion(&c5, &r5, &phi, &ra4, &rb2, small.data(), 10, 10, 0, 0);
    const CExtRegion drawn(0, 0, small.data(), 10, 10);
    // Centre 5 with half sides 2 and 1 gives columns 3 to 7 and rows 4 to 6. With the right column
    // and bottom row left out, this becomes columns 3 to 6 on rows 4 and 5.
    EXPECT_EQ(RunsOf(drawn), (RunList{{4, 3, 6}, {5, 3, 6}}));
    // A row the ellipse only touches stays empty.
    std::vector<unsigned char> eg(20 * 20, 0);
    const int c10 = 10, r10 = 10, ra10 = 10;
    ellipse2binregion(&c10, &r10, &phi, &ra10, &ra10, eg.data(), 20, 20, 0, 0);
    const CExtRegion ellipse(0, 0, eg.data(), 20, 20);
    // The drawn rows run from 6 to 14, symmetric about the centre row 10.
    EXPECT_EQ(std::get<0>(RunsOf(ellipse).front()), 6);
    EXPECT_EQ(std::get<0>(RunsOf(ellipse).back()), 14);
}

TEST(AffineTransRegion, IdentityKeepsTheRegionAndScalingLeavesNoGaps)
{
    float m[9];
    hom_mat2d_identity(m);
    const CExtRegion region = RandomRegion(11, 60, 50);
    COut<CExtRegion> same;
    ASSERT_EQ(affine_trans_region(&region, &same, m), 1);
    EXPECT_EQ(RunsOf(*same), RunsOf(region));
    // Twice the size: a 3 x 2 block becomes a solid 6 x 4 block.
    const CExtRegion block(CRectangle1(10, 20, 12, 21));
    const float two = 2, origin = 0;
    float scaled[9];
    hom_mat2d_scale(m, &two, &two, &origin, &origin, scaled);
    COut<CExtRegion> big;
    affine_trans_region(&block, &big, scaled);
    int area = 0, row = 0, col = 0;
    area_center(big.p, &area, &row, &col);
    // Doubling about the origin gives rows 40 to 43 and columns 20 to 25: 24 pixels in 4 runs,
    // with no gaps between mapped pixels.
    EXPECT_EQ(area, 24);
    EXPECT_EQ(RunsOf(*big).size(), 4u);
    // Half the size: a 4 x 4 block becomes 2 x 2.
    const CExtRegion four(CRectangle1(10, 20, 13, 23));
    const float halfScale = 0.5f;
    float halved[9];
    hom_mat2d_scale(m, &halfScale, &halfScale, &origin, &origin, halved);
    COut<CExtRegion> small;
    affine_trans_region(&four, &small, halved);
    // Rows 20 to 23 halve to rows 10 to 11, and columns 10 to 13 halve to columns 5 to 6.
    EXPECT_EQ(RunsOf(*small), (RunList{{10, 5, 6}, {11, 5, 6}}));
    // A translation moves every pixel.
    const float dCol = 5, dRow = 3;
    float moved[9];
    hom_mat2d_translate(m, &dCol, &dRow, moved);
    COut<CExtRegion> shifted;
    affine_trans_region(&block, &shifted, moved);
    // Rows 20 to 21 move by 3 to rows 23 to 24, and columns 10 to 12 move by 5 to columns 15 to
    // 17.
    EXPECT_EQ(RunsOf(*shifted), (RunList{{23, 15, 17}, {24, 15, 17}}));
    // A singular matrix is refused.
    const float zero[9] = {0, 0, 5, 0, 0, 5, 0, 0, 1};
    COut<CExtRegion> refused;
    EXPECT_EQ(affine_trans_region(&block, &refused, zero), 0);
    EXPECT_EQ(refused.p, nullptr);
    const CExtRegion empty;
    COut<CExtRegion> none;
    // Unlike threshold and select_shape, an empty input returns 1 here, with a null run list.
    EXPECT_EQ(affine_trans_region(&empty, &none, m), 1);
    EXPECT_EQ(none->GetRL(), nullptr);
}

TEST(RegionOperators, MissingOutputsAreRefused)
{
    const CExtRegion region(CRectangle1(0, 0, 3, 3));
    auto image = GreyImage(4, 4, std::vector<unsigned char>(16, 9));
    CExtRegionArray array;
    int value = 0;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Each operator fails with 0 when an output or count pointer is null.
    EXPECT_EQ(threshold(image.get(), &region, nullptr, 0, 255), 0);
    EXPECT_EQ(area_center(&region, nullptr, &value, &value), 0);
    EXPECT_EQ(connection(&region, nullptr, &value), 0);
    EXPECT_EQ(connection(&region, &array, nullptr), 0);
    EXPECT_EQ(select_shape(&region, nullptr, 0, 100), 0);
    EXPECT_EQ(select_shape1(nullptr, nullptr, 0, 100), 0);
    EXPECT_EQ(opening_circle(&region, nullptr, 1), 0);
    EXPECT_EQ(fill_up(&region, nullptr), 0);
    EXPECT_EQ(affine_trans_region(&region, nullptr, identity), 0);
    EXPECT_EQ(abs_diff_image(image.get(), nullptr, nullptr), 0);
    EXPECT_EQ(extract_image(image.get(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(coordinate_correct(nullptr, nullptr, 0, 0, nullptr, 0, 0, 0, 0), 0);
    // The failed connection calls leave the array empty.
    EXPECT_EQ(array.GetRegionNum(), 0);
}
