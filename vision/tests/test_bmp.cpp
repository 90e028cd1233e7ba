// Images and BMP files: golden bytes, reading back, refused files, pixel access and domains.
#include "testutil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace lvxtest;

namespace {

// Builds count bytes start, start + 1, ...; the cast to unsigned char wraps values past 255, so
// Ramp(4) is 0, 1, 2, 3 and Ramp(9, 1) is 1 through 9.
std::vector<unsigned char> Ramp(int count, int start = 0)
{
    std::vector<unsigned char> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        v[static_cast<size_t>(i)] = static_cast<unsigned char>(start + i);
    return v;
}

// An 8-bit BMP of 5 x 3 pixels 10 * row + column as this library writes it.
std::vector<unsigned char> Bmp5x3()
{
    // Pixel (x, y) holds 10 * y + x, so each byte in the file shows its row and column: 0..4,
    // 10..14, 20..24.
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            pixels.push_back(static_cast<unsigned char>(10 * y + x));
    CTempDir dir;
    // GreyImage takes width then height, so this is 5 wide and 3 high. CreateFromGrayBuffer below
    // takes height first: (2, 3) there gives width 3 and height 2.
    auto image = GreyImage(5, 3, pixels);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void. The bytes are read before the temporary folder is destroyed on return.
    EXPECT_EQ(image->WriteBmp(dir.File("a.bmp").c_str()), 1);
    return ReadBytes(dir.File("a.bmp"));
}

}  // namespace

TEST(BmpFile, EightBitFileHasGoldenHeaderRampAndBottomUpPaddedRows)
{
    const std::vector<unsigned char> bytes = Bmp5x3();
    // 1102 = 54 header bytes + 256 table entries of 4 bytes (1024) + 3 rows of 8 bytes (24). So
    // the rows start at 1078.
    ASSERT_EQ(bytes.size(), 1102u);
    // The first 30 bytes hold the signature 'B','M', the file size 0x044E = 1102, the pixel offset
    // 0x0436 = 1078, the 40-byte info header size, width 5, height 3, one plane and depth 8, all
    // little-endian.
    const std::vector<unsigned char> head = {0x42, 0x4D, 0x4E, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0x36, 0x04, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x05, 0x00,
                                             0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 30), head);
    EXPECT_EQ(U32At(bytes, 30), 0u);     // compression
    EXPECT_EQ(U32At(bytes, 34), 0x18u);  // image size 3 x 8
    EXPECT_EQ(U32At(bytes, 38), 0u);
    EXPECT_EQ(U32At(bytes, 42), 0u);
    EXPECT_EQ(U32At(bytes, 46), 0x100u);  // colours used
    EXPECT_EQ(U32At(bytes, 50), 0x100u);  // colours important
    // The colour table is a grey ramp: entry i is blue, green and red all equal to i, with a zero
    // fourth byte.
    for (int i = 0; i < 256; ++i) {
        const size_t at = 54 + 4 * static_cast<size_t>(i);
        EXPECT_EQ(bytes[at], i);
        EXPECT_EQ(bytes[at + 1], i);
        EXPECT_EQ(bytes[at + 2], i);
        EXPECT_EQ(bytes[at + 3], 0);
    }
    // Bottom row (row 2) first, 5 pixels and 3 padding bytes per row.
    const std::vector<unsigned char> rows = {20, 21, 22, 23, 24, 0, 0, 0, 10, 11, 12, 13, 14, 0, 0, 0,
                                             0,  1,  2,  3,  4,  0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 1078, bytes.end()), rows);
}

TEST(BmpFile, TwentyFourBitFileOfThreePixelsIs66BytesWithColours16777216)
{
    CTempDir dir;
    std::unique_ptr<CImg> image(create_image(nullptr));
    const std::vector<unsigned char> rgb = Ramp(9, 1);
    // Height 1, width 3, nine bytes. The stride is 9 rounded up to the next multiple of 4, which
    // is 12.
    image->CreateFromRgbBuffer(rgb.data(), 1, 3);
    EXPECT_EQ(image->GetStride(), 12);
    ASSERT_EQ(image->WriteBmp(dir.File("c.bmp").c_str()), 1);
    const std::vector<unsigned char> bytes = ReadBytes(dir.File("c.bmp"));
    // 66 = 54 header bytes + one 12-byte row; a 24-bit file has no colour table, so the pixel
    // offset is 54.
    ASSERT_EQ(bytes.size(), 66u);
    EXPECT_EQ(U32At(bytes, 2), 66u);
    EXPECT_EQ(U32At(bytes, 10), 54u);
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(U32At(bytes, 34), 12u);
    // Colours used and important are both 2^24 for 24 bits.
    EXPECT_EQ(U32At(bytes, 46), 0x01000000u);
    EXPECT_EQ(U32At(bytes, 50), 0x01000000u);
    const std::vector<unsigned char> row = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
    // The RGB buffer bytes are stored unchanged in order, then padded with three zeros to the
    // 12-byte stride.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 54, bytes.end()), row);
}

TEST(BmpFile, ReadingBackGivesTheSameHeaderRowsAndGreyTableAndKeepsTheDomain)
{
    CTempDir dir;
    WriteBytes(dir.File("a.bmp"), Bmp5x3());
    std::unique_ptr<CImg> image(create_image(nullptr));
    const RegionRun domain[] = {{1, 1, 2}};
    // Pre-existing pixels and a one-run domain. Reading the file replaces the pixels but, as the
    // count check below shows, leaves the domain in place, unlike CreateFromGrayBuffer in the
    // domain test further down.
    image->CreateFromGrayBuffer(Ramp(4).data(), 2, 2);
    image->SetDomain(domain, 1);
    ASSERT_EQ(image->ReadBmp(dir.File("a.bmp").c_str()), 1);
    EXPECT_EQ(image->GetWidth(), 5);
    EXPECT_EQ(image->GetHeight(), 3);
    // Five 8-bit pixels rounded up to a 4-byte multiple.
    EXPECT_EQ(image->GetStride(), 8);
    EXPECT_EQ(image->GetInfoHeader()->biClrUsed, 256u);
    EXPECT_EQ(image->GetRowPtr(0)[4], 4);  // the top row is the file's last row
    EXPECT_EQ(image->GetRowPtr(2)[0], 20);
    // Rows outside 0..height-1 give nullptr in both directions.
    EXPECT_EQ(image->GetRowPtr(3), nullptr);
    EXPECT_EQ(image->GetRowPtr(-1), nullptr);
    RegionRun* runs = nullptr;
    int count = 0;
    image->GetDomain(&runs, &count);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(image->WriteBmp(dir.File("b.bmp").c_str()), 1);
    // Writing the read image reproduces the original file byte for byte, header and grey table
    // included.
    EXPECT_EQ(ReadBytes(dir.File("b.bmp")), Bmp5x3());
}

TEST(BmpFile, ColouredTableOfAnotherWriterIsReplacedByTheGreyRamp)
{
    CTempDir dir;
    std::vector<unsigned char> bytes = Bmp5x3();
    // Entry 0 starts at 54; entry 7's third byte (red) is at 54 + 28 + 2. Both are made non-grey.
    bytes[54] = 200;  // entry 0 blue
    bytes[54 + 4 * 7 + 2] = 99;
    WriteBytes(dir.File("a.bmp"), bytes);
    std::unique_ptr<CImg> image(create_image(nullptr));
    ASSERT_EQ(image->ReadBmp(dir.File("a.bmp").c_str()), 1);
    // The colour table is read 40 bytes after the start of the info header, that is, right after a
    // 40-byte header in memory.
    const unsigned char* table = reinterpret_cast<const unsigned char*>(image->GetInfoHeader()) + 40;
    EXPECT_EQ(table[0], 0);
    // Entry 7 is back to 7, so the file's table was discarded and the grey ramp rebuilt.
    EXPECT_EQ(table[4 * 7 + 2], 7);
}

TEST(BmpFile, TopDownFileIsReadWithItsFirstRowOnTop)
{
    CTempDir dir;
    std::vector<unsigned char> bytes = Bmp5x3();
    const int32_t negative = -3;
    // Overwrites the height at offset 22 with -3, marking the rows as stored top-down. The stored
    // first row (20..24) then becomes image row 0 instead of row 2.
    std::memcpy(bytes.data() + 22, &negative, 4);
    WriteBytes(dir.File("a.bmp"), bytes);
    std::unique_ptr<CImg> image(create_image(nullptr));
    ASSERT_EQ(image->ReadBmp(dir.File("a.bmp").c_str()), 1);
    EXPECT_EQ(image->GetHeight(), 3);
    EXPECT_EQ(image->GetRowPtr(0)[0], 20);  // the file's first row
    EXPECT_EQ(image->GetRowPtr(2)[0], 0);
}

TEST(BmpFile, PixelsAreReadAtTheFilesPixelOffset)
{
    CTempDir dir;
    std::vector<unsigned char> bytes = Bmp5x3();
    // Sixteen filler bytes go between the colour table and the rows, so a reader that assumed rows
    // start at 1078 would read 0xEE.
    bytes.insert(bytes.begin() + 1078, 16, 0xEE);  // a gap before the rows
    // Only the low byte changes: 0x36 becomes 0x46, and with the high byte 0x04 that gives 0x0446
    // = 1094 = 1078 + 16.
    bytes[10] = 0x46;                              // offset 1094
    WriteBytes(dir.File("a.bmp"), bytes);
    std::unique_ptr<CImg> image(create_image(nullptr));
    ASSERT_EQ(image->ReadBmp(dir.File("a.bmp").c_str()), 1);
    EXPECT_EQ(image->GetRowPtr(0)[1], 1);
    EXPECT_EQ(image->GetRowPtr(2)[4], 24);
}

// A refused file returns 0 and leaves the image as it was.
TEST(BmpFile, DamagedFilesAreRefusedAndTheImageIsKept)
{
    const std::vector<unsigned char> good = Bmp5x3();
    // Returns a copy of the good file with value written over the bytes starting at offset at.
    auto with = [&](size_t at, std::vector<unsigned char> value) {
        std::vector<unsigned char> b = good;
        std::copy(value.begin(), value.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    const std::vector<std::pair<const char*, std::vector<unsigned char>>> cases = {
        {"empty file", {}},
        {"header cut short", std::vector<unsigned char>(good.begin(), good.begin() + 40)},
        {"rows cut short", std::vector<unsigned char>(good.begin(), good.end() - 1)},
        {"signature", with(0, {'B', 'N'})},
        {"depth 16", with(28, {16, 0})},
        {"depth 32", with(28, {32, 0})},
        {"compressed", with(30, {1, 0, 0, 0})},
        {"width 0", with(18, {0, 0, 0, 0})},
        {"negative width", with(18, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"height 0", with(22, {0, 0, 0, 0})},
        {"huge height", with(22, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"huge width", with(18, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"pixel offset past the end", with(10, {0xFF, 0xFF, 0, 0})},
        {"pixel offset inside the header", with(10, {10, 0, 0, 0})},
        {"header size 12", with(14, {12, 0, 0, 0})},
    };
    CTempDir dir;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        WriteBytes(dir.File("bad.bmp"), bytes);
        std::unique_ptr<CImg> image(create_image(nullptr));
        // A known 3 x 2 image (height 2, width 3). After each refused read it must still be 3 x 2
        // with its last pixel, Ramp index 5, unchanged.
        image->CreateFromGrayBuffer(Ramp(6).data(), 2, 3);
        EXPECT_EQ(image->ReadBmp(dir.File("bad.bmp").c_str()), 0);
        EXPECT_EQ(image->GetWidth(), 3);
        EXPECT_EQ(image->GetHeight(), 2);
        EXPECT_EQ(image->GetRowPtr(1)[2], 5);
    }
    // A fresh image never given pixels. Failed reads of a missing path, a folder and nullptr must
    // leave it without an info header.
    std::unique_ptr<CImg> image(create_image(nullptr));
    EXPECT_EQ(image->ReadBmp(dir.File("missing.bmp").c_str()), 0);
    EXPECT_EQ(image->ReadBmp(dir.Path().c_str()), 0);  // a folder
    EXPECT_EQ(image->ReadBmp(nullptr), 0);
    EXPECT_EQ(image->GetInfoHeader(), nullptr);
}

TEST(BmpFile, PixelSizeBeyondTwoGigabytesIsRefusedBeforeItIsMultiplied)
{
    // 24 bits: a stride near 6 GB times a height near 2^31 leaves 64 bits.
    std::vector<unsigned char> bytes = Bmp5x3();
    const std::vector<std::pair<int32_t, int32_t>> sizes = {
        {0x7FFFFFFF, 0x7FFFFFFF}, {0x7FFFFFFF, 0x40000000}, {0x40000000, 0x7FFFFFFF}, {0x20000000, 0x20000000}};
    CTempDir dir;
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        for (int i = 0; i < 4; ++i) {
            // Writes width and height little-endian at offsets 18 and 22.
            bytes[18 + i] = static_cast<unsigned char>(static_cast<uint32_t>(width) >> (8 * i));
            bytes[22 + i] = static_cast<unsigned char>(static_cast<uint32_t>(height) >> (8 * i));
        }
        bytes[28] = 24;
        // Depth 24 and pixel offset 54 (high byte cleared) make the header a plain 24-bit one;
        // only the sizes are out of range. Even the smallest pair, 2^29 x 2^29, is far past 2 GB.
        bytes[10] = 54;
        bytes[11] = 0;
        WriteBytes(dir.File("huge.bmp"), bytes);
        std::unique_ptr<CImg> image(create_image(nullptr));
        EXPECT_EQ(image->ReadBmp(dir.File("huge.bmp").c_str()), 0);
        EXPECT_EQ(image->GetInfoHeader(), nullptr);
    }
}

TEST(BmpFile, ReadOnlyFileCanBeRead)
{
    CTempDir dir;
    WriteBytes(dir.File("a.bmp"), Bmp5x3());
    // The file is made read-only (0444), so reading must not need write access.
    chmod(dir.File("a.bmp").c_str(), 0444);
    std::unique_ptr<CImg> image(create_image(nullptr));
    EXPECT_EQ(image->ReadBmp(dir.File("a.bmp").c_str()), 1);
}

TEST(BmpFile, FailedWriteReturnsZeroAndLeavesTheOldFile)
{
    CTempDir dir;
    auto image = GreyImage(2, 2, Ramp(4));
    EXPECT_EQ(image->WriteBmp(dir.File("no/such/folder/a.bmp").c_str()), 0);
    std::unique_ptr<CImg> empty(create_image(nullptr));
    // An image with no pixels writes nothing and creates no file.
    EXPECT_EQ(empty->WriteBmp(dir.File("e.bmp").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("e.bmp")));
    // A target that cannot be replaced (here a folder) is reported and the temporary file is removed.
    std::filesystem::create_directory(dir.File("folder.bmp"));
    EXPECT_EQ(image->WriteBmp(dir.File("folder.bmp").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.bmp")));
    std::error_code ignored;
    // The write goes through a temporary name containing ".XXXXXX". After the failed replace, no
    // entry with that pattern may remain.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path(), ignored))
        EXPECT_EQ(entry.path().filename().string().find(".XXXXXX"), std::string::npos);
}

TEST(ImagePixels, GreyOfAColourPixelDiffersFromTheConvertedImage)
{
    std::unique_ptr<CImg> image(create_image(nullptr));
    const unsigned char pixel[3] = {10, 20, 30};
    image->CreateFromRgbBuffer(pixel, 1, 1);
    // Packed as 0xRRGGBB: 0x0A, 0x14 and 0x1E are 10, 20 and 30.
    EXPECT_EQ(image->GetPixelRgb(0, 0), 0x0A141Eu);
    EXPECT_EQ(image->GetGrayPixel(0, 0), 21);
    std::unique_ptr<CImg> grey(create_gray_image(image.get()));
    EXPECT_EQ(grey->GetBitCount(), 8);
    // Converting the whole image gives 18 while GetGrayPixel gives 21 for the same pixel, so the
    // two paths compute grey differently.
    EXPECT_EQ(grey->GetRowPtr(0)[0], 18);
    auto g = GreyImage(1, 1, {77});
    // An 8-bit pixel repeats its grey value in all three channels.
    EXPECT_EQ(g->GetPixelRgb(0, 0), 77u * 0x010101u);
    EXPECT_EQ(g->GetGrayPixel(0, 0), 77);
    EXPECT_EQ(g->GetPixelRgb(1, 0), 0u);  // outside reads 0
    EXPECT_EQ(g->GetPixelRgb(0, -1), 0u);
}

TEST(ImagePixels, CreationFromRowsAndSelfConversionKeepPixels)
{
    unsigned char r0[] = {1, 2, 3, 99};
    unsigned char r1[] = {4, 5, 6, 99};
    unsigned char* rows[] = {r0, r1};
    std::unique_ptr<CImg> image(create_image(nullptr));
    // Each source row has a fourth byte (99) beyond width 3; the stride is 4 either way.
    image->CreateFromRows(rows, 2, 3);
    EXPECT_EQ(image->GetRowPtr(1)[2], 6);
    EXPECT_EQ(image->GetStride(), 4);
    // The source and target are the same object.
    EXPECT_EQ(image->CreateGrayFrom(image.get()), 1);  // converting itself reads before it releases
    EXPECT_EQ(image->GetRowPtr(1)[2], 6);
    EXPECT_EQ(image->CreateGrayFrom(nullptr), 0);
}

TEST(ImageDomain, RunsAreClippedToTheImageOrDropped)
{
    std::unique_ptr<CImg> image(create_image(nullptr));
    image->CreateFromGrayBuffer(std::vector<unsigned char>(100 * 10).data(), 10, 100);
    const RegionRun input[] = {{5, -3, 120}, {5, 90, 100}, {5, -4, 0},  {5, -4, -1},
                               {-1, 0, 10},  {5, 100, 120}, {5, 10, 20}, {10, 0, 1}};
    ASSERT_EQ(image->SetDomain(input, 8), 1);
    RegionRun* runs = nullptr;
    int count = 0;
    image->GetDomain(&runs, &count);
    const RunList expected = {{5, 0, 99}, {5, 90, 99}, {5, 0, 0}, {5, 10, 20}};
    RunList got;
    for (int i = 0; i < count; ++i)
        got.emplace_back(runs[i].row, runs[i].first, runs[i].last);
    EXPECT_EQ(got, expected);
}

TEST(ImageDomain, CountZeroKeepsTheDomainAndRecreatingThePixelsDropsIt)
{
    auto image = GreyImage(4, 4, std::vector<unsigned char>(16));
    const RegionRun run[] = {{1, 1, 2}};
    ASSERT_EQ(image->SetDomain(run, 1), 1);
    // A zero count is refused with 0 and the existing one-run domain stays.
    EXPECT_EQ(image->SetDomain(run, 0), 0);
    RegionRun* runs = nullptr;
    int count = 0;
    image->GetDomain(&runs, &count);
    EXPECT_EQ(count, 1);
    // Recreating the pixels clears the domain entirely: a null pointer and a zero count.
    image->CreateFromGrayBuffer(std::vector<unsigned char>(16).data(), 4, 4);
    image->GetDomain(&runs, &count);
    EXPECT_EQ(runs, nullptr);
    EXPECT_EQ(count, 0);
    const RegionRun outside[] = {{9, 0, 1}};
    EXPECT_EQ(image->SetDomain(outside, 1), 1);  // an empty domain is still a domain
    image->GetDomain(&runs, &count);
    // Row 9 is outside the 4-row image, so every run is dropped. The domain exists (non-null) but
    // has no runs, unlike the null after recreation.
    EXPECT_NE(runs, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(ImagePixels, UnsupportedDepthThrowsNotSupportNow)
{
    auto image = GreyImage(2, 2, Ramp(4));
    // An unsupported depth written straight into the header makes GetPixelRgb throw a C string.
    image->GetInfoHeader()->biBitCount = 16;
    try {
        image->GetPixelRgb(0, 0);
        FAIL() << "no exception";
    } catch (const char* text) {
        EXPECT_STREQ(text, "not support now");
    }
    // The depth is set back to match the 8-bit buffer the image was made with.
    image->GetInfoHeader()->biBitCount = 8;
}

TEST(ImagePixels, OneBitFileIsReadMostSignificantBitFirstAndByteOperatorsStayInsideItsRows)
{
    // 10 x 2 pixels, stride 4; top row 1000000001, bottom row 0100000000; a two-entry colour table.
    std::vector<unsigned char> bytes = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 10, 0, 0, 0,
                                        2,   0,   0,  0, 1, 0, 1, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0,   0,   2,  0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0,
                                        0x40, 0, 0, 0, 0x80, 0x40, 0, 0};
    CTempDir dir;
    WriteBytes(dir.File("one.bmp"), bytes);
    std::unique_ptr<CImg> image(create_image(nullptr));
    ASSERT_EQ(image->ReadBmp(dir.File("one.bmp").c_str()), 1);
    EXPECT_EQ(image->GetBitCount(), 1);
    EXPECT_EQ(image->GetStride(), 4);
    // Set bits index table entry 1 (white), clear bits entry 0 (black).
    EXPECT_EQ(image->GetPixelRgb(0, 0), 0xFFFFFFu);
    EXPECT_EQ(image->GetPixelRgb(1, 0), 0u);
    EXPECT_EQ(image->GetPixelRgb(9, 0), 0xFFFFFFu);
    EXPECT_EQ(image->GetPixelRgb(1, 1), 0xFFFFFFu);
    EXPECT_EQ(image->GetGrayPixel(0, 0), 255);
    // Operators that read bytes as pixels refuse or read 0 beyond the 4 bytes of a row (ASan watches).
    EXPECT_EQ(mean_image(image.get(), 0, 0, 10, 2, 3, 3), 0);
    COut<CImg> diff;
    abs_diff_image(image.get(), image.get(), &diff);
    EXPECT_EQ(diff->GetWidth(), 10);
    std::unique_ptr<CImg> grey(create_gray_image(image.get()));
    // Converting to grey expands the bits to 8-bit values, so pixel 9 of the top row becomes 255
    // and the same column of the bottom row 0.
    EXPECT_EQ(grey->GetRowPtr(0)[9], 255);
    EXPECT_EQ(grey->GetRowPtr(1)[9], 0);
}
