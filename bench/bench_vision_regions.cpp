// Region operators of liblumivex against OpenCV on the same 1024 x 1024 images, both single-threaded:
// threshold + connection, opening with a disc of radius 5, fill_up and a 15 x 15 box mean.
// Usage: bench_vision_regions [output folder]  (writes components.bmp and opened.bmp there, default ".")
#include "lumivex.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 1024;
constexpr int kShapes = 300;
// Odd, so times.size() / 2 in MedianMs is the true middle: with 15 sorted times, index 7.
constexpr int kRepeats = 15;

// Median wall time of kRepeats runs, in milliseconds.
double MedianMs(const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < kRepeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // The median ignores a slow first run or a stray stall, which a mean would absorb.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Grey image of 300 filled circles, ellipses and rectangles (value ~200) on a dark background (~40);
// with noise, 2% of the pixels are flipped to the other level.
cv::Mat MakeScene(bool noise)
{
    // The fixed seed gives the same pixels every run. Both scenes draw the same shapes, since the
    // noise draws come only after the shape loop.
    std::mt19937 random(2024);
    cv::Mat image(kSize, kSize, CV_8U, cv::Scalar(40));
    for (int i = 0; i < kShapes; ++i) {
        const cv::Point c(static_cast<int>(random() % kSize), static_cast<int>(random() % kSize));
        const int a = 6 + static_cast<int>(random() % 22);
        const int b = 6 + static_cast<int>(random() % 22);
        switch (i % 3) {
        case 0:
            cv::circle(image, c, a, 200, cv::FILLED);
            break;
        case 1:
            cv::ellipse(image, c, cv::Size(a, b), static_cast<double>(random() % 180), 0, 360, 200, cv::FILLED);
            break;
        default:
            cv::rectangle(image, cv::Rect(c.x, c.y, 2 * a, b), 200, cv::FILLED);
        }
        // Holes in some shapes, for fill_up.
        if (i % 4 == 0)
            cv::circle(image, c, a / 3, 40, cv::FILLED);
    }
    // The ±15 jitter comes after any flip. 200 + 15 and 40 - 15 stay within 0..255, so the cast
    // never wraps, and both levels stay on their own side of 128.
    std::uniform_int_distribution<int> jitter(-15, 15);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            unsigned char& p = image.at<unsigned char>(y, x);
            // One pixel in 50 (the 2%) swaps levels, chosen by which side of 128 it is on.
            if (noise && random() % 50 == 0)
                p = p > 128 ? 40 : 200;
            p = static_cast<unsigned char>(p + jitter(random));
        }
    return image;
}

cv::Mat Disc(int r)
{
    // Sets the pixels within Euclidean distance r of the centre. For r = 5 this is 11 × 11, with
    // zero corners at about 7.07.
    cv::Mat k = cv::Mat::zeros(2 * r + 1, 2 * r + 1, CV_8U);
    for (int i = 0; i <= 2 * r; ++i)
        for (int j = 0; j <= 2 * r; ++j)
            if (std::sqrt(static_cast<double>((j - r) * (j - r) + (i - r) * (i - r))) <= r)
                k.at<unsigned char>(i, j) = 1;
    return k;
}

cv::Mat MaskOf(const CExtRegion& region)
{
    cv::Mat mask = cv::Mat::zeros(kSize, kSize, CV_8U);
    const Hrlregion* record = region.GetRL();
    // Each run covers columns first..last inclusive on one row, hence last + 1 for colRange's
    // exclusive end. A null record leaves the mask empty.
    for (int i = 0; record && i < record->run_count; ++i) {
        const RegionRun& r = record->runs[i];
        mask.row(r.row).colRange(r.first, r.last + 1).setTo(1);
    }
    return mask;
}

void Report(const char* what, double ours, double theirs, const char* goal)
{
    std::printf("%-34s lumivex %8.3f ms   OpenCV %8.3f ms   ratio %5.2fx   %s\n", what, ours, theirs,
                ours / theirs, goal);
}

void WriteGrey(const cv::Mat& grey, const std::string& path)
{
    std::unique_ptr<CImg> image(create_image(nullptr));
    image->CreateFromGrayBuffer(grey.data, grey.rows, grey.cols);
    std::printf("  wrote %s: %s\n", path.c_str(), image->WriteBmp(path.c_str()) ? "ok" : "FAILED");
}

void RunScene(const char* name, bool noise, const std::string& folder)
{
    std::printf("\n%s (1024 x 1024, %d shapes%s)\n", name, kShapes, noise ? ", 2% flipped pixels" : "");
    const cv::Mat scene = MakeScene(noise);
    std::unique_ptr<CImg> image(create_image(nullptr));
    image->CreateFromGrayBuffer(scene.data, kSize, kSize);
    const CExtRegion all(CRectangle1(0, 0, kSize - 1, kSize - 1));

    // threshold + connection vs threshold + connectedComponentsWithStats (4-connected).
    int ourCount = 0;
    // The timed work covers thresholding, labelling and freeing the thresholded region. components
    // is rebuilt each run.
    const double tOurs = MedianMs([&] {
        CExtRegion* region = nullptr;
        threshold(image.get(), &all, &region, 128, 255);
        CExtRegionArray components;
        connection(region, &components, &ourCount);
        delete region;
    });
    int theirCount = 0;
    const double tTheirs = MedianMs([&] {
        cv::Mat binary, labels, stats, centroids;
        // cv::threshold keeps values greater than 127, that is 128 and up.
        cv::threshold(scene, binary, 127, 255, cv::THRESH_BINARY);
        // Minus one because the background is counted as label 0.
        theirCount = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 4, CV_32S) - 1;
    });
    Report("threshold + connection", tOurs, tTheirs, noise ? "(report)" : "(goal <= 1.0x)");
    std::printf("  components: lumivex %d, OpenCV %d\n", ourCount, theirCount);

    CExtRegion* region = nullptr;
    threshold(image.get(), &all, &region, 128, 255);
    // The mask is built once from the same thresholded region, so the OpenCV side of each
    // remaining test starts from the region's pixels.
    const cv::Mat mask = MaskOf(*region);

    // opening_circle radius 5 vs morphologyEx with the same disc.
    const cv::Mat disc = Disc(5);
    CExtRegion* opened = nullptr;
    const double oOurs = MedianMs([&] {
        // Frees the previous run's result, so only the last opening is kept. The first pass
        // deletes null, which does nothing.
        delete opened;
        opening_circle(region, &opened, 5);
    });
    cv::Mat cvOpened;
    const double oTheirs = MedianMs([&] {
        // A constant 0 border counts outside pixels as background during erosion.
        cv::morphologyEx(mask, cvOpened, cv::MORPH_OPEN, disc, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                         cv::Scalar(0));
    });
    Report("opening_circle r 5", oOurs, oTheirs, noise ? "(report)" : "(goal <= 1.0x)");
    // countNonZero of the != mask is the number of pixels that differ.
    std::printf("  opened pixels equal: %s\n", cv::countNonZero(MaskOf(*opened) != cvOpened) == 0 ? "yes" : "NO");

    // fill_up vs flood fill of the background from outside, inverted and added.
    CExtRegion* filled = nullptr;
    const double fOurs = MedianMs([&] {
        delete filled;
        fill_up(region, &filled);
    });
    cv::Mat cvFilled;
    const double fTheirs = MedianMs([&] {
        cv::Mat padded;
        // The one-pixel zero border joins all the background around the image. A flood from (0,0)
        // therefore reaches every background pixel not enclosed by a shape, and whatever stays
        // unequal to 2 is shape or hole.
        cv::copyMakeBorder(mask, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
        // Zero tolerances fill only pixels equal to the seed's 0, with 4-connectivity.
        cv::floodFill(padded, cv::Point(0, 0), cv::Scalar(2), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
        cvFilled = padded(cv::Rect(1, 1, kSize, kSize)) != 2;
    });
    Report("fill_up", fOurs, fTheirs, noise ? "(report)" : "(goal <= 1.5x)");
    int filledPixels = 0, row = 0, col = 0;
    area_center(filled, &filledPixels, &row, &col);
    std::printf("  filled pixels: lumivex %d, OpenCV %d (OpenCV fills the whole image's holes, lumivex the "
                "region's box: equal when the region reaches the image border)\n",
                filledPixels, cv::countNonZero(cvFilled));

    // mean_image 15 x 15 vs blur 15 x 15.
    std::unique_ptr<CImg> work(create_image(image.get()));
    // The filter writes into work, which is created from image once, outside the timed runs.
    const double mOurs = MedianMs([&] { mean_image(work.get(), 0, 0, kSize, kSize, 15, 15); });
    cv::Mat blurred;
    const double mTheirs = MedianMs([&] { cv::blur(scene, blurred, cv::Size(15, 15)); });
    Report("mean_image 15 x 15", mOurs, mTheirs, noise ? "(report)" : "(goal <= 1.5x)");

    if (!noise) {
        // The components as grey levels (1 .. 255 repeating) and the opened region, for an image viewer.
        CExtRegionArray components;
        int count = 0;
        connection(region, &components, &count);
        cv::Mat labels = cv::Mat::zeros(kSize, kSize, CV_8U);
        // Levels run 55..254. For example, i = 0, 1, 2, 3 gives 55, 122, 189, 56. Because 67 and
        // 200 share no factor, 200 consecutive components get distinct levels.
        for (int i = 0; i < count; ++i)
            labels.setTo(static_cast<unsigned char>(55 + (i * 67) % 200), MaskOf(*components.GetRegion(i)));
        WriteGrey(labels, folder + "/components.bmp");
        // The opened mask holds 0 and 1, so times 255 makes it black and white.
        WriteGrey(MaskOf(*opened) * 255, folder + "/opened.bmp");
    }
    // Freed only here, since the images above still read these regions.
    delete region;
    delete opened;
    delete filled;
}

}  // namespace

int main(int argc, char** argv)
{
    // Limits OpenCV to one thread, so both sides are timed single-threaded.
    cv::setNumThreads(1);
    const std::string folder = argc > 1 ? argv[1] : ".";
    std::printf("lumivex vs OpenCV %s, single-threaded, median of %d runs\n", CV_VERSION, kRepeats);
    RunScene("Shapes", false, folder);
    RunScene("Shapes with noise", true, folder);
    return 0;
}
