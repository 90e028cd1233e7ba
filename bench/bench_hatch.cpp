// Hatch fill: a closed wavy outline of 10,000 segments, 50 mm across, at 0.05 mm, 0.01 mm and 0.0005 mm
// (2.9k, 14k and 289k lines), and 1,000 glyph outlines (5 mm characters) at 0.05 mm, all at angle 0 (goal: at
// most 2 times the edge table at every size). Anchors in the same run: a sorted-edge-table scanline fill
// written here and Clipper 6 clipping the hatch lines as open paths (even-odd). The ratios to both are printed
// after the table. Each run counts the fresh pages it touches an iteration: the fill at 0.0005 mm builds tens of
// megabytes, and where the allocator hands it fresh pages their first touch can take most of its time (the
// edge table's 289k lines take from under 10 ms to over 200 ms by that alone).
#include "bench/benchratio.h"
#include "bench/freshpages.h"
#include "objects/tests/filltest.h"
#include "platform/font/fontoutline.h"
#include "platform/system/gbkcodec.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

Contours WavyOutline()
{
    constexpr int kSegments = 10000;
    std::vector<Dbxy> pts;
    for (int i = 0; i <= kSegments; ++i) {
        const double a = 2 * std::numbers::pi * (i % kSegments) / kSegments;
        const double r = 22.0 * (1 + 0.12 * std::sin(40 * a));
        pts.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return {pts};
}

// 1,000 characters of the Chinese face, 5 mm high, each its own set of closed contours.
std::vector<Contours> GlyphOutlines()
{
    CFreeTypeFontProvider fonts;
    fonts.AddFontFile("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
    const std::string sample = Utf8ToGbk("激光打标机控制软件中文字体填充测试ABCDEFGHIJ");
    std::vector<Contours> glyphs;
    for (int i = 0; glyphs.size() < 1000; ++i) {
        const size_t pos = (2 * i) % sample.size();
        const bool bWide = static_cast<unsigned char>(sample[pos]) >= 0x81;
        CFontRequest req;
        req.m_Face = "WenQuanYi Zen Hei";
        req.m_Size = 5.0;
        CGlyphPath path;
        fonts.GetGlyphPath(req, sample.substr(pos, bWide ? 2 : 1), path);
        Contours contours;
        for (const CGlyphPathPt& pt : path.m_Pts) {
            if (pt.type == kPathMoveTo)
                contours.emplace_back();
            contours.back().emplace_back(pt.x, -pt.y);
            if (pt.type & kPathCloseFigure)
                contours.back().push_back(contours.back().front());
        }
        glyphs.push_back(contours);
    }
    return glyphs;
}

DbRect BoxOf(const Contours& contours)
{
    DbRect box;
    for (const auto& c : contours)
        for (const Dbxy& p : c)
            ExtendRect(box, p);
    return box;
}

size_t FillHatch(const Contours& contours, double spacing) { return FillOf(contours, spacing, 0).size(); }

using Segments = std::vector<std::pair<Dbxy, Dbxy>>;

// The anchor: horizontal scanlines over an edge table sorted by lower y, with an active edge list; the fill
// lines go into a list of segments.
size_t FillEdgeTable(const Contours& contours, double spacing)
{
    Segments out;
    struct Edge {
        double yLo, yHi, xAtLo, slope;
    };
    std::vector<Edge> edges;
    for (const auto& c : contours)
        for (size_t i = 0; i + 1 < c.size(); ++i) {
            Dbxy a = c[i], b = c[i + 1];
            if (a.y == b.y)
                continue;
            if (a.y > b.y)
                std::swap(a, b);
            edges.push_back({a.y, b.y, a.x, (b.x - a.x) / (b.y - a.y)});
        }
    std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.yLo < q.yLo; });
    const DbRect box = BoxOf(contours);
    std::vector<const Edge*> active;
    std::vector<double> xs;
    size_t next = 0;
    for (double y = box.bottom + spacing / 2; y < box.top; y += spacing) {
        while (next < edges.size() && edges[next].yLo <= y)
            active.push_back(&edges[next++]);
        std::erase_if(active, [y](const Edge* e) { return e->yHi <= y; });
        xs.clear();
        for (const Edge* e : active)
            xs.push_back(e->xAtLo + (y - e->yLo) * e->slope);
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            out.emplace_back(Dbxy(xs[i], y), Dbxy(xs[i + 1], y));
    }
    return out.size();
}

size_t FillClipper(const Contours& contours, double spacing)
{
    constexpr double k = 1e6;
    ClipperLib::Clipper clipper;
    for (const auto& c : contours) {
        ClipperLib::Path path;
        for (size_t i = 0; i + 1 < c.size(); ++i)
            path.emplace_back(std::llround(c[i].x * k), std::llround(c[i].y * k));
        clipper.AddPath(path, ClipperLib::ptClip, true);
    }
    const DbRect box = BoxOf(contours);
    for (double y = box.bottom + spacing / 2; y < box.top; y += spacing) {
        ClipperLib::Path hatch = {{std::llround((box.left - 1) * k), std::llround(y * k)},
                                  {std::llround((box.right + 1) * k), std::llround(y * k)}};
        clipper.AddPath(hatch, ClipperLib::ptSubject, false);
    }
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    ClipperLib::Paths open;
    ClipperLib::OpenPathsFromPolyTree(tree, open);
    return open.size();
}

template <size_t (*Fill)(const Contours&, double)>
void BM_Wavy(benchmark::State& state)
{
    const Contours outline = WavyOutline();
    const double spacing = state.range(0) / 10000.0;
    size_t lines = 0;
    const long faults0 = FreshPageFaults();
    for (auto _ : state)
        benchmark::DoNotOptimize(lines = Fill(outline, spacing));
    state.counters["lines"] = static_cast<double>(lines);
    CountFreshPages(state, faults0);
}

template <size_t (*Fill)(const Contours&, double)>
void BM_Glyphs(benchmark::State& state)
{
    static const std::vector<Contours> glyphs = GlyphOutlines();
    size_t lines = 0;
    const long faults0 = FreshPageFaults();
    for (auto _ : state) {
        lines = 0;
        for (const Contours& g : glyphs)
            lines += Fill(g, 0.05);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
    CountFreshPages(state, faults0);
}

BENCHMARK(BM_Wavy<FillHatch>)->Name("HatchWavy_spacing/10000")->Arg(500)->Arg(100)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wavy<FillEdgeTable>)->Name("AnchorEdgeTableWavy_spacing/10000")->Arg(500)->Arg(100)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wavy<FillClipper>)->Name("AnchorClipperWavy_spacing/10000")->Arg(500)->Arg(100)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Glyphs<FillHatch>)->Name("HatchGlyphs1000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Glyphs<FillEdgeTable>)->Name("AnchorEdgeTableGlyphs1000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Glyphs<FillClipper>)->Name("AnchorClipperGlyphs1000")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    std::vector<CBenchRatio> ratios;
    for (const char* size : {"/500", "/100", "/5"}) {
        const std::string hatch = std::string("HatchWavy_spacing/10000") + size;
        ratios.push_back({hatch, std::string("AnchorEdgeTableWavy_spacing/10000") + size, 2.0});
        ratios.push_back({hatch, std::string("AnchorClipperWavy_spacing/10000") + size});
    }
    ratios.push_back({"HatchGlyphs1000", "AnchorEdgeTableGlyphs1000", 2.0});
    ratios.push_back({"HatchGlyphs1000", "AnchorClipperGlyphs1000"});
    return RunBenchmarksWithRatios(argc, argv, ratios);
}
