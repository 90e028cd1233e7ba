/*
 * Finds a round mark's centre in two passes. First, the edge filter, thresholding, non-maximum
 * suppression and thinning run on the clipped rectangle; each remaining edge pixel is moved to
 * sub-pixel position by FacetPeak, and a coarse circle is fitted. Then RayPoints takes the first
 * measured edge on each of 360 rays from that centre, and the final circle is fitted to those
 * points. The grids use rectangle coordinates, so the coarse centre is shifted by the rectangle's
 * left and top.
 */
#include "calibmark.h"

#include "edges.h"
#include "fitting.h"
#include "lvxmath.h"
#include "measure.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Offset along the gradient where the 3x3 facet polynomial of the magnitudes around (i, j) peaks.
bool FacetPeak(const lvx::FloatGrid& A, float gxv, float gyv, int i, int j, float& dx, float& dy)
{
    // i and j must be at least 1 from every grid border, since the 3x3 neighbourhood is read.
    auto a = [&](int r, int c) { return A[i + r][j + c]; };
    float sum = 0;
    for (int r = -1; r <= 1; ++r)
        for (int c = -1; c <= 1; ++c)
            sum += a(r, c);
    // Coefficients of a bi-quadratic fitted to the 3x3 magnitudes, with x along columns and y
    // along rows.
    const float k0 = sum / 9;
    const float kx = (a(-1, 1) + a(0, 1) + a(1, 1) - a(-1, -1) - a(0, -1) - a(1, -1)) / 6;
    const float ky = (a(1, -1) + a(1, 0) + a(1, 1) - a(-1, -1) - a(-1, 0) - a(-1, 1)) / 6;
    const float kxx = (a(-1, -1) + a(-1, 1) + a(0, -1) + a(0, 1) + a(1, -1) + a(1, 1) -
                       2 * (a(-1, 0) + a(0, 0) + a(1, 0))) / 6;
    const float kyy = (a(-1, -1) + a(-1, 0) + a(-1, 1) + a(1, -1) + a(1, 0) + a(1, 1) -
                       2 * (a(0, -1) + a(0, 0) + a(0, 1))) / 6;
    const float kxy = (a(-1, -1) - a(-1, 1) - a(1, -1) + a(1, 1)) / 4;
    const float kxyy = (a(-1, 1) - a(-1, -1) + 2 * a(0, -1) - 2 * a(0, 1) - a(1, -1) + a(1, 1)) / 4;
    const float kxxy = (2 * a(-1, 0) - a(-1, -1) - a(-1, 1) + a(1, -1) - 2 * a(1, 0) + a(1, 1)) / 4;
    const float kxxyy = (a(-1, -1) - 2 * a(-1, 0) + a(-1, 1) - 2 * a(0, -1) + 4 * a(0, 0) - 2 * a(0, 1) + a(1, -1) -
                         2 * a(1, 0) + a(1, 1)) / 4;
    auto f = [&](float x, float y) {
        return k0 + kx * x + ky * y + kxx * x * x + kxy * x * y + kyy * y * y + kxyy * x * y * y + kxxy * x * x * y +
               kxxyy * x * x * y * y;
    };
    // Steps along the axis with the larger gradient component, so the other coordinate moves by at
    // most |t|. Gradient (4, 2) gives slope 0.5 and samples (t, 0.5t); a zero gradient samples
    // along x only.
    const bool alongX = std::fabs(gxv) >= std::fabs(gyv);
    const float slope = alongX ? (gxv != 0 ? gyv / gxv : 0) : gxv / gyv;
    float best = 0;
    bool found = false;
    // About 21 samples from -1 to 1.
    for (float t = -1; t <= 1; t += 0.1f) {
        const float sx = alongX ? t : t * slope;
        const float sy = alongX ? t * slope : t;
        const float v = f(sx, sy);
        if (v > best) {
            best = v;
            dx = sx;
            dy = sy;
            found = true;
        }
    }
    // False when no sample is above 0; dx and dy are then not written.
    return found;
}

// The first edge along each of 360 rays of length R from the centre, outwards.
std::vector<float> RayPoints(CImg* image, float cx, float cy, int R)
{
    std::vector<float> points;
    for (int k = 0; k < 360; ++k) {
        // Ray k points k degrees counter-clockwise from the column axis; sine is subtracted
        // because rows grow downward.
        const double theta = k / 180.0 * lvx::kPi;
        const float ox = static_cast<float>(cx + R * std::cos(theta));
        const float oy = static_cast<float>(cy - R * std::sin(theta));
        int n = 0;
        float* xs = nullptr;
        float* ys = nullptr;
        float* amplitude = nullptr;
        float* distance = nullptr;
        // The call is centred halfway between the centre and the ray's end (ox, oy), at angle
        // theta, with length R.
        const int done = measure(image, 1.0f, 20, (ox + cx) / 2.0, (oy + cy) / 2.0, theta, R, 1, 0, &n, &xs, &ys,
                                 &amplitude, &distance);
        if (done && n >= 1) {
            points.push_back(xs[0]);
            points.push_back(ys[0]);
        }
        // The arrays returned by measure are freed on every ray, whether or not an edge was found.
        delete[] xs;
        delete[] ys;
        delete[] amplitude;
        delete[] distance;
    }
    return points;
}

}  // namespace

extern "C" {

LVX_API int circle_center_extrt(CImg* image, int x0, int y0, int x1, int y1, int* kind, float* cx, float* cy,
                                float* r)
{
    // These early returns leave the outputs untouched.
    if (!image || !kind || !cx || !cy || !r)
        return 0;
    // Only kinds 2 to 5 and 7 pass.
    if (*kind == 1 || *kind == 0 || *kind == 6 || *kind > 7 || *kind < 0)
        return 0;
    const int W = image->GetWidth();
    const int H = image->GetHeight();
    // Corners are ordered and clipped: x0 120 and x1 -10 on width 100 give columns 0 to 100.
    const int left = std::clamp(std::min(x0, x1), 0, W);
    const int right = std::clamp(std::max(x0, x1), 0, W);
    const int top = std::clamp(std::min(y0, y1), 0, H);
    const int bottom = std::clamp(std::max(y0, y1), 0, H);
    const int n = bottom - top;
    const int m = right - left;
    if (n == 0 || m == 0)
        return 0;

    // n+1 rows by m+1 columns, indexed from the rectangle's top-left.
    lvx::FloatGrid A(n + 1, m + 1), gx(n + 1, m + 1), gy(n + 1, m + 1);
    lvx::ByteGrid E(n + 1, m + 1);
    if (!lvx::edge_filter(image, left, top, right, bottom, 0.5f, *kind, A.Rows(), gx.Rows(), gy.Rows()))
        return 0;
    float high = 0;
    float low = 0;
    lvx::edge_threshold_rect(A.Rows(), n, m, 0.4f, E.Rows(), &high, &low);
    *cx = *cy = *r = 0;
    // The outputs were zeroed just above, so every later failure returns 0 with cx, cy and r at 0.
    lvx::edge_nonmax_suppress(n, m, E.Rows(), A.Rows(), gx.Rows(), gy.Rows());
    lvx::edge_thin(E.Rows(), n, m, A.Rows());

    std::vector<float> edgePoints;
    float dx = 0;
    float dy = 0;
    // Border pixels are skipped because FacetPeak reads their 3x3 neighbourhood; 1 in E marks a
    // kept edge pixel.
    for (int i = 1; i < n - 1; ++i)
        for (int j = 1; j < m - 1; ++j) {
            if (E[i][j] != 1)
                continue;
            FacetPeak(A, gx[i][j], gy[i][j], i, j, dx, dy);
            // Points are stored as interleaved x (column) and y (row) values in rectangle
            // coordinates.
            edgePoints.push_back(j + dx);
            edgePoints.push_back(i + dy);
        }
    int count = static_cast<int>(edgePoints.size() / 2);
    float coarseX = 0;
    float coarseY = 0;
    float coarseR = 0;
    float* pts = edgePoints.data();
    if (!fit_circle(&pts, &count, &coarseX, &coarseY, &coarseR))
        return 0;
    // Moves the coarse centre from rectangle to image coordinates.
    coarseX += static_cast<float>(left);
    coarseY += static_cast<float>(top);
    // The rays are 5 pixels longer than the coarse radius so they reach past the coarse edge;
    // radii beyond W + H are refused.
    if (coarseR + 5 > static_cast<float>(W + H))
        return 0;

    std::vector<float> rays = RayPoints(image, coarseX, coarseY, lvx::TruncToInt(coarseR + 5));
    int rayCount = static_cast<int>(rays.size() / 2);
    float* rayPts = rays.data();
    // The final circle is written straight to the outputs.
    return fit_circle(&rayPts, &rayCount, cx, cy, r);
}

}  // extern "C"
