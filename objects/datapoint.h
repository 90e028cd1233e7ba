#pragma once
// One point of an outline, and a segment of two such points (handed to the object snap and trim tools).
#include "core/geometry.h"

class CTransformPar;

class CDataPoint {
public:
    CDataPoint() = default;
    CDataPoint(double x_, double y_, bool bNode = false) : x(x_), y(y_), bIsNode(bNode) {}
    explicit CDataPoint(const Dbxy& pt, bool bNode = false) : x(pt.x), y(pt.y), bIsNode(bNode) {}

    Dbxy GetPt() const { return {x, y}; }
    // Replaces the position; the node flag stays.
    void SetPt(double x_, double y_) { x = x_; y = y_; }
    void SetIsNode(bool b) { bIsNode = b; }
    bool IsNode() const { return bIsNode; }
    // Applies one point transform (move, rotate, mirror, stretch); other types change nothing.
    void Transform(const CTransformPar& par);

private:
    double x = 0.0;  // mm
    double y = 0.0;  // mm
    // A vertex the operator placed or can edit; node marks and node operations see only these.
    bool bIsNode = false;
};

// A segment, start then end. A segment whose two ends are one point stands for a single snap point.
class DbLine {
public:
    DbLine() = default;
    DbLine(const CDataPoint& pt1, const CDataPoint& pt2) : m_pt1(pt1), m_pt2(pt2) {}

    // Any end of one equals any end of the other (both coordinates within 0.00001).
    bool HasCommonPt(const DbLine& other) const;

    CDataPoint m_pt1;
    CDataPoint m_pt2;
};
