// BMP files exchanged with ImageMagick: files it writes read back with the pixels it decodes from them, and 8-bit
// files written here convert to the same pixels. (ImageMagick refuses the 24-bit files of this format: their
// colours-used field, 16777216, promises a colour table that the format does not hold.)
#include "testutil.h"

#include <gtest/gtest.h>

using namespace lvxtest;

namespace {

// 256 pixels of all grey values in a scrambled order, so that ImageMagick's palette is the grey ramp.
constexpr int kWidth = 16;
constexpr int kHeight = 16;

std::vector<unsigned char> TestPixels(int channels)
{
    std::vector<unsigned char> v;
    for (int i = 0; i < kWidth * kHeight * channels; ++i)
        v.push_back(static_cast<unsigned char>((i * 37 + 11) % 256));
    return v;
}

// Binary PGM (channels 1) or PPM (channels 3).
void WritePnm(const std::string& path, const std::vector<unsigned char>& pixels, int channels)
{
    std::string head = (channels == 1 ? "P5\n" : "P6\n") + std::to_string(kWidth) + " " + std::to_string(kHeight) +
                       "\n255\n";
    std::vector<unsigned char> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    WriteBytes(path, bytes);
}

std::vector<unsigned char> PnmPixels(const std::string& path)
{
    const std::vector<unsigned char> bytes = ReadBytes(path);
    int newlines = 0;
    size_t at = 0;
    while (at < bytes.size() && newlines < 3)
        newlines += bytes[at++] == '\n';
    return std::vector<unsigned char>(bytes.begin() + static_cast<long>(at), bytes.end());
}

bool Convert(const std::string& arguments)
{
    return std::system(("convert " + arguments + " 2>/dev/null").c_str()) == 0;
}

bool HaveConvert()
{
    return std::system("command -v convert >/dev/null 2>&1") == 0;
}

std::vector<unsigned char> ImagePixels(const CImg& image, int channels)
{
    std::vector<unsigned char> out;
    for (int y = 0; y < image.GetHeight(); ++y) {
        const unsigned char* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
            for (int c = channels - 1; c >= 0; --c)  // BMP rows hold blue, green, red
                out.push_back(channels == 1 ? row[x] : row[3 * x + c]);
    }
    return out;
}

}  // namespace

TEST(BmpInterop, ImageMagickBmpFilesReadBackIdentical)
{
    ASSERT_TRUE(HaveConvert()) << "scripts/install-deps.sh installs imagemagick";
    CTempDir dir;
    struct Case {
        const char* target;
        int channels;
    };
    for (const Case& c : {Case{"BMP3:", 1}, Case{"BMP:", 1}, Case{"BMP3:", 3}, Case{"BMP:", 3}}) {
        SCOPED_TRACE(std::string(c.target) + std::to_string(c.channels));
        const std::vector<unsigned char> pixels = TestPixels(c.channels);
        WritePnm(dir.File("in.pnm"), pixels, c.channels);
        const std::string bmp = dir.File("im.bmp");
        std::filesystem::remove(bmp);
        const std::string type = c.channels == 1 ? " -type Palette -compress None " : " -type TrueColor ";
        ASSERT_TRUE(Convert(dir.File("in.pnm") + type + c.target + bmp));
        std::unique_ptr<CImg> image(create_image(nullptr));
        ASSERT_EQ(image->ReadBmp(bmp.c_str()), 1);
        ASSERT_EQ(image->GetWidth(), kWidth);
        ASSERT_EQ(image->GetHeight(), kHeight);
        ASSERT_EQ(image->GetBitCount(), 8 * c.channels);
        // ImageMagick may requantise while it writes: compare with what it decodes from its own file.
        const std::string decoded = dir.File(c.channels == 1 ? "im.pgm" : "im.ppm");
        ASSERT_TRUE(Convert(bmp + " " + decoded));
        EXPECT_EQ(ImagePixels(*image, c.channels), PnmPixels(decoded));
    }
}

TEST(BmpInterop, EightBitFilesWrittenHereConvertToTheSamePixels)
{
    ASSERT_TRUE(HaveConvert()) << "scripts/install-deps.sh installs imagemagick";
    CTempDir dir;
    const std::vector<unsigned char> pixels = TestPixels(1);
    std::unique_ptr<CImg> image(create_image(nullptr));
    image->CreateFromGrayBuffer(pixels.data(), kHeight, kWidth);
    ASSERT_EQ(image->WriteBmp(dir.File("ours.bmp").c_str()), 1);
    ASSERT_TRUE(Convert(dir.File("ours.bmp") + " " + dir.File("back.pgm")));
    EXPECT_EQ(PnmPixels(dir.File("back.pgm")), pixels);
}
