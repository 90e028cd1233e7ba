// Contours: ordered point lists with float coordinates (x column, y row), contour generators, and shape models
// made from a contour instead of an image.
#pragma once

#include "extshapemode.h"
#include "lvxdefs.h"

class LVX_API CExtxld {
public:
    CExtxld();
    CExtxld(const CExtxld& other);             // copies the points into arrays of its own
    CExtxld& operator=(const CExtxld& other);  // copies the points into arrays of its own
    ~CExtxld();

    // Appends a point; full arrays grow by 100 entries.
    void addPoint(float x, float y);
    // The contour's own arrays and count (no copy; null arrays for a new contour).
    void getPoints(float*& x, float*& y, int& count);

private:
    void CopyFrom(const CExtxld& other);

    float* m_pX;
    float* m_pY;
    int m_nCount;
    int m_nCapacity;
};

extern "C" {

// Appends the five corners of a rectangle turned by phi (radians, counter-clockwise on the screen) around
// (col, row), half side lengths length1 (along phi) and length2, the last equal to the first; every coordinate is
// truncated toward zero. For phi 0 the corners run top-left, top-right, bottom-right, bottom-left. Returns 1.
LVX_API int gen_rectangle2_contour_xld(CExtxld* contour, int row, int col, double phi, int length1, int length2);
// Appends 181 points of an ellipse with the full axes length1 (along phi, counter-clockwise on the screen) and
// length2 around (col, row), the last equal to the first. Returns 1.
LVX_API int gen_ellipse_contour_xld(CExtxld* contour, int row, int col, double phi, int length1, int length2);
// A shape model (kind 2) of the contour: resampled per pyramid level, each point with the direction normal to the
// contour. The found position is where the contour's bounding box corner (smallest x, smallest y) lands. Returns 0
// (nothing created) for angle_end < angle_start, scale_min > scale_max or fewer than 2 points.
LVX_API int create_scaled_shape_model_xld(CExtxld* contour, CExtShapeMode** model, int levels, short angle_start,
                                          short angle_end, float scale_min, float scale_max);

}  // extern "C"
