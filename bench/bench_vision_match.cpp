// Matching and edge operators of liblumivex beside OpenCV in one run, both single-threaded, on a 1024 x 1024 scene
// holding a textured template at a known pose, searched over the full turn (-180..180 degrees):
// - NCC models of 64 and 128 pixel templates against cv::matchTemplate (TM_CCOEFF_NORMED) on a pyrDown pyramid:
//   turned templates at the top level, refined level by level in a small window;
// - the shape model of the 128 pixel template (sub-pixel 2); cv::linemod needs opencv_contrib (rgbd), which is not
//   part of this build: its published figures are printed for reference;
// - the Sobel gradient against cv::Sobel, thin edges against cv::Canny; model builds are reported.
// Usage: bench_vision_match [output folder]  (writes match_scene.bmp with the found poses drawn, default ".")
#include "edges.h"
#include "lumivex.h"
#include "opencvbench.h"
#include "scenes.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 1024;
constexpr double kPi = 3.1415926;
constexpr double kRow = 517.3;
constexpr double kCol = 470.6;
constexpr double kDegrees = 137.4;

double AngleError(double found, double truth) { return std::fabs(std::remainder(found - truth, 2 * kPi)); }

struct Pose {
    double row = 0, col = 0, angle = 0, score = 0;
};

// OpenCV anchor: turned templates matched at the top of a pyrDown pyramid, then refined level by level in a
// +-2 pixel window and +-1 coarser step of angles at the finer step. Angles counter-clockwise, in radians.
class COpenCvPyramidMatcher {
public:
    COpenCvPyramidMatcher(const cv::Mat& templ, int levels, double finalStepDeg) : m_Levels(levels), m_Step(finalStepDeg)
    {
        m_Templates.push_back(templ);
        for (int l = 1; l <= levels; ++l) {
            cv::Mat down;
            cv::pyrDown(m_Templates.back(), down);
            m_Templates.push_back(down);
        }
    }

    Pose Find(const cv::Mat& scene) const
    {
        std::vector<cv::Mat> pyramid{scene};
        for (int l = 1; l <= m_Levels; ++l) {
            cv::Mat down;
            cv::pyrDown(pyramid.back(), down);
            pyramid.push_back(down);
        }
        // Top: every angle at the top step over the whole image.
        double topStep = m_Step * (1 << m_Levels);
        Pose best;
        best.score = -2;
        for (double a = -180; a < 180; a += topStep)
            Match(pyramid[m_Levels], m_Templates[m_Levels], a, cv::Rect(0, 0, pyramid[m_Levels].cols,
                                                                        pyramid[m_Levels].rows), best);
        for (int l = m_Levels - 1; l >= 0; --l) {
            const double step = m_Step * (1 << l);
            const Pose from = best;
            best.score = -2;
            const cv::Mat& templ = m_Templates[l];
            const int half = std::max(templ.cols, templ.rows);  // the turned template's padded size / 2
            const cv::Rect window(static_cast<int>(2 * from.col) - half - 2, static_cast<int>(2 * from.row) - half - 2,
                                  2 * half + 5, 2 * half + 5);
            for (double a = from.angle - 2 * step; a <= from.angle + 2 * step + 1e-9; a += step)
                Match(pyramid[l], templ, a, window & cv::Rect(0, 0, pyramid[l].cols, pyramid[l].rows), best);
        }
        best.angle = best.angle * kPi / 180;
        return best;
    }

private:
    // Matches the template turned by degrees inside window of image; keeps the best centre.
    static void Match(const cv::Mat& image, const cv::Mat& templ, double degrees, const cv::Rect& window, Pose& best)
    {
        const int side = static_cast<int>(std::ceil(std::hypot(templ.cols, templ.rows))) | 1;
        cv::Mat turned;
        cv::Mat rot = cv::getRotationMatrix2D(cv::Point2f((templ.cols - 1) / 2.0f, (templ.rows - 1) / 2.0f), degrees, 1);
        rot.at<double>(0, 2) += (side - templ.cols) / 2.0;
        rot.at<double>(1, 2) += (side - templ.rows) / 2.0;
        cv::warpAffine(templ, turned, rot, cv::Size(side, side), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        if (window.width < side || window.height < side)
            return;
        cv::Mat result;
        cv::matchTemplate(image(window), turned, result, cv::TM_CCOEFF_NORMED);
        double maxVal;
        cv::Point maxLoc;
        cv::minMaxLoc(result, nullptr, &maxVal, nullptr, &maxLoc);
        if (maxVal > best.score) {
            best.score = maxVal;
            best.col = window.x + maxLoc.x + (side - 1) / 2.0;
            best.row = window.y + maxLoc.y + (side - 1) / 2.0;
            best.angle = degrees;
        }
    }

    int m_Levels;
    double m_Step;
    std::vector<cv::Mat> m_Templates;
};

void DrawPose(cv::Mat& canvas, const Pose& p, int size, int value)
{
    const double c = std::cos(p.angle);
    const double s = std::sin(p.angle);
    auto at = [&](double u, double v) {
        return cv::Point(static_cast<int>(std::lround(p.col + u * c + v * s)),
                         static_cast<int>(std::lround(p.row - u * s + v * c)));
    };
    const double h = size / 2.0;
    const cv::Point corners[4] = {at(-h, -h), at(h, -h), at(h, h), at(-h, h)};
    for (int i = 0; i < 4; ++i)
        cv::line(canvas, corners[i], corners[(i + 1) % 4], value, 2);
    cv::line(canvas, at(0, 0), at(h, 0), value, 2);  // the template's x axis
    cv::drawMarker(canvas, at(0, 0), value, cv::MARKER_CROSS, 20, 2);
}

void Report(const char* what, const Pose& p, double ms)
{
    std::printf("  %-34s %9.2f ms   pose error %.2f px, %.3f deg, score %.3f\n", what, ms,
                std::hypot(p.row - kRow, p.col - kCol), AngleError(p.angle, kDegrees * kPi / 180) * 180 / kPi,
                p.score);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    cv::setNumThreads(1);
    std::printf("vision matching, %d x %d scene, template at row %.1f col %.1f, %.1f degrees; full turn searched\n",
                kSize, kSize, kRow, kCol, kDegrees);

    // Edge operators on the scene.
    auto scene = lvxtest::RenderScene(kSize, kSize, kRow, kCol, kDegrees * kPi / 180, 128, 1.0, true);
    const cv::Mat sceneMat = MatOf(*scene);
    {
        lvx::FloatGrid A(kSize, kSize), gx(kSize, kSize), gy(kSize, kSize);
        const double lumivex = MedianMs(9, [&] {
            lvx::sobel_gradient(scene.get(), 0, 0, kSize - 1, kSize - 1, A.Rows(), gx.Rows(), gy.Rows());
        });
        cv::Mat dx, dy, mag;
        const double opencv = MedianMs(9, [&] {
            cv::Sobel(sceneMat, dx, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
            cv::Sobel(sceneMat, dy, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
            cv::magnitude(dx, dy, mag);
        });
        std::printf("Sobel gradient with magnitude: lumivex %.2f ms, cv::Sobel x2 + magnitude %.2f ms, ratio %.2f\n",
                    lumivex, opencv, lumivex / opencv);
        lvx::ByteGrid edges(kSize, kSize);
        const double thin = MedianMs(5, [&] {
            lvx::sobel_gradient(scene.get(), 0, 0, kSize - 1, kSize - 1, A.Rows(), gx.Rows(), gy.Rows());
            float high = 0, low = 0;
            lvx::edge_threshold_rect(A.Rows(), kSize, kSize, 0.4f, edges.Rows(), &high, &low);
            lvx::edge_nonmax_suppress(kSize, kSize, edges.Rows(), A.Rows(), gx.Rows(), gy.Rows());
            lvx::edge_thin(edges.Rows(), kSize, kSize, A.Rows());
        });
        cv::Mat canny;
        const double cvCanny = MedianMs(5, [&] { cv::Canny(sceneMat, canny, 200, 400); });
        std::printf("Thin edges (Sobel, threshold, suppression, thinning): lumivex %.2f ms, cv::Canny %.2f ms, "
                    "ratio %.2f\n", thin, cvCanny, thin / cvCanny);
    }

    cv::Mat canvas = sceneMat.clone();
    for (int size : {64, 128}) {
        auto templ = lvxtest::TemplateImage(size * 2, size, size / 2, size, true);
        auto sized = lvxtest::RenderScene(kSize, kSize, kRow, kCol, kDegrees * kPi / 180, size, 1.0, true);
        const cv::Mat sizedMat = MatOf(*sized);
        std::printf("NCC, template %d:\n", size);
        CExtNCCMode* model = nullptr;
        const double build = MedianMs(1, [&] { create_ncc_model(templ.get(), &model, 0, -180, 180); });
        std::unique_ptr<CExtNCCMode> ncc(model);
        int top = 0;
        ncc->GetNumLevels(&top);
        std::printf("  model build %.1f ms, levels 0..%d\n", build, top);
        // The side samples lie 8 level pixels from the edges: the top level searched keeps templates of 32 pixels.
        const int levels = std::min(top, size >= 128 ? 2 : 1);
        Pose found;
        const double lumivex = MedianMs(3, [&] {
            double r = 0, c = 0, a = 0, s = 0;
            int count = 1;
            find_NCC_model(sized.get(), ncc.get(), levels, &r, &c, &a, &s, &count, 0, 0, 0, nullptr);
            found = {r, c, a, s};
        });
        Report("lumivex find_NCC_model", found, lumivex);
        const cv::Mat templMat = MatOf(*templ)(cv::Rect(size / 2, size / 2, size + 1, size + 1)).clone();
        const COpenCvPyramidMatcher matcher(templMat, levels, 100.0 / size);
        Pose anchor;
        const double opencv = MedianMs(3, [&] { anchor = matcher.Find(sizedMat); });
        Report("cv::matchTemplate pyramid", anchor, opencv);
        std::printf("  ratio lumivex / OpenCV %.2f\n", lumivex / opencv);
        if (size == 128)
            DrawPose(canvas, found, size, 255);
    }

    {
        std::printf("Shape model, template 128, sub-pixel 2:\n");
        auto templ = lvxtest::TemplateImage(256, 128, 64, 128, true);
        CExtShapeMode* model = nullptr;
        const double build = MedianMs(1, [&] {
            create_scaled_shape_model(templ.get(), &model, 0, -180, 180, 1, 1, 0, 0, 1);
        });
        std::unique_ptr<CExtShapeMode> shape(model);
        int top = 0;
        shape->GetNumLevels(&top);
        std::printf("  model build %.1f ms, levels 0..%d\n", build, top);
        Pose found;
        const double lumivex = MedianMs(5, [&] {
            double r = 0, c = 0, a = 0, s = 0, q = 0;
            find_scaled_shape_model(scene.get(), shape.get(), 9, &r, &c, &a, &s, &q, 0.6, 0, 2);
            found = {r, c, a, q};
        });
        Report("lumivex find_scaled_shape_model", found, lumivex);
        std::printf("  cv::linemod: not built (opencv_contrib rgbd module not installed); published figures "
                    "~60 ms response maps + ~7 ms for 360 templates\n");
        DrawPose(canvas, found, 128, 0);
    }

    std::unique_ptr<CImg> out(create_image(nullptr));
    out->CreateFromGrayBuffer(canvas.data, canvas.rows, canvas.cols);
    const std::string path = folder + "/match_scene.bmp";
    std::printf("scene with the found poses (NCC white, shape black): %s %s\n", path.c_str(),
                out->WriteBmp(path.c_str()) ? "written" : "NOT written");
    return 0;
}
