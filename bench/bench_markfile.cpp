// Import of a generated 10 MB DXF file (about 100,000 lines, arcs, circles and polylines) and load and save
// of a mark file of 100,000 objects.
#include "core/filemgr.h"
#include "core/modulemgr.h"
#include "objects/dxfreadmgr.h"
#include "objects/objcircle.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/taggedfile.h"
#include "objects/templatemgr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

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

// About 100 bytes an entity: the codes the importer reads and the usual entity head.
std::string MakeDxf(int entityCnt)
{
    std::string s = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
    for (int i = 0; i < entityCnt; ++i) {
        double x = (i % 300) * 3.0;
        double y = (i / 300) * 3.0;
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
            AddCode(s, "40", Num(1.0));
            break;
        case 2:
            AddEntityHead(s, "ARC", "AcDbCircle");
            AddCode(s, "10", Num(x));
            AddCode(s, "20", Num(y));
            AddCode(s, "30", Num(0));
            AddCode(s, "40", Num(1.2));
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
    return s + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

void BM_DxfImport(benchmark::State& state)
{
    std::string path = TempPath("dorvi_bench.dxf");
    std::string text = MakeDxf(static_cast<int>(state.range(0)));
    CFileMgr().WriteFileAtomic(path, std::vector<uint8_t>(text.begin(), text.end()));
    size_t objCnt = 0;
    for (auto _ : state) {
        CObjList list;
        CDxfReadMgr().ReadDxfFile(path, list);
        objCnt = list.GetCount();
    }
    state.counters["MB"] = text.size() / 1e6;
    state.counters["objects"] = static_cast<double>(objCnt);
    std::filesystem::remove(path);
}
BENCHMARK(BM_DxfImport)->Arg(100000)->Unit(benchmark::kMillisecond);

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

void BM_MarkFileLoadAnchorPlainRead(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MarkFileSizedBytes(static_cast<int>(state.range(0)));
    std::string path = TempPath("dorvi_bench_anchor.bin");
    CFileMgr().WriteFileAtomic(path, bytes);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::vector<uint8_t> read(bytes.size());
        benchmark::DoNotOptimize(std::fread(read.data(), 1, read.size(), f));
        std::fclose(f);
    }
    state.counters["MB"] = bytes.size() / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_MarkFileLoadAnchorPlainRead)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
