// Centres of round calibration marks with sub-pixel precision.
#pragma once

#include "img.h"
#include "lvxdefs.h"

extern "C" {

// Centre (cx column, cy row) and radius r of a round mark inside the rectangle (x0, y0)-(x1, y1) of an 8-bit image.
// *kind is the gradient filter kind (2 to 5 recursive, 7 Sobel). The rectangle is ordered and clipped to the image.
// A coarse circle from thinned edges is refined by measuring the first edge along 360 rays from its centre and
// fitting a circle to those points. Returns 0 with the outputs untouched for an empty rectangle or an unknown or
// empty filter kind (0, 1, 6, 8 and up); 0 with the outputs 0 when fewer than 3 edge or ray points are found or
// they give no finite circle; else 1.
LVX_API int circle_center_extrt(CImg* image, int x0, int y0, int x1, int y1, int* kind, float* cx, float* cy,
                                float* r);

}  // extern "C"
