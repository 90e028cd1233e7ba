/*
 * Reads a 16 x 16 matrix code from an image file into 32 bytes, and draws laser-on runs into a
 * grayscale PNG. ReadCodeModules converts the image to grayscale, lets DarkBox find the box around
 * its dark pixels, and samples each module at its centre inside that box. TraceBounds gives a
 * millimetre window around every run point plus a margin. WriteTracePng maps that window to pixels
 * and flips y so that it grows upwards. The two paths share only the constants of the anonymous
 * namespace.
 */
#include "scan_engine/tools/traceimage.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kModules = 16;
// Gray levels 0..127 count as dark and 128..255 as light.
constexpr int kDarkBelow = 128;
// Upper bound, in pixels, on either side of the written PNG.
constexpr double kLargestImageSide = 20000;

bool IsDark(const QImage& gray, int x, int y) { return qGray(gray.pixel(x, y)) < kDarkBelow; }

// The box of the dark pixels; false when there are none.
bool DarkBox(const QImage& gray, QRect& box)
{
    // The box starts empty, with left past the right edge and right at -1, so right stays negative
    // only when no pixel is dark.
    int left = gray.width(), right = -1, top = gray.height(), bottom = -1;
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            if (IsDark(gray, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return false;
    // A QRect built from two corners includes both of them, so dark pixels at x 10..41 give a
    // width of 32.
    box = QRect(QPoint(left, top), QPoint(right, bottom));
    return true;
}
}  // namespace

bool ReadCodeModules(const std::string& path, std::array<uint8_t, 32>& bytes, std::string& error)
{
    QImage image;
    if (!image.load(QString::fromStdString(path))) {
        error = path + ": not a readable image";
        return false;
    }
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QRect box;
    // A side shorter than 16 pixels could not give each module a pixel of its own.
    if (!DarkBox(gray, box) || box.width() < kModules || box.height() < kModules) {
        error = path + ": no matrix code in the image";
        return false;
    }
    // Example: a box 160 pixels wide gives 10 pixels per module, and column 3 is sampled at x =
    // left + int(3.5 * 10) = left + 35.
    double moduleW = box.width() / double(kModules), moduleH = box.height() / double(kModules);
    auto dark = [&](int row, int column) {
        return IsDark(gray, box.left() + static_cast<int>((column + 0.5) * moduleW),
                      box.top() + static_cast<int>((row + 0.5) * moduleH));
    };
    bytes.fill(0);
    bool bFinder = true;
    for (int r = 0; r < kModules; ++r)
        for (int c = 0; c < kModules; ++c) {
            bool bDark = dark(r, c);
            if (bDark)
                bytes[2 * r + c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
            // One light module in the left column or the bottom row rejects the image.
            if ((c == 0 || r == kModules - 1) && !bDark)
                bFinder = false;
        }
    if (!bFinder) {
        error = path + ": not a 16 x 16 matrix code (its left and bottom edges are not solid)";
        return false;
    }
    return true;
}

CTraceWindow TraceBounds(const std::vector<CLaserRun>& runs, double dacPerMm, double marginMm)
{
    // The box starts inverted, with the minimum at the largest double, so x1 < x0 afterwards means
    // there were no points.
    double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const CLaserRun& run : runs)
        for (const CSpotPoint& p : run) {
            x0 = std::min(x0, double(p.x));
            x1 = std::max(x1, double(p.x));
            y0 = std::min(y0, double(p.y));
            y1 = std::max(y1, double(p.y));
        }
    if (x1 < x0)
        return {-marginMm, -marginMm, marginMm, marginMm};
    // Example: x from 280 to 2800 counts at 280 per mm with a 1 mm margin gives x0 = 0 and x1 = 11
    // mm.
    return {x0 / dacPerMm - marginMm, y0 / dacPerMm - marginMm, x1 / dacPerMm + marginMm, y1 / dacPerMm + marginMm};
}

bool WriteTracePng(const std::vector<CLaserRun>& runs, const CTraceWindow& window, const CTraceImageSettings& settings,
                   const std::string& path, std::string& error)
{
    double width = std::ceil((window.x1 - window.x0) * settings.m_PixelsPerMm);
    double height = std::ceil((window.y1 - window.y0) * settings.m_PixelsPerMm);
    // The test is written as a negated conjunction, so a NaN width or height also fails.
    if (!(width >= 1 && height >= 1 && width <= kLargestImageSide && height <= kLargestImageSide)) {
        error = "the image would be " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return false;
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        // The painter lives in its own block, so it is destroyed before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The pen width in pixels is the spot size, but at least 1: 0.15 mm at 10 px/mm gives 1.5
        // px.
        QPen pen(Qt::black, std::max(1.0, settings.m_SpotMm * settings.m_PixelsPerMm));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        // k converts DAC counts straight to pixels.
        double k = settings.m_PixelsPerMm / settings.m_DacPerMm;
        auto toPixel = [&](const CSpotPoint& p) {
            // x is shifted so that window.x0 lands on pixel column 0. y is measured down from
            // window.y1, so a larger y sits higher in the image.
            return QPointF(p.x * k - window.x0 * settings.m_PixelsPerMm, (window.y1 * settings.m_PixelsPerMm) - p.y * k);
        };
        QPolygonF line;
        for (const CLaserRun& run : runs) {
            line.clear();
            for (const CSpotPoint& p : run)
                line << toPixel(p);
            // A run of one point is drawn as a dot with the round-capped pen.
            if (line.size() == 1)
                painter.drawPoint(line.front());
            else
                painter.drawPolyline(line);
        }
    }
    if (!image.save(QString::fromStdString(path), "PNG")) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}
