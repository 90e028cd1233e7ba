// Image operators: creating images, differences, cutting, box mean, grey scaling, contrast and domains.
// Except create_image, create_gray_image and decompose3 they treat every image as 8-bit (pixel x of row y is byte
// x of GetRowPtr(y)); pixels outside an image read as 0 and nothing outside an image is written.
#pragma once

#include "extregion.h"
#include "geometry.h"
#include "img.h"

extern "C" {

// A new image: a copy of source (normalised header, no domain), or an empty image for a null source.
LVX_API CImg* create_image(const CImg* source);
// A new 8-bit grey image of source (see CImg::CreateGrayFrom); an empty image for a null source.
LVX_API CImg* create_gray_image(const CImg* source);
// Three new 8-bit images of bytes 0, 1 and 2 of every pixel of a 24-bit image. 0 (nothing created) otherwise.
LVX_API int decompose3(const CImg* image, CImg** first, CImg** second, CImg** third);
// |a - b| over the smaller width and height, on the pixels chosen by the domains (both: their overlap; one: its
// runs; none: all), 0 elsewhere. *out is a new 8-bit image. Returns 1.
LVX_API int abs_diff_image(const CImg* a, const CImg* b, CImg** out);
// As abs_diff_image with trunc((a - b) x mult + add), limited to 0 .. 255. Returns 1.
LVX_API int sub_image(const CImg* a, const CImg* b, CImg** out, float mult, float add);
// Columns topLeft.x .. bottomRight.x - 1 and rows topLeft.y .. bottomRight.y - 1 as a new 8-bit image; pixels
// outside the source are 0. Returns 0 (nothing created) for an empty rectangle.
LVX_API int extract_image(const CImg* image, const CPoint2D* topLeft, const CPoint2D* bottomRight, CImg** out);
// Box mean of (2 (maskWidth / 2) + 1) x (2 (maskHeight / 2) + 1) pixels, in place, on rows row0 .. row1 - 1 and
// columns col0 .. col1 - 1 after clamping them into the image (the last row and column stay unfiltered). Edges
// reflect: without repeating the first row/column, repeating the last. Returns 0 (image unchanged) unless
// 1 < mask size < rectangle size in both directions.
LVX_API int mean_image(CImg* image, int col0, int row0, int col1, int row1, unsigned char maskWidth,
                       unsigned char maskHeight);
// g x mult + add limited to 0 .. 255, in place, on rows row0 .. row1 - 1 and columns col0 .. col1 - 1. Returns 0
// when |mult| > 255, |add| > 255 or the rectangle leaves the image.
LVX_API int scale_image(CImg* image, int col0, int row0, int col1, int row1, double mult, double add);
// (o - m) x factor + o limited to 0 .. 255, with o the value before and m the box mean (mean_image); in place on the
// rectangle's pixels inside the image. Returns 0 (image unchanged) when mean_image refuses.
LVX_API int emphasize(CImg* image, int col0, int row0, int col1, int row1, int maskWidth, int maskHeight,
                      double factor);
// Sets the image's domain to the region's runs (CImg::SetDomain). Returns 0 for an empty region.
LVX_API int reduce_domain(CImg* image, const CExtRegion* region);

}  // extern "C"
