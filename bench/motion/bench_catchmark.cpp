// A camera catch on the simulated camera beside OpenCV template matching, in the same run, one thread.
// Scene: 1280 x 1024 grey, the locating mark (cross in a ring, 100 pixels) at a known sub-pixel pose within
// +-10 degrees, Gaussian noise sigma 5. Template: the 128-pixel square around the mark taught upright; the
// shape model covers -10..10 degrees.
// - CCamera::CatchMarkPt: grab (the frame from memory), shape search (sub-pixel), conversion to platform mm.
// - Anchor: cv::matchTemplate TM_CCOEFF_NORMED on a 3-level pyrDown pyramid: 21 turned templates (1 degree
//   apart) over the whole top level, then at each finer level the best pose refined in a +-2 pixel window with
//   the angle +-half the step above; a parabola through the level-0 scores gives the sub-pixel position.
//   The turned templates are made before the timing, as the shape model is.
// - Reported too: one upright template matched over the full-resolution image, and the pose errors of both
//   over 40 random poses within +-10 degrees.
// Usage: bench_catchmark [repeats]
#include "../opencvbench.h"
#include "core/logmgr.h"
#include "motion/cameralumivex.h"
#include "motion/platformaccess.h"
#include "platform/camera/markimage.h"
#include "platform/camera/simcameractrl.h"
#include "platform/system/clock.h"
#include "vision/lumivex.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int kWidth = 1280, kHeight = 1024;
constexpr double kCol = 617.37, kRow = 488.62, kDegrees = 6.3;
constexpr int kTeachCol = 640, kTeachRow = 512, kTemplate = 128;
constexpr int kLevels = 3;
constexpr double kMmPerPixel = 0.01;
const Dbxy kFieldCorner(100, 50);

std::shared_ptr<CImg> Render(double col, double row, double degrees, unsigned seed)
{
    CMarkScene scene;
    scene.m_Width = kWidth;
    scene.m_Height = kHeight;
    scene.m_Col = col;
    scene.m_Row = row;
    scene.m_Angle = degrees * kPi / 180;
    scene.m_NoiseSigma = 5;
    scene.m_Seed = seed;
    return RenderMarkImage(scene);
}

// The platform at rest at its origin.
struct CStillPlatform : IPlatformAccess {
    Dbxy GetCurPos() override { return {0, 0}; }
    void MoveByDir(int, double, int) override {}
    void MovePtToPt(Dbxy) override {}
};

// The window of the bench: the template rectangle is the 128-pixel square around the upright mark.
struct CTeachView : ICameraView {
    void ShowDisplay(const CCameraDisplay&) override {}
    std::optional<CImageRect> ChooseTemplateRect(const CCameraDisplay&) override
    {
        const int h = kTemplate / 2;
        return CImageRect{kTeachCol - h, kTeachRow - h, kTeachCol + h - 1, kTeachRow + h - 1};
    }
};

struct Pose {
    double col = 0, row = 0, degrees = 0, score = -2;
};

// The anchor: turned templates on a pyrDown pyramid.
class COpenCvMatcher {
public:
    // Templates turned around the mark centre of the teach image, 1/8 degree apart over -11..11 degrees.
    explicit COpenCvMatcher(const cv::Mat& teach)
    {
        for (int k = -88; k <= 88; ++k) {
            const double degrees = k / 8.0;
            cv::Mat rot = cv::getRotationMatrix2D(cv::Point2f(kTeachCol, kTeachRow), degrees, 1);
            rot.at<double>(0, 2) -= kTeachCol - kTemplate / 2;
            rot.at<double>(1, 2) -= kTeachRow - kTemplate / 2;
            cv::Mat turned;
            cv::warpAffine(teach, turned, rot, cv::Size(kTemplate, kTemplate), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            std::vector<cv::Mat>& levels = m_Templates[k];
            levels.push_back(turned);
            for (int l = 1; l <= kLevels; ++l) {
                cv::Mat down;
                cv::pyrDown(levels.back(), down);
                levels.push_back(down);
            }
        }
    }

    Pose Find(const cv::Mat& scene) const
    {
        std::vector<cv::Mat> pyramid{scene};
        for (int l = 1; l <= kLevels; ++l) {
            cv::Mat down;
            cv::pyrDown(pyramid.back(), down);
            pyramid.push_back(down);
        }
        Pose best;
        cv::Point loc;
        for (int k = -80; k <= 80; k += 8)  // 21 templates, 1 degree apart
            Match(pyramid[kLevels], kLevels, k, cv::Rect(0, 0, pyramid[kLevels].cols, pyramid[kLevels].rows), best,
                  loc);
        int bestK = static_cast<int>(std::lround(best.degrees * 8));
        cv::Mat bestResult;
        for (int l = kLevels - 1; l >= 0; --l) {
            const int step = 8 >> (kLevels - l);  // half the angle step of the level above, in 1/8 degrees
            const cv::Point from = loc;
            const int side = m_Templates.at(0)[l].cols;
            const cv::Rect window = cv::Rect(2 * from.x - 2, 2 * from.y - 2, side + 4, side + 4) &
                                    cv::Rect(0, 0, pyramid[l].cols, pyramid[l].rows);
            best.score = -2;
            const int centreK = bestK;
            for (int k = centreK - step; k <= centreK + step; k += step) {
                if (!m_Templates.count(k))
                    continue;
                cv::Mat result;
                if (Match(pyramid[l], l, k, window, best, loc, &result)) {
                    bestK = k;
                    bestResult = result;
                }
            }
        }
        // Sub-pixel: a parabola through the best score and its neighbours in each direction.
        best.col = loc.x + kTemplate / 2 + Vertex(bestResult, m_BestInResult, true);
        best.row = loc.y + kTemplate / 2 + Vertex(bestResult, m_BestInResult, false);
        best.degrees = bestK / 8.0;
        return best;
    }

private:
    // Matches template k of level l inside window; keeps the best pose (top-left corner in loc).
    bool Match(const cv::Mat& image, int l, int k, const cv::Rect& window, Pose& best, cv::Point& loc,
               cv::Mat* pResult = nullptr) const
    {
        const cv::Mat& templ = m_Templates.at(k)[l];
        if (window.width < templ.cols || window.height < templ.rows)
            return false;
        cv::Mat result;
        cv::matchTemplate(image(window), templ, result, cv::TM_CCOEFF_NORMED);
        double maxVal;
        cv::Point maxLoc;
        cv::minMaxLoc(result, nullptr, &maxVal, nullptr, &maxLoc);
        if (maxVal <= best.score)
            return false;
        best.score = maxVal;
        best.degrees = k / 8.0;
        loc = cv::Point(window.x + maxLoc.x, window.y + maxLoc.y);
        m_BestInResult = maxLoc;
        if (pResult)
            *pResult = result;
        return true;
    }

    static double Vertex(const cv::Mat& result, cv::Point p, bool bX)
    {
        const int n = bX ? result.cols : result.rows;
        const int i = bX ? p.x : p.y;
        if (i <= 0 || i >= n - 1)
            return 0;
        auto at = [&](int d) { return result.at<float>(bX ? p.y : p.y + d, bX ? p.x + d : p.x); };
        const double l = at(-1), c = at(0), r = at(1);
        const double denom = l - 2 * c + r;
        return denom < 0 ? 0.5 * (l - r) / denom : 0;
    }

    std::map<int, std::vector<cv::Mat>> m_Templates;
    mutable cv::Point m_BestInResult;
};

double PoseError(double col, double row) { return std::hypot(col - kCol, row - kRow); }

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    cv::setNumThreads(1);
    CVirtualClock clock;  // the catch's wait for the image passes at once
    SetClock(&clock);
    std::printf("camera catch, %d x %d scene, mark %.0f px at col %.2f row %.2f, %.1f degrees, noise sigma 5; "
                "template %d px taught upright; median of %d runs, one thread\n",
                kWidth, kHeight, 100.0, kCol, kRow, kDegrees, kTemplate, repeats);

    const std::shared_ptr<CImg> teach = Render(kTeachCol, kTeachRow, 0, 11);
    const std::shared_ptr<CImg> scene = Render(kCol, kRow, kDegrees, 12);
    std::shared_ptr<CImg> served = teach;
    CSimCameraCtrl ctrl([&served] { return served; });
    CTeachView view;
    ctrl.AttachView(&view);
    ctrl.OpenCam();
    const auto buildStart = std::chrono::steady_clock::now();
    if (!ctrl.GrabOneFrame() || !ctrl.EditTemplate(0)) {
        std::printf("the template could not be taught\n");
        return 1;
    }
    std::printf("shape model build %.1f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart).count());
    served = scene;

    CStillPlatform platform;
    CCameraLumivex camera;
    camera.SetCtrl(&ctrl);
    camera.SetPlatform(&platform);
    camera.m_OnePixDis = kMmPerPixel;
    camera.m_Size = {kWidth * kMmPerPixel, kHeight * kMmPerPixel};
    camera.m_Coord = kFieldCorner;

    Dbxy pt;
    bool bFound = false;
    const double catchMs = MedianMs(repeats, [&] { bFound = camera.CatchMarkPt(pt); });
    if (!bFound) {
        std::printf("CatchMarkPt found no mark\n");
        return 1;
    }
    const double grabMs = MedianMs(repeats, [&] {
        ctrl.PrepareGrab();
        ctrl.GrabOneFrame();
    });
    Dbxy converted;
    const double convertMs = MedianMs(repeats, [&] { converted = camera.CCDcoord2Platformcoord(kCol, kRow); });
    // Back from platform mm to pixels: x = corner.x + col * d, y = corner.y - row * d.
    const double foundCol = (pt.x - kFieldCorner.x) / kMmPerPixel;
    const double foundRow = (kFieldCorner.y - pt.y) / kMmPerPixel;
    CShapeMatches matches;
    long count = 0;
    ctrl.FindShapeModel(0, matches, count);
    std::printf("CatchMarkPt (grab, shape search, conversion)  %8.2f ms   pose error %.3f px, angle %.2f deg "
                "(truth %.2f)\n", catchMs, PoseError(foundCol, foundRow),
                count ? matches.m_Angles[0] * 180 / kPi : 0.0, kDegrees);
    std::printf("  grab %.3f ms + conversion %.3f ms = %.2f %% of the catch\n", grabMs, convertMs,
                100 * (grabMs + convertMs) / catchMs);

    const cv::Mat teachMat = MatOf(*teach);
    const cv::Mat sceneMat = MatOf(*scene);
    const COpenCvMatcher matcher(teachMat);
    Pose anchor;
    const double anchorMs = MedianMs(repeats, [&] { anchor = matcher.Find(sceneMat); });
    std::printf("cv::matchTemplate, 3-level pyrDown, 21 templates %8.2f ms   pose error %.3f px, angle %.2f deg\n",
                anchorMs, PoseError(anchor.col, anchor.row), anchor.degrees);
    std::printf("ratio CatchMarkPt / OpenCV pyramid %.2f (goal <= 1.0)\n", catchMs / anchorMs);

    const cv::Mat upright = teachMat(cv::Rect(kTeachCol - kTemplate / 2, kTeachRow - kTemplate / 2, kTemplate,
                                              kTemplate));
    cv::Point fullLoc;
    const double fullMs = MedianMs(std::min(repeats, 5), [&] {
        cv::Mat result;
        cv::matchTemplate(sceneMat, upright, result, cv::TM_CCOEFF_NORMED);
        cv::minMaxLoc(result, nullptr, nullptr, nullptr, &fullLoc);
    });
    std::printf("cv::matchTemplate full resolution, 1 upright template %8.2f ms   pose error %.3f px "
                "(21 angles would take ~%.0f ms)\n", fullMs,
                PoseError(fullLoc.x + kTemplate / 2, fullLoc.y + kTemplate / 2), 21 * fullMs);

    // Pose errors over random poses: the catch's point taken back to pixels, the anchor's sub-pixel position.
    constexpr int kPoses = 40;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0, 1);
    double catchSum = 0, catchMax = 0, anchorSum = 0, anchorMax = 0;
    int catchOver = 0, anchorOver = 0;
    for (int i = 0; i < kPoses; ++i) {
        const double col = 100 + unit(random) * (kWidth - 200), row = 100 + unit(random) * (kHeight - 200);
        const double degrees = unit(random) * 20 - 10;
        served = Render(col, row, degrees, 100 + i);
        double error = 99;
        if (camera.CatchMarkPt(pt))
            error = std::hypot((pt.x - kFieldCorner.x) / kMmPerPixel - col,
                               (kFieldCorner.y - pt.y) / kMmPerPixel - row);
        catchSum += error;
        catchMax = std::max(catchMax, error);
        catchOver += error > 0.3;
        const Pose p = matcher.Find(MatOf(*served));
        const double anchorError = std::hypot(p.col - col, p.row - row);
        anchorSum += anchorError;
        anchorMax = std::max(anchorMax, anchorError);
        anchorOver += anchorError > 0.3;
    }
    std::printf("%d random poses within +-10 degrees: CatchMarkPt error mean %.3f max %.3f px (%d above 0.3); "
                "OpenCV pyramid mean %.3f max %.3f px (%d above 0.3)\n", kPoses, catchSum / kPoses, catchMax,
                catchOver, anchorSum / kPoses, anchorMax, anchorOver);
    SetClock(nullptr);
    return 0;
}
