/*
 * Samples measuring rectangles into grey-value profiles and finds edges on them. The two
 * generators fill a MeasureProfile with centre-line positions and width-averaged grey values.
 * measure_pos then convolves the profile with a sampled Gaussian derivative, keeps the local
 * derivative extrema that pass the threshold and polarity, refines them with a parabola and maps
 * them back to image positions. measure and measure1 chain one generator with measure_pos on a
 * profile they allocate and free around the call. The edge arrays handed out are new[] arrays that
 * the caller deletes.
 */
#include "measure.h"

#include "lvxmath.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The kernel always covers the offsets -6..6, whatever sigma is, so a wide Gaussian is cut off at
// six samples.
constexpr int kKernelTaps = 13;
constexpr int kKernelHalf = 6;

// Profile index i reflected into 0..n - 1, the border sample repeated (index -1 reads 0, index n reads n - 1).
int Reflect(int i, int n)
{
    // One reflection can overshoot on a short profile, so it repeats: with n = 2, index -6 becomes
    // 5, then -2, then 1.
    while (i < 0 || i >= n) {
        if (i < 0)
            i = -1 - i;
        if (i >= n)
            i = 2 * n - 1 - i;
    }
    return i;
}

std::vector<float> DerivativeOf(const float* profile, int n, float sigma)
{
    double kernel[kKernelTaps];
    for (int j = 0; j < kKernelTaps; ++j) {
        const double d = j - kKernelHalf;
        // The weight is d times the Gaussian, divided by sigma squared. Samples ahead of i count
        // positively and samples behind count negatively, so a rising profile gives a positive
        // sum. With sigma 1 the weights at d = 1 and d = -1 are +0.607 and -0.607.
        kernel[j] = d * std::exp(-d * d / (2.0 * sigma * sigma)) / (static_cast<double>(sigma) * sigma);
    }
    std::vector<float> D(n);
    for (int i = 0; i < n; ++i) {
        float sum = 0;
        for (int j = 0; j < kKernelTaps; ++j)
            sum += static_cast<float>(profile[Reflect(i + j - kKernelHalf, n)] * kernel[j]);
        D[i] = sum;
    }
    return D;
}

// Reads D[i - 1] and D[i + 1], so the caller keeps i within 1..n - 2. Transition 0 takes a
// magnitude peak, 1 a positive peak and any other value a negative trough. The >= comparisons let
// the first sample of a flat top qualify.
bool IsEdge(const std::vector<float>& D, int i, int threshold, int transition)
{
    const float prev = D[i - 1];
    const float cur = D[i];
    const float next = D[i + 1];
    switch (transition) {
    case 0:
        return std::fabs(cur) >= std::fabs(prev) && std::fabs(cur) >= std::fabs(next) &&
               std::fabs(cur) >= static_cast<float>(threshold);
    case 1:
        return cur >= prev && cur >= next && cur >= static_cast<float>(threshold);
    default:
        return cur <= prev && cur <= next && -cur >= static_cast<float>(threshold);
    }
}

// Sub-sample position of the extremum at i; the sample itself where the parabola is flat.
double SubSamplePosition(const std::vector<float>& D, int i)
{
    const double a = static_cast<double>(D[i]) - D[i - 1];
    // a is the first difference and F half the second difference of the three samples. The vertex
    // of their parabola lies at i - (a + F) / (2F). For D = 1, 3, 2: a = 2, F = -1.5, so the
    // position is i + 0.167.
    const double F = (static_cast<double>(D[i + 1]) - D[i] - a) * 0.5;
    if (F == 0.0)
        return i;
    return i - (a + F) / (2.0 * F);
}

// At least one zero-filled float, so an empty edge list still yields a non-null array that can be
// deleted.
float* NewArray(size_t n) { return new float[n == 0 ? 1 : n](); }

void FreeProfile(MeasureProfile& m)
{
    delete[] m.sampleX;
    delete[] m.sampleY;
    delete[] m.profile;
}

MeasureProfile NewProfile(int capacity)
{
    // Value-initialised, so count, positionsOff, sine and cosine start at 0 and measure_pos writes
    // positions.
    MeasureProfile m{};
    m.sampleX = NewArray(capacity);
    m.sampleY = NewArray(capacity);
    m.profile = NewArray(capacity);
    return m;
}

}  // namespace

extern "C" {

LVX_API int gen_measure_rectangle2(MeasureProfile* m, CImg* image, double x, double y, double phi, int length,
                                   int width, int sampleOff)
{
    if (!m || !image || length < 0 || !m->sampleX || !m->sampleY || !m->profile)
        return 0;
    // The count is always odd. Length 10 gives half 5 and 11 samples at offsets -5..5, and length
    // 9 gives 9 samples.
    const int half = length / 2;
    m->count = half * 2 + 1;
    m->sine = std::sin(phi);
    m->cosine = std::cos(phi);
    // An even width rounds down to the next odd one: width 4 samples 5 points across, and width 0
    // or less samples only the centre line.
    const int halfWidth = width > 0 ? width / 2 : 0;
    const int across = halfWidth * 2 + 1;
    // The cross direction is turned a quarter turn from the profile and is applied with the same
    // (cos, -sin) convention.
    const double psi = phi + lvx::kHalfPi;
    const double cp = std::cos(psi);
    const double sp = std::sin(psi);
    const int W = image->GetWidth();
    const int H = image->GetHeight();
    for (int i = 0; i < m->count; ++i) {
        const int g = i - half;
        m->sampleX[i] = static_cast<float>(g * m->cosine + x);
        m->sampleY[i] = static_cast<float>(y - g * m->sine);
        double sum = 0;
        for (int t = -halfWidth; t <= halfWidth; ++t) {
            const double px = m->sampleX[i] + t * cp;
            const double py = m->sampleY[i] - t * sp;
            // Written as negated comparisons so that a NaN position also ends the call. The count
            // set above stays at its full value.
            if (!(py < H) || !(px < W))
                return 0;
            // Skipped points still count in the divisor across: with width 3 and one point left of
            // column 0, the mean is the sum of two values over 3.
            if (px < 0 || py < 0 || sampleOff != 0)
                continue;
            // Rounding can still reach the width or height (px = W - 0.3 gives cx = W), which the
            // next test skips.
            const int cx = lvx::TruncToInt(px + 0.5);
            const int cy = lvx::TruncToInt(py + 0.5);
            if (cx >= W || cy >= H)
                continue;
            sum += image->GetGrayPixel(cx, cy);
        }
        m->profile[i] = static_cast<float>(sum / across);
    }
    return 1;
}

LVX_API int gen_measure_rectangle3(MeasureProfile* m, CImg* image, int x1, int y1, int x2, int y2, int width,
                                   int sampleOff)
{
    if (!m || !image || !m->sampleX || !m->sampleY || !m->profile)
        return 0;
    const float cx = (x1 + x2) * 0.5f;
    const float cy = (y1 + y2) * 0.5f;
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    const double length = std::sqrt(dy * dy + dx * dx);
    // Endpoints (0, 0) and (3, 4) give length 5, g = 2 and five samples around the centre (1.5,
    // 2).
    const int g = lvx::TruncToInt(length * 0.5);
    m->count = 2 * g + 1;
    // The sine is taken from y1 - y2 because rows grow downward. In the example, h = -0.8 and l =
    // 0.6, and the first sample lands at (0.3, 0.4) near (x1, y1). A zero length puts every sample
    // at the centre.
    const float h = length > 0 ? static_cast<float>((y1 - static_cast<double>(y2)) / length) : 0.0f;
    const float l = length > 0 ? static_cast<float>(dx / length) : 0.0f;
    m->sine = h;
    m->cosine = l;
    const int halfWidth = width > 0 ? width / 2 : 0;
    const float W = static_cast<float>(image->GetWidth());
    const float H = static_cast<float>(image->GetHeight());
    for (int i = 0; i < m->count; ++i) {
        m->sampleX[i] = static_cast<float>(i - g) * l + cx;
        m->sampleY[i] = cy - static_cast<float>(i - g) * h;
        float sum = 0;
        int counted = 0;
        for (int t = -halfWidth; t <= halfWidth; ++t) {
            // The offset (-h, -l) times t is perpendicular to the profile direction (l, -h).
            const float u = m->sampleX[i] - static_cast<float>(t) * h;
            const float v = m->sampleY[i] - static_cast<float>(t) * l;
            // Unlike gen_measure_rectangle2, only points strictly inside the border are counted,
            // and the mean is divided by their count.
            if (!(u > 0 && u < W - 1 && v > 0 && v < H - 1))
                continue;
            ++counted;
            if (sampleOff == 0)
                sum += image->GetGrayPixel(lvx::TruncToInt(u + 0.5f), lvx::TruncToInt(v + 0.5f));
        }
        m->profile[i] = counted > 0 ? sum / static_cast<float>(counted) : 0.0f;
    }
    return 1;
}

LVX_API int measure_pos(int* n, float** x, float** y, float** amplitude, float** distance, MeasureProfile* m,
                        float sigma, int threshold, int transition, int select)
{
    if (!n || !x || !y || !amplitude || !distance || !m || !m->profile || m->count < 0 || transition < 0 ||
        transition > 2 || select < 0 || select > 2 || !(sigma > 0))
        return 0;
    const int N = m->count;
    std::vector<int> found;
    std::vector<float> D;
    if (N > 0)
        D = DerivativeOf(m->profile, N, sigma);
    // A hit skips the next sample, so two equal neighbours report only the first. Profiles shorter
    // than three samples yield no edge.
    for (int i = 1; i < N - 1;) {
        if (IsEdge(D, i, threshold, transition)) {
            found.push_back(i);
            i += 2;
        } else {
            ++i;
        }
    }
    if (select != 0 && found.size() > 1) {
        const int kept = select == 1 ? found.front() : found.back();
        found.assign(1, kept);
    }
    const size_t count = found.size();
    std::vector<double> positions(count);
    for (size_t k = 0; k < count; ++k)
        positions[k] = SubSamplePosition(D, found[k]);
    *n = static_cast<int>(count);
    *x = NewArray(count);
    *y = NewArray(count);
    *amplitude = NewArray(count);
    // Distances are in sample units. The last entry keeps the zero that NewArray set.
    if (select == 0) {
        *distance = NewArray(count);
        for (size_t k = 0; k + 1 < count; ++k)
            (*distance)[k] = static_cast<float>(positions[k + 1] - positions[k]);
    }
    for (size_t k = 0; k < count; ++k) {
        // Positions are taken from sample 0 along the profile direction. With positionsOff set, x
        // and y stay zero-filled.
        if (m->positionsOff == 0) {
            (*x)[k] = static_cast<float>(m->sampleX[0] + m->cosine * positions[k]);
            (*y)[k] = static_cast<float>(m->sampleY[0] - m->sine * positions[k]);
        }
        (*amplitude)[k] = D[found[k]];
    }
    return 1;
}

LVX_API int measure(CImg* image, float sigma, int threshold, double x, double y, double phi, int length, int width,
                    int sampleOff, int* n, float** x_out, float** y_out, float** amplitude, float** distance)
{
    if (!image || !n || !x_out || !y_out || !amplitude || !distance || length < 4 || !(sigma > 0))
        return 0;
    // The capacity equals the count that gen_measure_rectangle2 sets for this length.
    MeasureProfile m = NewProfile((length / 2) * 2 + 1);
    const int built = gen_measure_rectangle2(&m, image, x, y, phi, length, width, sampleOff);
    // With count 0, measure_pos still allocates empty outputs and sets n to 0, while the combined
    // result stays 0.
    if (!built)
        m.count = 0;
    const int done = measure_pos(n, x_out, y_out, amplitude, distance, &m, sigma, threshold, 0, 0);
    FreeProfile(m);
    return built && done;
}

LVX_API int measure1(CImg* image, float sigma, int threshold, int x1, int y1, int x2, int y2, int width,
                     int transition, int sampleOff, int* n, float** x_out, float** y_out, float** amplitude,
                     float** distance)
{
    if (!image || !n || !x_out || !y_out || !amplitude || !distance || transition < 0 || transition > 2 ||
        !(sigma > 0))
        return 0;
    // The city-block length plus one is computed in 64 bits. It bounds the sample count 2
    // floor(length / 2) + 1, since the straight length never exceeds it. The cap of 2^28 limits
    // the three allocations.
    const long long sum = std::abs(static_cast<long long>(x1) - x2) + std::abs(static_cast<long long>(y1) - y2) + 1;
    if (sum < 5 || sum > (1LL << 28))
        return 0;
    MeasureProfile m = NewProfile(static_cast<int>(sum));
    // The result is not checked: every argument it rejects is already non-null here.
    gen_measure_rectangle3(&m, image, x1, y1, x2, y2, width, sampleOff);
    const int done = measure_pos(n, x_out, y_out, amplitude, distance, &m, sigma, threshold, transition, 0);
    FreeProfile(m);
    return done;
}

}  // extern "C"
