// Shape models and their search. A shape model keeps a few dozen points on a template's edges with the direction
// of the grey-value gradient there, for every rotation of an angle range, every scale of a scale range and every
// level of a resolution pyramid; the search compares those directions with the gradients of a search image.
//
// Positions are (row, column) of the template centre in the search image; angles in radians, counter-clockwise on
// the screen (a template turned counter-clockwise is found with a positive angle).
#pragma once

#include "extregion.h"
#include "img.h"
#include "lvxdefs.h"

// The exported interface of a shape model. Models are made by the create operators or read from a file and
// belong to the caller, who deletes them.
class LVX_API CExtShapeMode {
public:
    CExtShapeMode();
    CExtShapeMode(const CExtShapeMode& other);             // copies nothing: the interface holds no data
    CExtShapeMode& operator=(const CExtShapeMode& other);  // does nothing
    virtual ~CExtShapeMode();

    // Writes the model file through a temporary file renamed over path; 0 when it cannot be written.
    virtual int SaveToFile(const char* path) = 0;
    virtual void GetContrast(int* high, int* low) = 0;          // the gradient thresholds, truncated
    virtual void GetAngleRange(double* start, double* end) = 0;  // degrees
    virtual void GetScaleRange(double* min, double* max) = 0;
    virtual void GetNumLevels(int* top) = 0;                     // index of the highest level built
    // The level-0 edge map (the model's own rows), row_max - row_min, col_max - col_min, col_min, row_min.
    virtual int GetTemplate(unsigned char*** rows, int* height, int* width, int* col0, int* row0) = 0;
    virtual int GetRoiOrigin(int* col0, int* row0) = 0;
    virtual int GetRoiSize(int* width, int* height) = 0;  // col_max - col_min, row_max - row_min
    virtual char GetKind() = 0;                           // 1 from an image, 2 from contour points
    // The stored contour points of a contour model (the model's own arrays; count 0 otherwise).
    virtual void GetXldPoints(int* count, float** x, float** y) = 0;
    virtual void SetUserData(int value) = 0;
    virtual int GetUserData() = 0;  // 0 and 1: polarity respected by the search; other values: ignored
    virtual int LevelCount() = 0;   // as GetNumLevels
    virtual void GetFlag(char* out) = 0;  // the minimum edge chain length

    // Reads a model file; null when the file cannot be read or is damaged, a value that is not finite or out of
    // its range (a point direction longer than 1, a negative gradient threshold) included.
    static CExtShapeMode* CreateShapeModeFromFile(const char* path);
};

extern "C" {

// Model of the template marked by the image's domain, with all defaults (angles -5..5 degrees, scales 0.8..1.2,
// thresholds derived). 0 (nothing created) for an empty domain or when no edge point is found.
LVX_API int create_scaled_shape_model_default(CImg* image, CExtShapeMode** model);
// Model with the given pyramid levels (low 8 bits; 0 means 5, at most 10), angle range in degrees, scale range,
// gradient thresholds (0: derived from the template) and minimum edge chain length (0 means 1). 0 (nothing
// created) for an empty domain, angle_start > angle_end, scale_min > scale_max, low > high, or when level 0 finds
// no edge point.
LVX_API int create_scaled_shape_model(CImg* image, CExtShapeMode** model, int levels, short angle_start,
                                      short angle_end, float scale_min, float scale_max, unsigned short high,
                                      unsigned short low, unsigned char min_chain);
// Best match of the model with a score of at least about min_score (scores lie in 0 .. 1, 1 a perfect match).
// Always 1 (0 for null arguments or negative levels); outputs unchanged when nothing is found. subpixel (low 8
// bits): 0 none, 2 to 0.01 pixel, others 0.1.
LVX_API int find_scaled_shape_model(CImg* image, CExtShapeMode* model, int levels, double* row, double* col,
                                    double* angle, double* scale, double* score, double min_score, int unused,
                                    int subpixel);
// Up to *count matches, best first; *count becomes the number written. region, when not null, limits the search.
LVX_API int find_scaled_shape_model_m(CImg* image, CExtShapeMode* model, int levels, double* rows, double* cols,
                                      double* angles, double* scales, double* scores, int* count, double min_score,
                                      int subpixel, CExtRegion* region);

}  // extern "C"
