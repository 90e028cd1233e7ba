#pragma once
// Plain value types (point, size, box) and the free geometry, number and text helpers on them.
// All coordinates are millimetres on a plane whose y axis points up; angles are as each function states.
// Nothing here keeps state between calls; the automatic arc point count comes from the core services.
#include <string>
#include <vector>

// Two doubles closer than this (strictly) are the same coordinate for Dbxy::operator==.
bool IsDbEqual(double a, double b);

// A point or vector.
struct Dbxy {
    double x = 0.0; // mm
    double y = 0.0; // mm

    Dbxy() = default;
    Dbxy(double x_, double y_) : x(x_), y(y_) {}

    // Both coordinates differ by less than 0.00001 (IsDbEqual).
    bool operator==(const Dbxy& o) const { return IsDbEqual(x, o.x) && IsDbEqual(y, o.y); }

    Dbxy operator+(const Dbxy& o) const { return {x + o.x, y + o.y}; }
    Dbxy operator-(const Dbxy& o) const { return {x - o.x, y - o.y}; }
    Dbxy operator*(double k) const { return {x * k, y * k}; }
};

// A width and a height.
struct DbSize {
    double w = 0.0; // mm
    double h = 0.0; // mm

    DbSize() = default;
    DbSize(double w_, double h_) : w(w_), h(h_) {}
};

// An axis-parallel box. The field order is part of the stored formats: left, right, top, bottom.
// NOTE: the default box is inverted on both axes and counts as empty; it is the start value of a box that is
// grown point by point, and the first ExtendRect replaces it.
struct DbRect {
    double left = 0.1;   // mm, smallest x
    double right = 0.0;  // mm, largest x
    double top = 0.0;    // mm, largest y
    double bottom = 0.1; // mm, smallest y

    DbRect() = default;
    DbRect(double left_, double right_, double top_, double bottom_)
        : left(left_), right(right_), top(top_), bottom(bottom_) {}

    // A square of side 2 * half around (cx, cy).
    [[nodiscard]] static DbRect InitByCenter(double cx, double cy, double half);
    // A box of size w x h around (cx, cy).
    [[nodiscard]] static DbRect FromCenterSize(double cx, double cy, double w, double h);

    // True when both axes are flat or inverted; a box flat on one axis only is not empty.
    bool IsEmpty() const { return right <= left && top <= bottom; }
    double Width() const { return right - left; }  // mm, negative when inverted
    double Height() const { return top - bottom; } // mm, negative when inverted
    // Width and height with negative values replaced by 0.
    DbSize GetSize() const;
    // Per axis the middle, or 0 for an inverted axis: the default box has the centre (0, 0).
    Dbxy GetCenterPt() const;
    Dbxy GetBottomCenterPt() const { return {(left + right) / 2.0, bottom}; }
};

// A list of points with its box (the empty default box until points are added to it).
struct DbRectSet {
    std::vector<Dbxy> m_PtVec;
    DbRect m_Rect;

    // Drawing hook; draws nothing.
    void Draw() const {}
};

// ---- Tolerance and number functions

bool IsEqual(double a, double b);             // |a - b| <= 0.00001
bool IsZero(double a);                        // |a| <= 0.00001
bool IsZeroPt(double x, double y);            // both IsZero; callers read (0, 0) as "no result"
bool IsEqualTol(double a, double b, double tol);
bool IsPtEqualTol(double x1, double y1, double x2, double y2, double tol);
bool IsInRange(int v, int lo, int hi);        // lo <= v <= hi
int GetDigitCnt(int n);                       // decimal digits of n, sign ignored; 0 has 1 digit

void SwapPt(Dbxy& a, Dbxy& b);
double CalDistance(double x1, double y1, double x2, double y2);
double CalDistance(const Dbxy& a, const Dbxy& b);
Dbxy GetMidPt(double x1, double y1, double x2, double y2);

double AngleToRadian(double degrees);
// Degrees of the negated angle, in (-180, 180] for inputs within (-2pi, 2pi).
double RadianToAngle(double radians);
// Ray angle of vertex->p1 minus ray angle of vertex->p2, in radians, not normalised (within (-2pi, 2pi)).
// RadianToAngle of it is the counter-clockwise turn from ray 1 to ray 2 in degrees.
double CalIncludedAngle(const Dbxy& vertex, const Dbxy& p1, const Dbxy& p2);
// Direction of p1->p2 in degrees, counter-clockwise from +X, in (-180, 180]; 0 when p1 and p2 coincide.
double CalLineAngle(const Dbxy& p1, const Dbxy& p2);
// (x, y) turned counter-clockwise by angle (radians) about (cx, cy).
Dbxy RotatePoint(double x, double y, double angle, double cx, double cy);
// (x, y) moved by dist (mm) in the direction angle (radians).
Dbxy GetPolarPt(double x, double y, double dist, double angle);
// (x1 - x3)(y2 - y3) - (x2 - x3)(y1 - y3): twice the signed area of the triangle p3, p1, p2; 0 when collinear.
double CrossProduct(double x1, double y1, double x2, double y2, double x3, double y3);
double CrossProduct(const Dbxy& p1, const Dbxy& p2, const Dbxy& p3);

// ---- Box and segment tests (boxes as DbRect or as left, right, top, bottom)

// Edges included.
bool IsPtInRect(double x, double y, double left, double right, double top, double bottom);
bool IsPtInRect(const Dbxy& pt, const DbRect& rect);
// True when one of b's x edges lies in a's x span and one of b's y edges in a's y span (edges included), or
// when the two boxes cross like a plus sign. It looks at b's edges only: callers that want any overlap ask
// both ways, (a, b) and (b, a). IsRectCross(a, b) is false when b encloses a, IsRectCross(b, a) true.
bool IsRectCross(const DbRect& a, const DbRect& b);
// p lies on segment a-b, ends included.
bool IsPtOnLine(const Dbxy& p, const Dbxy& a, const Dbxy& b);
// Segments a1-a2 and b1-b2 touch or cross; touching at an end point counts.
bool IsLineCross(const Dbxy& a1, const Dbxy& a2, const Dbxy& b1, const Dbxy& b2);
// Crossing point of the lines through the two segments. Always finite: for collinear segments it is the first
// of a1, a2, b1, b2 that lies on the other segment (a1 when they do not overlap); for parallel lines it is a1.
Dbxy GetLineCrossPt(const Dbxy& a1, const Dbxy& a2, const Dbxy& b1, const Dbxy& b2);
// When the segments cross, stores the crossing point in out1 if toggle is set, else in out2, and flips toggle.
void AddLineCrossPt(bool& toggle, Dbxy& out1, Dbxy& out2,
                    const Dbxy& a1, const Dbxy& a2, const Dbxy& b1, const Dbxy& b2);
// Middle of the part of segment p1-p2 inside the box, for a segment whose ends both lie outside it.
Dbxy GetLineRectCrossCenter(const Dbxy& p1, const Dbxy& p2, double left, double right, double top, double bottom);
Dbxy GetLineRectCrossCenter(const Dbxy& p1, const Dbxy& p2, const DbRect& rect);
// The segment crosses one of the box diagonals or has an end in the box.
bool IsLineInRect(const Dbxy& p1, const Dbxy& p2, double left, double right, double top, double bottom);
bool IsLineInRect(const Dbxy& p1, const Dbxy& p2, const DbRect& rect);
// Grows the box to contain (x, y); an inverted axis takes the value on both bounds.
void ExtendRect(DbRect& rect, double x, double y);
void ExtendRect(DbRect& rect, const Dbxy& pt);
// Adds the corners (left, top) and (right, bottom) as they are.
// NOTE: an empty default box adds (0.1, 0) and (0, 0.1); skip empty boxes before calling.
void UniteRect(DbRect& rect, double left, double right, double top, double bottom);
void UniteRect(DbRect& rect, const DbRect& other);

// Most points one circle or arc is built from, whatever its radius or typed count: a circle of 3 m (twice the
// canvas) already has this many automatic points, and a damaged or hostile file asking for more must not
// exhaust memory.
constexpr int kMaxArcPtCnt = 100000;

// Point count of an automatic arc of the given radius (mm): ptCntPerMm points a mm of arc, at least minPtCnt
// (also for a NaN radius), at most kMaxArcPtCnt.
int CirclePtCntAt(double radius, int ptCntPerMm, int minPtCnt);
// The display settings' defaults: at least 20, else 5 points a mm of arc.
int DefaultCirclePtCnt(double radius);

// The cosine and sine of every angle of a walk of points, kept while the walk stays the same (its point count and
// its start and end angles): the many arcs or circles of one size and span in an import share one table. Keep
// one per thread and per kind of walk.
class CUnitAngleTable {
public:
    // walk(visit) calls visit(angle in degrees) once per point; it runs only when the key changed.
    template <class Walk>
    const std::vector<Dbxy>& Get(int count, double startDeg, double endDeg, Walk walk)
    {
        if (m_bValid && m_Count == count && m_Start == startDeg && m_End == endDeg)
            return m_Unit;
        m_Unit.clear();
        walk([this](double degrees) { AddAngle(degrees); });
        m_Count = count;
        m_Start = startDeg;
        m_End = endDeg;
        m_bValid = true;
        return m_Unit;
    }

private:
    void AddAngle(double degrees);

    int m_Count = 0;
    double m_Start = 0, m_End = 0;
    bool m_bValid = false;
    std::vector<Dbxy> m_Unit;
};

// Fills out with the points of an arc around (cx, cy) from startDeg to endDeg (degrees, counter-clockwise
// from +X). count is the number of points a full circle would get (<= 0: the automatic count for the radius).
// Counts up to 360 step in whole degrees (360 / count, remainder dropped); larger counts step 360.0 / count.
// The last point lies exactly at endDeg; bClose repeats the first point at the end. A start at or beyond
// endDeg + 0.001 yields no points. A span whose walk would pass kMaxArcPtCnt points is cut to one turn from
// the start (angle taken modulo 360), so an arc never gets more than kMaxArcPtCnt + 2 points.
void CreateArcPoints(double cx, double cy, double radius, int count, bool bClose,
                     double startDeg, double endDeg, std::vector<Dbxy>& out);
// The number of points CreateArcPoints gives for the same arguments, counted without making them: what an importer
// checks against its budget before it builds an arc.
size_t ArcPtCnt(double radius, int count, bool bClose, double startDeg, double endDeg);

// ---- Text and byte functions (text is UTF-8)

// True when the text holds no ASCII letter and none of !@#$%^&*()_+=[]\{}|;':",/<>? (so "" is a number).
bool IsNumberStr(const std::string& text);
// Reads a value typed on the command line: returns 1 with *a for one number, 2 with *a and *b for two numbers
// joined by a comma, 0 (values untouched) otherwise. A part's value is its leading number, 0 when none.
int ParseInputValue(const std::string& text, double* a, double* b);
int HexCharValue(char c);                       // 0 for a character that is no hex digit
unsigned char HexPairToByte(char hi, char lo);
void IntToTwoBytes(int v, char out[2]);         // low 16 bits of v, high byte first
int TwoBytesToInt(int hi, int lo);              // hi * 256 + lo
