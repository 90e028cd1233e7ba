// Image operators: differences with domains, cutting, box mean, scaling, contrast, colour planes and domains.
#include "testutil.h"

#include <gtest/gtest.h>

using namespace lvxtest;

namespace {

std::unique_ptr<CImg> Constant(int width, int height, unsigned char value)
{
    return GreyImage(width, height, std::vector<unsigned char>(static_cast<size_t>(width) * height, value));
}

// The helper copies GetWidth bytes from each row pointer, so only visible pixels are compared,
// whatever the row stride.
std::vector<unsigned char> Pixels(const CImg& image)
{
    std::vector<unsigned char> out;
    for (int y = 0; y < image.GetHeight(); ++y)
        out.insert(out.end(), image.GetRowPtr(y), image.GetRowPtr(y) + image.GetWidth());
    return out;
}

// The box mean of one pixel as defined: reflection without repeating the first element before the start,
// repeating the last one after the end.
int ReferenceMean(const std::vector<unsigned char>& p, int width, int height, int x, int y, int hw, int hh)
{
    // Index -1 maps to 1 (the first element is not repeated), and index n maps to n - 1 (the last
    // element is repeated). For n = 5: -2 gives 2, 5 gives 4 and 6 gives 3.
    auto reflect = [](int k, int n) { return k < 0 ? -k : (k >= n ? 2 * n - 1 - k : k); };
    int sum = 0;
    for (int dy = -hh; dy <= hh; ++dy)
        for (int dx = -hw; dx <= hw; ++dx)
            sum += p[static_cast<size_t>(reflect(y + dy, height)) * width + reflect(x + dx, width)];
    // Integer division truncates, so the reference matches a filter that rounds down.
    return sum / ((2 * hw + 1) * (2 * hh + 1));
}

}  // namespace

TEST(DifferenceImages, SizesSaturationAndDomains)
{
    auto a = Constant(100, 50, 10);
    auto b = Constant(80, 60, 20);
    COut<CImg> diff;
    // The output covers only the overlap of both images: width min(100, 80) = 80 and height
    // min(50, 60) = 50, with |10 - 20| = 10 in every pixel.
    ASSERT_EQ(abs_diff_image(a.get(), b.get(), &diff), 1);
    EXPECT_EQ(diff->GetWidth(), 80);
    EXPECT_EQ(diff->GetHeight(), 50);
    EXPECT_EQ(diff->GetRowPtr(49)[79], 10);
    COut<CImg> mid;
    // All three cases fit (first - second) * factor + offset clipped to 0..255: 0 * 1 + 128 = 128,
    // then -10 clips to 0, then 10 * 30 = 300 clips to 255.
    sub_image(a.get(), a.get(), &mid, 1, 128);
    EXPECT_EQ(Pixels(*mid), std::vector<unsigned char>(100 * 50, 128));
    COut<CImg> low;
    sub_image(a.get(), b.get(), &low, 1, 0);
    EXPECT_EQ(low->GetRowPtr(0)[0], 0);  // 10 - 20 saturates, it does not wrap to 246
    COut<CImg> high;
    sub_image(b.get(), a.get(), &high, 30, 0);
    EXPECT_EQ(high->GetRowPtr(0)[0], 255);

    // Domains: a on row 5, b on rows 4 and 5; only row 5 inside both differs.
    const RegionRun domainA[] = {{5, 10, 30}};
    const RegionRun domainB[] = {{4, 0, 79}, {5, 20, 40}};
    // SetDomain takes an array of (row, first, last) runs and its count. The two domains overlap
    // only on row 5, columns 20..30.
    a->SetDomain(domainA, 1);
    b->SetDomain(domainB, 2);
    COut<CImg> both;
    abs_diff_image(a.get(), b.get(), &both);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(both->GetRowPtr(y)[x], (y == 5 && x >= 20 && x <= 30) ? 10 : 0) << y << "," << x;
    const RegionRun outside[] = {{70, 0, 5}};
    b->SetDomain(outside, 1);  // a domain array without runs chooses nothing
    COut<CImg> none;
    abs_diff_image(a.get(), b.get(), &none);
    EXPECT_EQ(Pixels(*none), std::vector<unsigned char>(80 * 50, 0));
    // Once b's domain is cleared, a's domain alone decides the output: row 5 from column 10
    // onwards.
    b->ClearDomain();
    COut<CImg> one;
    abs_diff_image(a.get(), b.get(), &one);
    EXPECT_EQ(one->GetRowPtr(5)[10], 10);
    EXPECT_EQ(one->GetRowPtr(5)[9], 0);
}

TEST(ExtractImage, CutsTheRectangleAndReadsZeroOutside)
{
    std::vector<unsigned char> p(20 * 30);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<unsigned char>(i % 251);
    auto image = GreyImage(20, 30, p);
    const CPoint2D tl(10, 20), br(13, 22);
    COut<CImg> cut;
    // The cut runs from the top-left corner up to but not including the bottom-right one: columns
    // 10..12 and rows 20..21, a 3 x 2 image. Its (row 1, column 2) is source pixel (21, 12).
    ASSERT_EQ(extract_image(image.get(), &tl, &br, &cut), 1);
    EXPECT_EQ(cut->GetWidth(), 3);
    EXPECT_EQ(cut->GetHeight(), 2);
    EXPECT_EQ(cut->GetRowPtr(1)[2], p[21 * 20 + 12]);
    const CPoint2D far(-2, 28), farEnd(2, 33);
    COut<CImg> edge;
    // The corners (-2, 28) to (2, 33) give a 4 x 5 cut. Pixels left of column 0 or below row 29
    // read 0, so (row 0, column 2) is source pixel (28, 0).
    ASSERT_EQ(extract_image(image.get(), &far, &farEnd, &edge), 1);
    EXPECT_EQ(edge->GetRowPtr(0)[0], 0);
    EXPECT_EQ(edge->GetRowPtr(0)[2], p[28 * 20]);
    EXPECT_EQ(edge->GetRowPtr(4)[3], 0);
    COut<CImg> refused;
    // A rectangle whose corners coincide is refused, and no image is created.
    EXPECT_EQ(extract_image(image.get(), &tl, &tl, &refused), 0);
    EXPECT_EQ(refused.p, nullptr);
}

TEST(MeanImage, MatchesTheDefinitionWithItsReflections)
{
    constexpr int kWidth = 23;
    constexpr int kHeight = 17;
    std::vector<unsigned char> p(kWidth * kHeight);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<unsigned char>((i * 97 + i / 7) % 256);
    for (auto [mw, mh] : {std::make_pair(3, 3), std::make_pair(4, 4), std::make_pair(5, 3), std::make_pair(15, 9)}) {
        SCOPED_TRACE(std::to_string(mw) + "x" + std::to_string(mh));
        auto image = GreyImage(kWidth, kHeight, p);
        // The rectangle reaches far beyond the image on every side and is clipped. Mask sizes 4
        // and 5 both give a half size of 2, since the reference uses mw / 2.
        ASSERT_EQ(mean_image(image.get(), -5, 0, 100, 100, static_cast<unsigned char>(mw),
                             static_cast<unsigned char>(mh)), 1);
        // The filtered rectangle is columns 0 .. 21 and rows 0 .. 15: the last row and column stay.
        const int w = kWidth - 1;
        const int h = kHeight - 1;
        std::vector<unsigned char> block;
        // The reference filters the clipped block as an image of its own, so reflection happens at
        // the block's edges, not at the full image's edges.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                block.push_back(p[static_cast<size_t>(y) * kWidth + x]);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int expected = (x < w && y < h) ? ReferenceMean(block, w, h, x, y, mw / 2, mh / 2)
                                                      : p[static_cast<size_t>(y) * kWidth + x];
                ASSERT_EQ(image->GetRowPtr(y)[x], expected) << y << "," << x;
            }
    }
}

TEST(MeanImage, RefusesMasksThatDoNotFitAndKeepsConstantsConstant)
{
    auto image = Constant(10, 10, 77);
    EXPECT_EQ(mean_image(image.get(), 2, 2, 4, 8, 3, 3), 0);  // mask 3 is not below width 2
    // A mask width of 1 is refused, as is a null image.
    EXPECT_EQ(mean_image(image.get(), 0, 0, 9, 9, 1, 3), 0);
    EXPECT_EQ(mean_image(nullptr, 0, 0, 9, 9, 3, 3), 0);
    // The 5 x 5 mean of a constant image must return the constant: 25 * 77 / 25 = 77.
    ASSERT_EQ(mean_image(image.get(), 0, 0, 9, 9, 5, 5), 1);
    EXPECT_EQ(Pixels(*image), std::vector<unsigned char>(100, 77));
}

TEST(ScaleImage, LimitsAndRectangle)
{
    auto image = Constant(4, 3, 100);
    // A factor of 256 is refused, as is a column bound of 5 in a 4-wide image.
    EXPECT_EQ(scale_image(image.get(), 0, 0, 4, 3, 256, 0), 0);
    EXPECT_EQ(scale_image(image.get(), 0, 0, 5, 3, 1, 0), 0);
    // Rows 0..1 change while row 2 is excluded, and pixels outside column 0 change too: 100 * 3 -
    // 10 = 290, which clips to 255.
    ASSERT_EQ(scale_image(image.get(), 1, 0, 4, 2, 3, -10), 1);
    EXPECT_EQ(image->GetRowPtr(0)[0], 100);
    EXPECT_EQ(image->GetRowPtr(0)[3], 255);  // col1 = width reaches the last column
    EXPECT_EQ(image->GetRowPtr(2)[3], 100);
    // A factor of -1 gives -100, which clips to 0.
    ASSERT_EQ(scale_image(image.get(), 0, 0, 1, 1, -1, 0), 1);
    EXPECT_EQ(image->GetRowPtr(0)[0], 0);
}

TEST(Emphasize, FactorZeroKeepsPixelsAndBoundsBeyondTheImageAreSafe)
{
    std::vector<unsigned char> p(12 * 9);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<unsigned char>(i * 13 % 256);
    auto image = GreyImage(12, 9, p);
    // Factor 0 leaves every pixel unchanged even when the rectangle reaches past all edges. A 2 x
    // 2 rectangle cannot hold the 3 x 3 mask and is refused.
    ASSERT_EQ(emphasize(image.get(), -3, -3, 40, 40, 3, 3, 0), 1);
    EXPECT_EQ(Pixels(*image), p);
    ASSERT_EQ(emphasize(image.get(), 0, 0, 12, 9, 3, 3, 2), 1);
    EXPECT_NE(Pixels(*image), p);
    EXPECT_EQ(emphasize(image.get(), 0, 0, 2, 2, 3, 3, 1), 0);
}

TEST(ColourPlanes, DecomposeGivesBytesInMemoryOrder)
{
    std::unique_ptr<CImg> image(create_image(nullptr));
    const unsigned char rgb[] = {1, 2, 3, 4, 5, 6};
    // The buffer describes one row of two three-byte pixels. The outputs take bytes 0, 1 and 2 of
    // each pixel in turn, so pixel 0 contributes 1, 2 and 3.
    image->CreateFromRgbBuffer(rgb, 1, 2);
    COut<CImg> b, g, r;
    ASSERT_EQ(decompose3(image.get(), &b, &g, &r), 1);
    EXPECT_EQ(Pixels(*b), (std::vector<unsigned char>{1, 4}));
    EXPECT_EQ(Pixels(*g), (std::vector<unsigned char>{2, 5}));
    EXPECT_EQ(Pixels(*r), (std::vector<unsigned char>{3, 6}));
    auto grey = Constant(2, 1, 5);
    COut<CImg> x, y, z;
    // A grey image is refused, and its outputs stay null.
    EXPECT_EQ(decompose3(grey.get(), &x, &y, &z), 0);
    EXPECT_EQ(x.p, nullptr);
}

TEST(CreateImage, CopyDropsTheDomainAndReduceDomainSetsIt)
{
    auto image = Constant(6, 4, 9);
    const CExtRegion region(CRectangle1(1, 1, 8, 2));
    // The rectangle reaches column 8 in an image 6 wide, so the domain is cut at column 5 and
    // keeps its 2 rows.
    ASSERT_EQ(reduce_domain(image.get(), &region), 1);
    RegionRun* runs = nullptr;
    int count = 0;
    image->GetDomain(&runs, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(runs[0].last, 5);
    const CExtRegion empty;
    // An empty region is refused and leaves the previous 2-run domain in place.
    EXPECT_EQ(reduce_domain(image.get(), &empty), 0);
    image->GetDomain(&runs, &count);
    EXPECT_EQ(count, 2);
    // Copying through create_image keeps the pixels but not the domain. create_gray_image with no
    // source gives an image without an info header.
    std::unique_ptr<CImg> copy(create_image(image.get()));
    copy->GetDomain(&runs, &count);
    EXPECT_EQ(runs, nullptr);
    EXPECT_EQ(Pixels(*copy), Pixels(*image));
    std::unique_ptr<CImg> nothing(create_gray_image(nullptr));
    EXPECT_EQ(nothing->GetInfoHeader(), nullptr);
}
