// Lens and perspective distortion models for point coordinates: radial (about a centre), trapezoid (tilt about two
// axes) and parallelogram (shear with an optional rotation), each with its inverse (_T), the estimation of all
// three from a 3 x 3 calibration pattern (auto_par_est) and their application to one point (coordinate_correct).
//
// Every mapping except CrdRadialDistCrt2 works about the centre (ox + cx, oy + cy). Angles are usable up to
// 0.78539815 in magnitude; angles below 1e-4 count as zero. Radial coefficients k are usable for
// 1e-4 <= |k| <= 5 and act as k / 100000 (k / 10000 for CrdRadialDistCrt2 and ImageRadialDist).
// Mappings return 1 when done, 0 when refused or not computable (outputs untouched unless said otherwise).
#pragma once

#include "img.h"

// The parameters estimated by auto_par_est and applied by coordinate_correct.
struct DistortionParams {
    double m_TrapAngle1;     // trapezoid tilt acting on y, radians
    double m_TrapAngle2;     // trapezoid tilt acting on x, radians
    double m_TrapDistance;   // trapezoid distance s (an even whole number 350 .. 448)
    double m_RadialK;        // radial coefficient k of radial_trans
    double m_RadialScale;    // radial scale s of radial_trans
    double m_ShearAngle;     // angle a1 of paral_trans, radians
    double m_ShearRotation;  // angle a2 of paral_trans, radians (0)
    double m_ScaleX;         // 1.0
    double m_ScaleY;         // bottom edge / left edge of the corrected pattern
};

extern "C" {

// Radial mapping: r' = r / (s (r^2 k / 100000 / s^2 + 1)); points with |dx| > |dy| are then reflected about the
// column their diagonal point maps to.
LVX_API unsigned char radial_trans(double x, double y, double cx, double cy, double k, double s, int ox, int oy,
                                   double* out_x, double* out_y);
LVX_API unsigned char radial_trans_T(double x, double y, double cx, double cy, double k, double s, int ox, int oy,
                                     double* out_x, double* out_y);
// Shear of y by tan(a1) x, then a rotation by a2 (only a1 is checked against the limits).
LVX_API unsigned char paral_trans(double x, double y, double cx, double cy, double a1, double a2, int ox, int oy,
                                  double* out_x, double* out_y);
LVX_API unsigned char paral_trans_T(double x, double y, double cx, double cy, double a1, double a2, int ox, int oy,
                                    double* out_x, double* out_y);
// Perspective tilt by a1 (on y) and a2 (on x) at distance s.
LVX_API unsigned char trap_trans(double x, double y, double cx, double cy, double a1, double a2, int s, int ox,
                                 int oy, double* out_x, double* out_y);
LVX_API unsigned char trap_trans_T(double x, double y, double cx, double cy, double a1, double a2, int s, int ox,
                                   int oy, double* out_x, double* out_y);
// Radial mapping of coordinates relative to the centre, coefficient k / 10000, no reflection.
LVX_API unsigned char CrdRadialDistCrt2(double x, double y, double k, double s, double* out_x, double* out_y);

// Estimates all parameters from the sixteen measured distances of a 3 x 3 pattern (C the centre mark, N S W E
// beside it, TL BL BR TR the corners): d0 |C TL|, d1 |C BL|, d2 |C BR|, d3 |C TR|, d4 |C N|, d5 |C W|, d6 |C S|,
// d7 |C E|, d8 |N TL|, d9 |TL W|, d10 unused, d11 |BL S|, d12 |S BR|, d13 |BR E|, d14 unused, d15 |TR N|.
// Returns 1 when the shear search converged, else 0 (all parameters are written in both cases).
LVX_API unsigned char auto_par_est(DistortionParams* p, double d0, double d1, double d2, double d3, double d4,
                                   double d5, double d6, double d7, double d8, double d9, double d10, double d11,
                                   double d12, double d13, double d14, double d15, double ox, double oy);
// Applies scale, trapezoid, radial and shear in that order, each to the result of the one before (a step that
// refuses leaves the point). Note the order: row before column for the point and the centre, but the column
// offset ox before the row offset oy. Returns 1.
LVX_API unsigned char coordinate_correct(double* out_row, double* out_col, double row, double col,
                                         const DistortionParams* p, double cy, double cx, double ox, double oy);
// A new 8-bit image sized for the radial correction of image with coefficient k (k < 0 grows it; mode 0: both
// extents together, mode 1: each alone), holding the source's pixels from its top-left corner on and 0 beyond.
// Returns 0 (nothing created) for a missing image or when the size would be below one row or column.
LVX_API unsigned char ImageRadialDist(CImg* image, CImg** result, double k, double row_offset, double col_offset,
                                      int mode);

}  // extern "C"
