// Run-length regions: the run generator, constructors, set operations, region buffers and region arrays.
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lvxtest;

namespace {

// saveToBuff allocates the buffer itself and returns its size in bytes. The helper copies those
// bytes into a vector and frees the buffer with delete[], so callers own plain bytes and can
// compare buffers by value. For an empty region the size is 0 and the buffer is null, which gives
// an empty vector.
std::vector<unsigned char> SaveRegion(CExtRegion& region)
{
    unsigned char* buffer = nullptr;
    const int size = region.saveToBuff(buffer);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    delete[] buffer;
    return bytes;
}

}  // namespace

TEST(RegionBuffer, RectangleRegionHasGoldenBytes)
{
    // CRectangle1(2, 3, 5, 4) covers columns 2..5 on rows 3..4, which gives the runs (3, 2, 5) and
    // (4, 2, 5).
    CExtRegion region(CRectangle1(2, 3, 5, 4));
    const std::vector<unsigned char> bytes = SaveRegion(region);
    // The size is the fixed 288-byte record plus 6 bytes for each of the 2 runs.
    ASSERT_EQ(bytes.size(), 300u);
    // The head holds the run count 2 at offset 4 and the value 65535 at offset 8, both
    // little-endian as U32At reads them. For a rectangle, every other byte of the record up to
    // offset 288 stays zero.
    const std::vector<unsigned char> head = {0, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 12), head);
    for (size_t i = 12; i < 288; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    // Each run follows as three little-endian 16-bit values (row, first column, last column): (3,
    // 2, 5), then (4, 2, 5).
    const std::vector<unsigned char> runs = {3, 0, 2, 0, 5, 0, 4, 0, 2, 0, 5, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 288, bytes.end()), runs);
}

TEST(RegionBuffer, BinArrayRegionHasTheBoundingBoxBytes)
{
    const unsigned char row[] = {0, 1, 1, 0};
    // The grid is placed at column origin 10 and row origin 20, so the ones at indices 1 and 2
    // become columns 11 and 12 on row 20.
    CExtRegion region(10, 20, row, 4, 1);
    EXPECT_EQ(RunsOf(region), (RunList{{20, 11, 12}}));
    const std::vector<unsigned char> bytes = SaveRegion(region);
    // With one run the buffer is 288 + 6 = 294 bytes.
    ASSERT_EQ(bytes.size(), 294u);
    EXPECT_EQ(U32At(bytes, 8), 65535u);
    // Unlike the rectangle, this region sets byte 18 of the record. The 16-bit values at offset
    // 188 read 20, 11, 20, 12, which match the single run's row and its first and last columns.
    const std::vector<unsigned char> flags = {0, 0, 1, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 16, bytes.begin() + 20), flags);
    const std::vector<unsigned char> box = {0x14, 0, 0x0B, 0, 0x14, 0, 0x0C, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 188, bytes.begin() + 196), box);
    for (size_t i = 280; i < 288; ++i)
        EXPECT_EQ(bytes[i], 0) << "the run pointer is not stored";
}

TEST(RegionBuffer, LoadingBackGivesTheSameRecordAndRuns)
{
    CExtRegion region(CRectangle1(2, 3, 5, 4));
    std::vector<unsigned char> bytes = SaveRegion(region);
    CExtRegion loaded;
    // LoadFromBuff returns 1 on success. The loaded record keeps 65535 at its capacity field, and
    // saving it again gives byte-identical output, so a save followed by a load round-trips
    // exactly.
    ASSERT_EQ(loaded.LoadFromBuff(bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_EQ(RunsOf(loaded), RunsOf(region));
    EXPECT_EQ(loaded.GetRL()->capacity, 65535);
    EXPECT_EQ(SaveRegion(loaded), bytes);
}

// Refused buffers return 0 and leave the region unchanged.
TEST(RegionBuffer, DamagedBuffersAreRefused)
{
    CExtRegion source(CRectangle1(2, 3, 5, 4));
    const std::vector<unsigned char> good = SaveRegion(source);
    std::vector<unsigned char> huge = good;
    huge.resize(290);
    const unsigned char count[] = {0xAB, 0xAA, 0xAA, 0x2A};  // 715827883 runs: 6 x count + 288 wraps to 290
    std::copy(count, count + 4, huge.begin() + 4);
    std::vector<unsigned char> negative = good;
    const unsigned char minusOne[] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::copy(minusOne, minusOne + 4, negative.begin() + 4);
    // The claimed size must match the run count exactly. 287 is shorter than the record, while 299
    // and 301 miss the 300 bytes two runs need. 0 and -1 are no buffer at all. The huge count only
    // reaches 290 after 32-bit wrapping. A count of -1 is refused whether the size is 288 - 6 =
    // 282 or the bare 288.
    const std::vector<std::pair<std::vector<unsigned char>, int>> cases = {
        {good, 287}, {good, 299}, {good, 301}, {good, 0}, {good, -1}, {huge, 290}, {negative, 282}, {negative, 288}};
    for (const auto& [bytes, size] : cases) {
        SCOPED_TRACE(size);
        std::vector<unsigned char> buffer = bytes;
        // The vector is grown to at least the claimed size, and negative sizes are clamped to 0
        // first, so the bytes LoadFromBuff may read are always allocated even when the claim
        // exceeds the real data.
        buffer.resize(std::max<size_t>(buffer.size(), static_cast<size_t>(std::max(size, 0))));
        // A region with the single run (row 0, columns 0..1) is the starting content, so a refused
        // load can be seen to leave it as it was.
        CExtRegion region(CRectangle1(0, 0, 1, 0));
        EXPECT_EQ(region.LoadFromBuff(buffer.data(), size), 0);
        EXPECT_EQ(RunsOf(region), (RunList{{0, 0, 1}}));
    }
    CExtRegion region;
    EXPECT_EQ(region.LoadFromBuff(nullptr, 300), 0);
    // The pointer starts at a non-null dummy value, so the test can see that saveToBuff writes
    // null into it for an empty region.
    unsigned char* buffer = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(region.saveToBuff(buffer), 0);  // the empty region has no buffer
    EXPECT_EQ(buffer, nullptr);
}

TEST(RunGenerator, BinArrayEdgeCases)
{
    struct Case {
        const char* name;
        int col0, row0, width, height;
        std::vector<unsigned char> grid;
        RunList runs;
    };
    // In the negative-origin case, row -1 and columns -2 and -1 are dropped, which leaves only
    // column 0 on row 0. In the third case only the value 1 marks a pixel, so 2 and 255 give no
    // runs. In the last case, grid row 0 (1, 0, 1, 1, 0) becomes runs 0..0 and 2..3 on row 3.
    const std::vector<Case> cases = {
        {"run to the last column", 5, 7, 4, 1, {1, 1, 1, 1}, {{7, 5, 8}}},
        {"negative origin", -2, -1, 4, 2, {1, 1, 1, 1, 1, 1, 1, 0}, {{0, 0, 0}}},
        {"only 1 counts", 0, 0, 3, 1, {2, 255, 0}, {}},
        {"two runs and two rows", 0, 3, 5, 2, {1, 0, 1, 1, 0, 0, 1, 0, 0, 1},
         {{3, 0, 0}, {3, 2, 3}, {4, 1, 1}, {4, 4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CExtRegion region(c.col0, c.row0, c.grid.data(), c.width, c.height);
        EXPECT_EQ(RunsOf(region), c.runs);
        // A region with no runs keeps no run record at all: GetRL returns null rather than an
        // empty record.
        if (c.runs.empty()) {
            EXPECT_EQ(region.GetRL(), nullptr);
        }
    }
}

TEST(RegionConstructors, RectanglesAndEllipses)
{
    EXPECT_EQ(RunsOf(CExtRegion(CRectangle1(2, 3, 5, 4))), (RunList{{3, 2, 5}, {4, 2, 5}}));
    EXPECT_EQ(CExtRegion(CRectangle1(2, 5, 5, 4)).GetRL(), nullptr);  // bottom above top
    // Rotated rectangle at angle 0: half sides 2 and 1 around (10, 10).
    const CExtRegion r2(CRectangle2(CPoint2D(10, 10), 4, 2, 0));
    EXPECT_EQ(RunsOf(r2), (RunList{{9, 8, 12}, {10, 8, 12}, {11, 8, 12}}));
    EXPECT_EQ(r2.GetRL()->capacity, 65535);
    EXPECT_EQ(r2.GetRL()->flags, 0);
    // A flat rectangle (Rb below 2) is one row, not a division by zero.
    EXPECT_EQ(RunsOf(CExtRegion(CRectangle2(CPoint2D(10, 10), 4, 1, 0))), (RunList{{10, 8, 12}}));
    // Turned by 90 degrees the sides swap.
    const PixelSet turned = PixelsOf(CExtRegion(CRectangle2(CPoint2D(10, 10), 4, 2, 1.5707963)));
    // After a quarter turn the long side lies along the rows. Rows 8 and 12 at column 10 are
    // inside the region, while column 7 on row 10 lies beyond the short half side.
    EXPECT_TRUE(turned.count({8, 10}) && turned.count({12, 10}));
    EXPECT_FALSE(turned.count({10, 7}));
    // Circle of diameter 10 at (20, 20): within 6 pixels of the centre.
    const CExtRegion circle(CEllipse(CPoint2D(20, 20), 10, 10, 0));
    const PixelSet disc = PixelsOf(circle);
    EXPECT_TRUE(disc.count({20, 20}));
    EXPECT_TRUE(disc.count({16, 20}) && disc.count({20, 16}));
    for (auto [row, col] : disc)
        EXPECT_LE((row - 20) * (row - 20) + (col - 20) * (col - 20), 36);
    EXPECT_NE(circle.GetRL()->flags & Hrlregion::kBoxValid, 0);
}

TEST(RegionConstructors, ShapesAtTheOriginAndBeyondInt16AreClipped)
{
    // An ellipse around the origin keeps row 0 and column 0 and nothing negative.
    const PixelSet corner = PixelsOf(CExtRegion(CEllipse(CPoint2D(0, 0), 8, 8, 0)));
    EXPECT_TRUE(corner.count({0, 0}));
    for (auto [row, col] : corner)
        EXPECT_TRUE(row >= 0 && col >= 0);
    // A huge ellipse stays within int16 coordinates and takes no time to scan.
    const CExtRegion huge(CEllipse(CPoint2D(32000, 32000), 1e9, 1e9, 0));
    for (auto [row, first, last] : RunsOf(huge))
        ASSERT_TRUE(row >= 0 && first >= 0 && last <= 32767);
    // Columns clamp to the int16 range -32768..32767, and negative columns are kept here, unlike
    // the ellipse, which is cut at 0.
    const CExtRegion wide(CRectangle1(-40000, 0, 40000, 1));
    EXPECT_EQ(RunsOf(wide), (RunList{{0, -32768, 32767}, {1, -32768, 32767}}));
    // An ellipse with a zero axis has no area and produces no run record.
    EXPECT_EQ(CExtRegion(CEllipse(CPoint2D(5, 5), 0, 4, 0)).GetRL(), nullptr);
}

TEST(RegionSetOperations, RunWiseIntersectionAndMerge)
{
    CExtRegion a = RegionOf({{0, 0, 10}});
    CExtRegion b = RegionOf({{0, 10, 20}});
    CExtRegion r;
    // and() intersects run by run: (0, 0, 10) and (0, 10, 20) share only column 10. The test also
    // pins the result record's capacity field at 0.
    r.and(a, b);
    EXPECT_EQ(RunsOf(r), (RunList{{0, 10, 10}}));
    EXPECT_EQ(r.GetRL()->capacity, 0);
    const CExtRegion runs = RegionOf({{0, 0, 3}, {1, 2, 5}, {2, 0, 9}});
    CExtRegion self(runs);
    // With the target passed as both operands, the inputs must be read before the target's runs
    // are replaced. Intersecting a region with itself gives back the same runs.
    self.and(self, self);  // the target is both operands
    EXPECT_EQ(RunsOf(self), RunsOf(runs));

    CExtRegion m = RegionOf({{0, 0, 5}});
    // add() appends runs without merging them, so the overlapping (0, 0, 5) and (0, 3, 8) both
    // stay, and the capacity equals the run count of 3.
    m.add(RegionOf({{0, 3, 8}, {1, 0, 1}}));
    EXPECT_EQ(RunsOf(m), (RunList{{0, 0, 5}, {0, 3, 8}, {1, 0, 1}}));
    EXPECT_EQ(m.GetRL()->capacity, 3);
    CExtRegion twice = RegionOf({{0, 4, 5}});
    // Adding a region to itself doubles every run, so the source is read as it was before the
    // call.
    twice.add(twice);
    EXPECT_EQ(RunsOf(twice), (RunList{{0, 4, 5}, {0, 4, 5}}));
}

TEST(RegionSetOperations, UnionDifferenceAndIntersectionAlsoWithTheTargetAsOperand)
{
    const CExtRegion a = RegionOf({{0, 0, 4}, {1, 0, 4}});
    const CExtRegion b = RegionOf({{1, 3, 7}, {2, 0, 1}});
    CExtRegion u;
    // AddRgn forms a true union sorted by row. On row 1, (0, 4) and (3, 7) overlap and merge into
    // (0, 7).
    u.AddRgn(a, b);
    EXPECT_EQ(RunsOf(u), (RunList{{0, 0, 4}, {1, 0, 7}, {2, 0, 1}}));
    EXPECT_EQ(u.GetRL()->capacity, 65535);
    CExtRegion target(b);
    // Passing the target as the second operand must give the same result as passing a separate
    // copy.
    target.AddRgn(a, target);  // b is the target itself
    EXPECT_EQ(RunsOf(target), RunsOf(u));
    CExtRegion d;
    // OmitRgn(a, b) removes b's pixels from a. Row 1 loses columns 3..4 of (0, 4), which leaves
    // (0, 2). Row 2 of b has nothing in a to subtract from.
    d.OmitRgn(a, b);
    EXPECT_EQ(RunsOf(d), (RunList{{0, 0, 4}, {1, 0, 2}}));
    CExtRegion d2(b);
    d2.OmitRgn(a, d2);
    EXPECT_EQ(RunsOf(d2), RunsOf(d));
    CExtRegion self(a);
    // With one argument, OmitRgn subtracts from this region. Subtracting a region from itself
    // leaves no run record.
    self.OmitRgn(self);
    EXPECT_EQ(self.GetRL(), nullptr);
    CExtRegion i(a);
    // Only row 1, columns 3..4, lies in both a and b.
    i.IntersectionRgn(b);
    EXPECT_EQ(RunsOf(i), (RunList{{1, 3, 4}}));
    CExtRegion empty;
    empty.OmitRgn(a);
    EXPECT_EQ(empty.GetRL(), nullptr);
    // On an empty region, both bin-array operations return 0 when given a null array of size zero.
    EXPECT_EQ(empty.delBinArray(0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(empty.IntersectionBinArray(0, 0, nullptr, 0, 0), 0);
    // Union with an empty region rebuilds the runs in generator form.
    CExtRegion overlapping = RegionOf({{0, 5, 8}, {0, 0, 5}});
    overlapping.AddRgn(CExtRegion());
    // (0, 5, 8) and (0, 0, 5) are sorted and joined across their shared column 5 into (0, 0, 8).
    EXPECT_EQ(RunsOf(overlapping), (RunList{{0, 0, 8}}));
}

TEST(RegionBinArrays, BinArrayAndInnerContour)
{
    const CExtRegion square(CRectangle1(3, 4, 6, 7));
    int col0 = -1, row0 = -1, width = 0, height = 0;
    unsigned char* data = nullptr;
    // gen_binArray allocates the array with new[], which the caller frees. It reports the bounding
    // box: columns 3..6 and rows 4..7 give origin (3, 4) and a 4 x 4 grid, all ones for a filled
    // square.
    ASSERT_EQ(square.gen_binArray(col0, row0, data, width, height), 1);
    EXPECT_EQ(std::make_tuple(col0, row0, width, height), std::make_tuple(3, 4, 4, 4));
    EXPECT_EQ(std::count(data, data + 16, 1), 16);
    delete[] data;
    // gen_contourArray marks only the border pixels of the same box and leaves the 2 x 2 centre at
    // 0.
    ASSERT_EQ(square.gen_contourArray(col0, row0, data, width, height), 1);
    const std::vector<unsigned char> ring = {1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1};
    EXPECT_EQ(std::vector<unsigned char>(data, data + 16), ring);
    delete[] data;
    CExtRegion empty;
    col0 = 9;
    // For an empty region, gen_binArray fails and leaves its outputs unchanged. gen_contourArray
    // succeeds but reports width 0 and a null array.
    EXPECT_EQ(empty.gen_binArray(col0, row0, data, width, height), 0);
    EXPECT_EQ(col0, 9);
    EXPECT_EQ(empty.gen_contourArray(col0, row0, data, width, height), 1);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(data, nullptr);
}

TEST(RegionArray, GrowsByTwentyAndKeepsEveryRegion)
{
    CExtRegionArray array;
    // Region i is a single pixel at column i % 100 on row i / 100, so the last of the 30001
    // regions lands on row 300, column 0.
    for (int i = 0; i < 30001; ++i)
        array.AddItem(new CExtRegion(CRectangle1(i % 100, i / 100, i % 100, i / 100)));
    EXPECT_EQ(array.GetRegionNum(), 30001);
    EXPECT_EQ(RunsOf(*array.GetRegion(0)), (RunList{{0, 0, 0}}));
    EXPECT_EQ(RunsOf(*array.GetRegion(30000)), (RunList{{300, 0, 0}}));
    // Indices outside 0..count-1, including -1, return null.
    EXPECT_EQ(array.GetRegion(30001), nullptr);
    EXPECT_EQ(array.GetRegion(-1), nullptr);
    CExtRegionArray copy(array);  // deep: both delete their own regions
    EXPECT_NE(copy.GetRegion(5), array.GetRegion(5));
    EXPECT_EQ(RunsOf(*copy.GetRegion(5)), RunsOf(*array.GetRegion(5)));
    // ClearAll empties only this array. The earlier copy keeps all 30001 regions because it holds
    // separate objects.
    array.ClearAll();
    EXPECT_EQ(array.GetRegionNum(), 0);
    EXPECT_EQ(copy.GetRegionNum(), 30001);
    // Assignment copies deeply. Self-assignment must keep the regions intact rather than releasing
    // them before copying.
    array = copy;
    EXPECT_EQ(array.GetRegionNum(), 30001);
    array = array;
    EXPECT_EQ(RunsOf(*array.GetRegion(30000)), (RunList{{300, 0, 0}}));
}

TEST(RegionCopies, CopyAndAssignmentAreIndependent)
{
    CExtRegion a(CRectangle1(0, 0, 3, 1));
    CExtRegion b(a);
    // Replacing a must not touch b, because the copy constructor gave b runs of its own.
    a = CExtRegion(CRectangle1(5, 5, 6, 5));
    EXPECT_EQ(RunsOf(b), (RunList{{0, 0, 3}, {1, 0, 3}}));
    b = b;
    EXPECT_EQ(RunsOf(b), (RunList{{0, 0, 3}, {1, 0, 3}}));
    // Assigning an empty region releases the run record, leaving GetRL null.
    b = CExtRegion();
    EXPECT_EQ(b.GetRL(), nullptr);
}

TEST(RegionConstructors, TurnedEllipseHasItsAreaAndCentre)
{
    for (double phi : {0.0, 0.5, 1.2, -0.8}) {
        SCOPED_TRACE(phi);
        // The diameters 40 and 10 give half axes 20 and 5, so the expected area is pi * 20 * 5,
        // about 314 pixels, with a tolerance of 30.
        const CExtRegion ellipse(CEllipse(CPoint2D(50, 60), 40, 10, phi));
        int area = 0, row = 0, col = 0;
        // CPoint2D takes the column first, so the centre (50, 60) is reported as row 60, column
        // 50.
        ASSERT_EQ(area_center(&ellipse, &area, &row, &col), 1);
        EXPECT_NEAR(area, 3.1415926 * 20 * 5, 30);
        EXPECT_NEAR(row, 60, 1);
        EXPECT_NEAR(col, 50, 1);
        // The long axis points along phi, counter-clockwise on the screen (rows grow downwards).
        const PixelSet pixels = PixelsOf(ellipse);
        // The point lies 15 pixels along the long axis from the centre. For phi = 0.5, that is row
        // 60 - 15 * 0.479 = 52.8, truncated to 52, and column 50 + 15 * 0.878 = 63.2, truncated to
        // 63.
        const int alongRow = static_cast<int>(60 - 15 * std::sin(phi));
        const int alongCol = static_cast<int>(50 + 15 * std::cos(phi));
        EXPECT_TRUE(pixels.count({alongRow, alongCol}));
    }
}
