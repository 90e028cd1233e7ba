// Calibration of one output point of a walk across the field: through a loaded grid and through the analytic
// field correction.
// Anchor: the same node lookup written as a plain array index and add.
// Loading grid_data.dat (40 MB, generated here): the engine's cold read and its unchanged-file read, beside
// two anchors doing the same work, every whole number of the file into two fresh tables of 16-bit values, each
// value checked to fit: the file mapped (mmap) and parsed with std::from_chars, the least a plain reader of the
// text needs; and an fread of the whole file with a strtol parse of every value, the way a plain reader would
// do it. The ratios to the anchors are printed after the table.
#include "bench/benchratio.h"
#include "platform/system/fileio.h"
#include "scan_engine/calibrationgrid.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::shared_ptr<CGridTables> SampleTables()
{
    auto tables = std::make_shared<CGridTables>();
    tables->m_X.resize(kGridEntries);
    tables->m_Y.resize(kGridEntries);
    for (int32_t e = 0; e < kGridEntries; ++e) {
        tables->m_X[e] = static_cast<int16_t>((e * 7) % 401 - 200);
        tables->m_Y[e] = static_cast<int16_t>((e * 13) % 301 - 150);
    }
    return tables;
}

// The points of a walk across the field: 53-count steps along x, rows 1000 counts apart.
struct CWalk {
    int32_t x = -32768, y = -32768;
    void Next()
    {
        x += 53;
        if (x > 32767) {
            x = -32768;
            y = y + 1000 > 32767 ? -32768 : y + 1000;
        }
    }
};

void PlainLookupAnchor(benchmark::State& state)
{
    auto tables = SampleTables();
    CWalk walk;
    for (auto _ : state) {
        walk.Next();
        int32_t x = walk.x, y = walk.y;
        size_t entry = static_cast<size_t>((y + 32768) / 32) * 2048 + static_cast<size_t>((x + 32768) / 32);
        x += tables->m_X[entry];
        y += tables->m_Y[entry];
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(PlainLookupAnchor);

void GridCorrection(benchmark::State& state)
{
    CGridState grid;
    grid.m_pTables = SampleTables();
    grid.m_bLoaded = state.range(0) ? -1 : 0;
    SystemParams sys;
    CCalibrationGrid correction(grid, sys);
    CWalk walk;
    for (auto _ : state) {
        walk.Next();
        int32_t x = walk.x, y = walk.y;
        benchmark::DoNotOptimize(correction.ComputeGridCorrection(x, y));
        benchmark::DoNotOptimize(x);
    }
    state.SetLabel(state.range(0) ? "grid" : "analytic");
}
BENCHMARK(GridCorrection)->Arg(1)->Arg(0);

std::string GridFile()
{
    static const std::string path = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "vorkel-bench-grid").string();
        std::filesystem::create_directories(dir);
        std::string file = dir + "/grid_data.dat";
        WriteFileAtomic(file, GridFileBytes(100, 100, *SampleTables()));
        return file;
    }();
    return path;
}

// The file's values read into two fresh 16-bit tables, as the engine reads them, each value checked to fit.
struct CPlainTables {
    std::vector<int16_t> x = std::vector<int16_t>(kGridEntries);
    std::vector<int16_t> y = std::vector<int16_t>(kGridEntries);
    int32_t bad = 0;  // values that were no number or did not fit
};

const char* SkipHeadLines(const char* p, const char* end)
{
    for (int line = 0; line < 2; ++line)
        while (p < end && *p++ != '\n') {
        }
    return p;
}

void FreadStrtolAnchor(benchmark::State& state)
{
    std::string path = GridFile();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        std::string bytes(static_cast<size_t>(size), '\0');
        size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        const char* p = SkipHeadLines(bytes.c_str(), bytes.c_str() + got);
        CPlainTables tables;
        char* next = nullptr;
        for (int32_t e = 0; e < kGridEntries; ++e) {
            for (std::vector<int16_t>* table : {&tables.x, &tables.y}) {
                const long v = std::strtol(p, &next, 10);
                tables.bad += next == p || v < INT16_MIN || v > INT16_MAX;
                (*table)[e] = static_cast<int16_t>(v);
                p = next + 1;
            }
        }
        benchmark::DoNotOptimize(tables.x.data());
        benchmark::DoNotOptimize(tables.bad);
    }
}
BENCHMARK(FreadStrtolAnchor)->Unit(benchmark::kMillisecond);

void MmapFromCharsAnchor(benchmark::State& state)
{
    std::string path = GridFile();
    const auto isGap = [](char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; };
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        struct stat st {};
        fstat(fd, &st);
        const size_t size = static_cast<size_t>(st.st_size);
        void* pMap = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        close(fd);
        const char* const end = static_cast<const char*>(pMap) + size;
        const char* p = SkipHeadLines(static_cast<const char*>(pMap), end);
        CPlainTables tables;
        for (int32_t e = 0; e < kGridEntries; ++e) {
            for (std::vector<int16_t>* table : {&tables.x, &tables.y}) {
                while (p < end && isGap(*p))
                    ++p;
                const std::from_chars_result r = std::from_chars(p, end, (*table)[e]);
                tables.bad += r.ec != std::errc();
                p = r.ptr;
            }
        }
        munmap(pMap, size);
        benchmark::DoNotOptimize(tables.x.data());
        benchmark::DoNotOptimize(tables.bad);
    }
}
BENCHMARK(MmapFromCharsAnchor)->Unit(benchmark::kMillisecond);

void GridFileColdLoad(benchmark::State& state)
{
    std::string path = GridFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseGridFile(path));
}
BENCHMARK(GridFileColdLoad)->Unit(benchmark::kMillisecond);

void GridFileUnchanged(benchmark::State& state)
{
    std::string path = GridFile();
    ReadGridFile(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadGridFile(path));
}
BENCHMARK(GridFileUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"GridCorrection/1", "PlainLookupAnchor"},
                                    {"GridFileColdLoad", "MmapFromCharsAnchor"},
                                    {"GridFileColdLoad", "FreadStrtolAnchor"}});
}
