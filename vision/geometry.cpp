/*
 * Implements the geometry values and the line, matrix and camera operators declared in geometry.h.
 * CRectangle2 derives each corner from its centre, Phi, Ra and Rb through Corner. Two helpers
 * carry the line operators: Direction gives the screen angle of a directed line, used by angle_ll,
 * angle_lx and distance_pl, and Foot gives the perpendicular foot, used by projection_pl and
 * mirror_pl. Each hom_mat2d builder left-multiplies a new transform onto its input through
 * Multiply, so the transform applied last ends up leftmost; vector_angle_to_rigid chains identity,
 * rotation and translation in that order.
 */
#include "geometry.h"

#include "lvxmath.h"

#include <cmath>

using lvx::kHalfPi;
using lvx::kPi;
using lvx::kTwoPi;

CPoint2D::CPoint2D() : m_x(0), m_y(0) {}
CPoint2D::CPoint2D(int x, int y) : m_x(x), m_y(y) {}
CPoint2D::CPoint2D(const CPoint2D& other) = default;
CPoint2D& CPoint2D::operator=(const CPoint2D& other) = default;
int CPoint2D::operator==(const CPoint2D& other) const { return m_x == other.m_x && m_y == other.m_y; }
int CPoint2D::X() const { return m_x; }
int CPoint2D::Y() const { return m_y; }

Point2F::Point2F() : m_x(0), m_y(0) {}
Point2F::Point2F(float x, float y) : m_x(x), m_y(y) {}
Point2F::Point2F(const Point2F& other) = default;
Point2F& Point2F::operator=(const Point2F& other) = default;
int Point2F::operator==(const Point2F& other) const { return m_x == other.m_x && m_y == other.m_y; }
float Point2F::X() const { return m_x; }
float Point2F::Y() const { return m_y; }

CRectangle1::CRectangle1() = default;
CRectangle1::CRectangle1(int x1, int y1, int x2, int y2) : m_topLeft(x1, y1), m_bottomRight(x2, y2) {}
CRectangle1::CRectangle1(const CPoint2D& topLeft, const CPoint2D& bottomRight)
    : m_topLeft(topLeft), m_bottomRight(bottomRight)
{
}
CRectangle1::CRectangle1(const CRectangle1& other) = default;
CRectangle1& CRectangle1::operator=(const CRectangle1& other) = default;
CPoint2D& CRectangle1::topLeft() { return m_topLeft; }
CPoint2D& CRectangle1::bottomRight() { return m_bottomRight; }
const CPoint2D& CRectangle1::topLeft() const { return m_topLeft; }
const CPoint2D& CRectangle1::bottomRight() const { return m_bottomRight; }
int CRectangle1::Width() const { return std::abs(m_bottomRight.X() - m_topLeft.X()); }
int CRectangle1::Height() const { return std::abs(m_bottomRight.Y() - m_topLeft.Y()); }
int CRectangle1::IsEmpty() const { return m_topLeft == m_bottomRight; }

CRectangle2::CRectangle2() : m_Phi(0), m_Ra(0), m_Rb(0) {}
CRectangle2::CRectangle2(const CPoint2D& centre, double ra, double rb, double phi)
    : m_centre(centre), m_Phi(phi), m_Ra(ra), m_Rb(rb)
{
}
CRectangle2::CRectangle2(const CRectangle2& other) = default;
CRectangle2& CRectangle2::operator=(const CRectangle2& other) = default;

// Because y grows downwards, a positive Phi turns the offset counter-clockwise as seen on the
// screen. Example: Phi = pi/2, dx = 1, dy = 0 gives x = cx and y = cy - 1, so the Ra axis points
// up.
CPoint2D CRectangle2::Corner(double dx, double dy) const
{
    const double c = std::cos(m_Phi);
    const double s = std::sin(m_Phi);
    return CPoint2D(lvx::TruncToInt(m_centre.X() + dx * c + dy * s), lvx::TruncToInt(m_centre.Y() + dy * c - dx * s));
}

CPoint2D CRectangle2::Point1() const { return Corner(-m_Ra / 2, -m_Rb / 2); }
CPoint2D CRectangle2::Point2() const { return Corner(m_Ra / 2, -m_Rb / 2); }
CPoint2D CRectangle2::Point3() const { return Corner(m_Ra / 2, m_Rb / 2); }
CPoint2D CRectangle2::Point4() const { return Corner(-m_Ra / 2, m_Rb / 2); }
CPoint2D CRectangle2::Center() const { return m_centre; }
int CRectangle2::IsEmpty() const { return 0; }
double CRectangle2::Ra() const { return m_Ra; }
double CRectangle2::Rb() const { return m_Rb; }
double CRectangle2::Phi() const { return m_Phi; }

CEllipse::CEllipse() = default;
CEllipse::CEllipse(const CPoint2D& centre, double ra, double rb, double phi) : CRectangle2(centre, ra, rb, phi) {}
CEllipse::CEllipse(const CEllipse& other) = default;
CEllipse& CEllipse::operator=(const CEllipse& other) = default;

namespace {

// Direction of the line P -> Q, counter-clockwise as seen with y downwards. False for P = Q.
bool Direction(double px, double py, double qx, double qy, double& angle)
{
    // A vertical line is handled first so that the slope below never divides by zero; py > qy
    // means Q lies above P on the screen, hence +pi/2.
    if (px == qx) {
        if (py == qy)
            return false;
        angle = py > qy ? kHalfPi : -kHalfPi;
        return true;
    }
    // atan returns the slope angle in y-down coordinates, and negating it makes the angle
    // counter-clockwise. Example: P(1,0), Q(0,1) gives t = -pi/4; since px > qx and py < qy, the
    // result is -t - pi = -3pi/4 (down-left).
    const double t = std::atan((qy - py) / (qx - px));
    if (px < qx)
        angle = -t;
    else if (py >= qy)
        angle = kPi - t;
    else
        angle = -t - kPi;
    return true;
}

void Foot(double px, double py, double x1, double y1, double x2, double y2, double& fx, double& fy)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // Dividing by the larger component keeps |k| <= 1, so the slope stays finite. The branches are
    // mirror images with x and y swapped; kp is the slope of the perpendicular through P, and fx,
    // fy solve where the two lines meet.
    if (std::fabs(dx) > std::fabs(dy)) {
        const double a = std::atan(dy / dx);
        const double k = std::tan(a);
        const double kp = std::tan(a + kHalfPi);
        fx = (k * x1 - kp * px - (y1 - py)) / (k - kp);
        fy = y1 - (x1 - fx) * k;
    } else {
        const double a = std::atan(dx / dy);
        const double k = std::tan(a);
        const double kp = std::tan(a + kHalfPi);
        fy = (k * y1 - kp * py - (x1 - px)) / (k - kp);
        fx = x1 - (y1 - fy) * k;
    }
}

// out = a x b for 3 x 3 matrices in row order.
void Multiply(const float* a, const float* b, float* out)
{
    // The product is built in r before being copied out, so out may alias a or b.
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    for (int i = 0; i < 9; ++i)
        out[i] = r[i];
}

}  // namespace

extern "C" {

int angle_ll(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4, double* angle)
{
    double d1 = 0;
    double d2 = 0;
    if (!Direction(x1, y1, x2, y2, d1) || !Direction(x3, y3, x4, y4, d2))
        return 0;
    // Wraps the difference back into (-pi, pi]. Example: d1 = 3pi/4 and d2 = -3pi/4 give -3pi/2,
    // which becomes +pi/2.
    double d = d2 - d1;
    if (d > kPi)
        d -= kTwoPi;
    else if (d < -kPi)
        d += kTwoPi;
    *angle = d;
    return 1;
}

int angle_lx(double x1, double y1, double x2, double y2, double* angle)
{
    double d = 0;
    if (!Direction(x1, y1, x2, y2, d))
        return 0;
    *angle = d;
    return 1;
}

int cross_ll(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4, double* x,
             double* y)
{
    const double d1x = x2 - x1;
    const double d1y = y2 - y1;
    const double d2x = x4 - x3;
    const double d2y = y4 - y3;
    // den equals |d1| |d2| sin(theta), so comparing it with 1e-12 * len tests sin(theta) whatever
    // the line lengths. Written as !(>) so that a NaN is also rejected.
    const double len = std::hypot(d1x, d1y) * std::hypot(d2x, d2y);
    const double den = d1x * d2y - d1y * d2x;
    // Parallel within 1e-12 radians (also a line whose points coincide).
    if (!(std::fabs(den) > 1e-12 * len))
        return 0;
    const double t = ((x3 - x1) * d2y - (y3 - y1) * d2x) / den;
    *x = x1 + t * d1x;
    *y = y1 + t * d1y;
    return 1;
}

float distance_pp(float x1, float y1, float x2, float y2)
{
    const float dy = y1 - y2;
    const float dx = x1 - x2;
    const float sum = dy * dy + dx * dx;
    // The squares are summed in float; only the root is taken in double.
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

double distance_pl(double x1, double y1, double x2, double y2, double px, double py)
{
    double a = 0;
    // a is the angle at (x1, y1) between the line and the ray to P. When P equals (x1, y1) the ray
    // has no direction and 0 is returned, which is also the true distance.
    if (!angle_ll(x1, y1, x2, y2, x1, y1, px, py, &a))
        return 0;
    a = std::fabs(a);
    if (a > kHalfPi)
        a = kPi - a;
    // r is computed in float, so the result carries float precision even though the inputs are
    // double.
    const float r = distance_pp(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(px),
                                static_cast<float>(py));
    return r * std::sin(a);
}

void projection_pl(double px, double py, double x1, double y1, double x2, double y2, double* fx, double* fy)
{
    Foot(px, py, x1, y1, x2, y2, *fx, *fy);
}

void mirror_pl(double px, double py, double x1, double y1, double x2, double y2, double* mx, double* my)
{
    double fx = 0;
    double fy = 0;
    Foot(px, py, x1, y1, x2, y2, fx, fy);
    *mx = 2 * fx - px;
    *my = 2 * fy - py;
}

int hom_mat2d_identity(float* m)
{
    // In a 3 x 3 row-order matrix the diagonal sits at indices 0, 4 and 8, the only ones in 0..8
    // with i % 4 == 0.
    for (int i = 0; i < 9; ++i)
        m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return 1;
}

int hom_mat2d_scale(const float* m, const float* s1, const float* s2, const float* p3, const float* p4, float* out)
{
    // row' = s1 row + p4 (1 - s1), which leaves row p4 fixed. Example: s1 = 2, p4 = 10 maps row 10
    // to 20 + 10 - 20 = 10; the column is treated the same way about p3.
    const float s[9] = {*s1, 0, *p4 - *p4 * *s1, 0, *s2, *p3 - *p3 * *s2, 0, 0, 1};
    Multiply(s, m, out);
    return 1;
}

int hom_mat2d_rotate(const float* m, const float* phi, const float* p3, const float* p4, float* out)
{
    const float c = static_cast<float>(std::cos(static_cast<double>(*phi)));
    const float s = static_cast<float>(std::sin(static_cast<double>(*phi)));
    // Rotation about (row p4, col p3): substituting row = p4 and col = p3 into both rows gives
    // back p4 and p3, so that point stays fixed.
    const float r[9] = {c, -s, s * *p3 - *p4 * c + *p4, s, c, *p3 - (c * *p3 + s * *p4), 0, 0, 1};
    Multiply(r, m, out);
    return 1;
}

int hom_mat2d_translate(const float* m, const float* p2, const float* p3, float* out)
{
    // m[2] carries the row shift p3 and m[5] the column shift p2, so the argument order is column
    // first, then row.
    const float t[9] = {1, 0, *p3, 0, 1, *p2, 0, 0, 1};
    Multiply(t, m, out);
    return 1;
}

int vector_angle_to_rigid(float row1, float col1, float angle1, float row2, float col2, float angle2, float* out)
{
    float identity[9];
    hom_mat2d_identity(identity);
    const float phi = angle2 - angle1;
    float rotated[9];
    // col1 goes in as p3 and row1 as p4, which makes (row1, col1) the centre of the turn.
    hom_mat2d_rotate(identity, &phi, &col1, &row1, rotated);
    const float dCol = col2 - col1;
    const float dRow = row2 - row1;
    // dCol fills the p2 (column) slot and dRow the p3 (row) slot. Since the translation
    // left-multiplies, it acts after the rotation.
    return hom_mat2d_translate(rotated, &dCol, &dRow, out);
}

int camera_par_est(const double* u, const double* v, const double* X, const double* Y, const int* n, float* angle,
                   float* su, float* sv, float* tx, float* ty)
{
    if (!n || *n < 3)
        return 0;
    const int count = *n;
    // Every estimate below is a closed form in these sums; the inputs are read once.
    double Su = 0, Sv = 0, SX = 0, SY = 0, Suu = 0, Svv = 0, SuX = 0, SuY = 0, SvX = 0, SvY = 0;
    for (int i = 0; i < count; ++i) {
        Su += u[i];
        Sv += v[i];
        SX += X[i];
        SY += Y[i];
        Suu += u[i] * u[i];
        Svv += v[i] * v[i];
        SuX += u[i] * X[i];
        SuY += u[i] * Y[i];
        SvX += v[i] * X[i];
        SvY += v[i] * Y[i];
    }
    const double N = count;
    // h = N Su2 - Su^2 is N^2 times the variance of u, so it is zero exactly when all u are equal;
    // l is the same for v.
    const double h = N * Suu - Su * Su;
    const double l = N * Svv - Sv * Sv;
    if (h == 0 || l == 0)
        return 0;
    const double q = SX * SX - SY * SY;
    const double f = (2 * SuX * Su * SX - 2 * SuY * Su * SY - q * Suu - N * SuX * SuX + N * SuY * SuY) / h -
                     (2 * SvX * Sv * SX - 2 * SvY * Sv * SY - q * Svv - N * SvX * SvX + N * SvY * SvY) / l;
    const double m = (SY * Su * SuX + SX * Su * SuY - SY * SX * Suu - N * SuX * SuY) / h -
                     (SY * Sv * SvX + SX * Sv * SvY - SY * SX * Svv - N * SvX * SvY) / l;
    // The angle comes from tan(2a) = 2m / f, and the branch picks the half-range. For f < 0, a
    // lies in (-pi/4, pi/4); for f > 0 with m < 0, in (pi/4, pi/2); for f > 0 with m >= 0, in
    // [-pi/2, -pi/4). When f = 0, a is +-pi/4.
    double a = 0;
    if (f == 0)
        a = m < 0 ? lvx::kQuarterPi : -lvx::kQuarterPi;
    else if (f < 0)
        a = std::atan(2 * m / f) / 2;
    else if (m < 0)
        a = (std::atan(2 * m / f) + kPi) / 2;
    else
        a = (std::atan(2 * m / f) - kPi) / 2;
    const double C = std::cos(a);
    const double S = std::sin(a);
    // With the angle fixed, each scale is the rotated cross-covariance of u or v with (X, Y)
    // divided by the spread h or l.
    const double scaleU = (S * (N * SuY - SY * Su) + C * (N * SuX - SX * Su)) / h;
    const double scaleV = (C * (N * SvY - SY * Sv) - S * (N * SvX - SX * Sv)) / l;
    const double Vt = SuX * Su - Suu * SX;
    const double At = SuY * Su - Suu * SY;
    const double Bt = SvX * Sv - Svv * SX;
    const double Dt = SvY * Sv - Svv * SY;
    const double W = S * C;
    // The shifts combine the same sums, weighted by cos^2, sin^2 and sin cos of the chosen angle.
    const double shiftX = (-C * C * Vt - W * At) / h - (S * S * Bt - W * Dt) / l;
    const double shiftY = (-S * S * At - W * Vt) / h - (C * C * Dt - W * Bt) / l;
    *angle = static_cast<float>(a);
    *su = static_cast<float>(scaleU);
    *sv = static_cast<float>(scaleV);
    *tx = static_cast<float>(shiftX);
    *ty = static_cast<float>(shiftY);
    return 1;
}

int affine_trans_point_2d(float u, float v, const float* angle, const float* su, const float* sv, const float* tx,
                          const float* ty, float* X, float* Y)
{
    // cos and sin are evaluated in double and then narrowed, which matches the precision used by
    // hom_mat2d_rotate.
    const float c = static_cast<float>(std::cos(static_cast<double>(*angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(*angle)));
    *X = c * *su * u - s * *sv * v + *tx;
    *Y = s * *su * u + c * *sv * v + *ty;
    return 1;
}

int find_shape_mode()
{
    return 1;
}

int gen_circle()
{
    return 1;
}

}  // extern "C"
