#pragma once
// Shared by the benchmarks that time the vision library beside OpenCV: the median of repeated timings and an
// OpenCV copy of an 8-bit grey image.
#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

inline double MedianMs(int repeats, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Image: the vision library's CImg (GetWidth, GetHeight, GetRowPtr), one byte a pixel.
template <class Image>
cv::Mat MatOf(const Image& image)
{
    cv::Mat m(image.GetHeight(), image.GetWidth(), CV_8U);
    for (int y = 0; y < m.rows; ++y)
        std::copy(image.GetRowPtr(y), image.GetRowPtr(y) + m.cols, m.ptr(y));
    return m;
}
