/*
 * Geometric fits over point sets and regions: an algebraic circle fit, sampled circle and line
 * searches, the smallest circle enclosing a region, the grey mean and deviation of an image under
 * a region, and the smallest-area rotated rectangle around points. The circle search takes triples
 * at fixed index offsets, refits KasaCircle on their inliers and keeps the fit with the lowest
 * mean residual over all points. The line search does the same with point pairs and a
 * total-least-squares line from eigen_sym2. Regions are read as runs through lvx::RunsOf.
 */
#include "fitting.h"

#include "lvxmath.h"
#include "runlist.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

struct Circle {
    float cx = 0;
    float cy = 0;
    float r = 0;
};

// Kasa's algebraic circle of n points, single precision; n >= 1.
Circle KasaCircle(const float* pts, int n)
{
    // Fits x^2 + y^2 + D x + E y + F = 0 by least squares: the sums build the normal equations,
    // and Cramer's rule solves them for D and E. The centre is (-D/2, -E/2) and the radius is
    // sqrt(D^2 + E^2 - 4F)/2, with F taken from the mean equation. Example: (0,0), (2,0), (0,2)
    // give m = h = 8, g = -4 and l = f = 8, so D = E = -2, the centre is (1, 1) and the radius is
    // sqrt 2.
    float sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sxxx = 0, syyy = 0, sxxy = 0, sxyy = 0;
    for (int i = 0; i < n; ++i) {
        const float x = pts[2 * i];
        const float y = pts[2 * i + 1];
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
        sxxx += x * x * x;
        syyy += y * y * y;
        sxxy += x * x * y;
        sxyy += x * y * y;
    }
    const float N = static_cast<float>(n);
    const float m = N * sxx - sx * sx;
    const float g = N * sxy - sx * sy;
    const float h = N * syy - sy * sy;
    const float l = N * sxyy + N * sxxx - (sxx + syy) * sx;
    const float f = N * sxxy + N * syyy - (sxx + syy) * sy;
    // Collinear points make h m - g g zero, so these divisions yield infinities or NaN, which
    // IsFinite rejects; a negative radicand below also ends as NaN.
    const float D = (f * g - h * l) / (h * m - g * g);
    const float E = (f * m - l * g) / (g * g - h * m);
    Circle c;
    c.cx = -D / 2;
    c.cy = -E / 2;
    c.r = static_cast<float>(std::sqrt(static_cast<double>(D * D + E * E + 4 * (sxx + syy + D * sx + E * sy) / N)) / 2);
    return c;
}

// Points on one line or one spot (a zero determinant) or beyond the float range give no circle.
bool IsFinite(const Circle& c) { return std::isfinite(c.cx) && std::isfinite(c.cy) && std::isfinite(c.r); }

// This is not the distance to the circle but sqrt(|d^2 - r^2|) = sqrt(|d - r| (d + r)), which
// grows with the radius. With r = 10, a point at distance 11 scores sqrt(21), about 4.58, and the
// thresholds in circle_fit_ransac compare against this value.
float RootOfSquareDifference(const float* p, const Circle& c)
{
    const float dx = p[0] - c.cx;
    const float dy = p[1] - c.cy;
    return std::sqrt(std::fabs(dx * dx + dy * dy - c.r * c.r));
}

// Eigen decomposition of the symmetric [m00 m01; m01 m11]: values ascending, vectors[k], vectors[k + 2] the first
// and second component of eigenvalue k.
void eigen_sym2(float m00, float m01, float m11, float values[2], float vectors[4])
{
    // The eigenvalues come from the trace and the discriminant. Each eigenvector is solved from
    // the first non-degenerate row of (M - L I) v = 0, tried in the order below, and then
    // normalised.
    const float d = std::sqrt(4 * m01 * m01 + (m00 - m11) * (m00 - m11));
    values[0] = (m00 + m11 - d) / 2;
    values[1] = (m00 + m11 + d) / 2;
    for (int k = 0; k < 2; ++k) {
        const float L = values[k];
        float a;
        float b;
        if (std::fabs(m01) > 1e-4f) {
            a = 1;
            b = (L - m00) / m01;
        } else if (std::fabs(L - m11) > 1e-4f) {
            a = 1;
            b = m01 / (L - m11);
        } else {
            a = m01 / (L - m00);
            b = 1;
        }
        const float len = std::sqrt(a * a + b * b);
        vectors[k] = a / len;
        vectors[k + 2] = b / len;
    }
}

struct Line {
    float nx = 0;
    float ny = 0;
    float c = 0;
};

// The total-least-squares line of the given points.
Line LineOfInliers(const float* xs, const float* ys, const std::vector<int>& inliers)
{
    double mx = 0, my = 0;
    for (int i : inliers) {
        mx += xs[i];
        my += ys[i];
    }
    mx /= inliers.size();
    my /= inliers.size();
    double cxx = 0, cyy = 0, cxy = 0;
    for (int i : inliers) {
        cxx += (xs[i] - mx) * (xs[i] - mx);
        cyy += (ys[i] - my) * (ys[i] - my);
        cxy += (xs[i] - mx) * (ys[i] - my);
    }
    const double count = static_cast<double>(inliers.size());
    float values[2];
    float vectors[4];
    // The matrix is passed as (cyy, cxy, cxx), so each eigenvector comes out as (y part, x part).
    // The eigenvector of the smaller eigenvalue is the direction of least spread, which is the
    // line's unit normal, and c makes the line pass through the centroid. inliers must not be
    // empty.
    eigen_sym2(static_cast<float>(cyy / count), static_cast<float>(cxy / count), static_cast<float>(cxx / count),
               values, vectors);
    Line line;
    line.ny = vectors[0];
    line.nx = vectors[2];
    line.c = static_cast<float>(-(line.ny * my + line.nx * mx));
    return line;
}

// The normal has unit length, so this is the perpendicular distance.
float LineDistance(const Line& l, float x, float y) { return std::fabs(l.nx * x + l.ny * y + l.c); }

// Smallest enclosing circle (Welzl, iterative) in double precision.
struct DCircle {
    double x = 0;
    double y = 0;
    // r = -1 marks that there is no circle yet.
    double r = -1;
    // The relative and absolute tolerances keep points that lie on the circle by construction from
    // counting as outside after rounding.
    bool Contains(double px, double py) const { return std::hypot(px - x, py - y) <= r * (1 + 1e-12) + 1e-9; }
};

DCircle CircleOf2(double ax, double ay, double bx, double by)
{
    return {(ax + bx) / 2, (ay + by) / 2, std::hypot(ax - bx, ay - by) / 2};
}

DCircle CircleOf3(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    if (std::fabs(d) < 1e-12) {
        // Collinear: the circle over the two points farthest apart.
        DCircle best = CircleOf2(ax, ay, bx, by);
        for (const DCircle& c : {CircleOf2(ax, ay, cx, cy), CircleOf2(bx, by, cx, cy)})
            if (c.r > best.r)
                best = c;
        return best;
    }
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
    const double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
    return {ux, uy, std::hypot(ax - ux, ay - uy)};
}

// The points are taken by value because they are shuffled in place.
DCircle EnclosingCircle(std::vector<std::pair<double, double>> p)
{
    // A fixed pseudo-random order keeps the expected cost linear and the result repeatable.
    uint32_t state = 12345u;
    // A Fisher-Yates shuffle driven by a linear congruential generator with a fixed seed.
    for (size_t i = p.size(); i > 1; --i) {
        state = state * 1664525u + 1013904223u;
        std::swap(p[i - 1], p[state % i]);
    }
    DCircle c;
    // Iterative Welzl: a point outside the current circle must lie on the boundary of the circle
    // of the points so far. The circle therefore restarts from that point, then from it and each
    // earlier outside point, then through three points. An empty list returns r = -1.
    for (size_t i = 0; i < p.size(); ++i) {
        if (c.r >= 0 && c.Contains(p[i].first, p[i].second))
            continue;
        c = {p[i].first, p[i].second, 0};
        for (size_t j = 0; j < i; ++j) {
            if (c.Contains(p[j].first, p[j].second))
                continue;
            c = CircleOf2(p[i].first, p[i].second, p[j].first, p[j].second);
            for (size_t k = 0; k < j; ++k)
                if (!c.Contains(p[k].first, p[k].second))
                    c = CircleOf3(p[i].first, p[i].second, p[j].first, p[j].second, p[k].first, p[k].second);
        }
    }
    return c;
}

}  // namespace

extern "C" {

// Needs at least 3 points in *points as interleaved x, y pairs; degenerate points return 0 with
// the outputs unchanged.
LVX_API int fit_circle(float** points, int* n, float* cx, float* cy, float* r)
{
    if (!points || !*points || !n || *n < 3 || !cx || !cy || !r)
        return 0;
    const Circle c = KasaCircle(*points, *n);
    if (!IsFinite(c))
        return 0;
    *cx = c.cx;
    *cy = c.cy;
    *r = c.r;
    return 1;
}

LVX_API int circle_fit_ransac(float** points, int n, int distance, float ratio, float* cx, float* cy, float* r)
{
    if (!points || !*points || n < 3 || !cx || !cy || !r)
        return 0;
    const float* pts = *points;
    // Three points leave nothing to sample, so they are fitted directly, with zeros written on
    // failure.
    if (n == 3) {
        const Circle c = KasaCircle(pts, 3);
        const bool bCircle = IsFinite(c);
        *cx = bCircle ? c.cx : 0;
        *cy = bCircle ? c.cy : 0;
        *r = bCircle ? c.r : 0;
        return bCircle ? 1 : 0;
    }
    // Offsets k s, k = 1..5 (four offsets 1..4 for four points); s is at least 1 so that small sets are sampled.
    const int step = n == 4 ? 1 : std::max(1, lvx::TruncToInt(n / 5 - 0.5));
    const int offsets = n == 4 ? 4 : 5;
    // A fit is kept only if its mean residual beats n x distance. Non-finite samples catch no
    // inliers, and non-finite refits score NaN, so neither ever wins.
    float best = static_cast<float>(n) * static_cast<float>(distance);
    bool found = false;
    Circle bestCircle;
    std::vector<float> inliers;
    for (int k = 1; k <= offsets; ++k) {
        const long long v = static_cast<long long>(k) * step;
        for (int i = 0; i < n; ++i) {
            // Each sample is i, i + v and i + 2v taken around the list.
            const int j = static_cast<int>((i + v) % n);
            const int l = static_cast<int>((i + 2 * v) % n);
            if (i == j || j == l || i == l)
                continue;
            const float triple[6] = {pts[2 * i], pts[2 * i + 1], pts[2 * j], pts[2 * j + 1], pts[2 * l], pts[2 * l + 1]};
            const Circle sample = KasaCircle(triple, 3);
            inliers.clear();
            for (int p = 0; p < n; ++p)
                if (RootOfSquareDifference(pts + 2 * p, sample) < static_cast<float>(distance)) {
                    inliers.push_back(pts[2 * p]);
                    inliers.push_back(pts[2 * p + 1]);
                }
            const int count = static_cast<int>(inliers.size() / 2);
            // A sample needs more than ratio x n inliers, and at least 3, before the refit. The
            // score is the mean residual over all n points, inliers or not.
            if (!(static_cast<float>(count) > static_cast<float>(n) * ratio) || count < 3)
                continue;
            const Circle fitted = KasaCircle(inliers.data(), count);
            double sum = 0;
            for (int p = 0; p < n; ++p)
                sum += RootOfSquareDifference(pts + 2 * p, fitted);
            const float score = static_cast<float>(sum / n);
            // The comparison is strict, so among equal scores the first found wins.
            if (score < best) {
                best = score;
                bestCircle = fitted;
                found = true;
            }
        }
    }
    *cx = found ? bestCircle.cx : 0;
    *cy = found ? bestCircle.cy : 0;
    *r = found ? bestCircle.r : 0;
    return found ? 1 : 0;
}

LVX_API int linear_fit_ransac(const float* xs, const float* ys, int n, int distance, float* x1, float* y1,
                              float* x2, float* y2)
{
    // n is not checked: with fewer than 5 points no pair exists, and the result is 0 with zeroed
    // outputs.
    if (!xs || !ys || !x1 || !y1 || !x2 || !y2)
        return 0;
    float best = static_cast<float>(n) * static_cast<float>(distance);
    bool found = false;
    Line bestLine;
    std::vector<int> inliers;
    for (int i = 0; i < n; ++i)
        for (int j = i + 4; j < n; ++j) {
            const float dx = xs[j] - xs[i];
            const float dy = ys[j] - ys[i];
            const float len = std::sqrt(dx * dx + dy * dy);
            if (!(len > 0))
                continue;
            inliers.clear();
            // The inlier test is the perpendicular distance to the line through i and j: the cross
            // product divided by the pair's length.
            for (int p = 0; p < n; ++p)
                if (std::fabs(dy * (xs[p] - xs[i]) - dx * (ys[p] - ys[i])) / len < static_cast<float>(distance))
                    inliers.push_back(p);
            // More than 40 % of the points must lie within distance.
            if (!(static_cast<float>(inliers.size()) > 0.4f * static_cast<float>(n)))
                continue;
            const Line line = LineOfInliers(xs, ys, inliers);
            double sum = 0;
            for (int p = 0; p < n; ++p)
                sum += LineDistance(line, xs[p], ys[p]);
            const float score = static_cast<float>(sum / n);
            if (score < best) {
                best = score;
                bestLine = line;
                found = true;
            }
        }
    if (!found) {
        *x1 = *y1 = *x2 = *y2 = 0;
        return 0;
    }
    const Line& l = bestLine;
    // The end points come from the inliers of the fitted line, not of the sampled one.
    inliers.clear();
    for (int p = 0; p < n; ++p)
        if (LineDistance(l, xs[p], ys[p]) < static_cast<float>(distance))
            inliers.push_back(p);
    if (inliers.empty()) {
        *x1 = *y1 = *x2 = *y2 = 0;
        return 0;
    }
    // A normal almost along x means a nearly vertical line: the inliers' y range gives the ends,
    // and x is solved from the line equation. The next branch treats nearly horizontal lines the
    // same way with x.
    if (std::fabs(l.ny) < 0.005f) {
        float lo = ys[inliers[0]], hi = lo;
        for (int p : inliers) {
            lo = std::min(lo, ys[p]);
            hi = std::max(hi, ys[p]);
        }
        *y1 = lo;
        *y2 = hi;
        *x1 = -(l.ny * lo + l.c) / l.nx;
        *x2 = -(l.ny * hi + l.c) / l.nx;
        return 1;
    }
    if (std::fabs(l.nx) < 0.005f) {
        float lo = xs[inliers[0]], hi = lo;
        for (int p : inliers) {
            lo = std::min(lo, xs[p]);
            hi = std::max(hi, xs[p]);
        }
        *x1 = lo;
        *x2 = hi;
        *y1 = -(l.nx * lo + l.c) / l.ny;
        *y2 = -(l.nx * hi + l.c) / l.ny;
        return 1;
    }
    // Feet of the inliers on the line; the two extremes along it are the end points (the earlier index first).
    const double dirX = l.ny;
    const double dirY = -l.nx;
    // With a unit normal, -c (nx, ny) is the line's point nearest the origin and (ny, -nx) is its
    // direction; t is each inlier's position along the line.
    const double footX = -static_cast<double>(l.c) * l.nx;
    const double footY = -static_cast<double>(l.c) * l.ny;
    int lo = inliers[0], hi = inliers[0];
    double tLo = 0, tHi = 0;
    bool first = true;
    for (int p : inliers) {
        const double t = (xs[p] - footX) * dirX + (ys[p] - footY) * dirY;
        if (first || t < tLo) {
            tLo = t;
            lo = p;
        }
        if (first || t > tHi) {
            tHi = t;
            hi = p;
        }
        first = false;
    }
    // The end points are projections onto the line, not the inliers themselves; the one whose
    // inlier has the smaller index comes first.
    const double ta = lo < hi ? tLo : tHi;
    const double tb = lo < hi ? tHi : tLo;
    *x1 = static_cast<float>(footX + ta * dirX);
    *y1 = static_cast<float>(footY + ta * dirY);
    *x2 = static_cast<float>(footX + tb * dirX);
    *y2 = static_cast<float>(footY + tb * dirY);
    return 1;
}

LVX_API int smallest_circle(CExtRegion* region, float* row, float* column, float* radius)
{
    if (!region || !row || !column || !radius)
        return 0;
    int count = 0;
    const RegionRun* runs = lvx::RunsOf(region, count);
    if (!runs || count == 0)
        return 0;
    // Both end pixels of each run suffice, because a circle holding both ends of a row segment
    // holds the whole segment.
    std::vector<std::pair<double, double>> points;  // (column, row)
    points.reserve(2 * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        points.emplace_back(runs[i].first, runs[i].row);
        points.emplace_back(runs[i].last, runs[i].row);
    }
    const DCircle c = EnclosingCircle(std::move(points));
    *row = static_cast<float>(c.y);
    *column = static_cast<float>(c.x);
    *radius = static_cast<float>(c.r);
    return 1;
}

LVX_API int intensity(CImg* image, CExtRegion* region, double* mean, double* deviation)
{
    if (!image || !region || !mean || !deviation)
        return 0;
    int count = 0;
    const RegionRun* runs = lvx::RunsOf(region, count);
    // A region with no runs ends at the area check below.
    if (!runs)
        return 0;
    const int W = image->GetWidth();
    const int H = image->GetHeight();
    // Visits each run's pixels clipped to the image and calls visit with the grey value; runs on
    // rows outside the image are skipped.
    auto forEachPixel = [&](auto&& visit) {
        for (int i = 0; i < count; ++i) {
            if (runs[i].row < 0 || runs[i].row >= H)
                continue;
            for (int x = std::max<int>(runs[i].first, 0); x <= std::min<int>(runs[i].last, W - 1); ++x)
                visit(image->GetGrayPixel(x, runs[i].row));
        }
    };
    // Three passes run over the same pixels: area, then the mean (summing v / area), then squared
    // deviations. The result is the population deviation, divided by area rather than area - 1.
    double area = 0;
    forEachPixel([&](unsigned char) { area += 1; });
    // A region lying wholly outside the image gives zeros and returns 0.
    if (area == 0) {
        *mean = 0;
        *deviation = 0;
        return 0;
    }
    double m = 0;
    forEachPixel([&](unsigned char v) { m += v / area; });
    double squares = 0;
    forEachPixel([&](unsigned char v) { squares += (v - m) * (v - m); });
    *mean = m;
    *deviation = std::sqrt(squares / area);
    return 1;
}

LVX_API CRectangle2 minAreaRect(float* xs, float* ys, int n)
{
    // Needs at least 3 points. Too few points, or a hull of under 3 points (all collinear or
    // coincident), gives a zero rectangle.
    if (!xs || !ys || n <= 2)
        return CRectangle2(CPoint2D(0, 0), 0, 0, 0);
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Side effect: the caller's xs and ys are reordered by x (stably), with each x kept paired
    // with its y.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return xs[a] < xs[b]; });
    std::vector<float> sx(n), sy(n);
    for (int i = 0; i < n; ++i) {
        sx[i] = xs[order[i]];
        sy[i] = ys[order[i]];
    }
    std::copy(sx.begin(), sx.end(), xs);
    std::copy(sy.begin(), sy.end(), ys);

    // Convex hull by the monotone chain over (x, y) order.
    std::vector<int> idx(n);
    std::iota(idx.begin(), idx.end(), 0);
    // Monotone chain: the lower hull is built left to right and the upper hull right to left.
    // cross <= 0 pops, so collinear points are left out. The last point repeats the first and the
    // resize drops it, which leaves the hull counter-clockwise with y taken upward.
    std::sort(idx.begin(), idx.end(), [&](int a, int b) { return xs[a] < xs[b] || (xs[a] == xs[b] && ys[a] < ys[b]); });
    auto cross = [&](int o, int a, int b) {
        return (static_cast<double>(xs[a]) - xs[o]) * (static_cast<double>(ys[b]) - ys[o]) -
               (static_cast<double>(ys[a]) - ys[o]) * (static_cast<double>(xs[b]) - xs[o]);
    };
    std::vector<int> hull(2 * static_cast<size_t>(n));
    int k = 0;
    for (int i = 0; i < n; ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], idx[i]) <= 0)
            --k;
        hull[k++] = idx[i];
    }
    for (int i = n - 2, t = k + 1; i >= 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], idx[i]) <= 0)
            --k;
        hull[k++] = idx[i];
    }
    hull.resize(std::max(k - 1, 0));
    const int h = static_cast<int>(hull.size());
    if (h < 3)
        return CRectangle2(CPoint2D(0, 0), 0, 0, 0);

    double bestArea = -1;
    double bex = 1, bey = 0, bMinU = 0, bMinV = 0, bW = 0, bH = 0;
    // Each hull edge is tried as the base direction. The hull is projected onto that edge (u) and
    // its normal (v), and the box areas are compared, which costs O(h^2).
    for (int e = 0; e < h; ++e) {
        const int a = hull[e];
        const int b = hull[(e + 1) % h];
        double ex = static_cast<double>(xs[b]) - xs[a];
        double ey = static_cast<double>(ys[b]) - ys[a];
        const double len = std::hypot(ex, ey);
        if (len == 0)
            continue;
        ex /= len;
        ey /= len;
        double minU = 1e300, maxU = -1e300, minV = 1e300, maxV = -1e300;
        for (int p : hull) {
            const double u = xs[p] * ex + ys[p] * ey;
            const double v = -xs[p] * ey + ys[p] * ex;
            minU = std::min(minU, u);
            maxU = std::max(maxU, u);
            minV = std::min(minV, v);
            maxV = std::max(maxV, v);
        }
        const double area = (maxU - minU) * (maxV - minV);
        // The <= lets the last edge among equal areas win. For the rectangle (0,0), (4,0), (4,2),
        // (0,2), all four edges give area 8; the last edge, (0,2) to (0,0), wins with ex = 0 and
        // ey = -1. That gives bW = 2, bH = 4, phi = atan2(1, 0) (a quarter turn) and centre (2,
        // 1).
        if (bestArea < 0 || area <= bestArea) {
            bestArea = area;
            bex = ex;
            bey = ey;
            bMinU = minU;
            bMinV = minV;
            bW = maxU - minU;
            bH = maxV - minV;
        }
    }
    // Corner at (minU, minV) in the (base, normal) frame; the centre half a width and height from it.
    const double cornerX = bMinU * bex - bMinV * bey;
    const double cornerY = bMinU * bey + bMinV * bex;
    const double centreX = cornerX + (bex * bW - bey * bH) * 0.5;
    const double centreY = cornerY + (bey * bW + bex * bH) * 0.5;
    // The angle is taken with y negated, so it is counter-clockwise on the screen, and it is
    // rounded through float.
    const double phi = static_cast<float>(std::atan2(-bey, bex));
    // The centre is truncated toward zero; the width and height are the full side lengths along
    // and across the base edge.
    return CRectangle2(CPoint2D(lvx::TruncToInt(centreX), lvx::TruncToInt(centreY)), static_cast<float>(bW),
                       static_cast<float>(bH), phi);
}

}  // extern "C"
