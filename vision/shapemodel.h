// CShapeMode: the library's shape model (internal; callers see CExtShapeMode).
#pragma once

#include "bmpimg.h"
#include "edges.h"
#include "extshapemode.h"
#include "modeltemplate.h"

#include <memory>
#include <vector>

namespace lvx {

constexpr int kMaxLevels = 10;

// One model point: offsets from the template centre after rotation and scaling, the rotated gradient, its inverse
// length and unit direction. 48 bytes in the model file.
struct ShapePoint {
    int32_t dx;
    int32_t dy;
    double gx;
    double gy;
    double invLength;
    double nx;
    double ny;
};

struct ShapeBox {
    int32_t minDx;
    int32_t minDy;
    int32_t maxDx;
    int32_t maxDy;
};

// The points of one rotation and scale laid out for the search: offsets and unit directions in separate arrays.
struct ShapePose {
    std::vector<int> dx, dy;
    std::vector<float> nx, ny;
};

struct ShapeLevel {
    int level = 0;
    int rows = 0;
    int cols = 0;
    int state = 2;
    std::vector<float> angles;  // radians, ascending
    std::vector<float> scales;  // ascending
    int pointCount = 0;
    std::vector<ShapePoint> points;  // [angle][scale][point]
    std::vector<ShapeBox> boxes;     // [angle][scale]
    std::vector<ShapePose> poses;    // [angle][scale], derived from points

    int AngleCount() const { return static_cast<int>(angles.size()); }
    int ScaleCount() const { return static_cast<int>(scales.size()); }
    const ShapePoint* PointsOf(int a, int s) const
    {
        return points.data() + (static_cast<size_t>(a) * scales.size() + s) * pointCount;
    }
    const ShapeBox& BoxOf(int a, int s) const { return boxes[static_cast<size_t>(a) * scales.size() + s]; }
    const ShapePose& PoseOf(int a, int s) const { return poses[static_cast<size_t>(a) * scales.size() + s]; }
    void MakePoses();
};

// A contour point of a level list with its gradient (horizontal, vertical).
struct XldLevelPoint {
    int x;
    int y;
    float gx;
    float gy;
};

class CShapeMode : public CExtShapeMode, private CModelTemplate {
public:
    // An empty model for reading a file (kind 0).
    CShapeMode();
    // An image model of the template marked by the image's domain.
    explicit CShapeMode(const CImg& image);
    // A contour model with the given box.
    CShapeMode(int colMin, int rowMin, int colMax, int rowMax);
    CShapeMode(const CShapeMode&) = delete;
    CShapeMode& operator=(const CShapeMode&) = delete;
    ~CShapeMode() override;

    int SaveToFile(const char* path) override;
    void GetContrast(int* high, int* low) override;
    void GetAngleRange(double* start, double* end) override;
    void GetScaleRange(double* min, double* max) override;
    void GetNumLevels(int* top) override;
    int GetTemplate(unsigned char*** rows, int* height, int* width, int* col0, int* row0) override
    {
        return TemplateOf(rows, height, width, col0, row0);
    }
    int GetRoiOrigin(int* col0, int* row0) override { return RoiOrigin(col0, row0); }
    int GetRoiSize(int* width, int* height) override { return RoiSize(width, height); }
    char GetKind() override { return static_cast<char>(m_Kind); }
    void GetXldPoints(int* count, float** x, float** y) override;
    void SetUserData(int value) override { m_UserValue = value; }
    int GetUserData() override { return m_UserValue; }
    int LevelCount() override { return m_TopLevel; }
    void GetFlag(char* out) override;

    // Reads a model file; false (model unusable) for a file that cannot be read or is damaged.
    bool LoadFromFile(const char* path);
    bool LoadFromBytes(const std::vector<unsigned char>& bytes);
    std::vector<unsigned char> ToBytes() const;
    int BuildFromImage(unsigned char levels, float angleStart, float angleEnd, float scaleMin, float scaleMax,
                       int high, int low, char minChain);
    int Rebuild();
    int BuildFromXld(int levels, float angleStart, float angleEnd, float scaleMin, float scaleMax,
                     const std::vector<std::vector<XldLevelPoint>>& lists);
    void SetContourPoints(std::vector<float> x, std::vector<float> y);

    int TopLevel() const { return m_TopLevel; }
    int Kind() const { return m_Kind; }
    int UserValue() const { return m_UserValue; }
    const ShapeLevel* Level(int l) const { return l >= 0 && l < kMaxLevels ? m_Levels[l].get() : nullptr; }
    int CandidateLimit() const { return m_CandidateLimit; }
    float LowThreshold() const { return m_Low; }
    const ByteGrid& EdgeMap() const { return m_EdgeMap; }

private:
    void InitDefaults();
    void FreeLevels();
    std::unique_ptr<ShapeLevel> NewLevel(int level, int rows, int cols);
    void MakeLists(ShapeLevel& level);
    void MakeImagePoints(ShapeLevel& level, const std::vector<GridPoint>& sampled, float** gx, float** gy) const;
    void MakeXldPoints(ShapeLevel& level, const std::vector<XldLevelPoint>& list) const;
    bool BuildImageLevel0();
    bool BuildImageLevel(int l, float& high, float& low);
    bool BuildBlockLevel(int l);

    uint8_t m_Flag = 1;
    uint8_t m_Kind = 0;
    int32_t m_TopLevel = 0;
    int32_t m_CandidateLimit = 500;
    int32_t m_SampleCount = 40;
    int32_t m_MinLevelSize = 10;
    float m_High = 0, m_Low = 0;
    float m_AngleStart = -5, m_AngleEnd = 5, m_AngleStep = 0;
    float m_ScaleMin = 0.8f, m_ScaleMax = 1.2f;
    uint8_t m_MinChain = 1;
    std::unique_ptr<ShapeLevel> m_Levels[kMaxLevels];
    std::vector<float> m_ContourX, m_ContourY;
    int32_t m_UserValue = 0;
};

}  // namespace lvx
