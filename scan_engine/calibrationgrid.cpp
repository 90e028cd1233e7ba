/*
 * Maps each output point to a corrected point. With a grid loaded it adds 16-bit offsets from a
 * 2048 x 2048 table parsed from a grid file; without one it applies the analytic curvature and
 * quad-factor correction of the system parameters. Grid files are memory-mapped and parsed by
 * CGridParser, and ReadGridFile caches the shared, immutable tables per path and file version
 * under g_GridCacheMutex. ConvertMeasuredPoints turns a measured-points file into deviations,
 * interpolates them onto the table nodes, adds the analytic correction at each node and writes a
 * new grid file through GridFileBytes. Errors are raised as CVbError naming the file and, for
 * parse errors, the line.
 */
#include "scan_engine/calibrationgrid.h"

#include "platform/system/fileio.h"
#include "scan_engine/enginehelpers.h"
#include "scan_engine/vbruntime.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <cstdlib>

namespace {

// Column c lies at x = c x 32 - 32768, so the 2048 nodes span -32768 to 32736.
constexpr int32_t kNodeSpacing = 32;
constexpr int32_t kGridOrigin = -32768;
// A corrected coordinate must stay strictly inside ±65536 for ComputeGridCorrection to return
// true.
constexpr int32_t kCorrectionLimit = 65536;
constexpr int32_t VBERR_TYPE_MISMATCH = 13;
constexpr int32_t VBERR_FILE_NOT_FOUND = 53;
constexpr int32_t VBERR_PAST_END_OF_FILE = 62;
const char* const kGridTitle = "\"Marking calibrate Data Ver 1.0\"";
const char* const kMissingMeasuredFile = "需要打开的文件不存在。";

// Error messages name only the last path component; a path without "/" is returned whole.
std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void FailAt(int32_t number, const std::string& path, int64_t line, const char* what)
{
    throw CVbError(number, BaseName(path) + " line " + std::to_string(line) + ": " + what);
}

// A cursor over the file's bytes that counts lines.
struct CGridParser {
    const char* p;
    const char* end;
    const std::string& path;
    // Lines are counted from 1, and every newline consumed advances the count, so errors name the
    // line the cursor is on.
    int64_t line = 1;

    // Used for the two header lines, which are skipped without any check; a last line without a
    // newline simply moves the cursor to the end.
    void SkipLine()
    {
        while (p < end && *p != '\n')
            ++p;
        if (p < end) {
            ++p;
            ++line;
        }
    }
    void SkipBlanks()
    {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
    }
    // Skips lines holding nothing but blanks; false at the end of the file.
    bool SkipEmptyLines()
    {
        for (;;) {
            // When the line holds anything, the cursor goes back to the line's start, so Value
            // sees the leading blanks itself and the line count stays correct.
            const char* start = p;
            SkipBlanks();
            if (p < end && *p == '\r')
                ++p;
            if (p < end && *p == '\n') {
                ++p;
                ++line;
                continue;
            }
            if (p >= end)
                return false;
            p = start;
            return true;
        }
    }
    int16_t Value()
    {
        SkipBlanks();
        bool bNegative = false;
        // Digits build up a magnitude that is checked against 32768 at every step, so a long run
        // of digits fails early. The 32767 limit applies only after the sign, so "-32768" parses
        // while "32768" fails with the overflow error.
        if (p < end && (*p == '-' || *p == '+'))
            bNegative = *p++ == '-';
        if (p >= end || *p < '0' || *p > '9')
            FailAt(VBERR_TYPE_MISMATCH, path, line, "a correction value was expected");
        int32_t value = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            value = value * 10 + (*p++ - '0');
            if (value > 32768)
                FailAt(VBERR_OVERFLOW, path, line, "correction value outside 16 bits");
        }
        value = bNegative ? -value : value;
        if (value > 32767)
            FailAt(VBERR_OVERFLOW, path, line, "correction value outside 16 bits");
        SkipBlanks();
        return static_cast<int16_t>(value);
    }
    void Expect(char c)
    {
        if (p >= end || *p != c)
            FailAt(VBERR_TYPE_MISMATCH, path, line, "a correction pair \"dx,dy\" was expected");
        ++p;
    }
    // A final pair without a line end is accepted at the end of the file. Anything else after the
    // second value, such as a third field, fails through Expect.
    void EndOfLine()
    {
        if (p < end && *p == '\r')
            ++p;
        if (p < end) {
            Expect('\n');
            ++line;
        }
    }
};

// The file's bytes mapped read-only for the time of the parse.
class CMappedFile {
public:
    // If opening or fstat fails, the descriptor is closed and the file-not-found error is raised.
    // The descriptor is closed once mapping has been tried; the mapping itself stays valid until
    // munmap.
    explicit CMappedFile(const std::string& path)
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            throw CVbError(VBERR_FILE_NOT_FOUND, BaseName(path) + ": cannot be opened");
        }
        m_Size = static_cast<size_t>(st.st_size);
        // An empty file maps nothing, so Begin and End are both null and the parser sees no bytes.
        // ParseGridFile then fails with the past-end error after 0 pairs.
        if (m_Size > 0) {
            // MAP_POPULATE asks for all pages to be read in at once, since the parse walks the
            // whole file.
            void* p = mmap(nullptr, m_Size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            m_pData = p == MAP_FAILED ? nullptr : static_cast<const char*>(p);
        }
        ::close(fd);
        if (m_Size > 0 && !m_pData)
            throw CVbError(VBERR_FILE_NOT_FOUND, BaseName(path) + ": cannot be read");
    }
    ~CMappedFile()
    {
        if (m_pData)
            munmap(const_cast<char*>(m_pData), m_Size);
    }
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;
    const char* Begin() const { return m_pData; }
    const char* End() const { return m_pData + m_Size; }

private:
    const char* m_pData = nullptr;
    size_t m_Size = 0;
};

}  // namespace

std::shared_ptr<const CGridTables> ParseGridFile(const std::string& path)
{
    CMappedFile file(path);
    // The tables are filled in a new object that is returned only after every pair has parsed, so
    // a failure never exposes a partly filled table.
    auto tables = std::make_shared<CGridTables>();
    tables->m_X.resize(kGridEntries);
    tables->m_Y.resize(kGridEntries);
    CGridParser parser{file.Begin(), file.End(), path};
    parser.SkipLine();
    parser.SkipLine();
    for (int32_t e = 0; e < kGridEntries; ++e) {
        // Blank lines may come before any pair. If the file ends early, the error gives how many
        // pairs were read. Bytes after the last expected pair are never read.
        if (!parser.SkipEmptyLines())
            FailAt(VBERR_PAST_END_OF_FILE, path, parser.line,
                   ("the file ends after " + std::to_string(e) + " of " + std::to_string(kGridEntries) +
                    " correction pairs").c_str());
        tables->m_X[e] = parser.Value();
        parser.Expect(',');
        tables->m_Y[e] = parser.Value();
        parser.EndOfLine();
    }
    return tables;
}

namespace {

// Identifies one version of a file: a new inode, size or nanosecond modification time counts as a
// new version, so a file replaced by rename is parsed again.
struct CFileVersion {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const CFileVersion&) const = default;
};

struct CCachedGrid {
    CFileVersion version;
    std::shared_ptr<const CGridTables> tables;
};

std::mutex g_GridCacheMutex;
// The key is the path string as given, so two spellings of one file get separate entries. Entries
// are only ever replaced, never removed.
std::map<std::string, CCachedGrid> g_GridCache;

bool VersionOf(const std::string& path, CFileVersion& version)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    version = {st.st_dev, st.st_ino, st.st_size,
               static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return true;
}

// Curvature coefficients [orientation][kx for x >= 0, kx for x < 0, ky for y >= 0, ky for y < 0] as indices
// of k1..k4.
constexpr int kCurvature[4][4] = {{3, 2, 0, 1}, {0, 1, 2, 3}, {2, 3, 1, 0}, {1, 0, 3, 2}};

// Nearest integer, halves to even; error 6 beyond 32 bits. Adding and taking away 1.5 x 2^52 leaves a double
// below 2^51 in magnitude rounded in the default rounding mode (to nearest, halves to even).
int32_t RoundToCounts(float v)
{
    double d = static_cast<double>(v);
    // The range test is written negated so that a NaN also fails with the overflow error.
    if (!(d > -2147483648.5 && d < 2147483647.5))
        throw CVbError(VBERR_OVERFLOW);
    double shifted = d + 6755399441055744.0;
    return static_cast<int32_t>(shifted - 6755399441055744.0);
}

// Writes a 16-bit value in decimal; returns the end.
uint8_t* AppendInteger(uint8_t* out, int32_t v)
{
    // The values come from int16 tables, so negating -32768 in 32 bits stays representable and six
    // digit slots hold any magnitude.
    if (v < 0) {
        *out++ = '-';
        v = -v;
    }
    uint8_t digits[6];
    int n = 0;
    do {
        digits[n++] = static_cast<uint8_t>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

std::string NumberText(double v)
{
    char buf[32];
    // %.15g prints 50 as "50" and 0.1 as "0.1", without trailing zeros.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

}  // namespace

CorrectionQuads DefaultCorrectionQuads()
{
    CorrectionQuads quads{};
    for (int k = 0; k < 4; ++k)
        quads[0].m_XFactor[k] = quads[0].m_YFactor[k] = 1.0f;
    return quads;
}

std::string GridFileName(int32_t head)
{
    if (head == 0)
        return "grid_data.dat";
    return head == -1 ? "grid_data0.dat" : "grid_data.dat1";
}

std::string MeasuredFileName(int32_t head) { return head == 0 ? "vision_data.dat" : "vision_data.dat1"; }

// The file is checked with stat before the cache, so a missing file fails even if it was cached.
// Parsing runs outside the lock, so two threads may parse the same new version at once; both get
// valid tables and the later insert stays in the cache.
std::shared_ptr<const CGridTables> ReadGridFile(const std::string& path)
{
    CFileVersion version;
    if (!VersionOf(path, version))
        throw CVbError(VBERR_FILE_NOT_FOUND, BaseName(path) + ": cannot be opened");
    {
        std::lock_guard<std::mutex> lock(g_GridCacheMutex);
        auto it = g_GridCache.find(path);
        if (it != g_GridCache.end() && it->second.version == version)
            return it->second.tables;
    }
    std::shared_ptr<const CGridTables> tables = ParseGridFile(path);
    std::lock_guard<std::mutex> lock(g_GridCacheMutex);
    g_GridCache[path] = {version, tables};
    return tables;
}

std::vector<uint8_t> GridFileBytes(double rangeX, double rangeY, const CGridTables& tables)
{
    std::string text;
    text += kGridTitle;
    text += "\r\n" + NumberText(rangeX) + "," + NumberText(rangeY) + ",32,32\r\n";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.resize(text.size() + static_cast<size_t>(kGridEntries) * 14);
    uint8_t* out = bytes.data() + text.size();
    for (int32_t e = 0; e < kGridEntries; ++e) {
        out = AppendInteger(out, tables.m_X[e]);
        *out++ = ',';
        out = AppendInteger(out, tables.m_Y[e]);
        *out++ = '\r';
        *out++ = '\n';
    }
    // The buffer is trimmed to the bytes actually written.
    bytes.resize(static_cast<size_t>(out - bytes.data()));
    return bytes;
}

// When bLoad is false, the grid state's tables are left untouched: the new grid file is written
// but not read in, and a later call with bLoad true loads it.
void CCalibrationGrid::LoadCalibrationGrid(const std::string& folder, bool bLoad, int32_t head, bool bKeepOrientation)
{
    if (!bLoad) {
        int16_t wasLoaded = m_Grid.m_bLoaded;
        m_Grid.m_bLoaded = 0;
        try {
            ConvertMeasuredPoints(folder, head, bKeepOrientation);
        } catch (...) {
            m_Grid.m_bLoaded = wasLoaded;
            throw;
        }
        m_Grid.m_bLoaded = wasLoaded;
        return;
    }
    std::string path = folder + "/" + GridFileName(head);
    if (!PathExists(path)) {
        m_Grid.m_pTables.reset();
        m_Grid.m_bLoaded = 0;
        return;
    }
    // A failed read keeps no table: the grid is off until a good file is read.
    m_Grid.m_pTables.reset();
    m_Grid.m_bLoaded = 0;
    m_Grid.m_pTables = ReadGridFile(path);
    // -1 is the true value of m_bLoaded; it is set only after ReadGridFile has returned tables.
    m_Grid.m_bLoaded = -1;
}

bool CCalibrationGrid::ComputeGridCorrection(int32_t& x, int32_t& y) const
{
    // Without a grid, the analytic correction's result is taken as it is and its range is not
    // tested.
    if (!m_Grid.m_bLoaded) {
        AnalyticCorrection(x, y);
        return true;
    }
    // If the grid is marked loaded but has no tables, the point is left unchanged and only its
    // range is tested.
    if (const CGridTables* tables = m_Grid.m_pTables.get()) {
        // For example, x = 0 gives (0 + 32768) / 32 = column 1024. x = -40000 gives -226 after the
        // truncating division and is clamped to column 0, and x = 70000 gives 3211, clamped to
        // 2047.
        int64_t c = (static_cast<int64_t>(x) - kGridOrigin) / kNodeSpacing;
        int64_t r = (static_cast<int64_t>(y) - kGridOrigin) / kNodeSpacing;
        c = c < 0 ? 0 : (c >= kGridSide ? kGridSide - 1 : c);
        r = r < 0 ? 0 : (r >= kGridSide ? kGridSide - 1 : r);
        size_t entry = static_cast<size_t>(r * kGridSide + c);
        // The sums are formed in 64 bits and clamped to the int32 range before the range test.
        int64_t cx = static_cast<int64_t>(x) + tables->m_X[entry];
        int64_t cy = static_cast<int64_t>(y) + tables->m_Y[entry];
        x = static_cast<int32_t>(cx < INT32_MIN ? INT32_MIN : (cx > INT32_MAX ? INT32_MAX : cx));
        y = static_cast<int32_t>(cy < INT32_MIN ? INT32_MIN : (cy > INT32_MAX ? INT32_MAX : cy));
    }
    return x > -kCorrectionLimit && x < kCorrectionLimit && y > -kCorrectionLimit && y < kCorrectionLimit;
}

void CCalibrationGrid::AnalyticCorrection(int32_t& x, int32_t& y) const
{
    float fx = static_cast<float>(x);
    float fy = static_cast<float>(y);
    // An orientation outside 0..3 skips the curvature step.
    int32_t orientation = m_Sys.m_Orientation;
    if (orientation >= 0 && orientation <= 3) {
        const int* k = kCurvature[orientation];
        float kx = m_Sys.m_FieldK[x >= 0 ? k[0] : k[1]];
        float ky = m_Sys.m_FieldK[y >= 0 ? k[2] : k[3]];
        float ox = fx, oy = fy;
        // Both products use the original ox and oy, so the curvature of x depends on y and that of
        // y on x.
        fx = ox * (1.0f + kx * oy * oy);
        fy = oy * (1.0f + ky * ox * ox);
    }
    float scale = m_Sys.m_DataScale;
    int32_t n = m_Sys.m_FieldDivisions;
    double width = m_Sys.m_FieldWidth, height = m_Sys.m_FieldHeight;
    // These checks come after the curvature step, so zero field parameters make every call fail
    // while no grid is loaded.
    if (scale == 0 || n == 0 || width == 0 || height == 0)
        throw CVbError(VBERR_DIVISION_BY_ZERO);
    if (!IsUsableDataScale(scale))
        throw CVbError(VBERR_INVALID_CALL);
    // Each zone is half a field division wide. With width 100 and 10 divisions, zoneW is 5; with
    // data scale 100, the point x = 1200 lies at 1200 / 100 / 5 = 2.4, so it is in zone 2.
    double zoneW = width / n / 2.0, zoneH = height / n / 2.0;
    // last is the highest quad index in use, min(n, 301) - 1, and is never below 0.
    double last = std::max(std::min(n, kCorrectionQuadCount) - 1, 0);
    // A template's field can be negative and its curvature can leave no number: such zones are zone 0.
    auto zone = [&](float v, double size) {
        double z = std::floor(std::fabs(v) / scale / size);
        return static_cast<size_t>(z > 0 ? std::min(z, last) : 0.0);
    };
    const CCorrectionQuad& qx = m_Grid.m_Quads[zone(fx, zoneW)];
    const CCorrectionQuad& qy = m_Grid.m_Quads[zone(fy, zoneH)];
    // The x factor is interpolated between the top and bottom corners by fy over scale x height.
    // With quad 0's default factors of 1.0, both corners agree and the factor is 1.
    float top = fx > 0 ? qx.m_XFactor[0] : qx.m_XFactor[1];
    float bottom = fx > 0 ? qx.m_XFactor[3] : qx.m_XFactor[2];
    fx = fx * static_cast<float>((top - bottom) * (fy / (scale * height)) + (top + bottom) / 2.0);
    float right = fy > 0 ? qy.m_YFactor[0] : qy.m_YFactor[3];
    float left = fy > 0 ? qy.m_YFactor[1] : qy.m_YFactor[2];
    // The y factor reads fx as already corrected on the line above, so these two steps must stay
    // in this order.
    fy = fy * static_cast<float>((right - left) * (fx / (scale * width)) + (right + left) / 2.0);
    x = RoundToCounts(fx);
    y = RoundToCounts(fy);
}

void CCalibrationGrid::ConvertMeasuredPoints(const std::string& folder, int32_t head, bool bKeepOrientation)
{
    std::string measuredPath = folder + "/" + MeasuredFileName(head);
    std::ifstream in(measuredPath, std::ios::binary);
    if (!in)
        throw CVbError(VBERR_FILE_NOT_FOUND, kMissingMeasuredFile);
    std::string text;
    int64_t line = 0;
    // The next line's numbers (separated by commas or blanks); fails unless it holds `count` of them.
    auto readNumbers = [&](double* out, int count) {
        ++line;
        if (!std::getline(in, text))
            FailAt(VBERR_PAST_END_OF_FILE, measuredPath, line, "the file ends before all measured points");
        const char* p = text.c_str();
        for (int k = 0; k < count; ++k) {
            while (*p == ' ' || *p == '\t' || *p == ',')
                ++p;
            char* next = nullptr;
            out[k] = std::strtod(p, &next);
            if (next == p)
                FailAt(VBERR_TYPE_MISMATCH, measuredPath, line, "a number was expected");
            p = next;
        }
    };
    double header[4] = {};
    readNumbers(header, 4);
    double rangeX = header[0], rangeY = header[1], gapX = header[2], gapY = header[3];
    // For example, a range of 100 with a gap of 10 gives 11 measured points a side.
    const double sideX = VbDivide(rangeX, gapX) + 1.0;
    const double sideY = VbDivide(rangeY, gapY) + 1.0;
    // More measured points a side than the tables have nodes are of no use: refused before any is read.
    if (!(sideX < kGridSide + 0.5 && sideY < kGridSide + 0.5))
        FailAt(VBERR_INVALID_CALL, measuredPath, 1, "more measured points a side than the grid has nodes");
    // The point counts are taken by VbCLng from the floating sides, so a side such as 10.9999999
    // still gives 11.
    int32_t nx = VbCLng(sideX);
    int32_t ny = VbCLng(sideY);
    if (nx < 2 || ny < 2)
        FailAt(VBERR_INVALID_CALL, measuredPath, 1, "at least two points per row and column are needed");
    int32_t count = nx * ny;
    std::vector<double> mx(count), my(count);
    // Points are read row by row: point k lies in column k % nx and row k / nx, which matches the
    // nominal positions computed below.
    for (int32_t k = 0; k < count; ++k) {
        double point[2] = {};
        readNumbers(point, 2);
        mx[k] = point[0];
        my[k] = point[1];
    }

    // For example, 11 x 11 points give centre 60, which is row 5, column 5. The reference point 60
    // + trunc(100 / 10 / 2) = 65 is the last point of that row, and the angle -atan(dy / dx) to it
    // rotates the measured points so that this row lies level.
    int32_t centre = count / 2;
    double cx = mx[centre], cy = my[centre];
    double a = 0;
    if (!bKeepOrientation) {
        int32_t ref = centre + static_cast<int32_t>(std::trunc(rangeX / gapX / 2.0));
        if (ref >= count)
            FailAt(VBERR_SUBSCRIPT, measuredPath, 1, "the centre row has no reference point");
        a = -std::atan(VbDivide(my[ref] - cy, mx[ref] - cx));
    }
    double scale = m_Sys.m_DataScale;
    std::vector<double> dX(count), dY(count);
    // Each point is rotated about the centre point. Its deviation is nominal minus measured,
    // turned into counts by the data scale and rounded by VbCInt.
    for (int32_t k = 0; k < count; ++k) {
        double x = (mx[k] - cx) * std::cos(a) - (my[k] - cy) * std::sin(a);
        double y = (mx[k] - cx) * std::sin(a) + (my[k] - cy) * std::cos(a);
        double nominalX = (k % nx) * gapX - rangeX / 2.0;
        double nominalY = (k / nx) * gapY - rangeY / 2.0;
        dX[k] = VbCInt((nominalX - x) * scale);
        dY[k] = VbCInt((nominalY - y) * scale);
    }

    CGridTables tables;
    tables.m_X.assign(kGridEntries, 0);
    tables.m_Y.assign(kGridEntries, 0);
    // Only nodes strictly inside half the measured range, in counts, get values; every other entry
    // stays 0.
    double halfX = VbRoundHalfEven(rangeX * scale) / 2.0;
    double halfY = VbRoundHalfEven(rangeY * scale) / 2.0;
    for (int32_t r = 0; r < kGridSide; ++r) {
        for (int32_t c = 0; c < kGridSide; ++c) {
            int32_t px = c * kNodeSpacing + kGridOrigin;
            int32_t py = r * kNodeSpacing + kGridOrigin;
            if (!(std::abs(px) < halfX && std::abs(py) < halfY))
                continue;
            // i and j pick the measured cell that holds the node. They are capped at nx - 2 and ny
            // - 2 so that the cell's right and lower corners exist. u and v give the node's
            // distance from the cell's first corner in measured units.
            int32_t i = std::min(static_cast<int32_t>(std::trunc((px / scale + rangeX / 2.0) / gapX)), nx - 2);
            int32_t j = std::min(static_cast<int32_t>(std::trunc((py / scale + rangeY / 2.0) / gapY)), ny - 2);
            int32_t k00 = j * nx + i, k01 = k00 + 1, k10 = k00 + nx, k11 = k10 + 1;
            double u = std::fabs(px / scale - (i * gapX - rangeX / 2.0));
            double v = std::fabs(py / scale - (j * gapY - rangeY / 2.0));
            int32_t ax = px, ay = py;
            // The analytic correction's shift at the node is added to the interpolated deviation,
            // so a grid built here already includes it.
            AnalyticCorrection(ax, ay);
            double lowX = dX[k00] + (dX[k01] - dX[k00]) * u / gapX;
            double highX = dX[k10] + (dX[k11] - dX[k10]) * u / gapX;
            double leftY = dY[k00] + (dY[k10] - dY[k00]) * v / gapY;
            double rightY = dY[k01] + (dY[k11] - dY[k01]) * v / gapY;
            size_t entry = static_cast<size_t>(r) * kGridSide + static_cast<size_t>(c);
            // X is interpolated first along u within the two rows, then along v between them; Y is
            // interpolated first along v, then along u.
            tables.m_X[entry] = VbCInt(lowX + (highX - lowX) * v / gapY + (ax - px));
            tables.m_Y[entry] = VbCInt(leftY + (rightY - leftY) * u / gapX + (ay - py));
        }
    }
    std::string gridPath = folder + "/" + GridFileName(head);
    // The grid file is replaced through WriteFileAtomic; a failed write raises error 75 naming the
    // file.
    if (!WriteFileAtomic(gridPath, GridFileBytes(rangeX, rangeY, tables)))
        throw CVbError(75, BaseName(gridPath) + ": cannot be written");
}
