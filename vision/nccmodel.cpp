// CNCCMode, the library's NCC model, and its search.
//
// Rotations are kept as the model file stores them: an angle a turns the template clockwise on the screen. The
// exported interface speaks counter-clockwise, so angles and ranges change sign where they cross it.
#include "extnccmode.h"

#include "bmpimg.h"
#include "debugout.h"
#include "edges.h"
#include "lestream.h"
#include "lvxmath.h"
#include "matchcandidates.h"
#include "modeltemplate.h"
#include "runlist.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

CExtNCCMode::CExtNCCMode() = default;
// Copying through the interface type copies no state.
CExtNCCMode::CExtNCCMode(const CExtNCCMode&) {}
CExtNCCMode& CExtNCCMode::operator=(const CExtNCCMode&) { return *this; }
CExtNCCMode::~CExtNCCMode() = default;

namespace lvx {

namespace {

// Size of m_Levels: BuildModel caps the level count here, and LoadFromFile rejects a top level at
// or beyond it.
constexpr int kMaxNccLevels = 10;
// Sample points are taken this many level pixels either side of an edge point, along its gradient.
constexpr int kSideDistance = 8;
// A level above 0 with fewer edge pixels than this ends the pyramid.
constexpr int kMinLevelEdges = 9;
// A level above 0 with fewer sample points scores every rotation of a photograph about alike (its template is
// so small that most points eight pixels across an edge fall outside it): it is not built, and a model file's
// such levels are not searched.
constexpr int kMinLevelPoints = 15;
// Image windows whose sample variance is below this score 0, so flat areas never match.
constexpr double kMinImageVariance = 150;
// A refinement tries the rotations this many indices either side of the candidate's rotation one level up.
constexpr int kRefineRotations = 5;

struct NCCPoint {
    int32_t row;
    int32_t col;
    double value;  // stored form: differences of neighbouring centred values, the last centred
};

// One rotated copy of a level's sample points: the box enclosing the rotated template, the angle
// in radians, the mean and variance of the template values, and the points in box coordinates.
struct NCCRotation {
    int32_t boxRows = 0;
    int32_t boxCols = 0;
    double angle = 0;
    double variance = 0;
    double mean = 0;
    std::vector<NCCPoint> points;
    // Derived for the search: centred template values and the points' extent around the box centre.
    std::vector<float> centred;
    int minDr = 0, maxDr = 0, minDc = 0, maxDc = 0;

    // True when the box size is in range and every point lies inside the box: what a model file must hold for
    // the search's position arithmetic to stay small.
    bool IsSane() const
    {
        if (boxRows < 0 || boxCols < 0 || !InModelRange(boxRows) || !InModelRange(boxCols))
            return false;
        for (const NCCPoint& p : points)
            if (p.row < 0 || p.row > boxRows || p.col < 0 || p.col > boxCols)
                return false;
        return true;
    }

    // Rebuilds the centred values from the stored differences by summing from the end. Values 10,
    // 20, 30 with mean 20 are stored as -10, -10, 10, and the sums give back -10, 0, 10.
    void Derive()
    {
        const size_t n = points.size();
        centred.assign(n, 0);
        if (n == 0)
            return;
        centred[n - 1] = static_cast<float>(points[n - 1].value);
        // k-- > 0 runs k from n - 2 down to 0 without wrapping the unsigned index.
        for (size_t k = n - 1; k-- > 0;)
            centred[k] = static_cast<float>(points[k].value + centred[k + 1]);
        // The extent of the point offsets from the box centre, which lets Score reject a position
        // with one test instead of checking each point.
        minDr = maxDr = points[0].row - boxRows / 2;
        minDc = maxDc = points[0].col - boxCols / 2;
        for (const NCCPoint& p : points) {
            minDr = std::min(minDr, p.row - boxRows / 2);
            maxDr = std::max(maxDr, p.row - boxRows / 2);
            minDc = std::min(minDc, p.col - boxCols / 2);
            maxDc = std::max(maxDc, p.col - boxCols / 2);
        }
    }
};

// As built, every rotation of a level holds pointCount points; the search takes the point count of
// rotation 0 as the level's size.
struct NCCLevel {
    int32_t pointCount = 0;
    std::vector<NCCRotation> rotations;
};

// A level image of the search image: rows x cols bytes.
struct LevelImage {
    std::vector<unsigned char> pixels;
    int rows = 0;
    int cols = 0;
};

}  // namespace

// The NCC model: a pyramid of levels, each with a set of rotated sample-point sets. BuildModel
// fills it from a template and LoadFromFile fills it from a file. Find scans the top usable level
// and refines the candidates level by level down to 0.
class CNCCMode : public CExtNCCMode, private CModelTemplate {
public:
    CNCCMode() { m_CandidateLimit = 50; }
    explicit CNCCMode(const CImg& image) : CModelTemplate(image) {}
    CNCCMode(const CNCCMode&) = delete;
    CNCCMode& operator=(const CNCCMode&) = delete;

    int SaveToFile(const char* path) override { return path && WriteFileReplacing(path, ToBytes()) ? 1 : 0; }
    // Converts the stored clockwise range back: clockwise -5..10 is reported as counter-clockwise
    // -10..5.
    void GetAngleRange(double* start, double* end) override
    {
        if (start)
            *start = -m_AngleEnd;
        if (end)
            *end = -m_AngleStart;
    }
    void GetNumLevels(int* top) override
    {
        if (top)
            *top = m_TopLevel;
    }
    int GetTemplate(unsigned char*** rows, int* height, int* width, int* col0, int* row0) override
    {
        return TemplateOf(rows, height, width, col0, row0);
    }
    int GetRoiOrigin(int* col0, int* row0) override { return RoiOrigin(col0, row0); }
    int GetRoiSize(int* width, int* height) override { return RoiSize(width, height); }
    void SetUserData(int value) override { m_UserValue = value; }
    int GetUserData() override { return m_UserValue; }
    int LevelCount() override { return m_TopLevel; }

    bool LoadFromFile(const char* path);
    // Builds the pyramid for the clockwise range start..end (degrees); false when level 0 has no point.
    bool BuildModel(unsigned char levels, int start, int end);
    std::vector<unsigned char> ToBytes() const;

    struct Match {
        double row, col, angle, score;
    };
    std::vector<Match> Find(const CImg& image, int levels, size_t wanted, const RegionRun* runs, int runCount) const;

private:
    std::vector<double> RotationAngles(int l) const;
    bool BuildLevel(int l);
    void MakeRotations(int l, const std::vector<GridPoint>& edgePoints, float** gx, float** gy,
                       const LevelImage& pyramid);
    float Score(const NCCRotation& rot, const LevelImage& img, int x, int y) const;
    Candidates Suppressed(Candidates& list, int l) const;
    Candidates ScanTop(const LevelImage& img, int L, const RegionRun* runs, int runCount) const;
    Candidates Refine(const Candidates& list, const LevelImage& img, int l) const;

    uint8_t m_Flag = 1;
    int32_t m_TopLevel = 0;
    int32_t m_CandidateLimit = 500;
    int32_t m_SampleCount = 30;
    int32_t m_MinLevelSize = 10;
    int32_t m_AngleStart = -5, m_AngleEnd = 5;
    float m_AngleStep = 0;
    int32_t m_UserValue = 0;
    // Only levels 0..m_TopLevel hold data.
    NCCLevel m_Levels[kMaxNccLevels];
};

namespace {

// The buffer is sized for the full image so any level fits; pyramid_image sets the level's rows
// and columns.
LevelImage PyramidOf(const CImg& image, int level, const RegionRun* runs, int runCount)
{
    LevelImage out;
    out.pixels.assign(static_cast<size_t>(image.GetWidth()) * image.GetHeight(), 0);
    pyramid_image(&image, level, out.pixels.data(), &out.rows, &out.cols, runs, runCount);
    return out;
}

void WriteDebugImage(const LevelImage& img, const std::string& name)
{
    // Writes nothing unless a debug directory is set.
    const std::string dir = DebugDir();
    if (dir.empty() || img.rows < 1 || img.cols < 1)
        return;
    CBMPImg bmp;
    bmp.CreateFromGrayBuffer(img.pixels.data(), img.rows, img.cols);
    bmp.WriteBmp((dir + "/" + name).c_str());
}

}  // namespace

// The step is 100 / extent degrees, doubled at each level, and the angles sit symmetrically about
// the range centre. With extent 200 and range -5..5, level 0 steps 0.5 degrees and gets 21 angles,
// and level 1 steps 1 degree and gets 11. Level-1 angle k then equals level-0 angle 2k, which
// Refine relies on.
std::vector<double> CNCCMode::RotationAngles(int l) const
{
    std::vector<double> angles;
    const double toRad = kPi / 180;
    if (m_AngleStart == m_AngleEnd) {
        angles.push_back(m_AngleStart * toRad);
        return angles;
    }
    // At least 1 avoids dividing by zero for a box of zero size.
    const int extent = std::max(std::max(m_ColMax - m_ColMin, m_RowMax - m_RowMin), 1);
    const double step = 100.0 / extent * (1 << l) * toRad;
    const double centre = (m_AngleStart + m_AngleEnd) / 2.0 * toRad;
    const int n = static_cast<int>(std::floor((m_AngleEnd * toRad - centre) / step));
    for (int k = -n; k <= n; ++k)
        angles.push_back(centre + k * step);
    return angles;
}

void CNCCMode::MakeRotations(int l, const std::vector<GridPoint>& edgePoints, float** gx, float** gy,
                             const LevelImage& pyramid)
{
    const int f = 1 << l;
    const int levelRows = (m_RowMax - m_RowMin) / f;
    const int levelCols = (m_ColMax - m_ColMin) / f;
    const int r0 = m_RowMin / f;
    const int c0 = m_ColMin / f;
    // Reads outside the level image count as 0.
    auto pyramidAt = [&](int r, int c) -> double {
        if (r < 0 || c < 0 || r >= pyramid.rows || c >= pyramid.cols)
            return 0;
        return pyramid.pixels[static_cast<size_t>(r) * pyramid.cols + c];
    };
    struct Sample {
        int row, col;
        double value;
    };
    std::vector<Sample> samples;
    auto addSample = [&](int r, int c) {
        // Samples must lie strictly inside the level box, and a position already taken is not
        // added again.
        if (!(0 < r && r < levelRows && 0 < c && c < levelCols))
            return;
        for (const Sample& s : samples)
            if (s.row == r && s.col == c)
                return;
        samples.push_back({r, c, pyramidAt(r0 + r, c0 + c)});
    };
    const int d = kSideDistance;
    for (const GridPoint& p : edgePoints) {
        const float x = gx[p.row][p.col];
        const float y = gy[p.row][p.col];
        const float ax = std::fabs(x);
        const float ay = std::fabs(y);
        // The ratio bounds split gradient directions into near-vertical, near-horizontal and
        // diagonal sectors, and the two samples go across the edge along the gradient. A zero
        // gradient falls into the first case.
        if (ax <= 0.4142f * ay) {
            addSample(p.row - d, p.col);
            addSample(p.row + d, p.col);
        } else if (ay <= 0.4142f * ax) {
            addSample(p.row, p.col - d);
            addSample(p.row, p.col + d);
        } else if (0.4142f * ay < ax && ax < 2.4142f * ay) {
            // Equal signs put the samples on the main diagonal, and mixed signs on the other one.
            if ((x >= 0 && y >= 0) || (x <= 0 && y <= 0)) {
                addSample(p.row - d, p.col - d);
                addSample(p.row + d, p.col + d);
            } else {
                addSample(p.row - d, p.col + d);
                addSample(p.row + d, p.col - d);
            }
        }
    }
    NCCLevel& level = m_Levels[l];
    level.pointCount = static_cast<int32_t>(samples.size());
    level.rotations.clear();
    const int H = levelRows / 2;
    const int W = levelCols / 2;
    for (double a : RotationAngles(l)) {
        NCCRotation rot;
        rot.angle = a;
        const double ca = std::cos(a);
        const double sa = std::sin(a);
        // Half extents of the rotated box. With H = 10, W = 20 and a = 90 degrees, Er = 20 and Ec
        // = 10, so the box is 40 by 20.
        const double Er = std::max(std::fabs(H * ca + W * sa), std::fabs(H * ca - W * sa));
        const double Ec = std::max(std::fabs(W * ca + H * sa), std::fabs(W * ca - H * sa));
        rot.boxRows = 2 * static_cast<int>(std::ceil(Er));
        rot.boxCols = 2 * static_cast<int>(std::ceil(Ec));
        std::vector<double> values;
        for (const Sample& s : samples) {
            const double R = s.row - H;
            const double C = s.col - W;
            // Positions are rounded around the box centre, which the search reports: truncating from the box
            // corner would shift every point by up to a pixel and a half against it.
            const int sr = rot.boxRows / 2 + static_cast<int>(std::lround(R * ca + C * sa));
            const int sc = rot.boxCols / 2 + static_cast<int>(std::lround(C * ca - R * sa));
            const int dr = sr - rot.boxRows / 2;
            const int dc = sc - rot.boxCols / 2;
            // The rounded point is turned back into the template to read the grey value there, so
            // the value matches where the point actually lands. Near the box border the unrotated
            // sample's value stands.
            const int rr = TruncToInt(dr * std::cos(-a) + dc * std::sin(-a) + H);
            const int cc = TruncToInt(dc * std::cos(-a) - dr * std::sin(-a) + W);
            double v = s.value;
            if (1 < rr && rr < levelRows - 1 && 1 < cc && cc < levelCols - 1)
                v = pyramidAt(r0 + rr, c0 + cc);
            rot.points.push_back({sr, sc, 0});
            values.push_back(v);
        }
        // Population mean and variance: values 10, 20, 30 give the mean 20 and the variance (1400
        // - 1200) / 3 = 66.7. The values are then stored as differences for Derive to undo.
        const size_t n = values.size();
        if (n > 0) {
            double sum = 0, squares = 0;
            for (double v : values) {
                sum += v;
                squares += v * v;
            }
            rot.mean = sum / n;
            rot.variance = (squares - sum * sum / n) / n;
            for (size_t k = 0; k + 1 < n; ++k)
                rot.points[k].value = values[k] - values[k + 1];
            rot.points[n - 1].value = values[n - 1] - rot.mean;
        }
        rot.Derive();
        level.rotations.push_back(std::move(rot));
    }
}

// Level l works on the template shrunk by 2^l. A level above 0 fails when it is smaller than
// m_MinLevelSize, has too few edge pixels or has too few points. Level 0 fails only when it has no
// point.
bool CNCCMode::BuildLevel(int l)
{
    const int f = 1 << l;
    const int R = TemplateRows() / f;
    const int C = TemplateCols() / f;
    if (l > 0 && (R < m_MinLevelSize || C < m_MinLevelSize))
        return false;
    FloatGrid A(R, C), gx(R, C), gy(R, C);
    ByteGrid tempEdges, tempMask;
    // Only level 0's edge map and mask are kept in the members that the model file stores; higher
    // levels use temporaries.
    ByteGrid& edges = l == 0 ? m_EdgeMap : tempEdges;
    ByteGrid& mask = l == 0 ? m_Mask : tempMask;
    edges.Resize(R, C);
    mask.Resize(R, C);
    float high = 0, low = 0;
    if (l == 0) {
        edge_filter(&m_Template, m_ColMin, m_RowMin, m_ColMax, m_RowMax, 0, 7, A.Rows(), gx.Rows(), gy.Rows());
    } else {
        int rows = 0, cols = 0;
        pyramid_gradient(&m_Template, m_ColMin, m_RowMin, m_ColMax, m_RowMax, l, gx.Rows(), gy.Rows(), A.Rows(),
                         &rows, &cols);
    }
    ThinRegionEdges(A, gx, gy, DomainAtLevel(l), m_RowMin / f, m_ColMin / f, l == 0 ? 0.4f : 0.8f, edges, mask,
                    high, low);
    if (l > 0 && edge_count(edges.Rows(), R, C) < kMinLevelEdges)
        return false;
    const LevelImage pyramid = PyramidOf(m_Template, l, nullptr, 0);
    MakeRotations(l, SampleEdgePoints(edges.Rows(), R, C, m_SampleCount), gx.Rows(), gy.Rows(), pyramid);
    return m_Levels[l].pointCount >= (l == 0 ? 1 : kMinLevelPoints);
}

bool CNCCMode::BuildModel(unsigned char levels, int start, int end)
{
    // Levels 0 asks for 5 and the request is capped at 10. Asking for 5 tries levels 0..4, so
    // m_TopLevel ends at most at 4.
    const int wanted = levels == 0 ? 5 : std::min<int>(levels, kMaxNccLevels);
    m_AngleStart = start;
    m_AngleEnd = end;
    m_TopLevel = 0;
    // Clears any earlier pyramid, so a rebuild never keeps stale levels.
    for (NCCLevel& level : m_Levels)
        level = NCCLevel();
    if (!DebugDir().empty() && m_RowMax > m_RowMin && m_ColMax > m_ColMin) {
        LevelImage crop;
        crop.rows = m_RowMax - m_RowMin;
        crop.cols = m_ColMax - m_ColMin;
        for (int r = 0; r < crop.rows; ++r)
            for (int c = 0; c < crop.cols; ++c)
                crop.pixels.push_back(ImageByte(&m_Template, m_ColMin + c, m_RowMin + r));
        WriteDebugImage(crop, "mod1.bmp");
    }
    if (!BuildLevel(0))
        return false;
    for (int l = 1; l < wanted; ++l) {
        // The first level that fails is cleared and ends the pyramid, and m_TopLevel stays at the
        // last level that succeeded.
        if (!BuildLevel(l)) {
            m_Levels[l] = NCCLevel();
            break;
        }
        ++m_TopLevel;
    }
    return true;
}

// Because the centred values sum to zero, the cross sum equals n times the covariance. The score
// is therefore n times the correlation, ranging from -n to n, and thresholds scale with the point
// count. A perfect match of 30 points scores 30.
float CNCCMode::Score(const NCCRotation& rot, const LevelImage& img, int x, int y) const
{
    // Positions whose points would leave the level image are not scored.
    const int n = static_cast<int>(rot.points.size());
    if (n == 0 || y + rot.minDr < 0 || x + rot.minDc < 0 || y + rot.maxDr >= img.rows || x + rot.maxDc >= img.cols)
        return 0;
    // Point rows and columns are box coordinates, with the box centred on (x, y).
    const int top = y - rot.boxRows / 2;
    const int left = x - rot.boxCols / 2;
    double sum = 0, squares = 0, cross = 0;
    for (int k = 0; k < n; ++k) {
        const double g = img.pixels[static_cast<size_t>(rot.points[k].row + top) * img.cols + rot.points[k].col + left];
        sum += g;
        squares += g * g;
        cross += rot.centred[k] * g;
    }
    const double V = (squares - sum * sum / n) / n;
    if (V < kMinImageVariance || rot.variance <= 0)
        return 0;
    return static_cast<float>(cross / std::sqrt(rot.variance * V));
}

Candidates CNCCMode::Suppressed(Candidates& list, int l) const
{
    const int f = 1 << l;
    // Up to level 2 the distance limit is the template's smaller side at that level, and above
    // that it is 10. A 200 by 120 box at level 1 gives 60.
    const int limit = l <= 2 ? std::min((m_ColMax - m_ColMin) / f, (m_RowMax - m_RowMin) / f) : 10;
    // Above level 0 a candidate only suppresses the rotations that the refinement one level down reaches from it
    // (its window spans half as many of this level's steps). On a photograph the score of a coarse level barely
    // changes over several rotation steps, so the best of a place may be a turned ghost; the true rotation has
    // to stay until a finer level tells them apart. Level 0 keeps one match per place.
    SuppressLower(list, limit, l > 0 ? kRefineRotations / 2 : -1);
    return ActiveOf(list);
}

Candidates CNCCMode::ScanTop(const LevelImage& img, int L, const RegionRun* runs, int runCount) const
{
    const NCCLevel& level = m_Levels[L];
    Candidates found;
    if (level.rotations.empty())
        return found;
    // A scan hit needs a correlation of at least 2/7 and the climbed best more than 3/7, both
    // expressed in points.
    const float P = static_cast<float>(level.rotations[0].points.size());
    const int f = 1 << L;
    for (int i = 0; i < static_cast<int>(level.rotations.size()); ++i) {
        const NCCRotation& rot = level.rotations[i];
        Candidates here;
        auto test = [&](int x, int y) {
            const float s = Score(rot, img, x, y);
            if (s >= P * 2 / 7)
                here.push_back({true, static_cast<float>(x), static_cast<float>(y), i, 0, s});
        };
        if (!runs) {
            // Only every second row and column is scored; the neighbourhood climb below recovers
            // the positions skipped between them.
            for (int y = rot.boxRows / 2; y < img.rows - rot.boxRows / 2; y += 2)
                for (int x = rot.boxCols / 2 + 1; x < img.cols - rot.boxCols / 2; x += 2)
                    test(x, y);
        } else {
            int previous = -1;
            for (int k = 0; k < runCount; ++k) {
                const int y = runs[k].row / f;
                if (y == previous)
                    continue;
                previous = y;
                for (int x = runs[k].first / f; x <= runs[k].last / f + 1; x += 2)
                    test(x, y);
            }
        }
        for (const Candidate& c : here) {
            const Candidate best = BestOfNeighbourhood(c, [&](int x, int y, float) { return Score(rot, img, x, y); });
            if (best.score > P * 3 / 7)
                found.push_back(best);
        }
    }
    return Suppressed(found, L);
}

// Each candidate from level l + 1 is searched again at doubled coordinates within 5 rotation
// indices of its angle. The threshold starts at 0.5 of the points at level 0 and 0.4 above, and is
// raised to each better score, so the maximum wins. A candidate that beats nothing is dropped.
Candidates CNCCMode::Refine(const Candidates& list, const LevelImage& img, int l) const
{
    const NCCLevel& level = m_Levels[l];
    const NCCLevel& upper = m_Levels[l + 1];
    Candidates refined;
    if (level.rotations.empty())
        return refined;
    const float n = static_cast<float>(level.rotations[0].points.size());
    const int count = static_cast<int>(level.rotations.size());
    for (const Candidate& c : list) {
        const float upperAngle = static_cast<float>(upper.rotations[c.rot].angle);
        // Finds the rotation whose angle equals the coarser one within 0.001 radians; if none is
        // found the search centres on index 0.
        int index = 0;
        for (int k = 0; k < count; ++k)
            if (std::fabs(static_cast<float>(level.rotations[k].angle) - upperAngle) < 0.001f) {
                index = k;
                break;
            }
        float threshold = n * (l == 0 ? 0.5f : 0.4f);
        bool found = false;
        Candidate best = c;
        // The window runs from 2x - 2 to 2x + 4 on each axis: a candidate at column 10 covers
        // columns 18..24.
        for (int k = std::max(0, index - kRefineRotations); k <= std::min(index + kRefineRotations, count - 1); ++k)
            for (int y = TruncToInt(2 * c.y - 2); y < TruncToInt(2 * c.y + 5); ++y)
                for (int x = TruncToInt(2 * c.x - 2); x < TruncToInt(2 * c.x + 5); ++x) {
                    const float s = Score(level.rotations[k], img, x, y);
                    if (s > threshold) {
                        threshold = s;
                        best = {true, static_cast<float>(x), static_cast<float>(y), k, 0, s};
                        found = true;
                    }
                }
        if (found)
            refined.push_back(best);
    }
    return Suppressed(refined, l);
}

std::vector<CNCCMode::Match> CNCCMode::Find(const CImg& image, int levels, size_t wanted, const RegionRun* runs,
                                            int runCount) const
{
    std::vector<Match> matches;
    // Starts at the requested level capped at the top, and steps down past levels with too few
    // points, as a model file may hold.
    int L = std::min(levels, m_TopLevel);
    while (L > 0 && m_Levels[L].pointCount < kMinLevelPoints)
        --L;
    // The domain limits the pyramid only at level 0; at a higher top level the runs only choose
    // the positions that ScanTop tests.
    LevelImage img = PyramidOf(image, L, L == 0 ? runs : nullptr, runCount);
    Candidates list = ScanTop(img, L, runs, runCount);
    for (int l = L - 1; l >= 0; --l) {
        img = PyramidOf(image, l, nullptr, 0);
        WriteDebugImage(img, "NCCPic" + std::to_string(l) + ".bmp");
        list = Refine(list, img, l);
    }
    const NCCLevel& level0 = m_Levels[0];
    // Dividing by the level-0 point count turns the score into a correlation; the guard keeps an
    // empty level from dividing by 0.
    const double P0 = level0.pointCount > 0 ? level0.pointCount : 1;
    SortByScore(list);
    for (size_t i = 0; i < list.size() && matches.size() < wanted; ++i)
        matches.push_back({list[i].y, list[i].x, -level0.rotations[list[i].rot].angle, list[i].score / P0});
    return matches;
}

// The layout is the magic bytes and flag, eight int32 fields, three float angles, the edge map and
// domain, then for each level 0..m_TopLevel its rotation and point counts and each rotation with
// its points, and the user value last. LoadFromFile reads the same order.
std::vector<unsigned char> CNCCMode::ToBytes() const
{
    std::vector<unsigned char> bytes;
    CLeWriter w(bytes);
    w.WriteU8('N');
    w.WriteU8('C');
    w.WriteU8('C');
    w.WriteU8(m_Flag);
    for (int32_t v : {m_ColMin, m_RowMin, m_ColMax, m_RowMax, m_TopLevel, m_CandidateLimit, m_SampleCount,
                      m_MinLevelSize})
        w.WriteI32(v);
    w.WriteF32(static_cast<float>(m_AngleStart));
    w.WriteF32(static_cast<float>(m_AngleEnd));
    w.WriteF32(m_AngleStep);
    WriteEdgeMapAndDomain(w);
    for (int l = 0; l <= m_TopLevel; ++l) {
        const NCCLevel& level = m_Levels[l];
        w.WriteI32(static_cast<int32_t>(level.rotations.size()));
        w.WriteI32(level.pointCount);
        for (const NCCRotation& rot : level.rotations) {
            w.WriteI32(rot.boxRows);
            w.WriteI32(rot.boxCols);
            w.WriteI32(static_cast<int32_t>(rot.points.size()));
            w.WriteF64(rot.angle);
            w.WriteF64(rot.variance);
            w.WriteF64(rot.mean);
            for (const NCCPoint& p : rot.points) {
                w.WriteI32(p.row);
                w.WriteI32(p.col);
                w.WriteF64(p.value);
            }
        }
    }
    w.WriteI32(m_UserValue);
    return bytes;
}

bool CNCCMode::LoadFromFile(const char* path)
{
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    CLeReader r(bytes.data(), bytes.size());
    // Only the first two magic bytes are checked; the third is skipped.
    if (r.ReadU8() != 'N' || r.ReadU8() != 'C')
        return false;
    r.ReadU8();
    m_Flag = r.ReadU8();
    m_ColMin = r.ReadI32();
    m_RowMin = r.ReadI32();
    m_ColMax = r.ReadI32();
    m_RowMax = r.ReadI32();
    m_TopLevel = r.ReadI32();
    m_CandidateLimit = r.ReadI32();
    m_SampleCount = r.ReadI32();
    m_MinLevelSize = r.ReadI32();
    // The angles are stored as floats and truncated back to whole degrees.
    m_AngleStart = TruncToInt(r.ReadF32());
    m_AngleEnd = TruncToInt(r.ReadF32());
    m_AngleStep = r.ReadF32();
    // The top level is range-checked before m_Levels is indexed.
    if (r.Failed() || m_TopLevel < 0 || m_TopLevel >= kMaxNccLevels || !ReadEdgeMapAndDomain(r))
        return false;
    for (int l = 0; l <= m_TopLevel; ++l) {
        NCCLevel& level = m_Levels[l];
        const int32_t A = r.ReadI32();
        level.pointCount = r.ReadI32();
        // Each rotation needs at least 36 bytes (three int32 and three doubles) and each point 16
        // bytes. Fits runs before the resize so a damaged count cannot request a huge allocation.
        if (r.Failed() || !Fits(r, A, 36) || level.pointCount < 0)
            return false;
        level.rotations.resize(A);
        for (NCCRotation& rot : level.rotations) {
            rot.boxRows = r.ReadI32();
            rot.boxCols = r.ReadI32();
            const int32_t n = r.ReadI32();
            rot.angle = r.ReadF64();
            rot.variance = r.ReadF64();
            rot.mean = r.ReadF64();
            if (r.Failed() || !Fits(r, n, 16))
                return false;
            rot.points.resize(n);
            for (NCCPoint& p : rot.points) {
                p.row = r.ReadI32();
                p.col = r.ReadI32();
                p.value = r.ReadF64();
            }
            // A rotation is derived only after its box and points pass IsSane.
            if (!rot.IsSane())
                return false;
            rot.Derive();
        }
    }
    m_UserValue = r.ReadI32();
    return !r.Failed();
}

}  // namespace lvx

CExtNCCMode* CExtNCCMode::CreateNCCModeFromFile(const char* path)
{
    // The unique_ptr frees the model on a failed load; on success the caller owns the released
    // pointer.
    auto model = std::make_unique<lvx::CNCCMode>();
    if (!model->LoadFromFile(path))
        return nullptr;
    return model.release();
}

extern "C" {

LVX_API int create_ncc_model(CImg* image, CExtNCCMode** model, int levels, short angle_start, short angle_end)
{
    if (!image || !model || angle_start > angle_end)
        return 0;
    RegionRun* runs = nullptr;
    int count = 0;
    image->GetDomain(&runs, &count);
    // A model needs a non-empty domain to mark the template.
    if (!runs || count == 0)
        return 0;
    auto made = std::make_unique<lvx::CNCCMode>(*image);
    // The model keeps clockwise rotations: the counter-clockwise range start..end becomes -end..-start.
    if (!made->BuildModel(static_cast<unsigned char>(levels & 0xFF), -angle_end, -angle_start))
        return 0;
    *model = made.release();
    return 1;
}

// *count gives in how many matches the output arrays hold and gives back how many were written.
LVX_API int find_NCC_model(CImg* image, CExtNCCMode* model, int levels, double* rows, double* cols, double* angles,
                           double* scores, int* count, int, int, int, CExtRegion* region)
{
    auto* ncc = dynamic_cast<lvx::CNCCMode*>(model);
    if (!ncc || !rows || !cols || !angles || !scores || !count || levels < 0)
        return 0;
    const int wanted = std::max(*count, 0);
    *count = 0;
    // A missing or non-8-bit image, or a request for no match, is a success with 0 matches.
    if (!image || !image->GetInfoHeader() || image->GetBitCount() != 8 || wanted == 0)
        return 1;
    int runCount = 0;
    const RegionRun* runs = region ? lvx::RunsOf(region, runCount) : nullptr;
    // A region without runs is also a success with 0 matches.
    if (region && !runs)
        return 1;
    const auto matches = ncc->Find(*image, levels, static_cast<size_t>(wanted), runs, runCount);
    for (size_t i = 0; i < matches.size(); ++i) {
        rows[i] = matches[i].row;
        cols[i] = matches[i].col;
        angles[i] = matches[i].angle;
        scores[i] = matches[i].score;
    }
    *count = static_cast<int>(matches.size());
    return 1;
}

}  // extern "C"
