#pragma once
// A small grey search image for the model fuzz targets: a bright square with a dark frame on a mid-grey ground,
// so that a model read from the input has edges to find (48 x 48 pixels).
#include "vision/lumivex.h"

#include <memory>
#include <vector>

inline CImg* FuzzSearchImage()
{
    static const std::unique_ptr<CImg> s_pImage = [] {
        constexpr int kSide = 48;
        std::vector<unsigned char> pixels(kSide * kSide, 128);
        for (int y = 12; y < 36; ++y)
            for (int x = 12; x < 36; ++x)
                pixels[static_cast<size_t>(y) * kSide + x] = (y < 16 || y >= 32 || x < 16 || x >= 32) ? 20 : 230;
        std::unique_ptr<CImg> image(create_image(nullptr));
        image->CreateFromGrayBuffer(pixels.data(), kSide, kSide);
        return image;
    }();
    return s_pImage.get();
}
