// Region operators: regions from images and shapes, components, selection, disc morphology, hole filling,
// rasterisers and affine transformation. Every operator that makes a region creates a new CExtRegion for the
// caller; unless said otherwise it holds canonical runs (ordered, no overlaps, no negative coordinates) with
// capacity 65535 and the bounding box set.
#pragma once

#include "extregion.h"
#include "img.h"

extern "C" {

// The pixels of domain (clipped to the image) whose grey value lies in [min, max]. Returns 0 and leaves *out
// unchanged when the image is not 8-bit or the domain is empty.
LVX_API int threshold(CImg* image, const CExtRegion* domain, CExtRegion** out, int min, int max);
// Area and centre (truncated means of rows and columns). Sets all three to 0 and returns 0 for an empty region.
LVX_API int area_center(const CExtRegion* region, int* area, int* row, int* column);
// Appends the 4-connected components of region to components (runs on adjacent rows that share a column are
// connected) and sets *count to the number appended. Each component holds its runs in the region's order with
// run_count = capacity and no bounding box. Returns 1.
LVX_API int connection(const CExtRegion* region, CExtRegionArray* components, int* count);
// One region of the components whose pixel count lies in [min, max], runs in the input's order, capacity = the
// input's run count, no bounding box. Returns 0 (*out unchanged) for an empty region; otherwise 1, with *out set
// only when a component was kept.
LVX_API int select_shape(const CExtRegion* region, CExtRegion** out, int min, int max);
// The same selection over every region of an array, united into one region (*out null when nothing was kept).
// A null entry is skipped; an empty region ends the walk with result 0.
LVX_API int select_shape1(const CExtRegionArray* regions, CExtRegion** out, int min, int max);

// Morphology with the disc of all pixels within radius (Euclidean) of the centre; pixels outside the region count
// as background. Each returns 1.
LVX_API int erosion_pix(const CExtRegion* region, CExtRegion** out, unsigned char radius);
LVX_API int dilation_pix(const CExtRegion* region, CExtRegion** out, unsigned char radius);
LVX_API int opening_circle(const CExtRegion* region, CExtRegion** out, unsigned char radius);  // erode, dilate
LVX_API int closing_circle(const CExtRegion* region, CExtRegion** out, unsigned char radius);  // dilate, erode
LVX_API int closing_circle1(const CExtRegion* region, CExtRegion** out, unsigned char radius); // as closing_circle
// The region with its holes filled: background pixels of the bounding box that cannot reach the box border by
// steps up, down, left or right through background. Returns 1.
LVX_API int fill_up(const CExtRegion* region, CExtRegion** out);

// Draw a rotated rectangle (half sides ra / 2, rb / 2; bottom row and right column excluded) or a rotated ellipse
// (full axes ra, rb) centred at (column, row) into a caller's grid of height x width bytes whose first byte is at
// (col0, row0). Only bytes inside the grid are written. Return 1.
LVX_API int rectangle2binregion(const int* column, const int* row, const double* phi, const int* ra, const int* rb,
                                unsigned char* grid, int height, int width, int col0, int row0);
LVX_API int ellipse2binregion(const int* column, const int* row, const double* phi, const int* ra, const int* rb,
                              unsigned char* grid, int height, int width, int col0, int row0);

// The region mapped by the matrix m (row' = m[0] r + m[1] c + m[2], col' = m[3] r + m[4] c + m[5]): a pixel of the
// result belongs to it when its inverse image, rounded to the nearest pixel, belongs to the region. The identity
// returns the region unchanged. Returns 0 (*out unchanged) for a singular matrix, else 1.
LVX_API int affine_trans_region(const CExtRegion* region, CExtRegion** out, const float* m);

}  // extern "C"
