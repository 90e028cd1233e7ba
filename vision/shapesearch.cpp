// The shape search: a scan of the coarsest pyramid level at every second position, then refinement level by level
// in small windows of positions, rotations and scales, with suppression of near duplicates.
#include "extshapemode.h"
#include "debugout.h"
#include "lvxmath.h"
#include "matchcandidates.h"
#include "runlist.h"
#include "shapemodel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace lvx {

namespace {

constexpr int kTopGradientLimit = 100;
constexpr int kTopSuppressLimit = 7;
constexpr int kContourSuppressLimit = 8;
constexpr int kRefineSuppressLimit = 10;
constexpr int kContourKeepPerGroup = 3;
constexpr int kWindowHalf = 2;  // rotations, scales and pixels either side of a refinement window
constexpr int kMaxWindowClimbs = 8;
constexpr int kReach = 3;  // samples either side of a model point in the sub-pixel fit
constexpr int kFitRounds = 5;
constexpr int kEdgeMapReach = 2;  // edge-map pixels start closer to their edges
static_assert(kEdgeMapReach <= kReach, "the fit's sample line holds 2 kReach + 1 samples");
constexpr int kEdgeMapRounds = 2;
constexpr double kMaxFitShift = 1.5;  // pixels
constexpr double kMaxFitSteps = 3;    // angle steps
constexpr double kNoTurn = 1e12;

// The grey image of one pyramid level (block means) and its Sobel gradients. Level 0 reads the image's rows and
// computes each gradient where it is asked for; coarser levels cache theirs, computed on demand. Pixels on the
// level's outer rows and columns have no gradient.
class CLevelGradients {
public:
    explicit CLevelGradients(const CImg& image) : m_Image(image), m_W(image.GetWidth()), m_H(image.GetHeight()) {}

    // cache: keep the gradients also at level 0 (needed when only a region's gradients are computed).
    void SetLevel(int level, float gradientLimit, bool l2, bool cache = false)
    {
        m_Level = level;
        m_Limit = gradientLimit;
        m_L2 = l2;
        const int f = 1 << level;
        m_Rows = (m_H + f - 1) / f;
        m_Cols = (m_W + f - 1) / f;
        m_RowPtrs.assign(m_Rows, nullptr);
        m_Cached = level > 0 || cache;
        if (!m_Cached) {
            for (int r = 0; r < m_Rows; ++r)
                m_RowPtrs[r] = m_Image.GetRowPtr(r);
            return;
        }
        m_Grey.assign(static_cast<size_t>(m_Rows) * m_Cols, 0);
        for (int r = 0; r < m_Rows; ++r)
            m_RowPtrs[r] = m_Grey.data() + static_cast<size_t>(r) * m_Cols;
        const int fullRows = m_H / f;
        const int fullCols = m_W / f;
        std::vector<unsigned> sums(fullCols);
        for (int i = 0; i < fullRows; ++i) {
            std::fill(sums.begin(), sums.end(), 0u);
            for (int u = 0; u < f; ++u) {
                const unsigned char* src = m_Image.GetRowPtr(i * f + u);
                for (int j = 0; j < fullCols; ++j) {
                    unsigned s = 0;
                    for (int v = 0; v < f; ++v)
                        s += src[j * f + v];
                    sums[j] += s;
                }
            }
            for (int j = 0; j < fullCols; ++j)
                m_Grey[static_cast<size_t>(i) * m_Cols + j] = static_cast<unsigned char>(sums[j] / (f * f));
        }
        m_Gx.assign(m_Grey.size(), 0);
        m_Gy.assign(m_Grey.size(), 0);
        m_Valid.assign(m_Grey.size(), 0);
    }

    // Computes every interior pixel, or only the pixels of the runs' level rows; the others stay 0.
    void ComputeAll(const RegionRun* runs, int count)
    {
        if (!m_Cached)
            return;
        if (!runs) {
            for (int r = 1; r < m_Rows - 1; ++r)
                for (int c = 1; c < m_Cols - 1; ++c)
                    Raw(r, c);
            return;
        }
        const int f = 1 << m_Level;
        int previous = -1;
        for (int i = 0; i < count; ++i) {
            const int r = runs[i].row / f;
            if (r == previous)
                continue;
            previous = r;
            if (r < 1 || r > m_Rows - 2)
                continue;
            for (int c = std::max(1, runs[i].first / f); c <= std::min(m_Cols - 2, runs[i].last / f); ++c)
                Raw(r, c);
        }
        std::fill(m_Valid.begin(), m_Valid.end(), 1);
    }

    int Rows() const { return m_Rows; }
    int Cols() const { return m_Cols; }

    // Normalised gradient at (r, c): zero unless |gx| or |gy| is above the limit.
    void At(int r, int c, float& ux, float& uy)
    {
        int gx, gy;
        Raw(r, c, gx, gy);
        ux = uy = 0;
        if (std::abs(gx) > m_Limit || std::abs(gy) > m_Limit) {
            const float norm = m_L2 ? std::sqrt(static_cast<float>(gx * gx + gy * gy))
                                    : static_cast<float>(std::abs(gx) + std::abs(gy));
            ux = static_cast<float>(gx) / norm;
            uy = static_cast<float>(gy) / norm;
        }
    }

    void Raw(int r, int c, int& gx, int& gy)
    {
        if (r < 1 || r > m_Rows - 2 || c < 1 || c > m_Cols - 2) {
            gx = gy = 0;
            return;
        }
        if (m_Cached) {
            const size_t i = static_cast<size_t>(r) * m_Cols + c;
            if (!m_Valid[i])
                Raw(r, c);
            gx = m_Gx[i];
            gy = m_Gy[i];
            return;
        }
        Sobel(r, c, gx, gy);
    }

private:
    void Raw(int r, int c)
    {
        const size_t i = static_cast<size_t>(r) * m_Cols + c;
        m_Valid[i] = 1;
        if (r < 1 || r > m_Rows - 2 || c < 1 || c > m_Cols - 2)
            return;
        int gx, gy;
        Sobel(r, c, gx, gy);
        m_Gx[i] = static_cast<int16_t>(gx);
        m_Gy[i] = static_cast<int16_t>(gy);
    }

    void Sobel(int r, int c, int& gx, int& gy) const
    {
        const unsigned char* p = m_RowPtrs[r - 1] + c;
        const unsigned char* q = m_RowPtrs[r] + c;
        const unsigned char* n = m_RowPtrs[r + 1] + c;
        gx = (p[1] - p[-1]) + 2 * (q[1] - q[-1]) + (n[1] - n[-1]);
        gy = (n[-1] + 2 * n[0] + n[1]) - (p[-1] + 2 * p[0] + p[1]);
    }

    const CImg& m_Image;
    int m_W;
    int m_H;
    int m_Level = 0;
    float m_Limit = 0;
    bool m_L2 = false;
    bool m_Cached = false;
    int m_Rows = 0;
    int m_Cols = 0;
    std::vector<const unsigned char*> m_RowPtrs;
    std::vector<unsigned char> m_Grey;
    std::vector<int16_t> m_Gx, m_Gy;
    std::vector<unsigned char> m_Valid;
};

enum class Polarity { Absolute, Signed };

// Sum of the agreements of a pose at (x, y), stopping once threshold cannot be reached. outsideEnds: a point off
// the level image ends the sum; otherwise it is skipped.
float ScorePose(CLevelGradients& g, const ShapePose& pose, int P, int x, int y, float threshold, Polarity polarity,
                bool outsideEnds)
{
    float sum = 0;
    const int rows = g.Rows();
    const int cols = g.Cols();
    for (int k = 0; k < P; ++k) {
        const int px = x + pose.dx[k];
        const int py = y + pose.dy[k];
        if (px < 0 || py < 0 || px >= cols || py >= rows) {
            if (outsideEnds)
                return sum;
            continue;
        }
        float ux, uy;
        g.At(py, px, ux, uy);
        const float dot = ux * pose.nx[k] + uy * pose.ny[k];
        sum += polarity == Polarity::Absolute ? std::fabs(dot) : std::max(dot, 0.0f);
        if (sum < threshold - static_cast<float>(P) + static_cast<float>(k + 1))
            return sum;
    }
    return sum;
}

// Contour models at level 0: the best agreement of five positions along each point's direction.
float ScoreContourPose(CLevelGradients& g, const ShapePose& pose, int P, int x, int y, float threshold,
                       Polarity polarity)
{
    float sum = 0;
    for (int k = 0; k < P; ++k) {
        const float nx = pose.nx[k];
        const float ny = pose.ny[k];
        const float m = std::max(std::fabs(nx), std::fabs(ny));
        const float f = m > 0 ? 1.0f / m : 0.0f;
        float best = 0;
        for (int o = -2; o <= 2; ++o) {
            const int px = x + pose.dx[k] + static_cast<int>(o * f * nx);
            const int py = y + pose.dy[k] + static_cast<int>(o * f * ny);
            if (px < 1 || py < 1 || px > g.Cols() - 2 || py > g.Rows() - 2)
                continue;
            float ux, uy;
            g.At(py, px, ux, uy);
            const float dot = ux * nx + uy * ny;
            best = std::max(best, polarity == Polarity::Absolute ? std::fabs(dot) : dot);
        }
        sum += best;
        if (sum < threshold - static_cast<float>(P) + static_cast<float>(k + 1))
            return sum;
    }
    return sum;
}

// Contour rule: exact duplicates go; of a candidate and its neighbours the three best stay.
void SuppressContour(Candidates& list, int limit)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].active)
            continue;
        std::vector<size_t> group{i};
        for (size_t j = i + 1; j < list.size(); ++j) {
            if (!list[j].active || CityBlock(list[i], list[j]) > limit)
                continue;
            if (list[j].x == list[i].x && list[j].y == list[i].y && list[j].rot == list[i].rot &&
                list[j].scale == list[i].scale) {
                list[j].active = false;
                continue;
            }
            group.push_back(j);
        }
        std::stable_sort(group.begin(), group.end(), [&](size_t a, size_t b) { return list[a].score > list[b].score; });
        for (size_t k = kContourKeepPerGroup; k < group.size(); ++k)
            list[group[k]].active = false;
    }
}

Candidates SortedAndLimited(Candidates list, int limit)
{
    SortByScore(list);
    if (limit >= 0 && list.size() > static_cast<size_t>(limit) + 10)
        list.resize(static_cast<size_t>(limit) + 10);
    return list;
}

int IndexWithin(const std::vector<float>& values, float v)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (std::fabs(values[i] - v) < 0.0001f)
            return static_cast<int>(i);
    return 0;
}

bool OnRegion(const RegionRun* runs, int count, int row, int col)
{
    for (int i = 0; i < count; ++i)
        if (runs[i].row == row && runs[i].first <= col && col <= runs[i].last)
            return true;
    return false;
}

// Rotation, scale, column and row index ranges of a refinement, all inclusive.
struct PoseWindow {
    int a0, a1, s0, s1, x0, x1, y0, y1;
};

// A best pose on an edge of its window may have a better one beyond: the window is centred on it again, as long
// as the level's lists and the image allow. false when the best lies inside the window.
bool MoveWindowOntoBest(PoseWindow& w, const Candidate& best, const ShapeLevel& level)
{
    const int x = TruncToInt(best.x);
    const int y = TruncToInt(best.y);
    const bool onEdge = (best.rot == w.a0 && w.a0 > 0) || (best.rot == w.a1 && w.a1 < level.AngleCount() - 1) ||
                        (best.scale == w.s0 && w.s0 > 0) || (best.scale == w.s1 && w.s1 < level.ScaleCount() - 1) ||
                        (x == w.x0 && w.x0 > 0) || x == w.x1 || (y == w.y0 && w.y0 > 0) || y == w.y1;
    if (!onEdge)
        return false;
    const int h = kWindowHalf;
    w = {std::max(0, best.rot - h), std::min(level.AngleCount() - 1, best.rot + h),
         std::max(0, best.scale - h), std::min(level.ScaleCount() - 1, best.scale + h),
         std::max(0, x - h), x + h, std::max(0, y - h), y + h};
    return true;
}

// A template position (before rotation and scaling) to fit onto an image edge, with the unit direction of its
// gradient at the match's rotation; (0, 0) takes the direction of the image gradient found there.
struct FitPoint {
    double x, y;
    double nx, ny;
};

// The pose a fit moves a level-0 match by: shift in pixels and turn in radians.
struct FitPose {
    double tx = 0, ty = 0, turn = 0;
};

struct SearchSettings {
    double minScore;
    int subpixel;  // 0 none, 1 coarse, 2 fine
    const RegionRun* runs;
    int runCount;
};

class CShapeSearch {
public:
    CShapeSearch(const CImg& image, const CShapeMode& model, int top, const SearchSettings& settings)
        : m_Image(image), m_Model(model), m_Top(top), m_Settings(settings), m_Gradients(image)
    {
    }

    Candidates ScanTop();
    double FrontTurn() const { return m_FrontTurn; }
    Candidates Refine(const Candidates& list, int l);
    void SubPixel(Candidate& c);

private:
    void GradientAt(double x, double y, double& gx, double& gy);
    bool FitRound(const Candidate& c, const std::vector<FitPoint>& points, int reach, FitPose& pose);
    bool BestInWindow(int l, const PoseWindow& window, bool contour, Polarity polarity, float& threshold,
                      Candidate& best);

    Polarity RefinePolarity() const
    {
        const int user = m_Model.UserValue();
        return user == 0 || user == 1 ? Polarity::Signed : Polarity::Absolute;
    }

    const CImg& m_Image;
    const CShapeMode& m_Model;
    int m_Top;
    SearchSettings m_Settings;
    CLevelGradients m_Gradients;
    double m_FrontTurn = 0;  // radians the sub-pixel fit turned the first result by
};

Candidates CShapeSearch::ScanTop()
{
    const ShapeLevel& level = *m_Model.Level(m_Top);
    const int P = level.pointCount;
    const double s = m_Settings.minScore;
    const float scanThr = static_cast<float>((m_Top == 5 ? 0.4 : m_Top == 4 ? 0.5 : 0.6) * s * P);
    const float nbhdThr = static_cast<float>((m_Top == 5 ? 0.5 : m_Top == 4 ? 0.6 : 0.8) * s * P);
    m_Gradients.SetLevel(m_Top, kTopGradientLimit, false, m_Settings.runs != nullptr);
    m_Gradients.ComputeAll(m_Settings.runs, m_Settings.runCount);
    const int rows = m_Gradients.Rows();
    const int cols = m_Gradients.Cols();
    Candidates found;
    if (P == 0)
        return found;
    for (int a = 0; a < level.AngleCount(); ++a)
        for (int sc = 0; sc < level.ScaleCount(); ++sc) {
            const ShapePose& pose = level.PoseOf(a, sc);
            const ShapeBox& box = level.BoxOf(a, sc);
            Candidates here;
            for (int y = box.minDy < 0 ? 1 - box.minDy : 1; y < rows - 1; y += 2)
                for (int x = box.minDx < 0 ? 1 - box.minDx : 1; x < cols - 1; x += 2) {
                    const float score = ScorePose(m_Gradients, pose, P, x, y, scanThr, Polarity::Absolute, true);
                    if (score > scanThr)
                        here.push_back({true, static_cast<float>(x), static_cast<float>(y), a, sc, score});
                }
            for (const Candidate& c : here) {
                const Candidate best = BestOfNeighbourhood(c, [&](int x, int y, float bestScore) {
                    const float thr = std::max(bestScore, nbhdThr);
                    return ScorePose(m_Gradients, pose, P, x, y, thr, Polarity::Absolute, false);
                });
                if (best.score > nbhdThr)
                    found.push_back(best);
            }
        }
    if (m_Model.Kind() == 2) {
        SuppressContour(found, kContourSuppressLimit);
        return SortedAndLimited(ActiveOf(found), m_Model.CandidateLimit());
    }
    const int limit = m_Top <= 2 ? std::min(level.rows, level.cols) / 2 : kTopSuppressLimit;
    SuppressLower(found, limit);
    return ActiveOf(found);
}

Candidates CShapeSearch::Refine(const Candidates& list, int l)
{
    const ShapeLevel& level = *m_Model.Level(l);
    const ShapeLevel& upper = *m_Model.Level(l + 1);
    const int P = level.pointCount;
    const double s = m_Settings.minScore;
    const double factor = l == 0 ? 1.0 : l == 1 ? 0.85 : l == 2 ? 0.8 : 0.75;
    const float low = m_Model.LowThreshold();
    const float gradLimit = l == 0 ? low : static_cast<float>(TruncToInt((l == 1 ? 0.7 : l == 2 ? 0.6 : 0.5) * low));
    m_Gradients.SetLevel(l, gradLimit, l == 0);
    const Polarity polarity = RefinePolarity();
    const bool contour = m_Model.Kind() == 2 && l == 0;
    Candidates refined;
    if (P == 0 || level.AngleCount() == 0 || level.ScaleCount() == 0)
        return refined;
    for (const Candidate& c : list) {
        if (m_Settings.runs) {
            const int up = 1 << (l + 1);
            if (!OnRegion(m_Settings.runs, m_Settings.runCount, TruncToInt(c.y * up), TruncToInt(c.x * up)))
                continue;
        }
        const int ai = IndexWithin(level.angles, upper.angles[c.rot]);
        const int si = IndexWithin(level.scales, upper.scales[c.scale]);
        PoseWindow window{std::max(0, ai - 2), std::min(level.AngleCount(), ai + 3) - 1,
                          std::max(0, si - 2), std::min(level.ScaleCount(), si + 3) - 1,
                          std::max(0, TruncToInt(2 * c.x - 1)), TruncToInt(2 * c.x + 3),
                          std::max(0, TruncToInt(2 * c.y - 1)), TruncToInt(2 * c.y + 3)};
        float threshold = static_cast<float>(factor * s * P);
        Candidate best = c;
        bool found = false;
        for (int climb = 0; climb <= kMaxWindowClimbs; ++climb) {
            if (!BestInWindow(l, window, contour, polarity, threshold, best))
                break;
            found = true;
            if (!MoveWindowOntoBest(window, best, level))
                break;
        }
        if (found) {
            best.score /= static_cast<float>(P);
            refined.push_back(best);
        }
    }
    SuppressLower(refined, kRefineSuppressLimit);
    Candidates result = SortedAndLimited(ActiveOf(refined), m_Model.CandidateLimit());
    if (l == 0 && m_Settings.subpixel != 0 && !result.empty())
        SubPixel(result.front());
    return result;
}

// Scores every pose of the window that lies wholly inside the image; a pose strictly above threshold becomes the
// best and raises the threshold. true when one did.
bool CShapeSearch::BestInWindow(int l, const PoseWindow& window, bool contour, Polarity polarity, float& threshold,
                                Candidate& best)
{
    const ShapeLevel& level = *m_Model.Level(l);
    const int P = level.pointCount;
    const int f = 1 << l;
    const int W = m_Image.GetWidth();
    const int H = m_Image.GetHeight();
    bool found = false;
    for (int a = window.a0; a <= window.a1; ++a)
        for (int sc = window.s0; sc <= window.s1; ++sc) {
            const ShapePose& pose = level.PoseOf(a, sc);
            const ShapeBox& box = level.BoxOf(a, sc);
            for (int y = window.y0; y <= window.y1; ++y)
                for (int x = window.x0; x <= window.x1; ++x) {
                    if (x + box.minDx <= 0 || y + box.minDy <= 0 || (x + box.maxDx + 1) * f >= W ||
                        (y + box.maxDy + 1) * f >= H)
                        continue;
                    const float score = contour ? ScoreContourPose(m_Gradients, pose, P, x, y, threshold, polarity)
                                                : ScorePose(m_Gradients, pose, P, x, y, threshold, polarity, true);
                    if (score > threshold) {
                        threshold = score;
                        found = true;
                        best = {true, static_cast<float>(x), static_cast<float>(y), a, sc, score};
                    }
                }
        }
    return found;
}

// Template positions of the level's points before rotation and scaling: each pose's offsets turned back and
// divided by its scale, averaged over all poses (their rounding to whole pixels averages out) and rounded, as the
// points were taken on whole template pixels.
std::vector<double> TemplatePositions(const ShapeLevel& level)
{
    const int P = level.pointCount;
    std::vector<double> xy(2 * static_cast<size_t>(P), 0.0);
    const int poses = level.AngleCount() * level.ScaleCount();
    for (int a = 0; a < level.AngleCount(); ++a) {
        const double st = std::sin(level.angles[a]);
        const double ct = std::cos(level.angles[a]);
        for (int sc = 0; sc < level.ScaleCount(); ++sc) {
            const ShapePoint* pts = level.PointsOf(a, sc);
            const double inv = 1.0 / level.scales[sc];
            for (int k = 0; k < P; ++k) {
                xy[2 * k] += (ct * pts[k].dx - st * pts[k].dy) * inv;
                xy[2 * k + 1] += (st * pts[k].dx + ct * pts[k].dy) * inv;
            }
        }
    }
    for (double& v : xy)
        v = std::round(v / poses);
    return xy;
}

// Offset of the strongest edge along a line of 2 reach + 1 samples, by a parabola through it and its neighbours;
// false when the strongest is weak or lies at an end.
bool EdgeOffset(const double* strength, int reach, double minStrength, double& offset)
{
    int best = 0;
    for (int j = 1; j <= 2 * reach; ++j)
        if (strength[j] > strength[best])
            best = j;
    if (best == 0 || best == 2 * reach || strength[best] <= minStrength)
        return false;
    const double l = strength[best - 1], c = strength[best], r = strength[best + 1];
    const double denom = l - 2 * c + r;
    offset = best - reach + (denom < 0 ? 0.5 * (l - r) / denom : 0.0);
    return true;
}

// Solves the 3 x 3 system m v = b; false when it is singular.
bool Solve3(double m[3][3], double b[3], double v[3])
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 1e-9)
        return false;
    for (int i = 0; i < 3; ++i) {
        double t[3][3];
        for (int r = 0; r < 3; ++r)
            for (int q = 0; q < 3; ++q)
                t[r][q] = q == i ? b[r] : m[r][q];
        v[i] = (t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) - t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
                t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0])) /
               det;
    }
    return true;
}

// Level-0 gradient at a fraction of a pixel: the Sobel gradients of the four pixels around it, weighted.
void CShapeSearch::GradientAt(double x, double y, double& gx, double& gy)
{
    gx = gy = 0;
    // Off the image (a fit gone astray, or a position that is no number) there is no gradient to weigh.
    if (!(x > -1 && y > -1 && x < m_Gradients.Cols() && y < m_Gradients.Rows()))
        return;
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            int px, py;
            m_Gradients.Raw(y0 + i, x0 + j, px, py);
            const double w = (i ? fy : 1 - fy) * (j ? fx : 1 - fx);
            gx += w * px;
            gy += w * py;
        }
}

// One least-squares round: each point's edge is found along its direction to a fraction of a pixel, and the
// shift and turn that bring the points onto their edges are added to the pose. false when too few edges are found
// or the system is singular.
bool CShapeSearch::FitRound(const Candidate& c, const std::vector<FitPoint>& points, int reach, FitPose& pose)
{
    const ShapeLevel& level = *m_Model.Level(0);
    const double t = level.angles[c.rot] + pose.turn;
    const double scale = level.scales[c.scale];
    const double st = std::sin(t), ct = std::cos(t);
    const double sd = std::sin(pose.turn), cd = std::cos(pose.turn);
    const bool signedEdges = RefinePolarity() == Polarity::Signed;
    const double minStrength = m_Model.LowThreshold();
    double m[3][3] = {}, b[3] = {};
    int used = 0;
    for (const FitPoint& p : points) {
        const double qx = (st * p.y + ct * p.x) * scale;
        const double qy = (ct * p.y - st * p.x) * scale;
        const double px = c.x + pose.tx + qx;
        const double py = c.y + pose.ty + qy;
        double nx = cd * p.nx + sd * p.ny;
        double ny = cd * p.ny - sd * p.nx;
        if (nx == 0 && ny == 0) {
            double gx, gy;
            GradientAt(px, py, gx, gy);
            const double len = std::hypot(gx, gy);
            if (len <= minStrength)
                continue;
            nx = gx / len;
            ny = gy / len;
        }
        double strength[2 * kReach + 1];
        for (int j = -reach; j <= reach; ++j) {
            double gx, gy;
            GradientAt(px + j * nx, py + j * ny, gx, gy);
            const double along = gx * nx + gy * ny;
            strength[j + reach] = signedEdges ? along : std::fabs(along);
        }
        double d;
        if (!EdgeOffset(strength, reach, minStrength, d))
            continue;
        const double row[3] = {nx, ny, nx * qy - ny * qx};
        for (int r = 0; r < 3; ++r) {
            for (int q = 0; q < 3; ++q)
                m[r][q] += row[r] * row[q];
            b[r] += row[r] * d;
        }
        ++used;
    }
    if (level.AngleCount() < 2)
        m[2][2] += kNoTurn;  // a model of one rotation: the fit only shifts
    double v[3];
    if (used < 3 || !Solve3(m, b, v))
        return false;
    pose.tx += v[0];
    pose.ty += v[1];
    pose.turn += v[2];
    return true;
}

// The model points as fit points: their template positions and directions at the match's rotation.
std::vector<FitPoint> ModelFitPoints(const ShapeLevel& level, const Candidate& c)
{
    const std::vector<double> xy = TemplatePositions(level);
    const ShapePose& pose = level.PoseOf(c.rot, c.scale);
    std::vector<FitPoint> points(level.pointCount);
    for (int k = 0; k < level.pointCount; ++k)
        points[k] = {xy[2 * k], xy[2 * k + 1], pose.nx[k], pose.ny[k]};
    return points;
}

// Every pixel of the level-0 edge map as a fit point, its direction taken from the image: the whole outline
// averages out the whole-pixel positions of the few model points.
std::vector<FitPoint> EdgeMapFitPoints(const ByteGrid& edges)
{
    std::vector<FitPoint> points;
    const int halfRows = edges.RowCount() / 2;
    const int halfCols = edges.ColCount() / 2;
    for (int r = 0; r < edges.RowCount(); ++r)
        for (int q = 0; q < edges.ColCount(); ++q)
            if (edges[r][q])
                points.push_back({static_cast<double>(q - halfCols), static_cast<double>(r - halfRows), 0, 0});
    return points;
}

// Fits the pose of a level-0 match to the image's edges: first with the model points along their own directions,
// then, for an image model, with every pixel of its edge map (kept when that fit finds its edges). The position
// moves by the fitted shift, rounded to the mode's grid (0.1 pixel coarse, 0.01 fine) relative to the whole-pixel
// match; m_FrontTurn receives the fitted turn. A fit that moves further than the search's own steps could have
// missed leaves the match as it is.
void CShapeSearch::SubPixel(Candidate& c)
{
    const ShapeLevel& level = *m_Model.Level(0);
    const double maxTurn = level.AngleCount() > 1 ? std::fabs(level.angles[1] - level.angles[0]) : 0.0;
    FitPose pose;
    const std::vector<FitPoint> modelPoints = ModelFitPoints(level, c);
    for (int round = 0; round < kFitRounds; ++round)
        if (!FitRound(c, modelPoints, kReach, pose))
            return;
    if (m_Model.Kind() == 1) {
        const std::vector<FitPoint> edgePoints = EdgeMapFitPoints(m_Model.EdgeMap());
        FitPose outline = pose;
        bool fitted = true;
        for (int round = 0; round < kEdgeMapRounds && fitted; ++round)
            fitted = FitRound(c, edgePoints, kEdgeMapReach, outline);
        if (fitted)
            pose = outline;
    }
    if (std::fabs(pose.tx) > kMaxFitShift || std::fabs(pose.ty) > kMaxFitShift ||
        std::fabs(pose.turn) > kMaxFitSteps * maxTurn)
        return;
    const double grid = m_Settings.subpixel == 2 ? 0.01 : 0.1;
    c.x += static_cast<float>(std::round(pose.tx / grid) * grid);
    c.y += static_cast<float>(std::round(pose.ty / grid) * grid);
    m_FrontTurn = pose.turn;
}

long long MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

struct Match {
    double row, col, angle, scale, score;
};

// A score is the mean agreement of unit directions, at most 1; the rounding of the directions can carry a perfect
// match a hair above it.
double MatchScore(double score) { return std::min(score, 1.0); }

// Runs the search; the matches best first. timing: write the timing lines to the debug output.
std::vector<Match> Search(const CImg& image, const CShapeMode& model, int levels, const SearchSettings& settings,
                          size_t wanted, bool timing)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<Match> matches;
    const int top = std::min(levels, model.TopLevel());
    for (int l = 0; l <= top; ++l)
        if (!model.Level(l))
            return matches;
    CShapeSearch search(image, model, top, settings);
    if (timing)
        DebugLine("memory 消耗时间 %lld \n", MillisecondsSince(start));
    Candidates list = search.ScanTop();
    if (timing) {
        DebugLine("get_img_sobel消耗时间 %lld \n", MillisecondsSince(start));
        DebugLine("顶层消耗时间 %lld \n", MillisecondsSince(start));
    }
    const ShapeLevel& level0 = *model.Level(0);
    if (top > 0) {
        for (int l = top - 1; l >= 0; --l) {
            const auto levelStart = std::chrono::steady_clock::now();
            list = search.Refine(list, l);
            if (timing)
                DebugLine("第 %d 消耗时间 %lld \n", l, MillisecondsSince(levelStart));
        }
        for (size_t i = 0; i < list.size() && matches.size() < wanted; ++i)
            matches.push_back({list[i].y, list[i].x, level0.angles[list[i].rot], level0.scales[list[i].scale],
                               MatchScore(list[i].score)});
        if (!matches.empty())
            matches.front().angle += search.FrontTurn();
        if (timing)
            DebugLine("find_scaled_shape_model_m消耗时间 %lld \n", MillisecondsSince(start));
        return matches;
    }
    const Candidates sorted = SortedAndLimited(list, -1);
    for (size_t i = 0; i < sorted.size() && matches.size() < wanted; ++i)
        matches.push_back({sorted[i].y, sorted[i].x, level0.angles[sorted[i].rot], level0.scales[sorted[i].scale],
                           MatchScore(sorted[i].score / static_cast<double>(level0.pointCount))});
    return matches;
}

bool UsableImage(const CImg* image)
{
    return image && image->GetInfoHeader() && image->GetBitCount() == 8 && image->GetWidth() > 0 &&
           image->GetHeight() > 0;
}

int SubpixelMode(int subpixel)
{
    const int mode = subpixel & 0xFF;
    return mode == 0 ? 0 : mode == 2 ? 2 : 1;
}

}  // namespace

}  // namespace lvx

extern "C" {

LVX_API int find_scaled_shape_model(CImg* image, CExtShapeMode* model, int levels, double* row, double* col,
                                    double* angle, double* scale, double* score, double min_score, int,
                                    int subpixel)
{
    auto* shape = dynamic_cast<lvx::CShapeMode*>(model);
    if (!shape || !row || !col || !angle || !scale || !score || levels < 0)
        return 0;
    if (!lvx::UsableImage(image))
        return 1;
    const lvx::SearchSettings settings{min_score, lvx::SubpixelMode(subpixel), nullptr, 0};
    const auto matches = lvx::Search(*image, *shape, levels, settings, 1, false);
    if (!matches.empty()) {
        *row = matches[0].row;
        *col = matches[0].col;
        *angle = matches[0].angle;
        *scale = matches[0].scale;
        *score = matches[0].score;
    }
    return 1;
}

LVX_API int find_scaled_shape_model_m(CImg* image, CExtShapeMode* model, int levels, double* rows, double* cols,
                                      double* angles, double* scales, double* scores, int* count, double min_score,
                                      int subpixel, CExtRegion* region)
{
    auto* shape = dynamic_cast<lvx::CShapeMode*>(model);
    if (!shape || !rows || !cols || !angles || !scales || !scores || !count || levels < 0)
        return 0;
    const int wanted = std::max(*count, 0);
    *count = 0;
    if (!lvx::UsableImage(image) || wanted == 0)
        return 1;
    int runCount = 0;
    const RegionRun* runs = region ? lvx::RunsOf(region, runCount) : nullptr;
    if (region && !runs)
        return 1;
    const lvx::SearchSettings settings{min_score, lvx::SubpixelMode(subpixel), runs, runCount};
    const auto matches = lvx::Search(*image, *shape, levels, settings, static_cast<size_t>(wanted), true);
    for (size_t i = 0; i < matches.size(); ++i) {
        rows[i] = matches[i].row;
        cols[i] = matches[i].col;
        angles[i] = matches[i].angle;
        scales[i] = matches[i].scale;
        scores[i] = matches[i].score;
    }
    *count = static_cast<int>(matches.size());
    return 1;
}

}  // extern "C"
