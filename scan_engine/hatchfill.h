#pragma once
// Hatch fill of closed outlines: an edge list cut by vertical scan lines a fixed spacing apart, the crossing
// points paired into fill lines that run alternately up and down. Coordinates are whole numbers in the
// caller's frame (counts, or device units scaled by the caller). The lists grow as needed.
#include <cstdint>
#include <vector>

struct CHatchSegment {
    int32_t x1, y1, x2, y2;
};

struct CHatchPoint {
    int32_t x, y;
};

enum EIntersection { INTERSECT_NONE = 0, INTERSECT_POINT = 1, INTERSECT_OVERLAP = 2 };

// The common point of a and b: a point (rounded, halves to even), an overlap on one line (the point is b's end),
// or none; a segment of zero length meets nothing.
EIntersection IntersectSegments(const CHatchSegment& a, const CHatchSegment& b, CHatchPoint& point);

// Point types of a flattened outline.
enum EOutlinePointType : uint8_t { OUTLINE_LINE_TO = 2, OUTLINE_CLOSE = 3, OUTLINE_MOVE_TO = 6 };

class CHatchFill {
public:
    // Spacing in whole units; 0 or below counts as 1.
    explicit CHatchFill(int32_t spacing) : m_Spacing(spacing < 1 ? 1 : spacing) {}

    // Edges and contours of points 0..lastIndex, each scaled by k and rounded; fills when more than two edges
    // were kept. True when fill lines were made.
    bool BuildOutlineEdges(const std::vector<CHatchPoint>& points, const std::vector<uint8_t>& types, int32_t lastIndex,
                           float k);

    // The edge list as contours: `contourEnds[c]` is the index of contour c's last edge.
    std::vector<CHatchSegment>& Edges() { return m_Edges; }
    std::vector<int32_t>& ContourEnds() { return m_ContourEnds; }

    // Fill lines of the first `contours` contours over the box; true when any line was made.
    bool FillEdgesByScanLines(int32_t contours, int32_t maxX, int32_t maxY, int32_t minX, int32_t minY);
    const std::vector<CHatchSegment>& FillLines() const { return m_FillLines; }

private:
    // Each edge's contour bounds; error 9 for contour ends outside the edge list.
    void IndexContours(int32_t contours);
    // Crossing points of the scan line with the candidate edges (ascending indices; the others miss it).
    void CrossingsOfCandidates(const CHatchSegment& scan, const std::vector<int32_t>& candidates,
                               std::vector<CHatchPoint>& hits);

    int32_t m_Spacing;
    std::vector<CHatchSegment> m_Edges;
    std::vector<int32_t> m_ContourEnds;
    std::vector<CHatchSegment> m_FillLines;
    std::vector<int32_t> m_ContourFirst, m_ContourLast;  // per edge
};
