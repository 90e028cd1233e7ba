/*
 * Builds, saves and loads the levels of a shape model, and offers the C entry points that create
 * one from an image. For every pair of angle and scale, each level holds its sampled edge points,
 * turned and scaled about the level's centre with their rotated gradients, plus the points'
 * bounding box. MakeLists sets the angle and scale lists, and FillPoints derives points and boxes
 * from them. Image models build level 0 from thinned, chain-filtered edges that also fill
 * m_EdgeMap, then build higher levels from pyramid gradients or, in Rebuild, from blocks of that
 * map. ToBytes and LoadFromBytes use the same field order, and loading checks counts and levels
 * before making poses.
 */
#include "shapemodel.h"

#include "lestream.h"
#include "lvxmath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

CExtShapeMode::CExtShapeMode() = default;
CExtShapeMode::CExtShapeMode(const CExtShapeMode&) {}
CExtShapeMode& CExtShapeMode::operator=(const CExtShapeMode&) { return *this; }
CExtShapeMode::~CExtShapeMode() = default;

CExtShapeMode* CExtShapeMode::CreateShapeModeFromFile(const char* path)
{
    auto model = std::make_unique<lvx::CShapeMode>();
    // A model that fails to load is freed by the unique_ptr, and null is returned.
    if (!model->LoadFromFile(path))
        return nullptr;
    return model.release();
}

namespace lvx {

namespace {

// Written after each level's scales; the reader takes rows and cols after it only when it is
// there.
constexpr int32_t kLevelMarker = 0xAA55;
constexpr int kMinXldLevelPoints = 20;
constexpr int kMinImageLevelEdges = 20;
constexpr int kMinBlockLevelEdges = 10;
constexpr float kBlockGradientLimit = 50;

float Radians(float degrees) { return static_cast<float>(degrees * kPi / 180); }

bool IsSaneBox(const ShapeBox& b)
{
    return InModelRange(b.minDx) && InModelRange(b.minDy) && InModelRange(b.maxDx) && InModelRange(b.maxDy) &&
           b.minDx <= b.maxDx && b.minDy <= b.maxDy;
}

// Gradient thresholds are magnitudes: finite and not negative. The angle range, its step and the scale range are
// finite.
bool AreSaneSettings(float high, float low, std::initializer_list<float> ranges)
{
    auto magnitude = [](float v) { return std::isfinite(v) && v >= 0; };
    return magnitude(high) && magnitude(low) &&
           std::all_of(ranges.begin(), ranges.end(), [](float v) { return std::isfinite(v); });
}

bool Inside(const ShapeBox& b, const ShapePoint& p)
{
    return b.minDx <= p.dx && p.dx <= b.maxDx && b.minDy <= p.dy && p.dy <= b.maxDy;
}

// A point's gradient is finite and its direction a unit vector, or (0, 0) for a point without gradient: the
// agreement of a direction with an image gradient then lies in -1 .. 1, and a score in 0 .. 1. The tolerance
// takes the rounding of the lengths a file may have been written with.
bool HasSaneGradient(const ShapePoint& p)
{
    constexpr double kUnitTolerance = 1e-6;
    return std::isfinite(p.gx) && std::isfinite(p.gy) && std::isfinite(p.invLength) && std::isfinite(p.nx) &&
           std::isfinite(p.ny) && p.nx * p.nx + p.ny * p.ny <= 1 + kUnitTolerance;
}

// What a model file must hold for the search's arithmetic to stay small: level sizes, boxes and offsets in range,
// every point inside the box of its rotation and scale with a sane gradient, finite angles and scales.
bool IsSaneLevel(const ShapeLevel& level)
{
    if (level.rows < 0 || level.cols < 0 || !InModelRange(level.rows) || !InModelRange(level.cols))
        return false;
    for (float a : level.angles)
        if (!std::isfinite(a))
            return false;
    for (float s : level.scales)
        if (!std::isfinite(s))
            return false;
    for (size_t i = 0; i < level.boxes.size(); ++i) {
        const ShapeBox& box = level.boxes[i];
        if (!IsSaneBox(box))
            return false;
        // The points of pose i start at i * pointCount, the layout FillPoints makes.
        const ShapePoint* points = level.points.data() + i * level.pointCount;
        for (int k = 0; k < level.pointCount; ++k)
            if (!Inside(box, points[k]) || !HasSaneGradient(points[k]))
                return false;
    }
    return true;
}

}  // namespace

void ShapeLevel::MakePoses()
{
    // One pose per angle and scale, at index angle * ScaleCount + scale, with the point fields
    // copied into separate float arrays.
    const size_t n = angles.size() * scales.size();
    poses.assign(n, ShapePose());
    for (size_t i = 0; i < n; ++i) {
        ShapePose& pose = poses[i];
        const ShapePoint* p = points.data() + i * pointCount;
        pose.dx.resize(pointCount);
        pose.dy.resize(pointCount);
        pose.nx.resize(pointCount);
        pose.ny.resize(pointCount);
        for (int k = 0; k < pointCount; ++k) {
            pose.dx[k] = p[k].dx;
            pose.dy[k] = p[k].dy;
            pose.nx[k] = static_cast<float>(p[k].nx);
            pose.ny[k] = static_cast<float>(p[k].ny);
        }
    }
}

CShapeMode::CShapeMode() { InitDefaults(); }

CShapeMode::CShapeMode(const CImg& image) : CModelTemplate(image)
{
    InitDefaults();
    m_Kind = 1;
}

CShapeMode::CShapeMode(int colMin, int rowMin, int colMax, int rowMax)
{
    InitDefaults();
    m_Kind = 2;
    m_ColMin = colMin;
    m_RowMin = rowMin;
    m_ColMax = colMax;
    m_RowMax = rowMax;
}

CShapeMode::~CShapeMode() = default;

void CShapeMode::InitDefaults()
{
    m_Flag = 1;
    m_Kind = 0;
    m_TopLevel = 0;
    m_CandidateLimit = 500;
    m_SampleCount = 40;
    m_MinLevelSize = 10;
    m_High = m_Low = 0;
    m_AngleStart = -5;
    m_AngleEnd = 5;
    // MakeLists recomputes m_AngleStep for each level it builds, so this 0 only lasts until a
    // level is made.
    m_AngleStep = 0;
    m_ScaleMin = 0.8f;
    m_ScaleMax = 1.2f;
    m_MinChain = 1;
    m_UserValue = 0;
}

void CShapeMode::FreeLevels()
{
    for (auto& level : m_Levels)
        level.reset();
    // m_TopLevel counts the levels above 0 and is raised by each build loop as a level succeeds.
    m_TopLevel = 0;
}

std::unique_ptr<ShapeLevel> CShapeMode::NewLevel(int level, int rows, int cols)
{
    auto record = std::make_unique<ShapeLevel>();
    record->level = level;
    record->rows = rows;
    record->cols = cols;
    MakeLists(*record);
    return record;
}

void CShapeMode::MakeLists(ShapeLevel& level)
{
    const int extent = std::max(std::max(m_RowMax - m_RowMin, m_ColMax - m_ColMin), 1);
    // The angle step in degrees shrinks as the template grows: extent 200 gives 0.5 at level 0,
    // and the factor 2^level widens it to 2 degrees at level 2.
    m_AngleStep = 100.0f / static_cast<float>(extent);
    const int factor = 1 << level.level;
    level.angles.clear();
    if (m_AngleStart == m_AngleEnd) {
        level.angles.push_back(Radians(m_AngleStart));
    } else {
        const float e = Radians(m_AngleEnd);
        const float c = Radians((m_AngleStart + m_AngleEnd) / 2);
        const float g = Radians(m_AngleStep * static_cast<float>(factor));
        // Angles lie symmetric about the range's middle c, at c + k * g for k = -n..n; with -5..5
        // degrees and a 0.5 degree step, n is about 10, giving up to 21 angles.
        const int n = static_cast<int>(std::floor((e - c) / g));
        for (int k = -n; k <= n; ++k)
            level.angles.push_back(c + static_cast<float>(k) * g);
    }
    level.scales.clear();
    // A range of one value yields the single scale 1.0, whatever that value is.
    if (m_ScaleMin == m_ScaleMax) {
        level.scales.push_back(1.0f);
    } else {
        const float s = (m_ScaleMin + m_ScaleMax) / 2;
        const float a = static_cast<float>(extent);
        const float f = 2.0f * static_cast<float>(factor);
        // Scales step by 2 * 2^level / extent about the middle: extent 200, level 0 and 0.8..1.2
        // give 1 + k * 0.01, with n about 20.
        const int n = static_cast<int>(std::floor((m_ScaleMax - s) * a / f));
        for (int k = -n; k <= n; ++k)
            level.scales.push_back((f * static_cast<float>(k) + a * s) / a);
    }
}

namespace {

// Fills the points and boxes of every rotation and scale from positions (x, y) and gradients (p, q).
template <class Offsets>
void FillPoints(ShapeLevel& level, int count, Offsets offsetOf)
{
    const int A = level.AngleCount();
    const int S = level.ScaleCount();
    level.pointCount = count;
    level.points.assign(static_cast<size_t>(A) * S * count, ShapePoint{});
    level.boxes.assign(count > 0 ? static_cast<size_t>(A) * S : 0, ShapeBox{});
    for (int a = 0; a < A; ++a) {
        const double t = level.angles[a];
        const double st = std::sin(t);
        const double ct = std::cos(t);
        for (int s = 0; s < S; ++s) {
            ShapePoint* out = level.points.data() + (static_cast<size_t>(a) * S + s) * count;
            for (int k = 0; k < count; ++k) {
                double x, y, p, q;
                // Offsets are turned by the level's angle and then scaled: at 90 degrees, (x, y) =
                // (3, 0) becomes dx 0, dy -3.
                offsetOf(k, x, y, p, q);
                ShapePoint& pt = out[k];
                // Nearest pixel: truncating v + 0.5 would move every negative offset by one.
                pt.dx = TruncToInt(std::floor((st * y + ct * x) * level.scales[s] + 0.5));
                pt.dy = TruncToInt(std::floor((ct * y - st * x) * level.scales[s] + 0.5));
                // The gradient turns by the same angle but is not scaled; a zero gradient gets
                // invLength 0 and direction (0, 0).
                pt.gx = ct * p + st * q;
                pt.gy = ct * q - st * p;
                const double len = std::sqrt(pt.gx * pt.gx + pt.gy * pt.gy);
                pt.invLength = len > 0 ? 1.0 / len : 0.0;
                pt.nx = pt.gx * pt.invLength;
                pt.ny = pt.gy * pt.invLength;
            }
            // boxes was sized 0 when there are no points, so no box may be written.
            if (count == 0)
                continue;
            ShapeBox& box = level.boxes[static_cast<size_t>(a) * S + s];
            box = {out[0].dx, out[0].dy, out[0].dx, out[0].dy};
            for (int k = 1; k < count; ++k) {
                box.minDx = std::min(box.minDx, out[k].dx);
                box.minDy = std::min(box.minDy, out[k].dy);
                box.maxDx = std::max(box.maxDx, out[k].dx);
                box.maxDy = std::max(box.maxDy, out[k].dy);
            }
        }
    }
    // Poses hold copies of the points, so they are rebuilt here and must follow any change to
    // points.
    level.MakePoses();
}

}  // namespace

void CShapeMode::MakeImagePoints(ShapeLevel& level, const std::vector<GridPoint>& sampled, float** gx,
                                 float** gy) const
{
    // Positions become offsets from the level's centre, and gradients are read at the sampled row
    // and column.
    const int halfRows = level.rows / 2;
    const int halfCols = level.cols / 2;
    FillPoints(level, static_cast<int>(sampled.size()), [&](int k, double& x, double& y, double& p, double& q) {
        x = sampled[k].col - halfCols;
        y = sampled[k].row - halfRows;
        p = gx[sampled[k].row][sampled[k].col];
        q = gy[sampled[k].row][sampled[k].col];
    });
}

void CShapeMode::MakeXldPoints(ShapeLevel& level, const std::vector<XldLevelPoint>& list) const
{
    // The first and last entries of a list are not model points: a list of n entries gives n - 2
    // points, and fewer than 3 entries give none.
    const int count = std::max(static_cast<int>(list.size()) - 2, 0);
    FillPoints(level, count, [&](int k, double& x, double& y, double& p, double& q) {
        const XldLevelPoint& pt = list[k + 1];
        x = pt.x;
        y = pt.y;
        p = pt.gx;
        q = pt.gy;
    });
}

bool CShapeMode::BuildImageLevel0()
{
    const int R = TemplateRows();
    const int C = TemplateCols();
    auto level = NewLevel(0, R, C);
    FloatGrid A(R, C), gx(R, C), gy(R, C);
    // The template region's edge magnitude and gradients at full size feed the thinning. Its
    // result in m_EdgeMap also serves BuildBlockLevel and the saved file.
    edge_filter(&m_Template, m_ColMin, m_RowMin, m_ColMax, m_RowMax, 0, 7, A.Rows(), gx.Rows(), gy.Rows());
    m_EdgeMap.Resize(R, C);
    m_Mask.Resize(R, C);
    ThinRegionEdges(A, gx, gy, m_Domain, m_RowMin, m_ColMin, 0.6f, m_EdgeMap, m_Mask, m_High, m_Low);
    std::vector<EdgeChain> chains;
    edge_chain(chains, m_EdgeMap.Rows(), R, C);
    // Edges of chains with no more than m_MinChain nodes are erased before sampling; with the
    // value 1, only chains of at most one node go.
    for (const EdgeChain& chain : chains)
        if (chain.NodeCount() <= m_MinChain)
            for (const EdgeChainNode& node : chain.nodes)
                m_EdgeMap[node.row][node.col] = 0;
    const auto sampled = SampleEdgePoints(m_EdgeMap.Rows(), R, C, m_SampleCount);
    // With no sampled point, no level 0 is made and m_Levels[0] stays empty.
    if (sampled.empty())
        return false;
    MakeImagePoints(*level, sampled, gx.Rows(), gy.Rows());
    m_Levels[0] = std::move(level);
    return true;
}

bool CShapeMode::BuildImageLevel(int l, float& high, float& low)
{
    const int f = 1 << l;
    const int R = TemplateRows() / f;
    const int C = TemplateCols() / f;
    // Each level halves the size: a 120 x 80 template gives 15 x 10 at level 3, which the minimum
    // of 10 still allows, and 7 x 5 at level 4, which stops the build.
    if (R < m_MinLevelSize || C < m_MinLevelSize)
        return false;
    FloatGrid A(R, C), gx(R, C), gy(R, C);
    int rows = 0, cols = 0;
    pyramid_gradient(&m_Template, m_ColMin, m_RowMin, m_ColMax, m_RowMax, l, gx.Rows(), gy.Rows(), A.Rows(), &rows,
                     &cols);
    ByteGrid edges(R, C), mask(R, C);
    // The domain and the template offsets are scaled to this level; high and low are the caller's
    // variables, passed to every level in turn.
    ThinRegionEdges(A, gx, gy, DomainAtLevel(l), m_RowMin / f, m_ColMin / f, 0.4f, edges, mask, high, low);
    if (edge_count(edges.Rows(), R, C) < kMinImageLevelEdges)
        return false;
    auto level = NewLevel(l, R, C);
    MakeImagePoints(*level, SampleEdgePoints(edges.Rows(), R, C, m_SampleCount), gx.Rows(), gy.Rows());
    m_Levels[l] = std::move(level);
    return true;
}

bool CShapeMode::BuildBlockLevel(int l)
{
    const int f = 1 << l;
    const int R = TemplateRows() / f;
    const int C = TemplateCols() / f;
    if (R < m_MinLevelSize || C < m_MinLevelSize)
        return false;
    FloatGrid gx(R, C), gy(R, C);
    int rows = 0, cols = 0;
    pyramid_gradient(&m_Template, m_ColMin, m_RowMin, m_ColMax, m_RowMax, l, gx.Rows(), gy.Rows(), nullptr, &rows,
                     &cols);
    ByteGrid edges(R, C);
    int set = 0;
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j) {
            // A level pixel is an edge when any pixel of its f x f block in the level-0 edge map
            // is set and either gradient component reaches 50 at this level.
            bool any = false;
            for (int u = 0; u < f && !any; ++u)
                for (int v = 0; v < f && !any; ++v)
                    any = m_EdgeMap[i * f + u][j * f + v] == 1;
            if (any && (std::fabs(gx[i][j]) >= kBlockGradientLimit || std::fabs(gy[i][j]) >= kBlockGradientLimit)) {
                edges[i][j] = 1;
                ++set;
            }
        }
    // With fewer than 10 such pixels, the level is not made.
    if (set < kMinBlockLevelEdges)
        return false;
    auto level = NewLevel(l, R, C);
    MakeImagePoints(*level, SampleEdgePoints(edges.Rows(), R, C, m_SampleCount), gx.Rows(), gy.Rows());
    m_Levels[l] = std::move(level);
    return true;
}

int CShapeMode::BuildFromImage(unsigned char levels, float angleStart, float angleEnd, float scaleMin,
                               float scaleMax, int high, int low, char minChain)
{
    // 0 asks for 5 levels, and any count is capped at kMaxLevels.
    const int wanted = levels == 0 ? 5 : std::min<int>(levels, kMaxLevels);
    m_AngleStart = angleStart;
    m_AngleEnd = angleEnd;
    m_ScaleMin = scaleMin;
    m_ScaleMax = scaleMax;
    m_High = static_cast<float>(high);
    m_Low = static_cast<float>(low);
    m_MinChain = static_cast<uint8_t>(minChain);
    m_Kind = 1;
    FreeLevels();
    // Building stops at the first level that fails and returns 0, but the levels made so far stay
    // in m_Levels, with m_TopLevel counting them.
    if (!BuildImageLevel0())
        return 0;
    float levelHigh = 0;
    float levelLow = 0;
    for (int l = 1; l < wanted; ++l) {
        if (!BuildImageLevel(l, levelHigh, levelLow))
            return 0;
        ++m_TopLevel;
    }
    return 1;
}

int CShapeMode::Rebuild()
{
    FreeLevels();
    if (!BuildImageLevel0())
        return 0;
    // Block levels need the level-0 edge map, so level 0 comes first. The first level that fails
    // ends the loop, and the model still counts as built.
    for (int l = 1; l < kMaxLevels; ++l) {
        if (!BuildBlockLevel(l))
            break;
        ++m_TopLevel;
    }
    return 1;
}

int CShapeMode::BuildFromXld(int levels, float angleStart, float angleEnd, float scaleMin, float scaleMax,
                             const std::vector<std::vector<XldLevelPoint>>& lists)
{
    m_AngleStart = angleStart;
    m_AngleEnd = angleEnd;
    m_ScaleMin = scaleMin;
    m_ScaleMax = scaleMax;
    m_Kind = 2;
    m_UserValue = 1;
    m_High = m_Low = 100;
    FreeLevels();
    const int R = TemplateRows();
    const int C = TemplateCols();
    m_EdgeMap.Resize(R, C);
    // lists must hold at least one list; that list's interior points that fall inside the template
    // are marked in the edge map.
    const auto& first = lists[0];
    for (size_t k = 1; k + 1 < first.size(); ++k) {
        const int x = first[k].x;
        const int y = first[k].y;
        if (y >= 0 && y < R && x >= 0 && x < C)
            m_EdgeMap[y][x] = 1;
    }
    auto level0 = NewLevel(0, R, C);
    MakeXldPoints(*level0, first);
    m_Levels[0] = std::move(level0);
    for (int i = 1; i < levels && i < static_cast<int>(lists.size()); ++i) {
        // Level i's size is the template extent shifted right by i: extent 100 rows by 60 columns
        // at level 2 gives 25 rows by 15 columns.
        const int g = (m_RowMax - m_RowMin) >> i;
        const int f = (m_ColMax - m_ColMin) >> i;
        // A level that is too small or has fewer than 20 points ends the build with 0, keeping the
        // levels before it.
        if (g < m_MinLevelSize || f < m_MinLevelSize || static_cast<int>(lists[i].size()) < kMinXldLevelPoints)
            return 0;
        auto level = NewLevel(i, g, f);
        MakeXldPoints(*level, lists[i]);
        m_Levels[i] = std::move(level);
        ++m_TopLevel;
    }
    return 1;
}

void CShapeMode::SetContourPoints(std::vector<float> x, std::vector<float> y)
{
    m_ContourX = std::move(x);
    m_ContourY = std::move(y);
}

void CShapeMode::GetContrast(int* high, int* low)
{
    if (high)
        *high = TruncToInt(m_High);
    if (low)
        *low = TruncToInt(m_Low);
}

void CShapeMode::GetAngleRange(double* start, double* end)
{
    if (start)
        *start = m_AngleStart;
    if (end)
        *end = m_AngleEnd;
}

void CShapeMode::GetScaleRange(double* min, double* max)
{
    if (min)
        *min = m_ScaleMin;
    if (max)
        *max = m_ScaleMax;
}

void CShapeMode::GetNumLevels(int* top)
{
    if (top)
        *top = m_TopLevel;
}

void CShapeMode::GetXldPoints(int* count, float** x, float** y)
{
    // The pointers point into the model's own vectors and stay valid while the contour is
    // unchanged and the model lives; the count is that of x.
    if (!count || !x || !y)
        return;
    *count = static_cast<int>(m_ContourX.size());
    *x = m_ContourX.empty() ? nullptr : m_ContourX.data();
    *y = m_ContourY.empty() ? nullptr : m_ContourY.data();
}

void CShapeMode::GetFlag(char* out)
{
    // Reports m_MinChain, not m_Flag.
    if (out)
        *out = static_cast<char>(m_MinChain);
}

std::vector<unsigned char> CShapeMode::ToBytes() const
{
    std::vector<unsigned char> bytes;
    CLeWriter w(bytes);
    w.WriteU8('s');
    w.WriteU8('m');
    w.WriteU8(m_Flag);
    w.WriteU8(m_Kind);
    // Only models of kind 2 carry their contour, with its coordinates truncated to int32.
    if (m_Kind == 2) {
        w.WriteI32(static_cast<int32_t>(m_ContourX.size()));
        for (float v : m_ContourX)
            w.WriteI32(TruncToInt(v));
        for (float v : m_ContourY)
            w.WriteI32(TruncToInt(v));
    }
    for (int32_t v : {m_ColMin, m_RowMin, m_ColMax, m_RowMax, m_TopLevel, m_CandidateLimit, m_SampleCount,
                      m_MinLevelSize})
        w.WriteI32(v);
    for (float v : {m_High, m_Low, m_AngleStart, m_AngleEnd, m_AngleStep, m_ScaleMin, m_ScaleMax})
        w.WriteF32(v);
    w.WriteU8(m_MinChain);
    WriteEdgeMapAndDomain(w);
    // Each level from 0 to m_TopLevel is written, a missing one as an empty level, so the reader
    // finds every level it expects.
    for (int l = 0; l <= m_TopLevel; ++l) {
        const ShapeLevel* level = m_Levels[l].get();
        static const ShapeLevel kEmpty;
        if (!level)
            level = &kEmpty;
        w.WriteI32(level->AngleCount());
        w.WriteI32(level->ScaleCount());
        w.WriteI32(level->pointCount);
        // A level without points has no boxes; the file holds one for every rotation and scale all the same.
        const size_t boxes = static_cast<size_t>(level->AngleCount()) * level->ScaleCount();
        for (size_t i = 0; i < boxes; ++i) {
            const ShapeBox b = i < level->boxes.size() ? level->boxes[i] : ShapeBox{};
            for (int32_t v : {b.minDx, b.minDy, b.maxDx, b.maxDy})
                w.WriteI32(v);
        }
        // Each point takes 48 bytes: two int32 offsets and five doubles.
        for (const ShapePoint& p : level->points) {
            w.WriteI32(p.dx);
            w.WriteI32(p.dy);
            for (double v : {p.gx, p.gy, p.invLength, p.nx, p.ny})
                w.WriteF64(v);
        }
        for (float a : level->angles)
            w.WriteF32(a);
        for (float s : level->scales)
            w.WriteF32(s);
        w.WriteI32(kLevelMarker);
        w.WriteI32(level->rows);
        w.WriteI32(level->cols);
    }
    w.WriteI32(m_UserValue);
    return bytes;
}

int CShapeMode::SaveToFile(const char* path)
{
    if (!path)
        return 0;
    return WriteFileReplacing(path, ToBytes()) ? 1 : 0;
}

bool CShapeMode::LoadFromFile(const char* path)
{
    std::vector<unsigned char> bytes;
    return ReadWholeFile(path, bytes) && LoadFromBytes(bytes);
}

bool CShapeMode::LoadFromBytes(const std::vector<unsigned char>& bytes)
{
    CLeReader r(bytes.data(), bytes.size());
    // Loading overwrites this model field by field; fields read before a failing check keep their
    // new values.
    if (r.ReadU8() != 's' || r.ReadU8() != 'm')
        return false;
    m_Flag = r.ReadU8();
    m_Kind = r.ReadU8();
    if (m_Kind != 1 && m_Kind != 2)
        return false;
    if (m_Kind == 2) {
        const int32_t n = r.ReadI32();
        // Each count is checked with Fits against its entry size before anything is resized: 8
        // bytes per contour point here, and below 16 per box, 48 per point and 4 per angle or
        // scale.
        if (!Fits(r, n, 8))
            return false;
        m_ContourX.resize(n);
        m_ContourY.resize(n);
        for (float& v : m_ContourX)
            v = static_cast<float>(r.ReadI32());
        for (float& v : m_ContourY)
            v = static_cast<float>(r.ReadI32());
        for (size_t i = 0; i < m_ContourX.size(); ++i)
            if (!InModelRange(static_cast<int64_t>(m_ContourX[i])) || !InModelRange(static_cast<int64_t>(m_ContourY[i])))
                return false;
    }
    m_ColMin = r.ReadI32();
    m_RowMin = r.ReadI32();
    m_ColMax = r.ReadI32();
    m_RowMax = r.ReadI32();
    m_TopLevel = r.ReadI32();
    m_CandidateLimit = r.ReadI32();
    m_SampleCount = r.ReadI32();
    m_MinLevelSize = r.ReadI32();
    m_High = r.ReadF32();
    m_Low = r.ReadF32();
    m_AngleStart = r.ReadF32();
    m_AngleEnd = r.ReadF32();
    m_AngleStep = r.ReadF32();
    m_ScaleMin = r.ReadF32();
    m_ScaleMax = r.ReadF32();
    m_MinChain = r.ReadU8();
    // Reader failure is checked once for the whole header. The top level must index m_Levels, and
    // the thresholds and ranges must be finite.
    if (r.Failed() || m_TopLevel < 0 || m_TopLevel >= kMaxLevels ||
        !AreSaneSettings(m_High, m_Low, {m_AngleStart, m_AngleEnd, m_AngleStep, m_ScaleMin, m_ScaleMax}) ||
        !ReadEdgeMapAndDomain(r))
        return false;
    for (int l = 0; l <= m_TopLevel; ++l) {
        auto level = std::make_unique<ShapeLevel>();
        level->level = l;
        // Rows and cols default to the template size and are replaced only when the level marker
        // follows the scales.
        level->rows = TemplateRows();
        level->cols = TemplateCols();
        const int32_t A = r.ReadI32();
        const int32_t S = r.ReadI32();
        const int32_t P = r.ReadI32();
        if (r.Failed() || !Fits(r, A, 4) || !Fits(r, S, 4) || !Fits(r, static_cast<int64_t>(A) * S, 16) || P < 0)
            return false;
        const int64_t poses = static_cast<int64_t>(A) * S;
        // Points are checked only when the level has poses; with none, no point is read, whatever
        // P is.
        if (poses > 0 && !Fits(r, P, 48 * poses))
            return false;
        level->pointCount = P;
        level->boxes.resize(poses);
        for (ShapeBox& b : level->boxes) {
            b.minDx = r.ReadI32();
            b.minDy = r.ReadI32();
            b.maxDx = r.ReadI32();
            b.maxDy = r.ReadI32();
        }
        level->points.resize(poses * P);
        for (ShapePoint& p : level->points) {
            p.dx = r.ReadI32();
            p.dy = r.ReadI32();
            p.gx = r.ReadF64();
            p.gy = r.ReadF64();
            p.invLength = r.ReadF64();
            p.nx = r.ReadF64();
            p.ny = r.ReadF64();
        }
        if (!Fits(r, A, 4))
            return false;
        level->angles.resize(A);
        for (float& a : level->angles)
            a = r.ReadF32();
        if (!Fits(r, S, 4))
            return false;
        level->scales.resize(S);
        for (float& s : level->scales)
            s = r.ReadF32();
        // The marker's four bytes are read in any case; without the marker they are consumed with
        // no other effect.
        if (r.ReadI32() == kLevelMarker) {
            level->rows = r.ReadI32();
            level->cols = r.ReadI32();
        }
        // Points, boxes and gradients must pass IsSaneLevel before poses are made from them.
        if (r.Failed() || !IsSaneLevel(*level))
            return false;
        level->MakePoses();
        m_Levels[l] = std::move(level);
    }
    m_UserValue = r.ReadI32();
    return !r.Failed();
}

}  // namespace lvx

using lvx::CShapeMode;

namespace {

bool HasDomain(const CImg* image)
{
    RegionRun* runs = nullptr;
    int count = 0;
    image->GetDomain(&runs, &count);
    // The image's domain must hold at least one run.
    return runs && count > 0;
}

}  // namespace

extern "C" {

LVX_API int create_scaled_shape_model_default(CImg* image, CExtShapeMode** model)
{
    if (!image || !model || !HasDomain(image))
        return 0;
    auto made = std::make_unique<CShapeMode>(*image);
    // Rebuild uses the defaults of InitDefaults: angles -5..5, scales 0.8..1.2 and thresholds 0.
    if (!made->Rebuild())
        return 0;
    *model = made.release();
    return 1;
}

LVX_API int create_scaled_shape_model(CImg* image, CExtShapeMode** model, int levels, short angle_start,
                                      short angle_end, float scale_min, float scale_max, unsigned short high,
                                      unsigned short low, unsigned char min_chain)
{
    // Inverted ranges are refused, and !(scale_min <= scale_max) refuses NaN scales too.
    if (!image || !model || !HasDomain(image) || angle_start > angle_end || !(scale_min <= scale_max) || low > high)
        return 0;
    auto made = std::make_unique<CShapeMode>(*image);
    // Only the low 8 bits of levels are used, with 0 meaning 5 levels, and a min_chain of 0
    // becomes 1.
    made->BuildFromImage(static_cast<unsigned char>(levels & 0xFF), angle_start, angle_end, scale_min, scale_max,
                         high, low, static_cast<char>(min_chain == 0 ? 1 : min_chain));
    // The result of BuildFromImage is not used: a model with level 0 counts as made even when a
    // higher level failed.
    if (!made->Level(0))
        return 0;
    *model = made.release();
    return 1;
}

}  // extern "C"
