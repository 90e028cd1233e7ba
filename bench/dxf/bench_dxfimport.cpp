// DXF import of a generated file of 100,000 entities (lines, circles and arcs of 5 mm radius, polylines with a
// bulge; about 13 MB, 8.4 million points once built), beside dxflib reading the same file in the same run.
// - Whole process: each reader runs in a fresh process of this program (posix_spawn, then waitpid), so the
//   first import pays for every fresh page it touches. Reported: the import call as timed inside the child,
//   the fresh pages it touched (its page faults), the whole process from spawn to exit, and the child's peak
//   resident size (VmHWM). An empty child (start and exit only) is reported too. Goal: the import at most 1.0
//   times dxflib, at most 24 bytes a point at peak.
// - The fresh-page cost of the machine, in the same rounds: a fresh child touching as many fresh pages as the
//   dorvi import did, one byte each. A first touch costs from under one to tens of microseconds a page by the
//   machine and its load, and the dorvi import builds far more than dxflib keeps, so the fresh-process ratio
//   moves with it; the ratio of the imports with the cost of their fresh pages taken out is printed beside it.
// - The dxflib anchor: DL_Dxf::in with a creation adapter that keeps every line, circle, arc and polyline
//   vertex (with its bulge) in vectors, as an importer that builds nothing more would.
// - In process: the repeated import with Google Benchmark (warm pages), its ratio to dxflib printed after the
//   table.
// Usage: bench_dxfimport [rounds] [benchmark options]
#include "bench/benchratio.h"
#include "bench/freshpages.h"
#include "core/filemgr.h"
#include "objects/dxfreadmgr.h"
#include "objects/objlist.h"

#include <benchmark/benchmark.h>
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kEntityCnt = 100000;
constexpr double kRadius = 5.0;  // mm, circles and arcs

std::string TempPath(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

std::string Num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.3f", v);
    return buf;
}

void AddCode(std::string& s, const char* code, const std::string& value)
{
    s += "  ";
    s += code;
    s += "\r\n" + value + "\r\n";
}

void AddEntityHead(std::string& s, const char* name, const char* subclass)
{
    AddCode(s, "0", name);
    AddCode(s, "100", "AcDbEntity");
    AddCode(s, "8", "0");
    AddCode(s, "100", subclass);
}

void AddEntity(std::string& s, int i)
{
    const double x = (i % 300) * 3.0;
    const double y = (i / 300) * 3.0;
    switch (i % 4) {
    case 0:
        AddEntityHead(s, "LINE", "AcDbLine");
        AddCode(s, "10", Num(x));
        AddCode(s, "20", Num(y));
        AddCode(s, "30", Num(0));
        AddCode(s, "11", Num(x + 2));
        AddCode(s, "21", Num(y + 1));
        AddCode(s, "31", Num(0));
        break;
    case 1:
        AddEntityHead(s, "CIRCLE", "AcDbCircle");
        AddCode(s, "10", Num(x));
        AddCode(s, "20", Num(y));
        AddCode(s, "30", Num(0));
        AddCode(s, "40", Num(kRadius));
        break;
    case 2:
        AddEntityHead(s, "ARC", "AcDbCircle");
        AddCode(s, "10", Num(x));
        AddCode(s, "20", Num(y));
        AddCode(s, "30", Num(0));
        AddCode(s, "40", Num(kRadius));
        AddCode(s, "100", "AcDbArc");
        AddCode(s, "50", Num(30));
        AddCode(s, "51", Num(300));
        break;
    default:
        AddEntityHead(s, "LWPOLYLINE", "AcDbPolyline");
        AddCode(s, "90", "4");
        AddCode(s, "70", "1");
        AddCode(s, "43", Num(0));
        AddCode(s, "10", Num(x));
        AddCode(s, "20", Num(y));
        AddCode(s, "42", Num(0.4));
        AddCode(s, "10", Num(x + 2));
        AddCode(s, "20", Num(y));
        AddCode(s, "10", Num(x + 2));
        AddCode(s, "20", Num(y + 2));
        AddCode(s, "10", Num(x));
        AddCode(s, "20", Num(y + 2));
        break;
    }
}

// A complete file (header, tables, blocks and entities sections, so that dxflib reads it as it reads a real
// one) with the entities the importer reads.
std::string MakeDxf(int entityCnt)
{
    std::string s = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n  0\r\nENDSEC\r\n"
                    "  0\r\nSECTION\r\n  2\r\nTABLES\r\n  0\r\nENDSEC\r\n"
                    "  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n  0\r\nENDSEC\r\n"
                    "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
    for (int i = 0; i < entityCnt; ++i)
        AddEntity(s, i);
    return s + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

std::string WriteSampleFile()
{
    const std::string path = TempPath("dorvi_bench_import.dxf");
    const std::string text = MakeDxf(kEntityCnt);
    CFileMgr().WriteFileAtomic(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
}

// Everything dxflib hands over, kept as read.
class CKeepAllAdapter : public DL_CreationAdapter {
public:
    void addLine(const DL_LineData& d) override { m_Lines.push_back(d); }
    void addCircle(const DL_CircleData& d) override { m_Circles.push_back(d); }
    void addArc(const DL_ArcData& d) override { m_Arcs.push_back(d); }
    void addPolyline(const DL_PolylineData& d) override
    {
        m_Polylines.push_back(d);
        m_PolylineStarts.push_back(m_Vertices.size());
    }
    void addVertex(const DL_VertexData& d) override { m_Vertices.push_back(d); }

    size_t EntityCnt() const { return m_Lines.size() + m_Circles.size() + m_Arcs.size() + m_Polylines.size(); }
    size_t VertexCnt() const { return 2 * m_Lines.size() + m_Vertices.size(); }

private:
    std::vector<DL_LineData> m_Lines;
    std::vector<DL_CircleData> m_Circles;
    std::vector<DL_ArcData> m_Arcs;
    std::vector<DL_PolylineData> m_Polylines;
    std::vector<size_t> m_PolylineStarts;
    std::vector<DL_VertexData> m_Vertices;
};

size_t PtCnt(const CObjList& list)
{
    size_t n = 0;
    for (const auto& obj : list.GetObjVec())
        n += obj->GetPtCnt();
    return n;
}

double SecondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The peak resident size of this process image (kB). Not ru_maxrss: a spawned child shares its parent's
// memory until it executes, and ru_maxrss keeps that size.
long PeakKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Touches pageCnt fresh pages of a new mapping, one byte each: what each of an import's fresh pages costs on
// this machine, apart from any work. Returns its page faults.
long TouchFreshPages(long pageCnt)
{
    const long pageBytes = sysconf(_SC_PAGESIZE);
    const size_t bytes = static_cast<size_t>(pageCnt * pageBytes);
    void* pMap = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pMap == MAP_FAILED)
        return 0;
    madvise(pMap, bytes, MADV_NOHUGEPAGE);  // one fault a page, as the importer's small blocks take them
    const long faults0 = FreshPageFaults();
    auto* p = static_cast<volatile char*>(pMap);
    for (long i = 0; i < pageCnt; ++i)
        p[i * pageBytes] = 1;
    const long faults = FreshPageFaults() - faults0;
    munmap(pMap, bytes);
    return faults;
}

// The child: one import (or, for "pages", one touch of as many fresh pages as the argument says); its time (s),
// object and point count, peak (kB) and fresh-page faults during the timed call on stdout.
int RunChild(const std::string& reader, const std::string& arg)
{
    const auto t0 = std::chrono::steady_clock::now();
    const long faults0 = FreshPageFaults();
    if (reader == "dorvi") {
        CObjList list;
        const bool bRead = CDxfReadMgr().ReadDxfFile(arg, list);
        const double s = SecondsSince(t0);
        const long faults = FreshPageFaults() - faults0;
        std::printf("%.6f %zu %zu %ld %ld\n", s, list.GetObjVec().size(), PtCnt(list), PeakKb(), faults);
        return bRead ? 0 : 1;
    }
    if (reader == "dxflib") {
        CKeepAllAdapter adapter;
        DL_Dxf dxf;
        const bool bRead = dxf.in(arg, &adapter);
        const double s = SecondsSince(t0);
        const long faults = FreshPageFaults() - faults0;
        std::printf("%.6f %zu %zu %ld %ld\n", s, adapter.EntityCnt(), adapter.VertexCnt(), PeakKb(), faults);
        return bRead ? 0 : 1;
    }
    if (reader == "pages") {
        const long faults = TouchFreshPages(std::atol(arg.c_str()));
        std::printf("%.6f 0 0 %ld %ld\n", SecondsSince(t0), PeakKb(), faults);
        return 0;
    }
    std::printf("0 0 0 %ld 0\n", PeakKb());
    return 0;
}

struct ChildRun {
    double importS = 0;   // the import call, timed inside the child
    double processS = 0;  // spawn to exit
    double peakMB = 0;    // VmHWM
    size_t objCnt = 0;
    size_t ptCnt = 0;
    long faults = 0;      // fresh pages touched by the import call
};

ChildRun SpawnChild(const std::string& reader, const std::string& arg)
{
    const std::string out = TempPath("dorvi_bench_import_child.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--child", reader, arg};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ChildRun run;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "spawn failed\n");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.processS = SecondsSince(t0);
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(out);
    long peakKb = 0;
    in >> run.importS >> run.objCnt >> run.ptCnt >> peakKb >> run.faults;
    run.peakMB = peakKb / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child %s failed\n", reader.c_str());
        std::exit(1);
    }
    std::filesystem::remove(out);
    return run;
}

// Each round spawns the empty child, both readers and the page toucher (as many fresh pages as the dorvi
// import touched in that round); the medians of the rounds are printed, and the imports once more with the
// cost of their fresh pages (their page faults at the toucher's cost a page) taken out.
void CompareWholeProcess(int rounds)
{
    const std::string path = WriteSampleFile();
    const char* readers[] = {"none", "dxflib", "dorvi"};
    std::vector<double> importS[3], processS[3], peakMB[3], faults[3], pageUs;
    ChildRun last[3];
    for (int round = 0; round < rounds; ++round) {
        for (int r = 0; r < 3; ++r) {
            last[r] = SpawnChild(readers[r], path);
            importS[r].push_back(last[r].importS);
            processS[r].push_back(last[r].processS);
            peakMB[r].push_back(last[r].peakMB);
            faults[r].push_back(static_cast<double>(last[r].faults));
        }
        const ChildRun pages = SpawnChild("pages", std::to_string(last[2].faults));
        pageUs.push_back(pages.faults > 0 ? pages.importS * 1e6 / static_cast<double>(pages.faults) : 0);
    }
    const double usPerPage = Median(pageUs);
    double freshMs[3], lessFreshMs[3];
    std::printf("DXF import, %d entities, %.1f MB, fresh process each, median of %d rounds\n", kEntityCnt,
                std::filesystem::file_size(path) / 1e6, rounds);
    for (int r = 0; r < 3; ++r) {
        freshMs[r] = Median(faults[r]) * usPerPage / 1e3;
        lessFreshMs[r] = Median(importS[r]) * 1e3 - freshMs[r];
        std::printf("  %-7s import %8.1f ms  fresh pages %7.0f (%7.1f ms)  process %8.1f ms  peak %7.1f MB"
                    "  (%zu objects, %zu points)\n",
                    readers[r], Median(importS[r]) * 1e3, Median(faults[r]), freshMs[r], Median(processS[r]) * 1e3,
                    Median(peakMB[r]), last[r].objCnt, last[r].ptCnt);
    }
    std::printf("fresh page cost of this machine %.2f us a page (a fresh process touching as many pages as the dorvi "
                "import)\n",
                usPerPage);
    std::printf("ratio import dorvi / dxflib %.2f (goal <= 1.0)\n", Median(importS[2]) / Median(importS[1]));
    std::printf("ratio import less its fresh pages dorvi / dxflib %.2f (estimate: page faults x the cost a page)\n",
                lessFreshMs[2] / lessFreshMs[1]);
    std::printf("ratio process dorvi / dxflib %.2f (goal <= 1.0)\n", Median(processS[2]) / Median(processS[1]));
    const double pts = static_cast<double>(last[2].ptCnt);
    std::printf("peak dorvi %.1f MB, %.1f bytes a point (goal <= 24); dxflib %.1f MB; empty process %.1f MB\n",
                Median(peakMB[2]), Median(peakMB[2]) * 1024 * 1024 / pts, Median(peakMB[1]), Median(peakMB[0]));
    std::filesystem::remove(path);
}

// The in-process imports: one import before the timing, so that the process holds the pages the import takes;
// the fresh pages a timed import still touches are counted.
void BM_DxfImportWarm(benchmark::State& state)
{
    const std::string path = WriteSampleFile();
    {
        CObjList warm;
        CDxfReadMgr().ReadDxfFile(path, warm);
    }
    size_t ptCnt = 0;
    const long faults0 = FreshPageFaults();
    for (auto _ : state) {
        CObjList list;
        CDxfReadMgr().ReadDxfFile(path, list);
        ptCnt = PtCnt(list);
    }
    state.counters["points"] = static_cast<double>(ptCnt);
    CountFreshPages(state, faults0);
    std::filesystem::remove(path);
}
BENCHMARK(BM_DxfImportWarm)->Unit(benchmark::kMillisecond);

void BM_DxflibAnchorWarm(benchmark::State& state)
{
    const std::string path = WriteSampleFile();
    {
        CKeepAllAdapter warm;
        DL_Dxf().in(path, &warm);
    }
    size_t vertexCnt = 0;
    const long faults0 = FreshPageFaults();
    for (auto _ : state) {
        CKeepAllAdapter adapter;
        DL_Dxf().in(path, &adapter);
        vertexCnt = adapter.VertexCnt();
    }
    state.counters["vertices"] = static_cast<double>(vertexCnt);
    CountFreshPages(state, faults0);
    std::filesystem::remove(path);
}
BENCHMARK(BM_DxflibAnchorWarm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argv[2], argv[3]);
    int rounds = 5;
    if (argc > 1 && argv[1][0] != '-') {
        rounds = std::max(1, std::atoi(argv[1]));
        --argc;
        ++argv;
    }
    CompareWholeProcess(rounds);
    return RunBenchmarksWithRatios(argc, argv, {{"BM_DxfImportWarm", "BM_DxflibAnchorWarm"}});
}
