/*
 * Implements CExtRegion, a region held as a heap record of runs (row, first column, last column),
 * and CExtRegionArray, a growable array that owns region pointers. Union, difference and
 * intersection turn both operands into canonical runs with the lvx helpers, pass the result
 * through ClipAsGenerator and rebuild a record with the generator capacity. `and` and `add`
 * instead combine the raw run lists as stored. Every method that replaces the record builds the
 * new one before clearResource frees the old, so an operand may be the region itself. Records
 * serialise as header bytes followed by six little-endian bytes per run.
 */
#include "extregion.h"

#include "lestream.h"
#include "lvxmath.h"
#include "runlist.h"
#include "shapescan.h"

#include <algorithm>
#include <bit>
#include <cstring>

using lvx::Runs;

// saveToBuff and LoadFromBuff copy the header bytes raw, while the run values and the count go
// through little-endian readers and writers; both layouts agree only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "records are copied to buffers byte for byte");

// Frees the region's current record and takes record as it is, without copying it.
void CExtRegionAccess::Adopt(CExtRegion& region, Hrlregion* record)
{
    region.clearResource();
    region.m_pRecord = record;
}

namespace {

constexpr size_t kRecordSize = sizeof(Hrlregion);
// Header bytes before this offset are serialised verbatim; the run pointer and any bytes after it
// are written as zeros.
constexpr size_t kRunPointerOffset = offsetof(Hrlregion, runs);

// A record and runs copied from another record; a record without a run array keeps no runs.
Hrlregion* CopyRecord(const Hrlregion& source)
{
    auto* record = new Hrlregion;
    // This copies the source's run pointer too, and the next lines replace it with a fresh array.
    std::memcpy(static_cast<void*>(record), &source, kRecordSize);
    // A negative count or a null run array gives 0 runs, yet a zero-length array is still
    // allocated, so record->runs is never null.
    const int count = source.runs ? std::max(source.run_count, 0) : 0;
    record->runs = new RegionRun[static_cast<size_t>(count)];
    if (count > 0)
        std::memcpy(record->runs, source.runs, static_cast<size_t>(count) * sizeof(RegionRun));
    record->run_count = count;
    return record;
}

Hrlregion* RecordFromRuns(const Runs& runs, int capacity, bool withBox)
{
    return lvx::NewRecord(runs.data(), static_cast<int>(runs.size()), capacity, withBox);
}

}  // namespace

CExtRegion::CExtRegion() : m_pRecord(nullptr) {}

// Deep copy: the caller keeps ownership of record.
CExtRegion::CExtRegion(Hrlregion& record) : m_pRecord(CopyRecord(record)) {}

// A data array that yields no runs leaves the record null.
CExtRegion::CExtRegion(const int& col0, const int& row0, const unsigned char* data, const int& width,
                       const int& height)
    : m_pRecord(nullptr)
{
    generate_RLE_by_binArray(col0, row0, data, width, height);
}

// Deep copy; a null record stays null.
CExtRegion::CExtRegion(const CExtRegion& other) : m_pRecord(other.m_pRecord ? CopyRecord(*other.m_pRecord) : nullptr)
{
}

// One run per row from the top Y to the bottom Y, each spanning the X range, all clamped to int16.
// Example: top-left (2, 5), bottom-right (7, 6) gives {5, 2, 7} and {6, 2, 7}.
CExtRegion::CExtRegion(const CRectangle1& r) : m_pRecord(nullptr)
{
    Runs runs;
    const int from = std::max(r.topLeft().Y(), static_cast<int>(INT16_MIN));
    const int to = std::min(r.bottomRight().Y(), static_cast<int>(INT16_MAX));
    const int16_t first = lvx::ClampToInt16(r.topLeft().X());
    const int16_t last = lvx::ClampToInt16(r.bottomRight().X());
    for (int y = from; y <= to; ++y)
        runs.push_back(RegionRun{static_cast<int16_t>(y), first, last});
    // Bottom above top leaves the record null; a rectangle whose rows all lie outside the int16
    // range still gets a record with no runs.
    if (r.bottomRight().Y() >= r.topLeft().Y())
        m_pRecord = RecordFromRuns(runs, Hrlregion::kGeneratorCapacity, false);
}

CExtRegion::CExtRegion(const CRectangle2& r) : m_pRecord(nullptr)
{
    // The scan is given half of each truncated radius and supplies the row range and the span of
    // each row.
    const lvx::CRectangleScan scan(r.Center().X(), r.Center().Y(), r.Phi(), lvx::TruncToInt(r.Ra()) / 2,
                                   lvx::TruncToInt(r.Rb()) / 2);
    Runs runs;
    const int from = std::max(scan.TopRow(), static_cast<int>(INT16_MIN));
    const int to = std::min(scan.BottomRow(), static_cast<int>(INT16_MAX));
    for (int y = from; y <= to; ++y) {
        int64_t left = 0;
        int64_t right = 0;
        scan.RowSpan(y, left, right);
        runs.push_back(RegionRun{static_cast<int16_t>(y), lvx::ClampToInt16(left), lvx::ClampToInt16(right)});
    }
    // A record is built even when no row was scanned.
    m_pRecord = RecordFromRuns(runs, Hrlregion::kGeneratorCapacity, false);
}

CExtRegion::CExtRegion(const CEllipse& e) : m_pRecord(nullptr)
{
    const int ra = lvx::TruncToInt(e.Ra());
    const int rb = lvx::TruncToInt(e.Rb());
    const int64_t f = std::max(ra, rb);
    const int64_t cx = e.Center().X();
    const int64_t cy = e.Center().Y();
    // The ellipse is drawn into a grid of 2f x 2f at (cx - f, cy - f); runs keep non-negative int16 coordinates.
    const int64_t colMin = std::max<int64_t>(cx - f, 0);
    const int64_t colMax = std::min<int64_t>(cx + f - 1, INT16_MAX);
    const lvx::CEllipseScan scan(static_cast<double>(cx), e.Phi(), ra, rb);
    // Rows are limited to the scan's span, to the grid's -f..f-1 and to absolute rows
    // 0..INT16_MAX. Example: cy = 3, f = 10 starts at dy = -3, that is row 0.
    const int64_t dyFrom = std::max({scan.FirstDy(), -f, -cy});
    const int64_t dyTo = std::min({scan.LastDy(), f - 1, INT16_MAX - cy});
    Runs runs;
    for (int64_t dy = dyFrom; dy <= dyTo; ++dy) {
        int64_t first = 0;
        int64_t last = 0;
        // Rows the scan gives no span for are skipped.
        if (!scan.RowSpan(dy, first, last))
            continue;
        first = std::max(first, colMin);
        last = std::min(last, colMax);
        if (first <= last)
            runs.push_back(RegionRun{static_cast<int16_t>(cy + dy), static_cast<int16_t>(first),
                                     static_cast<int16_t>(last)});
    }
    // No record at all when no run survives clipping.
    if (!runs.empty())
        m_pRecord = RecordFromRuns(runs, Hrlregion::kGeneratorCapacity, true);
}

CExtRegion::~CExtRegion()
{
    clearResource();
}

// The copy is made before the old record is freed, so a failing copy leaves this region unchanged.
CExtRegion& CExtRegion::operator=(const CExtRegion& other)
{
    if (&other == this)
        return *this;
    Hrlregion* copy = other.m_pRecord ? CopyRecord(*other.m_pRecord) : nullptr;
    clearResource();
    m_pRecord = copy;
    return *this;
}

void CExtRegion::AddRgn(const CExtRegion& b)
{
    // b's runs are copied out before this record is freed, which lets b be this region.
    const Runs pixels = lvx::CanonicalRunsOf(&b);
    Runs merged = lvx::RunsUnion(lvx::CanonicalRunsOf(this), pixels);
    lvx::ClipAsGenerator(merged);
    clearResource();
    // An empty union leaves the record null rather than an empty record.
    if (!merged.empty())
        m_pRecord = RecordFromRuns(merged, Hrlregion::kGeneratorCapacity, true);
}

void CExtRegion::AddRgn(const CExtRegion& a, const CExtRegion& b)
{
    const CExtRegion second(b);  // b may be this region
    *this = a;
    AddRgn(second);
}

void CExtRegion::OmitRgn(const CExtRegion& b)
{
    // An empty region stays as it is; nothing can be removed from it.
    if (lvx::IsEmptyRegion(this))
        return;
    Runs rest = lvx::RunsDifference(lvx::CanonicalRunsOf(this), lvx::CanonicalRunsOf(&b));
    lvx::ClipAsGenerator(rest);
    clearResource();
    if (!rest.empty())
        m_pRecord = RecordFromRuns(rest, Hrlregion::kGeneratorCapacity, true);
}

void CExtRegion::OmitRgn(const CExtRegion& a, const CExtRegion& b)
{
    const CExtRegion second(b);  // b may be this region
    *this = a;
    OmitRgn(second);
}

void CExtRegion::IntersectionRgn(const CExtRegion& b)
{
    if (lvx::IsEmptyRegion(this))
        return;
    Runs common = lvx::RunsIntersection(lvx::CanonicalRunsOf(this), lvx::CanonicalRunsOf(&b));
    lvx::ClipAsGenerator(common);
    clearResource();
    if (!common.empty())
        m_pRecord = RecordFromRuns(common, Hrlregion::kGeneratorCapacity, true);
}

// Pairs each run of a with every run of b in the same row and keeps the overlap, without
// canonicalising; overlapping input runs can give overlapping output runs. Example: a {4, 0, 9}, b
// {4, 3, 5} and {4, 8, 12} give {4, 3, 5} and {4, 8, 9}.
void CExtRegion::and(const CExtRegion& a, const CExtRegion& b)
{
    int countA = 0;
    int countB = 0;
    const RegionRun* runsA = lvx::RunsOf(&a, countA);
    const RegionRun* runsB = lvx::RunsOf(&b, countB);
    // b's runs grouped by row, each row keeping b's order.
    std::vector<int> byRow(static_cast<size_t>(countB));
    for (int i = 0; i < countB; ++i)
        byRow[static_cast<size_t>(i)] = i;
    // The stable sort keeps b's own order inside a row and gives lower_bound below the ordering it
    // needs.
    std::stable_sort(byRow.begin(), byRow.end(), [&](int l, int r) { return runsB[l].row < runsB[r].row; });
    Runs out;
    for (int i = 0; i < countA; ++i) {
        const RegionRun& ra = runsA[i];
        auto it = std::lower_bound(byRow.begin(), byRow.end(), ra.row,
                                   [&](int k, int16_t row) { return runsB[k].row < row; });
        for (; it != byRow.end() && runsB[*it].row == ra.row; ++it) {
            const RegionRun& rb = runsB[*it];
            const int16_t first = std::max(ra.first, rb.first);
            const int16_t last = std::min(ra.last, rb.last);
            if (first <= last)
                out.push_back(RegionRun{ra.row, first, last});
        }
    }
    // Built with capacity 0 and before clearing, because runsA or runsB may point into this
    // region's own record.
    Hrlregion* record = RecordFromRuns(out, 0, false);
    clearResource();
    m_pRecord = record;
}

// Merges two run lists by row, expecting each to be ordered by row. On equal rows it takes one run
// from each, the smaller first column first, then advances both, so several runs in a row
// interleave pairwise. Overlapping runs are kept separate. Example: this {2, 5, 6}, b {2, 1, 3}
// gives {2, 1, 3}, {2, 5, 6}.
void CExtRegion::add(const CExtRegion& b)
{
    int countA = 0;
    int countB = 0;
    const RegionRun* runsA = lvx::RunsOf(this, countA);
    const RegionRun* runsB = lvx::RunsOf(&b, countB);
    Runs out;
    out.reserve(static_cast<size_t>(countA + countB));
    int i = 0;
    int j = 0;
    while (i < countA || j < countB) {
        if (j == countB) {
            out.push_back(runsA[i++]);
        } else if (i == countA) {
            out.push_back(runsB[j++]);
        } else if (runsA[i].row != runsB[j].row) {
            out.push_back(runsA[i].row < runsB[j].row ? runsA[i++] : runsB[j++]);
        } else {
            const bool bFirst = runsB[j].first <= runsA[i].first;
            out.push_back(bFirst ? runsB[j] : runsA[i]);
            out.push_back(bFirst ? runsA[i] : runsB[j]);
            ++i;
            ++j;
        }
    }
    Hrlregion* record = RecordFromRuns(out, countA + countB, false);
    clearResource();
    m_pRecord = record;
}

// Always returns 1, even when the union is empty and the record becomes null.
int CExtRegion::addBinArray(const int& col0, const int& row0, const unsigned char* data, const int& width,
                            const int& height)
{
    Runs merged = lvx::RunsUnion(lvx::CanonicalRunsOf(this), lvx::RunsFromBinArray(col0, row0, data, width, height));
    lvx::ClipAsGenerator(merged);
    clearResource();
    if (!merged.empty())
        m_pRecord = RecordFromRuns(merged, Hrlregion::kGeneratorCapacity, true);
    return 1;
}

int CExtRegion::delBinArray(const int& col0, const int& row0, const unsigned char* data, const int& width,
                            const int& height)
{
    // Returns 0 for an empty region and leaves it untouched; otherwise 1.
    if (lvx::IsEmptyRegion(this))
        return 0;
    Runs rest =
        lvx::RunsDifference(lvx::CanonicalRunsOf(this), lvx::RunsFromBinArray(col0, row0, data, width, height));
    lvx::ClipAsGenerator(rest);
    clearResource();
    if (!rest.empty())
        m_pRecord = RecordFromRuns(rest, Hrlregion::kGeneratorCapacity, true);
    return 1;
}

int CExtRegion::IntersectionBinArray(const int& col0, const int& row0, const unsigned char* data, const int& width,
                                     const int& height)
{
    // Returns 0 for an empty region and leaves it untouched; otherwise 1.
    if (lvx::IsEmptyRegion(this))
        return 0;
    Runs common =
        lvx::RunsIntersection(lvx::CanonicalRunsOf(this), lvx::RunsFromBinArray(col0, row0, data, width, height));
    lvx::ClipAsGenerator(common);
    clearResource();
    if (!common.empty())
        m_pRecord = RecordFromRuns(common, Hrlregion::kGeneratorCapacity, true);
    return 1;
}

// Buffer size is kRecordSize + 6 * count; for 3 runs that is kRecordSize + 18. The buffer comes
// from new[] and belongs to the caller. A null record gives a null buffer and 0.
int CExtRegion::saveToBuff(unsigned char*& buffer)
{
    if (!m_pRecord) {
        buffer = nullptr;
        return 0;
    }
    const int count = m_pRecord->runs ? std::max(m_pRecord->run_count, 0) : 0;
    std::vector<unsigned char> bytes;
    bytes.reserve(kRecordSize + 6 * static_cast<size_t>(count));
    CLeWriter out(bytes);
    // Raw header bytes, then zeros where the run pointer was, so the saved bytes carry no address.
    out.WriteBytes(m_pRecord, kRunPointerOffset);
    for (size_t i = kRunPointerOffset; i < kRecordSize; ++i)
        out.WriteU8(0);
    for (int i = 0; i < count; ++i) {
        out.WriteI16(m_pRecord->runs[i].row);
        out.WriteI16(m_pRecord->runs[i].first);
        out.WriteI16(m_pRecord->runs[i].last);
    }
    buffer = new unsigned char[bytes.size()];
    std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

// Accepts only a buffer whose size is exactly the header plus six bytes per run of the stored
// count; on rejection the current record is kept and 0 is returned.
int CExtRegion::LoadFromBuff(unsigned char* buffer, int size)
{
    if (!buffer || size < static_cast<int>(kRecordSize))
        return 0;
    CLeReader in(buffer, static_cast<size_t>(size));
    // The count is read as a little-endian int32 at run_count's offset within the header bytes.
    in.Seek(offsetof(Hrlregion, run_count));
    const int64_t count = in.ReadI32();
    if (count < 0 || count * 6 + static_cast<int64_t>(kRecordSize) != size)
        return 0;
    auto* record = new Hrlregion;
    // Header fields up to the run pointer come from the buffer; the rest of the header is zeroed
    // before the runs are read in.
    std::memcpy(static_cast<void*>(record), buffer, kRunPointerOffset);
    std::memset(reinterpret_cast<unsigned char*>(record) + kRunPointerOffset, 0, kRecordSize - kRunPointerOffset);
    record->runs = new RegionRun[static_cast<size_t>(count)];
    in.Seek(kRecordSize);
    for (int64_t i = 0; i < count; ++i) {
        record->runs[i].row = in.ReadI16();
        record->runs[i].first = in.ReadI16();
        record->runs[i].last = in.ReadI16();
    }
    clearResource();
    m_pRecord = record;
    return 1;
}

// Returns 0 and leaves every output untouched when there are no runs. Otherwise data is a width x
// height grid from new[], owned by the caller, with col0 and row0 the box's corner.
int CExtRegion::gen_binArray(int& col0, int& row0, unsigned char*& data, int& width, int& height) const
{
    int count = 0;
    const RegionRun* runs = lvx::RunsOf(this, count);
    if (count == 0)
        return 0;
    const lvx::RunBox box = lvx::BoxOf(runs, count);
    const std::vector<unsigned char> grid = lvx::GridOf(runs, count, box);
    data = new unsigned char[grid.size()];
    if (!grid.empty())
        std::memcpy(data, grid.data(), grid.size());
    col0 = box.col0;
    row0 = box.row0;
    width = box.width;
    height = box.height;
    return 1;
}

// Boundary pixels: cells that are 1 in the filled grid but not 1 after the cross erosion. An empty
// region returns 1 with null data and zero size, leaving col0 and row0 untouched.
int CExtRegion::gen_contourArray(int& col0, int& row0, unsigned char*& data, int& width, int& height) const
{
    unsigned char* bin = nullptr;
    if (!gen_binArray(col0, row0, bin, width, height)) {
        data = nullptr;
        width = height = 0;
        return 1;
    }
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Zero-filled because erosion adds counts into its target.
    std::vector<unsigned char> eroded(size, 0);
    erosion(bin, eroded.data(), width, height, 1);
    for (size_t i = 0; i < size; ++i)
        bin[i] = (bin[i] == 1 && eroded[i] != 1) ? 1 : 0;
    data = bin;
    return 1;
}

Hrlregion* CExtRegion::GetRL() const
{
    return m_pRecord;
}

// Each source pixel equal to 1 adds one to itself and to each of its four neighbours. A target
// cell that reaches exactly 5 had itself and all four neighbours set, so cells on the grid border
// always end as 0. Example: a 3x3 block of ones keeps only its centre. target must start at zero.
// Kinds other than 1 return 0 and leave target untouched.
int CExtRegion::erosion(const unsigned char* source, unsigned char* target, int width, int height,
                        unsigned char kind) const
{
    if (kind != 1)
        return 0;
    static constexpr int kCross[5][2] = {{-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (source[static_cast<size_t>(y) * width + x] != 1)
                continue;
            for (const auto& d : kCross) {
                const int ty = y + d[0];
                const int tx = x + d[1];
                if (ty >= 0 && ty < height && tx >= 0 && tx < width)
                    ++target[static_cast<size_t>(ty) * width + tx];
            }
        }
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < size; ++i)
        target[i] = target[i] == 5 ? 1 : 0;
    return 1;
}

// Leaves m_pRecord as it is when the array yields no runs.
void CExtRegion::generate_RLE_by_binArray(const int& col0, const int& row0, const unsigned char* data,
                                          const int& width, const int& height)
{
    Runs runs = lvx::RunsFromBinArray(col0, row0, data, width, height);
    lvx::ClipAsGenerator(runs);
    if (!runs.empty())
        m_pRecord = RecordFromRuns(runs, Hrlregion::kGeneratorCapacity, true);
}

// Reset to null so later calls see an empty region.
void CExtRegion::clearResource()
{
    lvx::FreeRecord(m_pRecord);
    m_pRecord = nullptr;
}

// Starts with 30000 null slots and owns every item it holds.
CExtRegionArray::CExtRegionArray() : m_nCount(0), m_nCapacity(30000), m_ppItems(new CExtRegion*[30000]())
{
}

// Deep copies each item; null items stay null, and the capacity is copied.
CExtRegionArray::CExtRegionArray(const CExtRegionArray& other)
    : m_nCount(0), m_nCapacity(other.m_nCapacity), m_ppItems(new CExtRegion*[static_cast<size_t>(other.m_nCapacity)]())
{
    for (int i = 0; i < other.m_nCount; ++i) {
        CExtRegion* item = other.m_ppItems[i];
        m_ppItems[i] = item ? new CExtRegion(*item) : nullptr;
        m_nCount = i + 1;
    }
}

CExtRegionArray& CExtRegionArray::operator=(const CExtRegionArray& other)
{
    if (&other == this)
        return *this;
    // The copy is built before anything is freed. Its count and array are then taken over and
    // reset, so its destructor deletes nothing.
    CExtRegionArray copy(other);
    ClearAll();
    delete[] m_ppItems;
    m_nCount = copy.m_nCount;
    m_nCapacity = copy.m_nCapacity;
    m_ppItems = copy.m_ppItems;
    copy.m_nCount = 0;
    copy.m_ppItems = nullptr;
    return *this;
}

CExtRegionArray::~CExtRegionArray()
{
    ClearAll();
    delete[] m_ppItems;
}

// Takes ownership of region, which may be null. A full array grows by 20 slots, for example from
// 30000 to 30020.
void CExtRegionArray::AddItem(CExtRegion* region)
{
    if (m_nCount == m_nCapacity) {
        const int grown = m_nCapacity + 20;
        auto** items = new CExtRegion*[static_cast<size_t>(grown)]();
        std::copy(m_ppItems, m_ppItems + m_nCount, items);
        delete[] m_ppItems;
        m_ppItems = items;
        m_nCapacity = grown;
    }
    m_ppItems[m_nCount++] = region;
}

// Null for an index out of range; the array keeps ownership of the region it returns.
CExtRegion* CExtRegionArray::GetRegion(int index) const
{
    return index >= 0 && index < m_nCount ? m_ppItems[index] : nullptr;
}

int CExtRegionArray::GetRegionNum() const
{
    return m_nCount;
}

// Deletes every item but keeps the slot array and its capacity.
void CExtRegionArray::ClearAll()
{
    for (int i = 0; i < m_nCount; ++i) {
        delete m_ppItems[i];
        m_ppItems[i] = nullptr;
    }
    m_nCount = 0;
}
