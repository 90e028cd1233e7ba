// Rendered test scenes: an asymmetric template drawn at a known position and angle.
#pragma once

#include "lumivex.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace lvxtest {

// Grey value of the template at (u, v) pixels from its centre (v downwards): an L with a disc, dark on bright.
inline double TemplateValue(double u, double v, double size)
{
    const double k = size / 100.0;
    const bool bar = std::fabs(u) < 35 * k && std::fabs(v) < 10 * k;
    const bool leg = u > -35 * k && u < -15 * k && std::fabs(v) < 35 * k;
    const bool disc = std::hypot(u - 20 * k, v - 25 * k) < 9 * k;
    return bar || leg || disc ? 40 : 200;
}

// The template with a shading that turns with it (for grey-value correlation, which needs texture off the edges).
inline double TexturedValue(double u, double v, double size)
{
    return TemplateValue(u, v, size) + 30 * std::sin(u * 0.5) * std::sin(v * 0.45 + 0.5);
}

// A locating mark at (u, v) pixels from its centre: a bright cross inside a bright ring of the given outer
// diameter on a dark ground.
inline double RingCrossValue(double u, double v, double diameter)
{
    const double outer = diameter / 2;
    const double line = diameter * 0.06;
    const double r = std::hypot(u, v);
    const bool ring = r <= outer && r >= outer - line;
    const double arm = outer * 0.75;
    const bool cross = (std::fabs(u) <= line / 2 && std::fabs(v) <= arm) ||
                       (std::fabs(v) <= line / 2 && std::fabs(u) <= arm);
    return ring || cross ? 210 : 50;
}

// An 8-bit image whose pixels are the means of 4 x 4 samples of value(x, y) (pixel x covers x - 0.5 .. x + 0.5).
inline std::unique_ptr<CImg> RenderImage(int height, int width, const std::function<double(double, double)>& value)
{
    std::vector<unsigned char> buffer(static_cast<size_t>(height) * width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    sum += value(x - 0.5 + (j + 0.5) / 4, y - 0.5 + (i + 0.5) / 4);
            buffer[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(std::lround(sum / 16));
        }
    std::unique_ptr<CImg> image(create_image(nullptr));
    image->CreateFromGrayBuffer(buffer.data(), height, width);
    return image;
}

// The template of the given size turned by angle (radians, counter-clockwise on the screen) around (col, row).
inline std::unique_ptr<CImg> RenderScene(int height, int width, double row, double col, double angle, double size,
                                         double scale = 1.0, bool textured = false)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return RenderImage(height, width, [=](double x, double y) {
        const double u = (c * (x - col) - s * (y - row)) / scale;
        const double v = (s * (x - col) + c * (y - row)) / scale;
        return textured ? TexturedValue(u, v, size) : TemplateValue(u, v, size);
    });
}

// Gaussian noise of the given sigma added to every pixel, clamped to 0..255.
inline void AddNoise(CImg& image, double sigma, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (int y = 0; y < image.GetHeight(); ++y) {
        unsigned char* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
            row[x] = static_cast<unsigned char>(std::clamp(std::lround(row[x] + noise(random)), 0L, 255L));
    }
}

// The ring-and-cross mark turned by angle (radians, counter-clockwise on the screen) around (col, row).
inline std::unique_ptr<CImg> RenderMark(int height, int width, double row, double col, double angle, double diameter)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return RenderImage(height, width, [=](double x, double y) {
        return RingCrossValue(c * (x - col) - s * (y - row), s * (x - col) + c * (y - row), diameter);
    });
}

// A template image with its domain: the template upright at (centre, centre), domain half sizes half.
inline std::unique_ptr<CImg> TemplateImage(int imageSize, int centre, int half, double size, bool textured = false)
{
    auto image = RenderScene(imageSize, imageSize, centre, centre, 0, size, 1.0, textured);
    std::vector<RegionRun> runs;
    for (int r = centre - half; r <= centre + half; ++r)
        runs.push_back({static_cast<int16_t>(r), static_cast<int16_t>(centre - half),
                        static_cast<int16_t>(centre + half)});
    image->SetDomain(runs.data(), static_cast<int>(runs.size()));
    return image;
}

}  // namespace lvxtest
