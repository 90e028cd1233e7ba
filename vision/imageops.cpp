#include "imageops.h"

#include "bmpimg.h"
#include "lvxmath.h"
#include "runlist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Byte x of image row y, or 0 outside the image's rows.
unsigned char PixelAt(const CImg* image, int x, int y)
{
    const unsigned char* row = image->GetRowPtr(y);
    if (!row || x < 0 || x >= image->GetStride())
        return 0;
    return row[x];
}

// True when every pixel x < width of a row is a byte inside it (not so for 1-bit images).
bool HasBytePixels(const CImg* image)
{
    return image && image->GetInfoHeader() && image->GetStride() >= image->GetWidth();
}

// Marks with bit the pixels of the domain's runs inside a width x height mask.
void MarkDomain(const RegionRun* runs, int count, int width, int height, unsigned char bit,
                std::vector<unsigned char>& mask)
{
    for (int i = 0; i < count; ++i) {
        const RegionRun& r = runs[i];
        if (r.row < 0 || r.row >= height)
            continue;
        const int from = std::max<int>(r.first, 0);
        const int to = std::min<int>(r.last, width - 1);
        for (int x = from; x <= to; ++x)
            mask[static_cast<size_t>(r.row) * width + x] |= bit;
    }
}

// Which output pixels the domains of a and b choose: 1 chosen, 0 not.
std::vector<unsigned char> ChosenPixels(const CImg* a, const CImg* b, int width, int height)
{
    RegionRun* runsA = nullptr;
    RegionRun* runsB = nullptr;
    int countA = 0;
    int countB = 0;
    a->GetDomain(&runsA, &countA);
    b->GetDomain(&runsB, &countB);
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!runsA && !runsB)
        return std::vector<unsigned char>(size, 1);
    std::vector<unsigned char> mask(size, 0);
    unsigned char wanted = 0;
    if (runsA) {
        MarkDomain(runsA, countA, width, height, 1, mask);
        wanted |= 1;
    }
    if (runsB) {
        MarkDomain(runsB, countB, width, height, 2, mask);
        wanted |= 2;
    }
    for (unsigned char& m : mask)
        m = m == wanted ? 1 : 0;
    return mask;
}

template <typename Combine>
int CombineImages(const CImg* a, const CImg* b, CImg** out, Combine combine)
{
    auto* result = new CBMPImg;
    *out = result;
    const int width = std::min(a->GetWidth(), b->GetWidth());
    const int height = std::min(a->GetHeight(), b->GetHeight());
    const std::vector<unsigned char> chosen = ChosenPixels(a, b, std::max(width, 0), std::max(height, 0));
    std::vector<unsigned char> values(chosen.size(), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            if (chosen[i])
                values[i] = combine(PixelAt(a, x, y), PixelAt(b, x, y));
        }
    result->CreateFromGrayBuffer(values.data(), height, width);
    return 1;
}

unsigned char Saturate(double v)
{
    if (!(v > 0))
        return 0;
    return v > 255 ? 255 : static_cast<unsigned char>(v);
}

// Index of the reflected position k in 0 .. n - 1: before the start without repeating element 0, after the end
// repeating element n - 1.
int Reflect(int k, int n)
{
    if (k < 0)
        return -k;
    if (k >= n)
        return 2 * n - 1 - k;
    return k;
}

// Box mean of a height x width block in place (strides in bytes), with the reflections of mean_image.
void BoxMean(unsigned char* const* rows, int col0, int width, int height, int hw, int hh)
{
    std::vector<unsigned char> source(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(source.data() + static_cast<size_t>(y) * width, rows[y] + col0, static_cast<size_t>(width));
    auto sourceRow = [&](int y) { return source.data() + static_cast<size_t>(Reflect(y, height)) * width; };

    std::vector<uint32_t> column(static_cast<size_t>(width), 0);
    for (int d = -hh; d <= hh; ++d) {
        const unsigned char* p = sourceRow(d);
        for (int x = 0; x < width; ++x)
            column[static_cast<size_t>(x)] += p[x];
    }
    const int span = 2 * hw + 1;
    const double inverse = 1.0 / (static_cast<double>(span) * (2 * hh + 1));
    std::vector<uint32_t> prefix(static_cast<size_t>(width + 2 * hw) + 1, 0);
    for (int y = 0; y < height; ++y) {
        // Window sums along the row by differences of prefix sums (exact in wrap-around arithmetic).
        uint32_t sum = 0;
        for (int j = 0; j < width + 2 * hw; ++j) {
            sum += column[static_cast<size_t>(Reflect(j - hw, width))];
            prefix[static_cast<size_t>(j) + 1] = sum;
        }
        unsigned char* out = rows[y] + col0;
        for (int x = 0; x < width; ++x) {
            const uint32_t total = prefix[static_cast<size_t>(x + span)] - prefix[static_cast<size_t>(x)];
            // The small offset keeps exact multiples exact; it is far below 1 / (mask area).
            out[x] = static_cast<unsigned char>(static_cast<int>(total * inverse + 1e-9));
        }
        if (y + 1 < height) {
            const unsigned char* add = sourceRow(y + 1 + hh);
            const unsigned char* sub = sourceRow(y - hh);
            for (int x = 0; x < width; ++x)
                column[static_cast<size_t>(x)] += static_cast<uint32_t>(add[x]) - sub[x];
        }
    }
}

std::vector<unsigned char*> RowPointers(const CImg* image, int row0, int rows)
{
    std::vector<unsigned char*> pointers(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        pointers[static_cast<size_t>(i)] = image->GetRowPtr(row0 + i);
    return pointers;
}

}  // namespace

extern "C" {

CImg* create_image(const CImg* source)
{
    auto* image = new CBMPImg;
    if (source)
        image->CopyFrom(*source);
    return image;
}

CImg* create_gray_image(const CImg* source)
{
    auto* image = new CBMPImg;
    image->CreateGrayFrom(source);
    return image;
}

int decompose3(const CImg* image, CImg** first, CImg** second, CImg** third)
{
    if (!image || image->GetBitCount() != 24)
        return 0;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const size_t size = static_cast<size_t>(width) * height;
    std::vector<unsigned char> planes[3];
    for (auto& plane : planes)
        plane.resize(size);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = image->GetRowPtr(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                planes[c][static_cast<size_t>(y) * width + x] = row[3 * x + c];
    }
    CImg** outputs[3] = {first, second, third};
    for (int c = 0; c < 3; ++c) {
        auto* plane = new CBMPImg;
        plane->CreateFromGrayBuffer(planes[c].data(), height, width);
        *outputs[c] = plane;
    }
    return 1;
}

int abs_diff_image(const CImg* a, const CImg* b, CImg** out)
{
    return CombineImages(a, b, out, [](int va, int vb) { return static_cast<unsigned char>(std::abs(va - vb)); });
}

int sub_image(const CImg* a, const CImg* b, CImg** out, float mult, float add)
{
    return CombineImages(a, b, out, [mult, add](int va, int vb) {
        const float v = static_cast<float>(va - vb) * mult + add;
        return Saturate(std::trunc(v));
    });
}

int extract_image(const CImg* image, const CPoint2D* topLeft, const CPoint2D* bottomRight, CImg** out)
{
    const int64_t width = static_cast<int64_t>(bottomRight->X()) - topLeft->X();
    const int64_t height = static_cast<int64_t>(bottomRight->Y()) - topLeft->Y();
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
        return 0;
    auto* result = new CBMPImg;
    result->Allocate(static_cast<int>(height), static_cast<int>(width), 8);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = result->GetRowPtr(y);
        for (int x = 0; x < width; ++x)
            row[x] = PixelAt(image, topLeft->X() + x, topLeft->Y() + y);
    }
    *out = result;
    return 1;
}

int mean_image(CImg* image, int col0, int row0, int col1, int row1, unsigned char maskWidth, unsigned char maskHeight)
{
    if (!HasBytePixels(image))
        return 0;
    col0 = std::max(col0, 0);
    row0 = std::max(row0, 0);
    col1 = std::min(col1, image->GetWidth() - 1);
    row1 = std::min(row1, image->GetHeight() - 1);
    const int64_t width = static_cast<int64_t>(col1) - col0;
    const int64_t height = static_cast<int64_t>(row1) - row0;
    if (!(maskHeight < height && maskWidth < width && maskHeight > 1 && maskWidth > 1))
        return 0;
    const std::vector<unsigned char*> rows = RowPointers(image, row0, static_cast<int>(height));
    BoxMean(rows.data(), col0, static_cast<int>(width), static_cast<int>(height), maskWidth / 2, maskHeight / 2);
    return 1;
}

int scale_image(CImg* image, int col0, int row0, int col1, int row1, double mult, double add)
{
    if (!HasBytePixels(image) || !(std::fabs(mult) <= 255) || !(std::fabs(add) <= 255) || col0 < 0 || row0 < 0 ||
        col1 > image->GetWidth() || row1 > image->GetHeight())
        return 0;
    for (int y = row0; y < row1; ++y) {
        unsigned char* row = image->GetRowPtr(y);
        for (int x = col0; x < col1; ++x)
            row[x] = Saturate(row[x] * mult + add);
    }
    return 1;
}

int emphasize(CImg* image, int col0, int row0, int col1, int row1, int maskWidth, int maskHeight, double factor)
{
    if (!HasBytePixels(image))
        return 0;
    // The rectangle's pixels inside the image, before filtering.
    const int x0 = std::max(col0, 0);
    const int y0 = std::max(row0, 0);
    const int x1 = std::min(col1, image->GetWidth());
    const int y1 = std::min(row1, image->GetHeight());
    const int width = std::max(x1 - x0, 0);
    const int height = std::max(y1 - y0, 0);
    std::vector<unsigned char> before(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(before.data() + static_cast<size_t>(y) * width, image->GetRowPtr(y0 + y) + x0,
                    static_cast<size_t>(width));
    if (!mean_image(image, col0, row0, col1, row1, static_cast<unsigned char>(maskWidth),
                    static_cast<unsigned char>(maskHeight)))
        return 0;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = image->GetRowPtr(y0 + y) + x0;
        const unsigned char* original = before.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const double o = original[x];
            row[x] = Saturate((o - row[x]) * factor + o);
        }
    }
    return 1;
}

int reduce_domain(CImg* image, const CExtRegion* region)
{
    int count = 0;
    const RegionRun* runs = lvx::RunsOf(region, count);
    if (!image || count == 0)
        return 0;
    return image->SetDomain(runs, count);
}

}  // extern "C"
