// Load and save of a mark file of 100,000 objects (the DXF import has its own benchmark in dxf/).
#include "core/filemgr.h"
#include "core/taggedstream.h"
#include "core/modulemgr.h"
#include "objects/objcircle.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/taggedfile.h"
#include "objects/templatemgr.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string TempPath(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

// A drawing of `count` objects: polylines of five points and circles of 32 edges, half and half.
void FillDrawing(int count)
{
    if (g_ModuleDrawMgr.GetModules().empty())
        g_ModuleDrawMgr.AddModule(g_pTemplateMgr);
    g_pTemplateMgr->Init();
    CObjList& list = g_pTemplateMgr->GetDefaultTemplate().m_ObjList;
    for (int i = 0; i < count; ++i) {
        double x = (i % 300) * 3.0;
        double y = (i / 300) * 3.0;
        if (i % 2) {
            auto* pRect = new CObjPline;
            pRect->CreatRectBySize(x, y, 2, 1);
            list.AddNewObj(pRect);
        } else {
            CCirclePar par;
            par.m_CenterPt = Dbxy(x, y);
            auto* pCircle = new CObjCircle;
            pCircle->Creat(par);
            list.AddNewObj(pCircle);
        }
    }
}

// The anchor of the mark-file benchmarks: a plain write and read of as many bytes as the mark file of the same
// drawing holds, through stdio, in the same run.
std::vector<uint8_t> MarkFileSizedBytes(int count)
{
    FillDrawing(count);
    std::string path = TempPath("dorvi_bench_size.mak");
    CTaggedFile().SaveTemplateFile(path);
    std::vector<uint8_t> bytes(std::filesystem::file_size(path), 0x5A);
    std::filesystem::remove(path);
    return bytes;
}

void BM_MarkFileSave(benchmark::State& state)
{
    FillDrawing(static_cast<int>(state.range(0)));
    std::string path = TempPath("dorvi_bench.mak");
    for (auto _ : state)
        CTaggedFile().SaveTemplateFile(path);
    state.counters["MB"] = std::filesystem::file_size(path) / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_MarkFileSave)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MarkFileSaveAnchorPlainWrite(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MarkFileSizedBytes(static_cast<int>(state.range(0)));
    std::string path = TempPath("dorvi_bench_anchor.bin");
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    state.counters["MB"] = bytes.size() / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_MarkFileSaveAnchorPlainWrite)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same plain write with the sync to disk that every mark-file save makes before its rename: the difference
// to the plain write is the cost of the sync alone.
void BM_MarkFileSaveAnchorPlainWriteSync(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MarkFileSizedBytes(static_cast<int>(state.range(0)));
    std::string path = TempPath("dorvi_bench_anchor.bin");
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fflush(f);
        fsync(fileno(f));
        std::fclose(f);
    }
    state.counters["MB"] = bytes.size() / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_MarkFileSaveAnchorPlainWriteSync)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MarkFileLoad(benchmark::State& state)
{
    FillDrawing(static_cast<int>(state.range(0)));
    std::string path = TempPath("dorvi_bench.mak");
    CTaggedFile().SaveTemplateFile(path);
    for (auto _ : state)
        CTaggedFile().LoadFile(path);
    state.counters["objects"] = g_pTemplateMgr->GetDefaultTemplate().m_ObjList.GetCount();
    std::filesystem::remove(path);
}
BENCHMARK(BM_MarkFileLoad)->Arg(100000)->Unit(benchmark::kMillisecond);

// The load's anchor: a plain read of the same bytes into the kind of buffer the load reads into, one part of
// CTaggedRecordStream::kPartBytes made for each read and refilled from part to part, unbuffered stdio.
void BM_MarkFileLoadAnchorPlainRead(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MarkFileSizedBytes(static_cast<int>(state.range(0)));
    std::string path = TempPath("dorvi_bench_anchor.bin");
    CFileMgr().WriteFileAtomic(path, bytes);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::setvbuf(f, nullptr, _IONBF, 0);
        std::vector<uint8_t> part(CTaggedRecordStream::kPartBytes);
        size_t total = 0;
        while (size_t read = std::fread(part.data(), 1, part.size(), f))
            total += read;
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(part.data());
        std::fclose(f);
    }
    state.counters["MB"] = bytes.size() / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_MarkFileLoadAnchorPlainRead)->Arg(100000)->Unit(benchmark::kMillisecond);

// For comparison: the whole file read at once into one buffer of its size kept from read to read.
void BM_MarkFileLoadAnchorReusedBuffer(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MarkFileSizedBytes(static_cast<int>(state.range(0)));
    std::string path = TempPath("dorvi_bench_anchor.bin");
    CFileMgr().WriteFileAtomic(path, bytes);
    std::vector<uint8_t> read(bytes.size());
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(read.data(), 1, read.size(), f));
        std::fclose(f);
    }
    state.counters["MB"] = bytes.size() / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_MarkFileLoadAnchorReusedBuffer)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
