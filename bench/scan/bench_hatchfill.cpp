// Hatch fill of 1,000 hanzi outlines (WenQuanYi Zen Hei, 10 mm at 333.3 counts per mm, 0.05 mm spacing)
// beside Clipper 6.4.2 cutting the same vertical scan lines with the same outlines, even-odd; the ratio is printed
// after the table.
#include "bench/benchratio.h"
#include "bench/scan/glyphoutlines.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>

namespace {
// Used both as the CHatchFill spacing and as the x step of the Clipper scan lines, so both
// benchmarks cut the glyphs at the same line positions.
constexpr unsigned kEmCounts = 3333;  // 10 mm x 333.3
constexpr int32_t kSpacing = 17;      // 0.05 mm x 333.3, rounded

// Loads and flattens the 1,000 glyphs on the first call and keeps them for the whole process, so
// both benchmarks share one set; the FreeType library lives only while they are loaded.
const std::vector<CBenchGlyph>& Glyphs()
{
    static std::vector<CBenchGlyph> glyphs = [] {
        FT_Library lib = nullptr;
        FT_Init_FreeType(&lib);
        std::vector<uint32_t> codes;
        for (const std::string& gbk : HanziGbk(1000))
            codes.push_back(CodePointOfGbk(gbk));
        std::vector<CBenchGlyph> g = LoadGlyphs(lib, codes, kEmCounts);
        FT_Done_FreeType(lib);
        return g;
    }();
    return glyphs;
}

void HatchFill(benchmark::State& state)
{
    // Reset at the top of each pass, so the counters report the totals of one pass over the 1,000
    // glyphs rather than of all passes.
    size_t lines = 0, edges = 0;
    for (auto _ : state) {
        lines = edges = 0;
        // One filler is reused for every glyph of a pass; each glyph's lines and edges are read
        // right after its BuildOutlineEdges call.
        CHatchFill fill(kSpacing);
        for (const CBenchGlyph& g : Glyphs()) {
            fill.BuildOutlineEdges(g.points, g.types, static_cast<int32_t>(g.points.size()) - 1, 1.0f);
            lines += fill.FillLines().size();
            edges += fill.Edges().size();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["edges"] = static_cast<double>(edges);
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(HatchFill)->Unit(benchmark::kMillisecond);

// Anchor: per glyph, every scan line as an open path clipped by the outline (even-odd) in one Clipper run.
void ClipperScanLines(benchmark::State& state)
{
    size_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (const CBenchGlyph& g : Glyphs()) {
            ClipperLib::Paths outline;
            // The box starts at zero, so it always takes in the origin; with x from 0 to 3333,
            // lines are added at 0, 17, ..., 3332, which is 197 lines.
            ClipperLib::cInt minX = 0, maxX = 0, minY = 0, maxY = 0;
            for (size_t i = 0; i < g.points.size(); ++i) {
                // A new path starts at each move point; points before the first move are skipped,
                // and close points are kept as ordinary vertices.
                if (g.types[i] == OUTLINE_MOVE_TO)
                    outline.emplace_back();
                if (outline.empty())
                    continue;
                outline.back().push_back({g.points[i].x, g.points[i].y});
                minX = std::min<ClipperLib::cInt>(minX, g.points[i].x);
                maxX = std::max<ClipperLib::cInt>(maxX, g.points[i].x);
                minY = std::min<ClipperLib::cInt>(minY, g.points[i].y);
                maxY = std::max<ClipperLib::cInt>(maxY, g.points[i].y);
            }
            ClipperLib::Clipper clipper;
            for (ClipperLib::cInt x = minX; x <= maxX; x += kSpacing)
                clipper.AddPath({{x, maxY}, {x, minY}}, ClipperLib::ptSubject, false);
            clipper.AddPaths(outline, ClipperLib::ptClip, true);
            ClipperLib::PolyTree tree;
            clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
            ClipperLib::Paths open;
            ClipperLib::OpenPathsFromPolyTree(tree, open);
            // Each open piece left inside the outline counts as one line.
            lines += open.size();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(ClipperScanLines)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, {{"HatchFill", "ClipperScanLines"}}); }
