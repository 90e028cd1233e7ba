/*
 * Renders the locating mark as an 8-bit grey image: a bright ring and cross on a dark ground,
 * turned by the scene's angle. Only pixels within the ring's radius plus 2 are computed, each as
 * the mean of 4 × 4 sub-pixel samples, which softens the edges. Gaussian noise from a seeded
 * generator is added afterwards, so the same scene always gives the same bytes.
 */
#include "platform/camera/markimage.h"

#include "vision/lumivex.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kGround = 50;
constexpr double kMark = 210;

// Grey value at (u, v) pixels from the mark centre in the mark's own axes.
double MarkValue(double u, double v, double diameter)
{
    const double outer = diameter / 2;
    // The ring and the cross arms are 6 % of the diameter wide: for 100 pixels the ring spans
    // radii 44 to 50, the arms reach 37.5 and are 6 wide.
    const double line = diameter * 0.06;
    const double r = std::hypot(u, v);
    const bool ring = r <= outer && r >= outer - line;
    const double arm = outer * 0.75;
    const bool cross = (std::fabs(u) <= line / 2 && std::fabs(v) <= arm) ||
                       (std::fabs(v) <= line / 2 && std::fabs(u) <= arm);
    return ring || cross ? kMark : kGround;
}

}  // namespace

std::unique_ptr<CImg> RenderMarkImage(const CMarkScene& scene)
{
    const int w = std::max(scene.m_Width, 1);
    const int h = std::max(scene.m_Height, 1);
    std::vector<double> grey(static_cast<size_t>(w) * h, kGround);
    const double c = std::cos(scene.m_Angle);
    const double s = std::sin(scene.m_Angle);
    // Pixels outside this box keep kGround exactly, as every sample there falls outside the ring.
    const double reach = scene.m_Diameter / 2 + 2;
    const int x0 = std::max(0, static_cast<int>(std::floor(scene.m_Col - reach)));
    const int x1 = std::min(w - 1, static_cast<int>(std::ceil(scene.m_Col + reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(scene.m_Row - reach)));
    const int y1 = std::min(h - 1, static_cast<int>(std::ceil(scene.m_Row + reach)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            double sum = 0;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    // Sub-sample offsets run −0.375 .. 0.375 around the pixel centre, matching
                    // pixel x covering x − 0.5 .. x + 0.5.
                    const double dx = x - 0.5 + (j + 0.5) / 4 - scene.m_Col;
                    const double dy = y - 0.5 + (i + 0.5) / 4 - scene.m_Row;
                    // Counter-clockwise on the screen (rows grow downwards): turn the sample back by the angle.
                    sum += MarkValue(c * dx - s * dy, s * dx + c * dy, scene.m_Diameter);
                }
            grey[static_cast<size_t>(y) * w + x] = sum / 16;
        }
    std::vector<unsigned char> bytes(grey.size());
    std::mt19937 random(scene.m_Seed);
    // The distribution needs a positive sigma, so 1.0 fills in when there is no noise; it is then
    // never sampled.
    std::normal_distribution<double> noise(0.0, scene.m_NoiseSigma > 0 ? scene.m_NoiseSigma : 1.0);
    for (size_t i = 0; i < grey.size(); ++i) {
        const double value = grey[i] + (scene.m_NoiseSigma > 0 ? noise(random) : 0.0);
        bytes[i] = static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L));
    }
    std::unique_ptr<CImg> image(create_image(nullptr));
    // The buffer is passed height before width.
    image->CreateFromGrayBuffer(bytes.data(), h, w);
    return image;
}
