// Geometry values and 2D transforms: points, rectangles, ellipses, line operators, 3 x 3 matrices and the
// estimation of a rotation, two scales and a shift from point pairs.
//
// Points of the line operators are (x, y) = (column, row) pairs with y growing downwards. Matrices are nine floats
// in row order acting on (row, column, 1): row' = m[0] row + m[1] col + m[2], col' = m[3] row + m[4] col + m[5].
#pragma once

#include "lvxdefs.h"

// Integer point: x is the column, y the row.
class LVX_API CPoint2D {
public:
    CPoint2D();
    CPoint2D(int x, int y);
    CPoint2D(const CPoint2D& other);
    CPoint2D& operator=(const CPoint2D& other);
    int operator==(const CPoint2D& other) const;
    int X() const;
    int Y() const;

private:
    int32_t m_x;
    int32_t m_y;
};

// Float point: x is the column, y the row.
class LVX_API Point2F {
public:
    Point2F();
    Point2F(float x, float y);
    Point2F(const Point2F& other);
    Point2F& operator=(const Point2F& other);
    int operator==(const Point2F& other) const;  // 0 when a coordinate is NaN
    float X() const;
    float Y() const;

private:
    float m_x;
    float m_y;
};

// Axis-parallel rectangle given by two corners; no order between them is enforced.
class LVX_API CRectangle1 {
public:
    CRectangle1();
    CRectangle1(int x1, int y1, int x2, int y2);
    CRectangle1(const CPoint2D& topLeft, const CPoint2D& bottomRight);
    CRectangle1(const CRectangle1& other);
    CRectangle1& operator=(const CRectangle1& other);
    CPoint2D& topLeft();
    CPoint2D& bottomRight();
    const CPoint2D& topLeft() const;
    const CPoint2D& bottomRight() const;
    int Width() const;   // |bottomRight.x - topLeft.x|
    int Height() const;  // |bottomRight.y - topLeft.y|
    int IsEmpty() const; // 1 when both corners are the same point

private:
    CPoint2D m_topLeft;
    CPoint2D m_bottomRight;
};

// Rotated rectangle: centre, angle Phi (radians) and the full side lengths Ra (along the rotated x axis) and Rb.
class LVX_API CRectangle2 {
public:
    CRectangle2();
    CRectangle2(const CPoint2D& centre, double ra, double rb, double phi);
    CRectangle2(const CRectangle2& other);
    CRectangle2& operator=(const CRectangle2& other);
    // Corners for the offsets (-Ra/2, -Rb/2), (+Ra/2, -Rb/2), (+Ra/2, +Rb/2), (-Ra/2, +Rb/2):
    // x = trunc(cx + dx cos + dy sin), y = trunc(cy + dy cos - dx sin).
    CPoint2D Point1() const;
    CPoint2D Point2() const;
    CPoint2D Point3() const;
    CPoint2D Point4() const;
    CPoint2D Center() const;
    int IsEmpty() const;  // always 0
    double Ra() const;
    double Rb() const;
    double Phi() const;

protected:
    CPoint2D Corner(double dx, double dy) const;

    CPoint2D m_centre;
    double m_Phi;
    double m_Ra;
    double m_Rb;
};

// Rotated ellipse: the same fields and members as CRectangle2; Ra and Rb are the full axis lengths.
class LVX_API CEllipse : public CRectangle2 {
public:
    CEllipse();
    CEllipse(const CPoint2D& centre, double ra, double rb, double phi);
    CEllipse(const CEllipse& other);
    CEllipse& operator=(const CEllipse& other);
};

extern "C" {

// Angle from line 1 (x1,y1)->(x2,y2) to line 2 (x3,y3)->(x4,y4) in (-pi, pi]. 0 when a line's points coincide.
LVX_API int angle_ll(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                     double* angle);
// Direction of the line (x1,y1)->(x2,y2), counter-clockwise on the screen, in (-pi, pi]. 0 when the points coincide.
LVX_API int angle_lx(double x1, double y1, double x2, double y2, double* angle);
// Intersection of two lines. 0 (outputs unchanged) when a line's points coincide or the lines are parallel.
LVX_API int cross_ll(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                     double* x, double* y);
LVX_API float distance_pp(float x1, float y1, float x2, float y2);
// Distance of (px, py) from the line through (x1, y1) and (x2, y2); 0 when the line's points coincide.
LVX_API double distance_pl(double x1, double y1, double x2, double y2, double px, double py);
// Foot of the perpendicular from (px, py) on the line through (x1, y1) and (x2, y2).
LVX_API void projection_pl(double px, double py, double x1, double y1, double x2, double y2, double* fx, double* fy);
// Mirror image of (px, py) in the line through (x1, y1) and (x2, y2).
LVX_API void mirror_pl(double px, double py, double x1, double y1, double x2, double y2, double* mx, double* my);

LVX_API int hom_mat2d_identity(float* m);
// out = S x m: the row scaled by s1 about the row p4, the column by s2 about the column p3.
LVX_API int hom_mat2d_scale(const float* m, const float* s1, const float* s2, const float* p3, const float* p4,
                            float* out);
// out = R x m: rotation by phi (counter-clockwise on the screen) about the point at row p4, column p3.
LVX_API int hom_mat2d_rotate(const float* m, const float* phi, const float* p3, const float* p4, float* out);
// out = T x m: the row moves by p3, the column by p2.
LVX_API int hom_mat2d_translate(const float* m, const float* p2, const float* p3, float* out);
// Rigid transformation moving (row1, col1) to (row2, col2) and turning the direction angle1 into angle2
// (a counter-clockwise turn by angle2 - angle1 about (row1, col1), then the shift).
LVX_API int vector_angle_to_rigid(float row1, float col1, float angle1, float row2, float col2, float angle2,
                                  float* out);

// Estimates X = cos(a) su u - sin(a) sv v + tx, Y = sin(a) su u + cos(a) sv v + ty from n point pairs.
// Returns 0 without writing when n < 3 or when all u or all v are equal.
LVX_API int camera_par_est(const double* u, const double* v, const double* X, const double* Y, const int* n,
                           float* angle, float* su, float* sv, float* tx, float* ty);
// Applies the model of camera_par_est to one point. Returns 1.
LVX_API int affine_trans_point_2d(float u, float v, const float* angle, const float* su, const float* sv,
                                  const float* tx, const float* ty, float* X, float* Y);

LVX_API int find_shape_mode();  // does nothing, returns 1
LVX_API int gen_circle();       // does nothing, returns 1

}  // extern "C"
