/*
 * Turns a flattened outline into an edge list and cuts it with vertical scan lines into hatch
 * lines. BuildOutlineEdges scales and rounds the points into edges, records where each contour
 * ends and passes the box to FillEdgesByScanLines. That method maps each edge to its contour,
 * keeps active the edges whose x range covers the scan line, and pairs the crossings that
 * CrossingsOfCandidates finds. IntersectSegments is the geometry test under all of them.
 */
#include "scan_engine/hatchfill.h"

#include "scan_engine/vbruntime.h"

#include <algorithm>
#include <cmath>

namespace {
struct COrdered {
    double x1, y1, x2, y2;
};

// Puts the end with the smaller x first, so callers can rely on x1 <= x2.
COrdered OrderByX(const CHatchSegment& s)
{
    if (s.x1 <= s.x2)
        return {double(s.x1), double(s.y1), double(s.x2), double(s.y2)};
    return {double(s.x2), double(s.y2), double(s.x1), double(s.y1)};
}

bool Within(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

bool RangesOverlap(double a1, double a2, double b1, double b2)
{
    return std::max(std::min(a1, a2), std::min(b1, b2)) <= std::min(std::max(a1, a2), std::max(b1, b2));
}

int32_t Round(double v) { return static_cast<int32_t>(VbRoundHalfEven(v)); }

EIntersection VerticalAndOther(const COrdered& v, const COrdered& o, CHatchPoint& point)
{
    if (!Within(v.x1, o.x1, o.x2))
        return INTERSECT_NONE;
    // Linear interpolation at the vertical's x; o is not vertical, so its x difference is not
    // zero. E.g. o from (0,0) to (10,5) and x = 4 give y = 2.
    int32_t y = Round(o.y1 + (o.y2 - o.y1) * (v.x1 - o.x1) / (o.x2 - o.x1));
    if (!Within(y, v.y1, v.y2))
        return INTERSECT_NONE;
    point = {static_cast<int32_t>(v.x1), y};
    return INTERSECT_POINT;
}
}  // namespace

EIntersection IntersectSegments(const CHatchSegment& a, const CHatchSegment& b, CHatchPoint& point)
{
    if ((a.x1 == a.x2 && a.y1 == a.y2) || (b.x1 == b.x2 && b.y1 == b.y2))
        return INTERSECT_NONE;
    COrdered p = OrderByX(a);
    COrdered q = OrderByX(b);
    bool bVerticalP = p.x1 == p.x2;
    bool bVerticalQ = q.x1 == q.x2;
    if (bVerticalP && bVerticalQ) {
        // Two verticals meet only on one x with overlapping y ranges; the point is b's second end
        // as passed, not as ordered.
        if (p.x1 != q.x1 || !RangesOverlap(p.y1, p.y2, q.y1, q.y2))
            return INTERSECT_NONE;
        point = {b.x2, b.y2};
        return INTERSECT_OVERLAP;
    }
    if (bVerticalP)
        return VerticalAndOther(p, q, point);
    if (bVerticalQ)
        return VerticalAndOther(q, p, point);
    double dxp = p.x2 - p.x1, dyp = p.y2 - p.y1;
    double dxq = q.x2 - q.x1, dyq = q.y2 - q.y1;
    double cross = dyp * dxq - dyq * dxp;
    if (cross == 0) {
        // Parallel segments lie on the same line when q's first end satisfies p's equation,
        // cross-multiplied to avoid division.
        bool bSameLine = (q.y1 - p.y1) * dxp == dyp * (q.x1 - p.x1);
        if (!bSameLine || !RangesOverlap(p.x1, p.x2, q.x1, q.x2))
            return INTERSECT_NONE;
        point = {b.x2, b.y2};
        return INTERSECT_OVERLAP;
    }
    // p.y1 + mp (x - p.x1) = q.y1 + mq (x - q.x1)
    double mp = dyp / dxp, mq = dyq / dxq;
    // mp differs from mq because the cross product was not zero. E.g. p (0,0)-(4,4) and q
    // (0,4)-(4,0) give mp = 1, mq = -1, x = 4 / 2 = 2, y = 2.
    double x = (q.y1 - p.y1 + mp * p.x1 - mq * q.x1) / (mp - mq);
    double y = p.y1 + mp * (x - p.x1);
    int32_t rx = Round(x), ry = Round(y);
    // The lines always cross here; only a rounded point inside both segments' ranges counts.
    if (!Within(rx, p.x1, p.x2) || !Within(rx, q.x1, q.x2) || !Within(ry, p.y1, p.y2) || !Within(ry, q.y1, q.y2))
        return INTERSECT_NONE;
    point = {rx, ry};
    return INTERSECT_POINT;
}

bool CHatchFill::BuildOutlineEdges(const std::vector<CHatchPoint>& points, const std::vector<uint8_t>& types,
                                   int32_t lastIndex, float k)
{
    m_Edges.clear();
    m_ContourEnds.clear();
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    auto widen = [&](const CHatchPoint& p) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    };
    // Writes edge e; it is kept unless it ends where the kept edge before it ends.
    auto writeEdge = [&](const CHatchPoint& from, const CHatchPoint& to) {
        widen(from);
        widen(to);
        CHatchSegment edge{from.x, from.y, to.x, to.y};
        if (!m_Edges.empty() && m_Edges.back().x2 == to.x && m_Edges.back().y2 == to.y)
            return false;
        m_Edges.push_back(edge);
        return true;
    };
    CHatchPoint current{0, 0}, start{0, 0};
    // Stops at the shorter input: 10 points, 8 types and lastIndex 20 use points 0..7.
    int32_t last = std::min<int32_t>(lastIndex, static_cast<int32_t>(std::min(points.size(), types.size())) - 1);
    for (int32_t i = 0; i <= last; ++i) {
        // Halves round to even: k = 0.5 turns x = 5 into 2.5, then 2.
        CHatchPoint p{Round(double(k) * points[i].x), Round(double(k) * points[i].y)};
        switch (types[i]) {
        case OUTLINE_MOVE_TO:
            current = start = p;
            break;
        case OUTLINE_LINE_TO:
            writeEdge(current, p);
            current = p;
            break;
        case OUTLINE_CLOSE:
            writeEdge(current, p);
            current = p;
            writeEdge(p, start);
            // The contour end is the last edge kept, whichever of the two writes was dropped.
            m_ContourEnds.push_back(static_cast<int32_t>(m_Edges.size()) - 1);
            break;
        default:
            break;
        }
    }
    if (m_Edges.size() <= 2)
        return false;
    return FillEdgesByScanLines(static_cast<int32_t>(m_ContourEnds.size()), maxX, maxY, minX, minY);
}

void CHatchFill::CrossingsOfCandidates(const CHatchSegment& scan, const std::vector<int32_t>& candidates,
                                       std::vector<CHatchPoint>& hits)
{
    CHatchPoint point{};
    // Indices up to skipUntil were already handled by a vertex walk or an on-line run.
    int32_t skipUntil = -1;
    for (int32_t j : candidates) {
        if (j <= skipUntil)
            continue;
        const CHatchSegment& edge = m_Edges[j];
        int32_t first = m_ContourFirst[j], last = m_ContourLast[j];
        EIntersection r = IntersectSegments(scan, edge, point);
        if (r == INTERSECT_POINT) {
            // A first end is the previous edge's second end, so counting it here would count the
            // vertex twice.
            if (point.x == edge.x1 && point.y == edge.y1)
                continue;
            if (point.x != edge.x2 || point.y != edge.y2) {
                hits.push_back(point);
                continue;
            }
            // A vertex: it counts once where the outline passes through the scan line, twice where it turns back.
            int32_t k = j;
            CHatchPoint scratch{};
            // Walks forward, wrapping from the contour's last edge to its first, past edges lying
            // on the scan line.
            for (int32_t n = 0; n <= last - first; ++n) {
                k = (k == last) ? first : k + 1;
                if (IntersectSegments(scan, m_Edges[k], scratch) != INTERSECT_OVERLAP)
                    break;
            }
            CHatchSegment around{edge.x1, edge.y1, m_Edges[k].x2, m_Edges[k].y2};
            hits.push_back(point);
            // If the segment around the vertex misses the scan line, the outline turns back there
            // and the point is added twice, keeping the pairs even.
            if (IntersectSegments(scan, around, scratch) == INTERSECT_NONE)
                hits.push_back(point);
            // When the walk wrapped, k <= j and nothing is skipped.
            if (k > j)
                skipUntil = k - 1;
        } else if (r == INTERSECT_OVERLAP) {
            // Edges on the scan line, and the one after them, add nothing.
            int32_t on = j;
            while (on + 1 <= last && IntersectSegments(scan, m_Edges[on + 1], point) == INTERSECT_OVERLAP)
                ++on;
            // The edge after the run starts on the line, so it is skipped too, but never past the
            // contour's end.
            skipUntil = std::min(on + 1, last);
        }
    }
}

void CHatchFill::IndexContours(int32_t contours)
{
    if (contours > static_cast<int32_t>(m_ContourEnds.size()))
        throw CVbError(VBERR_SUBSCRIPT);
    m_ContourFirst.clear();
    m_ContourLast.clear();
    int32_t first = 0;
    for (int32_t c = 0; c < contours; ++c) {
        int32_t last = m_ContourEnds[c];
        if (last >= static_cast<int32_t>(m_Edges.size()) || last < first - 1)
            throw CVbError(VBERR_SUBSCRIPT);
        // Gives edges first..last this contour's bounds; an end of first - 1 makes an empty
        // contour.
        m_ContourFirst.resize(static_cast<size_t>(last) + 1, first);
        m_ContourLast.resize(static_cast<size_t>(last) + 1, last);
        first = last + 1;
    }
}

bool CHatchFill::FillEdgesByScanLines(int32_t contours, int32_t maxX, int32_t maxY, int32_t minX, int32_t minY)
{
    m_FillLines.clear();
    IndexContours(contours);
    // Edges enter the active list when the scan reaches their smallest x and leave after their largest;
    // the others cannot meet the scan line.
    auto edgeCount = static_cast<int32_t>(m_ContourFirst.size());
    // Edges after the last requested contour are not indexed and take no part.
    std::vector<int32_t> byLeft(static_cast<size_t>(edgeCount));
    for (int32_t j = 0; j < edgeCount; ++j)
        byLeft[j] = j;
    auto left = [&](int32_t j) { return std::min(m_Edges[j].x1, m_Edges[j].x2); };
    auto right = [&](int32_t j) { return std::max(m_Edges[j].x1, m_Edges[j].x2); };
    std::sort(byLeft.begin(), byLeft.end(), [&](int32_t a, int32_t b) { return left(a) < left(b); });
    std::vector<int32_t> active;
    size_t next = 0;
    bool bUpward = true;
    std::vector<CHatchPoint> hits;
    // A 64-bit x keeps the step past maxX from overflowing.
    for (int64_t x = minX; x <= maxX; x += m_Spacing) {
        while (next < byLeft.size() && left(byLeft[next]) <= x)
            active.push_back(byLeft[next++]);
        std::erase_if(active, [&](int32_t j) { return right(j) < x; });
        // Back to index order, which the skips in CrossingsOfCandidates rely on.
        std::sort(active.begin(), active.end());
        CHatchSegment scan{static_cast<int32_t>(x), maxY, static_cast<int32_t>(x), minY};
        hits.clear();
        CrossingsOfCandidates(scan, active, hits);
        if (bUpward)
            std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.y < b.y; });
        else
            std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.y > b.y; });
        bUpward = !bUpward;
        for (size_t i = 0; i < hits.size(); i += 2) {
            const CHatchPoint& a = hits[i];
            // An odd last hit becomes a zero-length line at its own point.
            const CHatchPoint& b = i + 1 < hits.size() ? hits[i + 1] : hits[i];
            m_FillLines.push_back({a.x, a.y, b.x, b.y});
        }
    }
    return !m_FillLines.empty();
}
