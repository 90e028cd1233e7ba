// Fuzz target: a BMP file read into an image, every pixel looked at and the image made grey.
#include "fuzz/fuzzfile.h"
#include "vision/lumivex.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzFile("in.bmp", data, size);
    std::unique_ptr<CImg> image(create_image(nullptr));
    if (!image->ReadBmp(path.c_str()))
        return 0;
    for (int y = 0; y < image->GetHeight(); ++y)
        for (int x = 0; x < image->GetWidth(); ++x)
            image->GetGrayPixel(x, y);
    std::unique_ptr<CImg> grey(create_image(nullptr));
    if (image->GetBitCount() == 24)
        grey->CreateGrayFrom(image.get());
    return 0;
}
