// One-dimensional edge measuring: a measuring rectangle is sampled into a profile (the mean across its width at
// each sample of its centre line), differentiated with a 13-tap Gaussian derivative, and the derivative's extrema
// above a threshold are the edges, refined to a fraction of a sample by a parabola.
//
// The profile runs along (cos phi, -sin phi) in (column, row): phi turns counter-clockwise on the screen.
// Edge outputs are four new float arrays of the edge count (delete[] them): column, row, amplitude (the signed
// derivative; positive for dark to light along the profile) and distance to the next edge (the last 0).
#pragma once

#include "img.h"
#include "lvxdefs.h"

// The measuring object: the caller allocates it and its three arrays and clears every field first.
struct MeasureProfile {
    int32_t count;         // number of samples
    float* sampleX;        // column of each sample on the centre line
    float* sampleY;        // row of each sample
    float* profile;        // mean grey value across the width at each sample
    int32_t positionsOff;  // not 0: measure_pos writes no edge positions
    double sine;           // of the profile direction
    double cosine;
};

extern "C" {

// Rectangle by centre (x column, y row), angle and length; the arrays must hold (length / 2) x 2 + 1 floats.
// Returns 0 when a point reaches a column not below the image width or a row not below its height (the samples
// before it stay written); points left of column 0 or above row 0 count 0. sampleOff not 0 counts every point 0.
LVX_API int gen_measure_rectangle2(MeasureProfile* m, CImg* image, double x, double y, double phi, int length,
                                   int width, int sampleOff);
// Rectangle from (x1, y1) to (x2, y2); the arrays must hold 2 floor(length / 2) + 1 floats. Only points strictly
// inside the image's border count. Returns 1 (0 for null arguments).
LVX_API int gen_measure_rectangle3(MeasureProfile* m, CImg* image, int x1, int y1, int x2, int y2, int width,
                                   int sampleOff);
// Edges of a prepared profile. transition 0 all, 1 rising, 2 falling; select 0 all, 1 first, 2 last (select 1 and
// 2 leave *distance as it was). Returns 1 (0 for null arguments or an unknown transition or select).
LVX_API int measure_pos(int* n, float** x, float** y, float** amplitude, float** distance, MeasureProfile* m,
                        float sigma, int threshold, int transition, int select);
// Measures along the rectangle of gen_measure_rectangle2 (all transitions, all edges). Returns 0 without
// allocating when length < 4; 0 with n = 0 (arrays allocated) when the rectangle leaves the image; else 1.
LVX_API int measure(CImg* image, float sigma, int threshold, double x, double y, double phi, int length, int width,
                    int sampleOff, int* n, float** x_out, float** y_out, float** amplitude, float** distance);
// Measures from (x1, y1) to (x2, y2). Returns 0 without allocating when |x1 - x2| + |y1 - y2| + 1 < 5; else 1.
LVX_API int measure1(CImg* image, float sigma, int threshold, int x1, int y1, int x2, int y2, int width,
                     int transition, int sampleOff, int* n, float** x_out, float** y_out, float** amplitude,
                     float** distance);

}  // extern "C"
