/*
 * Maps points through three distortion models about a centre, each with a forward core and an
 * inverse _T core: radial, trapezoid (perspective with a vanishing distance) and shear with
 * rotation. auto_par_est estimates the parameters from 16 distances between marks of a calibration
 * pattern. It places the marks, grid-searches the trapezoid, removes it, grid-searches the radial
 * coefficient and scale, then runs a step-halving search for the shear. coordinate_correct applies
 * scale, trapezoid, radial and shear in that order. Entry points return 1 for a mapped or
 * unchanged point and 0 for parameters out of range or a point that cannot be computed.
 */
#include "distortion.h"

#include "bmpimg.h"
#include "geometry.h"
#include "lvxmath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using lvx::kQuarterPi;

namespace {

// Angles below this count as zero, and the point stays unchanged.
constexpr double kZeroAngle = 1e-4;
constexpr double kMinK = 1e-4;
constexpr double kMaxK = 5;

bool AngleUsable(double a)
{
    return std::fabs(a) <= kQuarterPi;
}

bool AngleIsZero(double a)
{
    return std::fabs(a) < kZeroAngle;
}

struct Pt {
    double x;
    double y;
};

// Radial mapping of a point relative to the centre with the coefficient K (k / 100000 in the radial model,
// k / 10000 in CrdRadialDistCrt2). False when not computable (point kept).
bool RadialForward(double dx, double dy, double K, double s, double& px, double& py)
{
    // q = r² x K and f = 1 / (q / s² + 1). Example: dx 100, dy 0, K 1e-5, s 1 gives q 0.1, so px
    // is about 90.9.
    const double q = (dx * dx + dy * dy) * K;
    px = dx;
    py = dy;
    // Refused only when the radius and a negative K make q + 1 negative; the point is kept.
    if (q + 1 < 0)
        return false;
    const double f = 1 / (q / (s * s) + 1);
    px = f * dx / s;
    py = f * dy / s;
    return true;
}

bool RadialInverse(double dx, double dy, double K, double s, double& px, double& py)
{
    // With dx 100, K 1e-5 and s 1, D = 0.6 and g is about 1.127, so 100 maps to about 112.7.
    // RadialForward takes that back to about 100.
    const double D = 1 - 4 * K * (dx * dx + dy * dy);
    px = dx;
    py = dy;
    if (D < 0)
        return false;
    const double g = 2 * s / (std::sqrt(D) + 1);
    px = g * dx;
    py = g * dy;
    return true;
}

using RadialCore = bool (*)(double, double, double, double, double&, double&);

// The coefficient range of the radial models: for |k| below kMinK the point stays (result 1), above kMaxK it is
// refused (result 0); false when k is within the range and the model has to map the point.
bool SettledByRadialRange(double k, double x, double y, double* out_x, double* out_y, unsigned char& result)
{
    if (std::fabs(k) < kMinK) {
        *out_x = x;
        *out_y = y;
        result = 1;
        return true;
    }
    // When refused, the outputs are left unwritten.
    if (std::fabs(k) > kMaxK) {
        result = 0;
        return true;
    }
    return false;
}

// The radial model about the centre: the core mapping, and for |dx| > |dy| the reflection of the column about
// the column u that the diagonal point (dx, dx) maps to.
unsigned char RadialModel(RadialCore core, double x, double y, double cx, double cy, double k, double s, int ox, int oy,
                          double* out_x, double* out_y)
{
    unsigned char settled = 0;
    if (SettledByRadialRange(k, x, y, out_x, out_y, settled))
        return settled;
    // k = 1 gives K = 1e-5.
    const double K = k / 100000;
    const double centreX = ox + cx;
    const double centreY = oy + cy;
    const double dx = x - centreX;
    const double dy = y - centreY;
    double px = 0;
    double py = 0;
    unsigned char result = core(dx, dy, K, s, px, py) ? 1 : 0;
    // Only when the horizontal offset is larger is the result reflected.
    if (std::fabs(dx) > std::fabs(dy)) {
        double u = 0;
        double unused = 0;
        // u is the mapped x of the diagonal point (dx, dx).
        core(dx, dx, K, s, u, unused);
        double v = 0;
        double w = 0;
        // From here the returned flag comes from mapping (-dx, dx), not from the point itself.
        result = core(-dx, dx, K, s, v, w) ? 1 : 0;
        // The point taken as (row, column) is mirrored in the line through (u, u) and (-u, u).
        double row = 0;
        double col = 0;
        mirror_pl(py, px, u, u, -u, u, &row, &col);
        px = col;
        py = row;
    }
    *out_x = px + centreX;
    *out_y = py + centreY;
    return result;
}

// The perspective division of the trapezoid cores: s / (d + s) for an offset d towards the vanishing distance s;
// false (not computable) from |d| >= s on.
bool VanishingFactor(double d, int s, double& factor)
{
    if (!(s > std::fabs(d)))
        return false;
    // s 400: d 100 gives 0.8 and d -100 gives about 1.333.
    factor = s / (d + s);
    return true;
}

// The trapezoid core on a point (Y, X) relative to the centre. False (point kept) when not computable.
bool TrapForward(double Y, double X, double a1, double a2, int s, double& outY, double& outX)
{
    // The outputs start as the input, so a refusal keeps the point.
    outY = Y;
    outX = X;
    if (a1 == 0 && a2 == 0)
        return true;
    if (!AngleUsable(a1) || !AngleUsable(a2))
        return false;
    double g = 0;
    double e = 0;
    // A row-dependent factor g scales the column first; the second factor then depends on that
    // scaled column.
    if (!VanishingFactor(std::sin(a1) * Y, s, g))
        return false;
    const double h = g * X;
    if (!VanishingFactor(h * std::sin(a2), s, e))
        return false;
    outX = std::cos(a2) * h * e;
    outY = std::cos(a1) * g * Y * e;
    return true;
}

bool TrapInverse(double Y, double X, double a1, double a2, int s, double& outY, double& outX)
{
    outY = Y;
    outX = X;
    if (a1 == 0 && a2 == 0)
        return true;
    if (!AngleUsable(a1) || !AngleUsable(a2))
        return false;
    double g = 0;
    double e = 0;
    // Same structure as TrapForward, but with -tan instead of sin, and a division by cos instead
    // of a multiplication.
    if (!VanishingFactor(-(std::tan(a1) * Y), s, g))
        return false;
    const double h = g * X;
    if (!VanishingFactor(-(h * std::tan(a2)), s, e))
        return false;
    outX = h * e / std::cos(a2);
    outY = g * Y / std::cos(a1) * e;
    return true;
}

using TrapCore = bool (*)(double, double, double, double, int, double&, double&);

unsigned char TrapModel(TrapCore core, double x, double y, double cx, double cy, double a1, double a2, int s, int ox,
                        int oy, double* out_x, double* out_y)
{
    // Angles near zero leave the point unchanged before any core runs.
    if (AngleIsZero(a1) && AngleIsZero(a2)) {
        *out_x = x;
        *out_y = y;
        return 1;
    }
    if (!AngleUsable(a1) || !AngleUsable(a2))
        return 0;
    double Y = 0;
    double X = 0;
    // A refusing core leaves Y and X at the relative input, so the outputs equal the input while 0
    // is returned.
    const bool done = core(y - (oy + cy), x - (ox + cx), a1, a2, s, Y, X);
    *out_x = X + ox + cx;
    *out_y = Y + oy + cy;
    return done ? 1 : 0;
}

// The shear core on a point (dx, dy) relative to the centre: shear angle a1, then the rotation a2.
void ShearForward(double dx, double dy, double a1, double a2, double& px, double& py)
{
    // Shifts the row by tan(a1) per column, then rotates by a2. ShearInverse undoes both exactly.
    const double o = std::tan(a1) * dx + dy;
    px = std::cos(a2) * dx - std::sin(a2) * o;
    py = std::cos(a2) * o + std::sin(a2) * dx;
}

void ShearInverse(double dx, double dy, double a1, double a2, double& px, double& py)
{
    px = std::cos(a2) * dx + std::sin(a2) * dy;
    py = -std::sin(a2) * dx + std::cos(a2) * dy - std::tan(a1) * px;
}

using ShearCore = void (*)(double, double, double, double, double&, double&);

// The shear model about the centre: the point stays for a zero shear angle; 0 for one beyond the limit.
unsigned char ShearModel(ShearCore core, double x, double y, double cx, double cy, double a1, double a2, int ox, int oy,
                         double* out_x, double* out_y)
{
    // Only a1 is tested; the rotation a2 is applied whatever its size.
    if (AngleIsZero(a1)) {
        *out_x = x;
        *out_y = y;
        return 1;
    }
    if (!AngleUsable(a1))
        return 0;
    double px = 0;
    double py = 0;
    core(x - (ox + cx), y - (oy + cy), a1, a2, px, py);
    *out_x = px + ox + cx;
    *out_y = py + oy + cy;
    return 1;
}

// Maps a point with the trapezoid core about (cx, cy); a refused point stays.
Pt TrapPoint(Pt p, double cx, double cy, double a1, double a2, int s)
{
    // A refused point comes back unchanged, because TrapForward presets Y and X.
    double Y = 0;
    double X = 0;
    TrapForward(p.y - cy, p.x - cx, a1, a2, s, Y, X);
    return Pt{X + cx, Y + cy};
}

Pt RadialPoint(Pt p, double k, double s, int ox, int oy)
{
    double x = p.x;
    double y = p.y;
    // Fixed centre (200, 200) shifted by ox and oy. With k out of range radial_trans writes
    // nothing, so the input point is returned.
    radial_trans(p.x, p.y, 200, 200, k, s, ox, oy, &x, &y);
    return Pt{x, y};
}

double AngleBetween(Pt a1, Pt a2, Pt b1, Pt b2)
{
    double angle = 0;
    angle_ll(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, &angle);
    return angle;
}

float Distance(Pt a, Pt b)
{
    return distance_pp(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                       static_cast<float>(b.y));
}

// The marks of the pattern, placed from the measured distances with C at (200, 200).
struct PatternMarks {
    Pt TL, BL, BR, TR;  // corners
    Pt N, S, W, E;      // beside the centre
};

PatternMarks PlaceMarks(const double d[16])
{
    PatternMarks m{};
    // C lies at (200, 200) with N straight above it at d[4] and S straight below it at d[6].
    const double c = 200;
    m.N = Pt{c, c - d[4]};
    m.S = Pt{c, c + d[6]};
    // Law of cosines on the triangle C, N, TL: d0 = d4 = d8 = 100 gives cos 0.5, so alpha is 60
    // degrees and TL is about (113.4, 150).
    const double alpha = std::acos((d[4] * d[4] + d[0] * d[0] - d[8] * d[8]) / (2 * d[0] * d[4]));
    m.TL = Pt{c - d[0] * std::sin(alpha), c - d[0] * std::cos(alpha)};
    const double beta = std::acos((d[1] * d[1] + d[6] * d[6] - d[11] * d[11]) / (2 * d[1] * d[6]));
    m.BL = Pt{c - d[1] * std::sin(beta), c + d[1] * std::cos(beta)};
    const double gamma = std::acos((d[6] * d[6] + d[2] * d[2] - d[12] * d[12]) / (2 * d[2] * d[6]));
    m.BR = Pt{c + d[2] * std::sin(gamma), c + d[2] * std::cos(gamma)};
    const double delta = std::acos((d[3] * d[3] + d[4] * d[4] - d[15] * d[15]) / (2 * d[3] * d[4]));
    m.TR = Pt{c + d[3] * std::sin(delta), c - d[3] * std::cos(delta)};
    const double mu = std::acos((d[5] * d[5] + d[0] * d[0] - d[9] * d[9]) / (2 * d[0] * d[5]));
    // mu is measured from the direction of TL, so it is added to alpha.
    m.W = Pt{c - d[5] * std::sin(alpha + mu), c - d[5] * std::cos(alpha + mu)};
    const double nu = std::acos((d[7] * d[7] + d[2] * d[2] - d[13] * d[13]) / (2 * d[2] * d[7]));
    m.E = Pt{c + d[7] * std::sin(gamma + nu), c + d[7] * std::cos(gamma + nu)};
    return m;
}

void SearchTrapezoid(const PatternMarks& m, double cx, double cy, DistortionParams& p)
{
    // 50 vanishing distances (350 to 448 in steps of 2) times 20 x 20 angle pairs from -10 to +9
    // degrees gives 50,000 trials.
    const double degree = lvx::kPi / 180;
    double best = 100;
    for (int s = 350; s <= 448; s += 2) {
        double a1 = -10 * degree;
        for (int i = 0; i < 20; ++i, a1 += degree) {
            double a2 = -10 * degree;
            for (int j = 0; j < 20; ++j, a2 += degree) {
                Pt tl = m.TL, bl = m.BL, br = m.BR, tr = m.TR;
                // a1 and a2 are built by repeated addition, so the zero step is only near zero;
                // hence the tolerance test.
                if (!(AngleIsZero(a1) && AngleIsZero(a2))) {
                    tl = TrapPoint(tl, cx, cy, a1, a2, s);
                    bl = TrapPoint(bl, cx, cy, a1, a2, s);
                    br = TrapPoint(br, cx, cy, a1, a2, s);
                    tr = TrapPoint(tr, cx, cy, a1, a2, s);
                }
                // Zero when both pairs of opposite sides are parallel.
                const double score = std::fabs(AngleBetween(tl, bl, tr, br)) + std::fabs(AngleBetween(tl, tr, bl, br));
                // Strict comparison keeps the first minimum in scan order. Scores of 100 or more
                // never replace the values p came in with.
                if (score < best) {
                    best = score;
                    p.m_TrapDistance = s;
                    p.m_TrapAngle1 = a1;
                    p.m_TrapAngle2 = a2;
                }
            }
        }
    }
}

// How far the middle point of a triple lies off the line of the other two.
double TripleError(Pt first, Pt middle, Pt last)
{
    // The angle at the middle point between the lines to the other two; 0 is returned when
    // angle_ll reports failure.
    double angle = 0;
    if (!angle_ll(middle.x, middle.y, first.x, first.y, middle.x, middle.y, last.x, last.y, &angle))
        return 0;
    // Folded into 0..pi/2, so collinear points in either order give sin 0.
    angle = std::fabs(angle);
    if (angle > lvx::kHalfPi)
        angle = lvx::kPi - angle;
    // The distance from the middle point to the last one, times sin of the angle.
    return std::hypot(middle.x - last.x, middle.y - last.y) * std::sin(angle);
}

void SearchRadial(const Pt top[3], const Pt bottom[3], int ox, int oy, DistortionParams& p)
{
    double best = 100;
    double k = -0.5;
    // k runs from -0.5 to about -0.001 in 500 steps, and s from 0.8 to 1.4 in 7 steps.
    for (int i = 0; i < 500; ++i, k += 0.001) {
        double s = 0.8;
        for (int j = 0; j < 7; ++j, s += 0.1) {
            // Each triple is scored on its own; the single best triple decides.
            for (const Pt* triple : {top, bottom}) {
                const double error = TripleError(RadialPoint(triple[0], k, s, ox, oy),
                                                 RadialPoint(triple[1], k, s, ox, oy),
                                                 RadialPoint(triple[2], k, s, ox, oy));
                if (error < best) {
                    best = error;
                    p.m_RadialK = k;
                    p.m_RadialScale = s;
                }
            }
        }
    }
}

// y' = y + tan(a) x about the centre column cx (rows are unchanged by the shear's centre).
Pt Shear(Pt p, double cx, double a)
{
    if (AngleIsZero(a))
        return p;
    return Pt{p.x, p.y + std::tan(a) * (p.x - cx)};
}

// Searches the shear angle that makes both diagonals equal; false when it did not converge.
bool SearchShear(Pt tl, Pt bl, Pt br, Pt tr, double cx, double& angle)
{
    // Starts at angle 0 with a step of about pi/10 in the negative direction.
    double a = 0;
    double step = 0.31415926;
    double direction = -1;
    float previous = 0;
    // The cap is 2^23 iterations.
    for (int iteration = 0; iteration < 8388608; ++iteration) {
        const float e = Distance(Shear(tl, cx, a), Shear(br, cx, a)) -
                        Distance(Shear(bl, cx, a), Shear(tr, cx, a));
        // Stops when the two diagonals differ by less than 1 pixel.
        if (std::fabs(e) < 1) {
            angle = a;
            return true;
        }
        // Whenever the error does not shrink, the direction reverses and the step halves.
        if (iteration > 0 && std::fabs(e) >= std::fabs(previous)) {
            direction = -direction;
            step /= 2;
        }
        previous = e;
        // Kept within plus or minus 45 degrees.
        a = std::clamp(a + direction * step, -kQuarterPi, kQuarterPi);
    }
    angle = a;
    return false;
}

}  // namespace

extern "C" {

// Each forward entry point and its _T partner share one model function and differ only in the core
// passed.
unsigned char radial_trans(double x, double y, double cx, double cy, double k, double s, int ox, int oy,
                           double* out_x, double* out_y)
{
    return RadialModel(RadialForward, x, y, cx, cy, k, s, ox, oy, out_x, out_y);
}

unsigned char radial_trans_T(double x, double y, double cx, double cy, double k, double s, int ox, int oy,
                             double* out_x, double* out_y)
{
    return RadialModel(RadialInverse, x, y, cx, cy, k, s, ox, oy, out_x, out_y);
}

unsigned char paral_trans(double x, double y, double cx, double cy, double a1, double a2, int ox, int oy,
                          double* out_x, double* out_y)
{
    return ShearModel(ShearForward, x, y, cx, cy, a1, a2, ox, oy, out_x, out_y);
}

unsigned char paral_trans_T(double x, double y, double cx, double cy, double a1, double a2, int ox, int oy,
                            double* out_x, double* out_y)
{
    return ShearModel(ShearInverse, x, y, cx, cy, a1, a2, ox, oy, out_x, out_y);
}

unsigned char trap_trans(double x, double y, double cx, double cy, double a1, double a2, int s, int ox, int oy,
                         double* out_x, double* out_y)
{
    return TrapModel(TrapForward, x, y, cx, cy, a1, a2, s, ox, oy, out_x, out_y);
}

unsigned char trap_trans_T(double x, double y, double cx, double cy, double a1, double a2, int s, int ox, int oy,
                           double* out_x, double* out_y)
{
    return TrapModel(TrapInverse, x, y, cx, cy, a1, a2, s, ox, oy, out_x, out_y);
}

unsigned char CrdRadialDistCrt2(double x, double y, double k, double s, double* out_x, double* out_y)
{
    unsigned char settled = 0;
    if (SettledByRadialRange(k, x, y, out_x, out_y, settled))
        return settled;
    double px = 0;
    double py = 0;
    // There is no centre here: x and y are already relative. K is k / 10000, ten times the
    // radial_trans scale, and a refusal leaves the outputs unwritten.
    if (!RadialForward(x, y, k / 10000, s, px, py))
        return 0;
    *out_x = px;
    *out_y = py;
    return 1;
}

unsigned char auto_par_est(DistortionParams* p, double d0, double d1, double d2, double d3, double d4, double d5,
                           double d6, double d7, double d8, double d9, double d10, double d11, double d12, double d13,
                           double d14, double d15, double ox, double oy)
{
    if (!p)
        return 0;
    const double d[16] = {d0, d1, d2, d3, d4, d5, d6, d7, d8, d9, d10, d11, d12, d13, d14, d15};
    // Offsets are truncated, and the pattern centre C moves to (200 + ox, 200 + oy).
    const int oxi = lvx::TruncToInt(ox);
    const int oyi = lvx::TruncToInt(oy);
    const double cx = 200.0 + oxi;
    const double cy = 200.0 + oyi;
    DistortionParams found{};
    found.m_RadialScale = 1;

    PatternMarks m = PlaceMarks(d);
    SearchTrapezoid(m, cx, cy, found);
    // All eight marks are moved by the found trapezoid, so the radial search sees them with the
    // perspective removed.
    if (!(AngleIsZero(found.m_TrapAngle1) && AngleIsZero(found.m_TrapAngle2))) {
        const int s = lvx::TruncToInt(found.m_TrapDistance);
        for (Pt* q : {&m.TL, &m.BL, &m.BR, &m.TR, &m.N, &m.S, &m.W, &m.E})
            *q = TrapPoint(*q, cx, cy, found.m_TrapAngle1, found.m_TrapAngle2, s);
    }
    // These triples must become straight lines once the radial distortion is undone.
    const Pt top[3] = {m.TL, m.N, m.TR};
    const Pt bottom[3] = {m.BL, m.S, m.BR};
    SearchRadial(top, bottom, oxi, oyi, found);

    const double k = found.m_RadialK;
    const double s = found.m_RadialScale;
    const Pt tl = RadialPoint(m.TL, k, s, oxi, oyi);
    const Pt bl = RadialPoint(m.BL, k, s, oxi, oyi);
    const Pt br = RadialPoint(m.BR, k, s, oxi, oyi);
    const Pt tr = RadialPoint(m.TR, k, s, oxi, oyi);
    // The shear search uses the corners after radial correction.
    const bool converged = SearchShear(tl, bl, br, tr, cx, found.m_ShearAngle);
    found.m_ShearRotation = 0;
    found.m_ScaleX = 1.0;
    // The bottom edge's length over the left edge's length: 300 over 250 gives 1.2.
    found.m_ScaleY = Distance(bl, br) / Distance(tl, bl);
    *p = found;
    return converged ? 1 : 0;
}

unsigned char coordinate_correct(double* out_row, double* out_col, double row, double col, const DistortionParams* p,
                                 double cy, double cx, double ox, double oy)
{
    if (!out_row || !out_col || !p)
        return 0;
    const int oxi = lvx::TruncToInt(ox);
    const int oyi = lvx::TruncToInt(oy);
    // Scaling is done about (cx, cy) before any model is applied.
    double r = (row - cy) * p->m_ScaleY + cy;
    double c = (col - cx) * p->m_ScaleX + cx;
    if (!(AngleIsZero(p->m_TrapAngle1) && AngleIsZero(p->m_TrapAngle2))) {
        double Y = 0;
        double X = 0;
        // The trapezoid and the later models use the centre (cx + ox, cy + oy). Each step is
        // applied only when it reports success; otherwise the previous coordinates are kept.
        if (TrapForward(r - (oyi + cy), c - (oxi + cx), p->m_TrapAngle1, p->m_TrapAngle2,
                        lvx::TruncToInt(p->m_TrapDistance), Y, X)) {
            r = Y + oyi + cy;
            c = X + oxi + cx;
        }
    }
    double x = c;
    double y = r;
    // With k out of range radial_trans writes nothing and returns 0, so the point passes on
    // unchanged.
    if (radial_trans(c, r, cx, cy, p->m_RadialK, p->m_RadialScale, oxi, oyi, &x, &y)) {
        c = x;
        r = y;
    }
    if (paral_trans(c, r, cx, cy, p->m_ShearAngle, p->m_ShearRotation, oxi, oyi, &x, &y)) {
        c = x;
        r = y;
    }
    *out_row = r;
    *out_col = c;
    return 1;
}

unsigned char ImageRadialDist(CImg* image, CImg** result, double k, double row_offset, double col_offset, int mode)
{
    if (!image || !image->GetInfoHeader() || !result)
        return 0;
    const int W = image->GetWidth();
    const int H = image->GetHeight();
    // Integer H / 2 plus 0.5 plus the offset, truncated: H 480 with offset 0 gives row 240.
    const int cr = lvx::TruncToInt(H / 2 + 0.5 + row_offset);
    const int cc = lvx::TruncToInt(W / 2 + 0.5 + col_offset);
    // The larger row distance from the centre to a border: 480 - 240 = 240 against 239.
    const double dy = std::max(static_cast<double>(H) - cr, static_cast<double>(cr) - 1);
    const double dx = std::max(static_cast<double>(W) - cc, static_cast<double>(cc) - 1);
    double correctedY = dy;
    double correctedX = dx;
    // Example: dy 240, dx 320, k -0.01 gives q -0.16, so correctedY is about 285.7 and the output
    // has 480 + 2 x 46 = 572 rows. Non-negative k or a tiny |k| keeps the size at H x W.
    if (k < 0 && mode == 0 && std::fabs(k) >= kMinK) {
        const double q = (dy * dy + dx * dx) * (k / 10000);
        if (std::fabs(k) > kMaxK || q + 1 < 0) {
            correctedY = correctedX = 0;
        } else {
            correctedY = dy / (q + 1);
            correctedX = dx / (q + 1);
        }
    } else if (k < 0 && mode == 1) {
        // Mode 1 maps each axis separately with scale 1. A refused axis becomes 0, so that
        // dimension shrinks by twice its distance to the border.
        double unused = 0;
        if (!CrdRadialDistCrt2(dy, 0, k, 1, &correctedY, &unused))
            correctedY = 0;
        if (!CrdRadialDistCrt2(0, dx, k, 1, &unused, &correctedX))
            correctedX = 0;
    }
    const double rows = H + 2 * std::ceil(correctedY - dy);
    const double cols = W + 2 * std::ceil(correctedX - dx);
    // Sizes below 1 or beyond INT32_MAX return 0 without allocating.
    if (!(rows >= 1 && cols >= 1 && rows <= INT32_MAX && cols <= INT32_MAX))
        return 0;
    // The new 8-bit image is zero-filled; it is handed to the caller through result and not kept
    // here.
    auto* out = new CBMPImg;
    out->Allocate(static_cast<int>(rows), static_cast<int>(cols), 8);
    // Copies the overlapping top-left part of the source rows unchanged, at most the smallest of
    // output width, W and the source stride in bytes per row.
    const size_t copied = static_cast<size_t>(std::min({out->GetWidth(), W, image->GetStride()}));
    for (int y = 0; y < std::min(out->GetHeight(), H); ++y)
        std::memcpy(out->GetRowPtr(y), image->GetRowPtr(y), copied);
    *result = out;
    return 1;
}

}  // extern "C"
