// Load and save of a mark file of 100,000 objects (the DXF import has its own benchmark in dxf/), beside anchors
// in the same run: a plain write and read of as many bytes, and a plain reader that parses the file's records
// and builds the same objects as plain structs. The ratios to them are printed after the table.
#include "bench/benchratio.h"
#include "core/filemgr.h"
#include "core/modulemgr.h"
#include "core/taggedstream.h"
#include "core/taggedvalue.h"
#include "objects/objcircle.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/taggedfile.h"
#include "objects/templatemgr.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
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
    const CObjList& list = g_pTemplateMgr->GetDefaultTemplate().m_ObjList;
    size_t ptCnt = 0;
    for (const auto& obj : list.GetObjVec())
        ptCnt += obj->GetPtCnt();
    state.counters["objects"] = list.GetCount();
    state.counters["points"] = static_cast<double>(ptCnt);
    std::filesystem::remove(path);
}
BENCHMARK(BM_MarkFileLoad)->Arg(100000)->Unit(benchmark::kMillisecond);

// The objects of a mark file as plain structs: what a plain reader builds from the same records.
struct CPlainPoint {
    double x = 0, y = 0;
    bool bNode = false;
};
struct CPlainObject {
    int32_t type = 0, pen = 0;
    bool bRect = false;
    std::vector<CPlainPoint> pts;
    double cutX = 0, cutY = 0;                   // polyline
    double radius = 0, diameter = 0;             // circle
    int32_t edgeCnt = 0;
};

// Reads the records of a mark file in one pass, each value where it belongs: an object per object record of the
// template blocks (the drawing holds polylines and circles, none nested), a point per point record. The file
// is read as the load reads it: part by part (CTaggedRecordStream::kPartBytes) into one buffer.
class CPlainMarkFileReader {
public:
    explicit CPlainMarkFileReader(FILE* pFile) : m_pFile(pFile), m_Part(CTaggedRecordStream::kPartBytes) {}

    std::vector<CPlainObject> Read()
    {
        std::vector<CPlainObject> objects;
        CPlainObject* pObj = nullptr;
        CPlainPoint* pPt = nullptr;
        for (uint32_t n = Take<uint32_t>(); n > 0 && !m_bEnd; --n) {
            const int32_t kind = Take<int32_t>(), tag = Take<int32_t>();
            int32_t i = 0;
            double d = 0;
            bool b = false;
            switch (kind) {
            case TaggedValue::KIND_INT: i = Take<int32_t>(); break;
            case TaggedValue::KIND_DOUBLE: d = Take<double>(); break;
            case TaggedValue::KIND_TEXT: SkipText(); break;
            case TaggedValue::KIND_FLAG: b = Take<uint8_t>() != 0; break;
            default: break;
            }
            switch (tag) {
            case TAG_OBJ_BEGIN: pObj = &objects.emplace_back(); break;
            case TAG_OBJ_END: pObj = nullptr; break;
            case TAG_PT_BEGIN: pPt = pObj ? &pObj->pts.emplace_back() : nullptr; break;
            case TAG_PT_END: pPt = nullptr; break;
            default: Put(pObj, pPt, tag, i, d, b); break;
            }
        }
        return objects;
    }

private:
    // At least `cnt` bytes after m_Pos, the rest of the part moved to its front before the next part is read;
    // false at the end of the file.
    bool Need(size_t cnt)
    {
        if (m_Fill - m_Pos >= cnt)
            return true;
        std::memmove(m_Part.data(), m_Part.data() + m_Pos, m_Fill - m_Pos);
        m_Fill -= m_Pos;
        m_Pos = 0;
        m_Fill += std::fread(m_Part.data() + m_Fill, 1, m_Part.size() - m_Fill, m_pFile);
        m_bEnd = m_Fill < cnt;
        return !m_bEnd;
    }
    template <class T> T Take()
    {
        T v{};
        if (Need(sizeof(T))) {
            std::memcpy(&v, m_Part.data() + m_Pos, sizeof(T));
            m_Pos += sizeof(T);
        }
        return v;
    }
    void SkipText()
    {
        uint32_t len = Take<uint8_t>();
        if (len == 0xFF)
            len = Take<uint16_t>();
        if (len == 0xFFFF)
            len = Take<uint32_t>();
        for (; len > 0 && Need(1); --len)
            ++m_Pos;
    }
    static void Put(CPlainObject* pObj, CPlainPoint* pPt, int32_t tag, int32_t i, double d, bool b)
    {
        if (pPt) {
            if (tag == TAG_PT_X)
                pPt->x = d;
            else if (tag == TAG_PT_Y)
                pPt->y = d;
            else if (tag == TAG_PT_NODE)
                pPt->bNode = b;
            return;
        }
        if (!pObj)
            return;
        switch (tag) {
        case TAG_OBJ_TYPE: pObj->type = i; break;
        case TAG_OBJ_PEN: pObj->pen = i; break;
        case TAG_RECT_OBJ: pObj->bRect = b; break;
        case TAG_CUT_OFFSET_X: pObj->cutX = d; break;
        case TAG_CUT_OFFSET_Y: pObj->cutY = d; break;
        case TAG_CIRCLE_RADIUS: pObj->radius = d; break;
        case TAG_CIRCLE_DIAMETER: pObj->diameter = d; break;
        case TAG_CIRCLE_EDGE_CNT: pObj->edgeCnt = i; break;
        default: break;
        }
    }

    FILE* m_pFile;
    std::vector<uint8_t> m_Part;
    size_t m_Pos = 0, m_Fill = 0;
    bool m_bEnd = false;
};

// The load's anchor that does the load's work: the file read, its records parsed and the same objects built as
// plain structs, in one vector.
void BM_MarkFileLoadAnchorParseAndBuild(benchmark::State& state)
{
    FillDrawing(static_cast<int>(state.range(0)));
    std::string path = TempPath("dorvi_bench_anchor.mak");
    CTaggedFile().SaveTemplateFile(path);
    size_t objCnt = 0, ptCnt = 0;
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::vector<CPlainObject> objects = CPlainMarkFileReader(f).Read();
        std::fclose(f);
        objCnt = objects.size();
        ptCnt = 0;
        for (const CPlainObject& obj : objects)
            ptCnt += obj.pts.size();
        benchmark::DoNotOptimize(objects.data());
    }
    state.counters["objects"] = static_cast<double>(objCnt);
    state.counters["points"] = static_cast<double>(ptCnt);
    std::filesystem::remove(path);
}
BENCHMARK(BM_MarkFileLoadAnchorParseAndBuild)->Arg(100000)->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_MarkFileSave/100000", "BM_MarkFileSaveAnchorPlainWrite/100000"},
         {"BM_MarkFileSave/100000", "BM_MarkFileSaveAnchorPlainWriteSync/100000"},
         {"BM_MarkFileLoad/100000", "BM_MarkFileLoadAnchorParseAndBuild/100000"},
         {"BM_MarkFileLoad/100000", "BM_MarkFileLoadAnchorPlainRead/100000"},
         {"BM_MarkFileLoad/100000", "BM_MarkFileLoadAnchorReusedBuffer/100000"}});
}
