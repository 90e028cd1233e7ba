// NCC template matching: a model keeps a few dozen points on the template's edges and, for each, the grey values
// eight pixels to either side along the gradient, for every rotation of an angle range and every pyramid level; the
// search correlates those values with the search image.
//
// Angles are radians (ranges in degrees), counter-clockwise on the screen; positions are (row, column) of the
// template's box centre in the search image.
#pragma once

#include "extregion.h"
#include "img.h"
#include "lvxdefs.h"

class LVX_API CExtNCCMode {
public:
    CExtNCCMode();
    CExtNCCMode(const CExtNCCMode& other);             // copies nothing: the interface holds no data
    CExtNCCMode& operator=(const CExtNCCMode& other);  // does nothing
    virtual ~CExtNCCMode();

    // Writes the model file through a temporary file renamed over path; 0 when it cannot be written.
    virtual int SaveToFile(const char* path) = 0;
    virtual void GetAngleRange(double* start, double* end) = 0;  // degrees
    virtual void GetNumLevels(int* top) = 0;                     // index of the highest level built
    // The level-0 edge map (the model's own rows), row_max - row_min, col_max - col_min, col_min, row_min.
    virtual int GetTemplate(unsigned char*** rows, int* height, int* width, int* col0, int* row0) = 0;
    virtual int GetRoiOrigin(int* col0, int* row0) = 0;
    virtual int GetRoiSize(int* width, int* height) = 0;
    virtual void SetUserData(int value) = 0;
    virtual int GetUserData() = 0;
    virtual int LevelCount() = 0;

    // Reads a model file; null when the file cannot be read or is damaged.
    static CExtNCCMode* CreateNCCModeFromFile(const char* path);
};

extern "C" {

// Model of the template marked by the image's domain, levels (low 8 bits; 0 means 5, at most 10), angles in
// degrees. 0 (nothing created) for an empty domain, angle_start > angle_end or when level 0 finds no point.
LVX_API int create_ncc_model(CImg* image, CExtNCCMode** model, int levels, short angle_start, short angle_end);
// Up to *count matches, best first: row, column, angle, score (about -1 to 1); *count becomes the number written.
// region, when not null, limits the positions of the top-level scan. The three int parameters are not read.
// Returns 1 (0 for null arguments or negative levels).
LVX_API int find_NCC_model(CImg* image, CExtNCCMode* model, int levels, double* rows, double* cols, double* angles,
                           double* scores, int* count, int, int, int, CExtRegion* region);

}  // extern "C"
