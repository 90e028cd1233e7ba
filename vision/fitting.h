// Fitting and shape features: algebraic and robust circle fits, a robust line fit, the enclosing circle of a
// region, grey-value statistics of a region and the minimum-area rectangle of a point set. The robust fits try a
// fixed sequence of samples, so equal inputs give equal results.
#pragma once

#include "extregion.h"
#include "geometry.h"
#include "img.h"

extern "C" {

// Algebraic (Kasa) circle through the *n points (x, y pairs in *points). 0 and nothing written when *n < 3 or when
// the points give no finite circle (all on one line or one spot).
LVX_API int fit_circle(float** points, int* n, float* cx, float* cy, float* r);
// Robust circle: circles through deterministic triples, scored on their inliers (the root of |d^2 - r^2| below
// distance). 0 when n < 3 (outputs untouched) or when no sample gave a circle, three points on one line included
// (outputs 0).
LVX_API int circle_fit_ransac(float** points, int n, int distance, float ratio, float* cx, float* cy, float* r);
// Robust total-least-squares line through deterministic pairs four or more indices apart; the outputs are the end
// points of the fitted segment over its inliers. 0 when no sample gave a line (outputs 0).
LVX_API int linear_fit_ransac(const float* xs, const float* ys, int n, int distance, float* x1, float* y1,
                              float* x2, float* y2);
// The smallest circle enclosing every run end point (row, first column) and (row, last column). 0 for a region
// without runs (outputs untouched).
LVX_API int smallest_circle(CExtRegion* region, float* row, float* column, float* radius);
// Mean and population deviation of the grey values of the region's pixels inside the image. 0 with both outputs 0
// when no pixel is inside the image; 0 (outputs untouched) for null arguments or a region without runs.
LVX_API int intensity(CImg* image, CExtRegion* region, double* mean, double* deviation);

// The minimum-area rectangle around the points: centre (truncated), Phi counter-clockwise on the screen, Ra and Rb
// the full side lengths (Ra along Phi). The arrays are sorted together by ascending x in place. All fields 0 for
// null arrays, fewer than 3 points, or points on one line.
LVX_API CRectangle2 minAreaRect(float* xs, float* ys, int n);

}  // extern "C"
