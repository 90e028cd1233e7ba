#include "core/geometry.h"

#include "core/coreservices.h"
#include "core/filemgr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace {

constexpr double kPtTol = 0.00001;   // mm
constexpr double kLineTol = 1e-8;    // mm^2, collinearity and between-ness of segment tests

// Defaults of the display settings' arc density, used until they install their own count.
constexpr int kMinCircleOneMMptCnt = 20;
constexpr int kCircleOneMMptCnt = 5;

int CirclePtCnt(double radius) { return GetCoreServices().CirclePtCnt(radius); }

// Angle of the ray from (x0, y0) to (x, y), in (-pi/2, 3pi/2).
double RayAngle(double x0, double y0, double x, double y)
{
    if (x == x0) {
        if (y > y0)
            return std::numbers::pi / 2.0;
        if (y < y0)
            return -std::numbers::pi / 2.0;
        return 0.0;
    }
    const double a = std::atan((y - y0) / (x - x0));
    return (x - x0 < 0.0) ? a + std::numbers::pi : a;
}

} // namespace

bool IsDbEqual(double a, double b) { return std::fabs(a - b) < kPtTol; }

DbRect DbRect::InitByCenter(double cx, double cy, double half)
{
    return DbRect(cx - half, cx + half, cy + half, cy - half);
}

DbRect DbRect::FromCenterSize(double cx, double cy, double w, double h)
{
    return DbRect(cx - w / 2.0, cx + w / 2.0, cy + h / 2.0, cy - h / 2.0);
}

DbSize DbRect::GetSize() const
{
    return DbSize(std::max(right - left, 0.0), std::max(top - bottom, 0.0));
}

Dbxy DbRect::GetCenterPt() const
{
    return Dbxy(right >= left ? (left + right) / 2.0 : 0.0, bottom <= top ? (top + bottom) / 2.0 : 0.0);
}

bool IsEqual(double a, double b) { return std::fabs(a - b) <= kPtTol; }
bool IsZero(double a) { return std::fabs(a) <= kPtTol; }
bool IsZeroPt(double x, double y) { return IsZero(x) && IsZero(y); }
bool IsEqualTol(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

bool IsPtEqualTol(double x1, double y1, double x2, double y2, double tol)
{
    return std::fabs(x1 - x2) <= tol && std::fabs(y1 - y2) <= tol;
}

bool IsInRange(int v, int lo, int hi) { return lo <= v && v <= hi; }

int GetDigitCnt(int n)
{
    long long m = n; // -INT_MIN does not fit an int
    if (m < 0)
        m = -m;
    int cnt = 1;
    while (m >= 10) {
        m /= 10;
        ++cnt;
    }
    return cnt;
}

void SwapPt(Dbxy& a, Dbxy& b) { std::swap(a, b); }

double CalDistance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }
double CalDistance(const Dbxy& a, const Dbxy& b) { return CalDistance(a.x, a.y, b.x, b.y); }

Dbxy GetMidPt(double x1, double y1, double x2, double y2) { return Dbxy((x1 + x2) / 2.0, (y1 + y2) / 2.0); }

double AngleToRadian(double degrees) { return degrees * std::numbers::pi / 180.0; }

double RadianToAngle(double radians)
{
    double a = -radians * 180.0 / std::numbers::pi;
    if (a < 0.0)
        a += 360.0;
    if (a > 180.0)
        a -= 360.0;
    return a + 0.0;  // no negative zero: a rightward line reads "0", not "-0"
}

double CalIncludedAngle(const Dbxy& vertex, const Dbxy& p1, const Dbxy& p2)
{
    return RayAngle(vertex.x, vertex.y, p1.x, p1.y) - RayAngle(vertex.x, vertex.y, p2.x, p2.y);
}

double CalLineAngle(const Dbxy& p1, const Dbxy& p2)
{
    const Dbxy ref(p1.x + CalDistance(p1, p2), p1.y);
    return RadianToAngle(CalIncludedAngle(p1, ref, p2));
}

Dbxy RotatePoint(double x, double y, double angle, double cx, double cy)
{
    const double dx = x - cx;
    const double dy = y - cy;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return Dbxy(cx + c * dx - s * dy, cy + s * dx + c * dy);
}

Dbxy GetPolarPt(double x, double y, double dist, double angle)
{
    return Dbxy(x + dist * std::cos(angle), y + dist * std::sin(angle));
}

double CrossProduct(double x1, double y1, double x2, double y2, double x3, double y3)
{
    return (x1 - x3) * (y2 - y3) - (x2 - x3) * (y1 - y3);
}

double CrossProduct(const Dbxy& p1, const Dbxy& p2, const Dbxy& p3)
{
    return CrossProduct(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
}

bool IsPtInRect(double x, double y, double left, double right, double top, double bottom)
{
    return left <= x && x <= right && bottom <= y && y <= top;
}

bool IsPtInRect(const Dbxy& pt, const DbRect& rect)
{
    return IsPtInRect(pt.x, pt.y, rect.left, rect.right, rect.top, rect.bottom);
}

bool IsRectCross(const DbRect& a, const DbRect& b)
{
    const auto inX = [&a](double v) { return a.left <= v && v <= a.right; };
    const auto inY = [&a](double v) { return a.bottom <= v && v <= a.top; };
    if ((inX(b.left) || inX(b.right)) && (inY(b.top) || inY(b.bottom)))
        return true;
    // Two boxes crossing like a plus sign have no edge inside the other's span on both axes, so the edge test
    // misses them in both directions: one box spans the other in x while the other spans the first in y.
    // Strict, so that only what neither direction detects is added: a b that encloses a with a shared edge
    // stays false here, as the edge test has it.
    const bool bAHoldsBX = a.left < b.left && b.right < a.right;
    const bool bBHoldsAY = b.bottom < a.bottom && a.top < b.top;
    const bool bBHoldsAX = b.left < a.left && a.right < b.right;
    const bool bAHoldsBY = a.bottom < b.bottom && b.top < a.top;
    return (bAHoldsBX && bBHoldsAY) || (bBHoldsAX && bAHoldsBY);
}

bool IsPtOnLine(const Dbxy& p, const Dbxy& a, const Dbxy& b)
{
    return std::fabs(CrossProduct(p, a, b)) < kLineTol
        && (a.x - p.x) * (b.x - p.x) < kLineTol
        && (a.y - p.y) * (b.y - p.y) < kLineTol;
}

namespace {

bool IsOnLineThroughA(const Dbxy& a1, const Dbxy& a2, const Dbxy& b1, const Dbxy& b2)
{
    return std::fabs(CrossProduct(a1, a2, b1)) < kLineTol && std::fabs(CrossProduct(a1, a2, b2)) < kLineTol;
}

} // namespace

bool IsLineCross(const Dbxy& a1, const Dbxy& a2, const Dbxy& b1, const Dbxy& b2)
{
    if (IsOnLineThroughA(a1, a2, b1, b2))
        return IsPtOnLine(a1, b1, b2) || IsPtOnLine(a2, b1, b2) || IsPtOnLine(b1, a1, a2) || IsPtOnLine(b2, a1, a2);
    const bool bASameSide = CrossProduct(b1, a1, b2) * CrossProduct(b1, a2, b2) > kLineTol;
    const bool bBSameSide = CrossProduct(a1, b1, a2) * CrossProduct(a1, b2, a2) > kLineTol;
    return !bASameSide && !bBSameSide;
}

Dbxy GetLineCrossPt(const Dbxy& a1, const Dbxy& a2, const Dbxy& b1, const Dbxy& b2)
{
    // Collinear segments have no single crossing point; give one of their overlap, in IsLineCross's order.
    if (IsOnLineThroughA(a1, a2, b1, b2)) {
        if (IsPtOnLine(a1, b1, b2))
            return a1;
        if (IsPtOnLine(a2, b1, b2))
            return a2;
        if (IsPtOnLine(b1, a1, a2))
            return b1;
        if (IsPtOnLine(b2, a1, a2))
            return b2;
        return a1;
    }
    const double den = (b1.y - b2.y) * (a1.x - a2.x) - (b1.x - b2.x) * (a1.y - a2.y);
    if (den == 0.0) // parallel, or a degenerate segment
        return a1;
    const double t = ((a1.x - b1.x) * (b1.y - b2.y) - (a1.y - b1.y) * (b1.x - b2.x)) / den;
    const Dbxy pt(a1.x + t * (a2.x - a1.x), a1.y + t * (a2.y - a1.y));
    if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) // nearly parallel lines far out of range
        return a1;
    return pt;
}

void AddLineCrossPt(bool& toggle, Dbxy& out1, Dbxy& out2,
                    const Dbxy& a1, const Dbxy& a2, const Dbxy& b1, const Dbxy& b2)
{
    if (!IsLineCross(a1, a2, b1, b2))
        return;
    (toggle ? out1 : out2) = GetLineCrossPt(a1, a2, b1, b2);
    toggle = !toggle;
}

Dbxy GetLineRectCrossCenter(const Dbxy& p1, const Dbxy& p2, double left, double right, double top, double bottom)
{
    Dbxy pt1;
    Dbxy pt2;
    bool toggle = false;
    AddLineCrossPt(toggle, pt1, pt2, p1, p2, Dbxy(left, top), Dbxy(left, bottom));
    AddLineCrossPt(toggle, pt1, pt2, p1, p2, Dbxy(left, bottom), Dbxy(right, bottom));
    AddLineCrossPt(toggle, pt1, pt2, p1, p2, Dbxy(right, bottom), Dbxy(right, top));
    AddLineCrossPt(toggle, pt1, pt2, p1, p2, Dbxy(right, top), Dbxy(left, top));
    return GetMidPt(pt1.x, pt1.y, pt2.x, pt2.y);
}

Dbxy GetLineRectCrossCenter(const Dbxy& p1, const Dbxy& p2, const DbRect& rect)
{
    return GetLineRectCrossCenter(p1, p2, rect.left, rect.right, rect.top, rect.bottom);
}

bool IsLineInRect(const Dbxy& p1, const Dbxy& p2, double left, double right, double top, double bottom)
{
    return IsLineCross(p1, p2, Dbxy(left, bottom), Dbxy(right, top))
        || IsLineCross(p1, p2, Dbxy(right, bottom), Dbxy(left, top))
        || IsPtInRect(p1.x, p1.y, left, right, top, bottom)
        || IsPtInRect(p2.x, p2.y, left, right, top, bottom);
}

bool IsLineInRect(const Dbxy& p1, const Dbxy& p2, const DbRect& rect)
{
    return IsLineInRect(p1, p2, rect.left, rect.right, rect.top, rect.bottom);
}

void ExtendRect(DbRect& rect, double x, double y)
{
    const auto extend = [](double& lo, double& hi, double v) {
        if (hi < lo) {
            lo = hi = v;
            return;
        }
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    };
    extend(rect.left, rect.right, x);
    extend(rect.bottom, rect.top, y);
}

void ExtendRect(DbRect& rect, const Dbxy& pt) { ExtendRect(rect, pt.x, pt.y); }

void UniteRect(DbRect& rect, double left, double right, double top, double bottom)
{
    ExtendRect(rect, left, top);
    ExtendRect(rect, right, bottom);
}

void UniteRect(DbRect& rect, const DbRect& other)
{
    UniteRect(rect, other.left, other.right, other.top, other.bottom);
}

int CirclePtCntAt(double radius, int ptCntPerMm, int minPtCnt)
{
    const double n = std::trunc(ptCntPerMm * (2.0 * std::numbers::pi * radius));
    if (!(n > minPtCnt))  // also for a NaN radius
        return minPtCnt;
    return n >= kMaxArcPtCnt ? kMaxArcPtCnt : static_cast<int>(n);
}

int DefaultCirclePtCnt(double radius) { return CirclePtCntAt(radius, kCircleOneMMptCnt, kMinCircleOneMMptCnt); }

namespace {

// Calls visit(angle) for each point angle of an arc, in order, as CreateArcPoints describes.
template <class Visit>
void WalkArc(double radius, int count, double startDeg, double endDeg, Visit visit)
{
    if (count <= 0)
        count = CirclePtCnt(radius);
    if (count <= 0)
        count = kMinCircleOneMMptCnt;
    count = std::min(count, kMaxArcPtCnt);
    // Whole degrees as far as they go; above 360 points the whole-degree step would be 0 and never advance.
    const double step = count <= 360 ? static_cast<double>(360 / count) : 360.0 / count;
    if (!std::isfinite(startDeg) || !std::isfinite(endDeg))
        return;
    // Turns beyond the first draw the same circle again. A span whose walk would pass the most points of one
    // circle is cut to one turn from the start, so that no span (1e9 degrees) makes more points than that.
    if (endDeg - startDeg > 360.0 && (endDeg - startDeg) / step > kMaxArcPtCnt) {
        startDeg = std::fmod(startDeg, 360.0);
        endDeg = startDeg + 360.0;
    }
    double angle = startDeg;
    // Angles are taken as start + i * step rather than summed, so that fine steps land on the end angle
    // instead of leaving a near-duplicate point just before it.
    for (long long i = 1; endDeg + 0.001 > angle; ++i) {
        visit(angle);
        if (angle == endDeg)
            break;
        angle = startDeg + static_cast<double>(i) * step;
        if (angle > endDeg - 1e-9)
            angle = endDeg;
    }
}

}  // namespace

namespace {

// The unit table of the arc walk of `count` points (count > 0) from startDeg to endDeg.
const std::vector<Dbxy>& UnitArc(int count, double startDeg, double endDeg)
{
    thread_local CUnitAngleTable s_Table;
    return s_Table.Get(count, startDeg, endDeg, [&](auto visit) { WalkArc(0.0, count, startDeg, endDeg, visit); });
}

}  // namespace

void CUnitAngleTable::AddAngle(double degrees)
{
    const double a = AngleToRadian(degrees);
    m_Unit.emplace_back(std::cos(a), std::sin(a));
}

void CreateArcPoints(double cx, double cy, double radius, int count, bool bClose,
                     double startDeg, double endDeg, std::vector<Dbxy>& out)
{
    out.clear();
    // The count resolved as the walk resolves it, so that the table's key names the walk.
    if (count <= 0)
        count = CirclePtCnt(radius);
    if (count <= 0)
        count = kMinCircleOneMMptCnt;
    const std::vector<Dbxy>& unit = UnitArc(count, startDeg, endDeg);
    out.reserve(unit.size() + (bClose ? 1 : 0));
    const bool bCentreOnly = IsZero(radius);
    for (const Dbxy& u : unit)
        out.push_back(bCentreOnly ? Dbxy(cx, cy) : Dbxy(cx + radius * u.x, cy + radius * u.y));
    if (bClose && !out.empty())
        out.push_back(out.front());
}

size_t ArcPtCnt(double radius, int count, bool bClose, double startDeg, double endDeg)
{
    size_t n = 0;
    WalkArc(radius, count, startDeg, endDeg, [&](double) { ++n; });
    return bClose && n > 0 ? n + 1 : n;
}

bool IsNumberStr(const std::string& text)
{
    static constexpr char kMarks[] = "!@#$%^&*()_+=[]\\{}|;':\",/<>?";
    for (const char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return false;
        if (c != '\0' && std::strchr(kMarks, c) != nullptr)
            return false;
    }
    return true;
}

int ParseInputValue(const std::string& text, double* a, double* b)
{
    const std::string::size_type comma = text.find(',');
    if (comma == std::string::npos) {
        if (!IsNumberStr(text))
            return 0;
        if (a)
            *a = TextToDouble(text);
        return 1;
    }
    const std::string first = text.substr(0, comma);
    const std::string second = text.substr(comma + 1);
    if (!IsNumberStr(first) || !IsNumberStr(second))
        return 0;
    if (a)
        *a = TextToDouble(first);
    if (b)
        *b = TextToDouble(second);
    return 2;
}

int HexCharValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

unsigned char HexPairToByte(char hi, char lo)
{
    return static_cast<unsigned char>(HexCharValue(hi) * 16 + HexCharValue(lo));
}

void IntToTwoBytes(int v, char out[2])
{
    const auto u = static_cast<unsigned int>(v);
    out[0] = static_cast<char>((u >> 8) & 0xFFu);
    out[1] = static_cast<char>(u & 0xFFu);
}

int TwoBytesToInt(int hi, int lo)
{
    // Wider arithmetic so that out-of-byte values wrap instead of overflowing.
    return static_cast<int>(static_cast<long long>(hi) * 256 + lo);
}
