/*
 * Keeps a contour as two parallel float arrays that grow by 100 entries, appends rectangle and
 * ellipse outlines to such contours, and turns a contour into a shape model.
 * create_scaled_shape_model_xld truncates the points, measures the polyline length and the
 * bounding box, and asks LevelList for one point list per pyramid level. LevelList shrinks the
 * contour by 2 to the level, resamples it to about kTargetPoints[level] points and gives each
 * inner point a gradient normal to the contour through NormalGradient. The lists, the truncated
 * points and the box then go to CShapeMode, which builds the model.
 */
#include "extxld.h"

#include "lvxmath.h"
#include "shapemodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

CExtxld::CExtxld() : m_pX(nullptr), m_pY(nullptr), m_nCount(0), m_nCapacity(0) {}

// Delegates to the default constructor first because CopyFrom expects null arrays and zero counts
// and overwrites them without freeing.
CExtxld::CExtxld(const CExtxld& other) : CExtxld() { CopyFrom(other); }

CExtxld& CExtxld::operator=(const CExtxld& other)
{
    // The self-check is needed because freeing first and then copying from itself would read the
    // arrays just deleted.
    if (this != &other) {
        delete[] m_pX;
        delete[] m_pY;
        m_pX = m_pY = nullptr;
        m_nCount = m_nCapacity = 0;
        CopyFrom(other);
    }
    return *this;
}

CExtxld::~CExtxld()
{
    delete[] m_pX;
    delete[] m_pY;
}

void CExtxld::CopyFrom(const CExtxld& other)
{
    // An empty source leaves this contour with null arrays; otherwise the copy takes the source's
    // capacity, not just its count, so it reallocates at the same sizes.
    if (other.m_nCapacity == 0)
        return;
    m_pX = new float[other.m_nCapacity];
    m_pY = new float[other.m_nCapacity];
    std::memcpy(m_pX, other.m_pX, sizeof(float) * other.m_nCount);
    std::memcpy(m_pY, other.m_pY, sizeof(float) * other.m_nCount);
    m_nCount = other.m_nCount;
    m_nCapacity = other.m_nCapacity;
}

void CExtxld::addPoint(float x, float y)
{
    // Growth is by a fixed 100 entries: the first point allocates 100, and the 101st reallocates
    // to 200 and copies the 100 stored. Pointers handed out by getPoints before a reallocation
    // point to freed arrays afterward.
    if (m_nCount == m_nCapacity) {
        const int capacity = m_nCapacity + 100;
        auto* nx = new float[capacity];
        auto* ny = new float[capacity];
        if (m_nCount > 0) {
            std::memcpy(nx, m_pX, sizeof(float) * m_nCount);
            std::memcpy(ny, m_pY, sizeof(float) * m_nCount);
        }
        delete[] m_pX;
        delete[] m_pY;
        m_pX = nx;
        m_pY = ny;
        m_nCapacity = capacity;
    }
    m_pX[m_nCount] = x;
    m_pY[m_nCount] = y;
    ++m_nCount;
}

void CExtxld::getPoints(float*& x, float*& y, int& count)
{
    x = m_pX;
    y = m_pY;
    count = m_nCount;
}

namespace {

// Points per level for levels 0 to 4. LevelList indexes this by level, so the level must stay
// below 5; the creator builds at most 5 levels.
constexpr int kTargetPoints[5] = {60, 50, 40, 30, 30};
// Length of every gradient vector that NormalGradient writes.
constexpr double kGradientLength = 200;

struct FPoint {
    float x;
    float y;
};

// Direction of the segment from a to b as a unit vector in (x, up) coordinates; false for a zero segment.
bool SegmentDirection(const FPoint& a, const FPoint& b, double& ux, double& uy)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double len = std::hypot(dx, dy);
    if (len == 0)
        return false;
    ux = dx / len;
    // Rows grow downward, so dy is negated to get an upward y. On a zero segment ux and uy are
    // left as the caller preset them.
    uy = -dy / len;
    return true;
}

// The gradient of a point between prev and next: normal to the mean of the two segment directions (unit vectors
// averaged, so a turn across the negative x axis keeps its geometric normal).
void NormalGradient(const FPoint& prev, const FPoint& pt, const FPoint& next, double& lastUx, double& lastUy,
                    float& gx, float& gy)
{
    // a and b start as the last known direction, so a zero-length segment (a repeated point)
    // borrows the previous nonzero direction. Each nonzero segment updates that memory for the
    // next point.
    double ax = lastUx, ay = lastUy;
    if (SegmentDirection(prev, pt, ax, ay)) {
        lastUx = ax;
        lastUy = ay;
    }
    double bx = lastUx, by = lastUy;
    if (SegmentDirection(pt, next, bx, by)) {
        lastUx = bx;
        lastUy = by;
    }
    double mx = ax + bx;
    double my = ay + by;
    // Opposite directions, where the contour doubles back, cancel out; the incoming direction is
    // then used alone.
    if (std::hypot(mx, my) < 1e-9) {
        mx = ax;
        my = ay;
    }
    // A quarter turn of the mean direction gives its left normal in upward coordinates, and the
    // sine is negated to go back to downward rows. Example: a segment running right has angle 0
    // and n = kHalfPi, so gx is about 0 and gy = -200, pointing toward smaller rows.
    const double n = std::atan2(my, mx) + lvx::kHalfPi;
    gx = static_cast<float>(kGradientLength * std::cos(n));
    gy = static_cast<float>(-kGradientLength * std::sin(n));
}

std::vector<lvx::XldLevelPoint> LevelList(const std::vector<FPoint>& points, int level, float length, int colMin,
                                          int rowMin)
{
    // F scales coordinates down per level: level 2 divides them by 4.
    const int F = 1 << level;
    const int N = kTargetPoints[level];
    std::vector<FPoint> contour;
    for (const FPoint& p : points) {
        const FPoint q{p.x / static_cast<float>(F), p.y / static_cast<float>(F)};
        // Above level 0, a scaled point within 0.0001 of the previously kept one is dropped, so
        // neighbouring points stay distinct.
        if (level > 0 && !contour.empty() && std::fabs(q.x - contour.back().x) < 0.0001f &&
            std::fabs(q.y - contour.back().y) < 0.0001f)
            continue;
        contour.push_back(q);
    }
    // d is the spacing that spreads N points over the scaled length; for example, length 600 at
    // level 1 with N = 50 gives d = 6.
    const float d = length / static_cast<float>(F) / static_cast<float>(N);
    std::vector<FPoint> picked;
    std::vector<FPoint> neighbours;  // the list whose neighbours give the directions
    std::vector<size_t> indexInNeighbours;
    const int n = static_cast<int>(contour.size());
    // With too few points, each segment of at least 1.5 d is cut into trunc(seg / d) points spaced
    // d apart from its start, and a shorter segment gives only its start. The contour's last point
    // is never taken, at most N are picked, and the picks themselves serve as neighbours.
    if (n < N) {
        for (int k = 1; k < n && static_cast<int>(picked.size()) < N; ++k) {
            const FPoint& a = contour[k - 1];
            const FPoint& b = contour[k];
            const float seg = std::hypot(b.x - a.x, b.y - a.y);
            if (!(seg >= 1.5f * d) || !(d > 0)) {
                picked.push_back(a);
                continue;
            }
            const int count = lvx::TruncToInt(seg / d);
            for (int j = 0; j < count && static_cast<int>(picked.size()) < N; ++j) {
                const float t = static_cast<float>(j) * d / seg;
                picked.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            }
        }
        neighbours = picked;
        for (size_t i = 0; i < picked.size(); ++i)
            indexInNeighbours.push_back(i);
    } else {
        // With enough points, every few are taken from index 1 on, stopping before the last, so
        // each pick has a neighbour on both sides. For n = 200 and N = 60, every = 3 picks indices
        // 1, 4, ..., 178.
        const int every = std::max(n / N, 1);
        for (int i = 1; static_cast<int>(picked.size()) < N && i < n - 1; i += every) {
            picked.push_back(contour[i]);
            indexInNeighbours.push_back(static_cast<size_t>(i));
        }
        neighbours = contour;
    }
    std::vector<lvx::XldLevelPoint> list;
    // This direction memory is shared along the whole list; (1, 0) is used until a nonzero segment
    // is seen.
    double lastUx = 1, lastUy = 0;
    // Positions are taken relative to the bounding-box corner scaled to this level and truncated
    // toward zero.
    const int originX = colMin / F;
    const int originY = rowMin / F;
    for (size_t k = 0; k < picked.size(); ++k) {
        lvx::XldLevelPoint p{lvx::TruncToInt(picked[k].x - static_cast<float>(originX)),
                             lvx::TruncToInt(picked[k].y - static_cast<float>(originY)), 0, 0};
        const size_t i = indexInNeighbours[k];
        // A pick without a neighbour on each side, such as the first resampled point, keeps a zero
        // gradient.
        if (i > 0 && i + 1 < neighbours.size())
            NormalGradient(neighbours[i - 1], neighbours[i], neighbours[i + 1], lastUx, lastUy, p.gx, p.gy);
        list.push_back(p);
    }
    return list;
}

}  // namespace

extern "C" {

LVX_API int gen_rectangle2_contour_xld(CExtxld* contour, int row, int col, double phi, int length1, int length2)
{
    if (!contour)
        return 0;
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double L1 = length1;
    const double L2 = length2;
    // Axis along phi is (c, -s) in (column, row); the second axis (s, c) points down for phi 0.
    const double corners[4][2] = {{col - L1 * c - L2 * s, row + L1 * s - L2 * c},
                                  {col + L1 * c - L2 * s, row - L1 * s - L2 * c},
                                  {col + L1 * c + L2 * s, row - L1 * s + L2 * c},
                                  {col - L1 * c + L2 * s, row + L1 * s + L2 * c}};
    // Five additions with i % 4 close the outline by repeating the first corner. Example: row 10,
    // col 20, phi 0, length1 5, length2 3 gives (15, 7), (25, 7), (25, 13), (15, 13), (15, 7) as
    // (x, y).
    for (int i = 0; i <= 4; ++i) {
        const double* p = corners[i % 4];
        contour->addPoint(static_cast<float>(lvx::TruncToInt(p[0])), static_cast<float>(lvx::TruncToInt(p[1])));
    }
    return 1;
}

LVX_API int gen_ellipse_contour_xld(CExtxld* contour, int row, int col, double phi, int length1, int length2)
{
    if (!contour)
        return 0;
    // The lengths are full axes, so the semi-axes are their halves.
    const double a = length1 / 2.0;
    const double b = length2 / 2.0;
    const double cp = std::cos(phi);
    const double sp = std::sin(phi);
    // (u along the axis, v up) turned counter-clockwise on the screen.
    auto add = [&](double u, double v) {
        contour->addPoint(static_cast<float>(col + u * cp - v * sp), static_cast<float>(row - u * sp - v * cp));
    };
    add(a, 0);
    // The 179 inner points sit at polar angles t = i x 3.14 / 90, about 2 degrees apart. u is
    // where the ray at angle t meets the ellipse along the axis, and v = tan(t) u is its height.
    // Rays with t between kHalfPi and 4.7123889 point left, so u is negated there.
    for (int i = 1; i <= 179; ++i) {
        const double t = i * 3.14 / 90;
        const double T = std::tan(t);
        double u = a * b / std::sqrt((T * a) * (T * a) + b * b);
        if (t > lvx::kHalfPi && t <= 4.7123889)
            u = -u;
        double v = T * u;
        // Where t lies within 0.001 of the vertical, v is set to b or -b instead of multiplying a
        // huge tangent by a tiny u.
        if (std::fabs(t - lvx::kHalfPi) < 0.001)
            v = b;
        else if (std::fabs(t - 4.7123889) < 0.001)
            v = -b;
        add(u, v);
    }
    // The closing point equals the first, which makes 181 points in all.
    add(a, 0);
    return 1;
}

LVX_API int create_scaled_shape_model_xld(CExtxld* contour, CExtShapeMode** model, int levels, short angle_start,
                                          short angle_end, float scale_min, float scale_max)
{
    // The form !(scale_min <= scale_max) also rejects a NaN scale.
    if (!contour || !model || angle_end < angle_start || !(scale_min <= scale_max))
        return 0;
    float* xs = nullptr;
    float* ys = nullptr;
    int count = 0;
    contour->getPoints(xs, ys, count);
    if (count < 2)
        return 0;
    // Only the low 8 bits count, and values outside 1 .. 5 mean 5. This also keeps LevelList's
    // level inside kTargetPoints.
    const int low = levels & 0xFF;
    const int wanted = low >= 1 && low <= 5 ? low : 5;

    std::vector<FPoint> points(count);
    std::vector<float> truncX(count), truncY(count);
    // Coordinates are truncated toward zero before anything else, so the box, the length and the
    // stored points all use whole values; x 3.7 becomes 3 and -2.5 becomes -2.
    int minX = lvx::TruncToInt(xs[0]), maxX = minX, minY = lvx::TruncToInt(ys[0]), maxY = minY;
    float length = 0;
    for (int i = 0; i < count; ++i) {
        const int x = lvx::TruncToInt(xs[i]);
        const int y = lvx::TruncToInt(ys[i]);
        truncX[i] = static_cast<float>(x);
        truncY[i] = static_cast<float>(y);
        points[i] = {static_cast<float>(x), static_cast<float>(y)};
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        if (i > 0)
            length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    }
    std::vector<std::vector<lvx::XldLevelPoint>> lists;
    for (int i = 0; i < wanted; ++i)
        lists.push_back(LevelList(points, i, length, minX, minY));
    // The unique_ptr frees the model if building throws. The box passed is the truncated bounding
    // box with 3 added to its right and bottom limits.
    auto made = std::make_unique<lvx::CShapeMode>(minX, minY, maxX + 3, maxY + 3);
    made->SetContourPoints(std::move(truncX), std::move(truncY));
    made->BuildFromXld(wanted, angle_start, angle_end, scale_min, scale_max, lists);
    *model = made.release();
    return 1;
}

}  // extern "C"
