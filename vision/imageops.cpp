#include "imageops.h"

#include "bmpimg.h"
#include "lvxmath.h"
#include "runlist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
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
    if (!a || !b || !out)
        return 0;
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

// floor(total / area) for every total of one row. Single precision is exact while area <= 8192: the fractional
// part of (total + 0.5) / area stays at least 0.5 / area away from a whole number, more than the rounding error.
void DivideRow(const int32_t* __restrict__ totals, unsigned char* __restrict__ out, int width, int area)
{
    if (area <= 8192) {
        const float inverse = 1.0f / static_cast<float>(area);
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<unsigned char>(static_cast<int>((static_cast<float>(totals[x]) + 0.5f) * inverse));
        return;
    }
    for (int x = 0; x < width; ++x)
        out[x] = static_cast<unsigned char>(totals[x] / area);
}

// Column sums of a row laid out with their reflections, and their window sums of 2 hw + 1 columns as mean_image
// defines (requires width >= 2 hw + 1). Four running sums over the four quarters of the row advance side by side,
// so that the additions do not wait on each other.
class CWindowSums {
public:
    CWindowSums(int width, int hw) : m_Width(width), m_Hw(hw), m_Extended(static_cast<size_t>(width + 2 * hw) + 1) {}

    // The column sums themselves: width values, kept by the caller between rows.
    int32_t* Columns() { return m_Extended.data() + 1 + m_Hw; }

    void Compute(int32_t* totals)
    {
        // e[k + 1] holds the column at k - hw, so that e[x] is the one leaving the window of x.
        int32_t* e = m_Extended.data();
        const int32_t* column = Columns();
        e[0] = 0;
        for (int j = 0; j < m_Hw; ++j)
            e[1 + j] = column[m_Hw - j];
        for (int j = 0; j < m_Hw; ++j)
            e[1 + m_Hw + m_Width + j] = column[m_Width - 1 - j];
        const int span = 2 * m_Hw + 1;
        const int part = (m_Width + 3) / 4;
        const int lastPart = m_Width - 3 * part;  // 1 .. part: the width is at least 2 hw + 1 >= 1
        if (lastPart <= 0) {
            RunningSums(e, totals, 0, m_Width, span);
            return;
        }
        int32_t w0 = Initial(e, 0, span), w1 = Initial(e, part, span), w2 = Initial(e, 2 * part, span),
                w3 = Initial(e, 3 * part, span);
        int32_t* __restrict__ t = totals;
        t[0] = w0, t[part] = w1, t[2 * part] = w2, t[3 * part] = w3;
        for (int i = 1; i < lastPart; ++i) {
            const int x0 = i, x1 = part + i, x2 = 2 * part + i, x3 = 3 * part + i;
            w0 += e[x0 + span] - e[x0];
            w1 += e[x1 + span] - e[x1];
            w2 += e[x2 + span] - e[x2];
            w3 += e[x3 + span] - e[x3];
            t[x0] = w0, t[x1] = w1, t[x2] = w2, t[x3] = w3;
        }
        for (int i = std::max(lastPart, 1); i < part; ++i) {
            const int x0 = i, x1 = part + i, x2 = 2 * part + i;
            w0 += e[x0 + span] - e[x0];
            w1 += e[x1 + span] - e[x1];
            w2 += e[x2 + span] - e[x2];
            t[x0] = w0, t[x1] = w1, t[x2] = w2;
        }
    }

private:
    // The window sum at x from the reflected row e (e[j + 1] is the column at j - hw).
    static int32_t Initial(const int32_t* e, int x, int span)
    {
        int32_t w = 0;
        for (int k = 1; k <= span; ++k)
            w += e[x + k];
        return w;
    }

    static void RunningSums(const int32_t* e, int32_t* totals, int from, int to, int span)
    {
        int32_t w = Initial(e, from, span);
        totals[from] = w;
        for (int x = from + 1; x < to; ++x) {
            w += e[x + span] - e[x];
            totals[x] = w;
        }
    }

    int m_Width;
    int m_Hw;
    std::vector<int32_t> m_Extended;
};

// Box mean of a height x width block in place (row pointers, first column col0), with the reflections of
// mean_image: column sums run down the rows, window sums along each row.
void BoxMean(unsigned char* const* rows, int col0, int width, int height, int hw, int hh)
{
    std::unique_ptr<unsigned char[]> source(new unsigned char[static_cast<size_t>(width) * height]);
    for (int y = 0; y < height; ++y)
        std::memcpy(source.get() + static_cast<size_t>(y) * width, rows[y] + col0, static_cast<size_t>(width));
    auto sourceRow = [&](int y) { return source.get() + static_cast<size_t>(Reflect(y, height)) * width; };

    CWindowSums window(width, hw);
    int32_t* column = window.Columns();
    for (int d = -hh; d <= hh; ++d) {
        const unsigned char* p = sourceRow(d);
        for (int x = 0; x < width; ++x)
            column[x] += p[x];
    }
    const int area = (2 * hw + 1) * (2 * hh + 1);
    std::vector<int32_t> totals(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        window.Compute(totals.data());
        DivideRow(totals.data(), rows[y] + col0, width, area);
        if (y + 1 < height) {
            const unsigned char* __restrict__ add = sourceRow(y + 1 + hh);
            const unsigned char* __restrict__ sub = sourceRow(y - hh);
            int32_t* __restrict__ col = column;
            for (int x = 0; x < width; ++x)
                col[x] += static_cast<int32_t>(add[x]) - sub[x];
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
    if (!image || image->GetBitCount() != 24 || !first || !second || !third)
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
    if (!image || !topLeft || !bottomRight || !out)
        return 0;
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
