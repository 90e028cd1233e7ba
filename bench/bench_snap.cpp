// One mouse move over a drawing of 100,000 segments: the snap update of a drawing tool plus the hover hit
// test of the idle pointer (goal: under 2 ms together), the same moves through the tool holder, and the first
// move after a repaint, which builds the snap's object grid again. Anchor in the same run: the least one such
// move needs, written here over uniform grids of 2 mm cells built once: the nearest end or midpoint within
// 1 mm of the cursor and the first segment within 1 mm of it.
#include "core/authoritymgr.h"
#include "editor/catchpointmgr.h"
#include "objects/easyoperationmgr.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolmgr.h"
#include "objects/objcontainer.h"
#include "objects/objpline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kSegmentCnt = 100000;
constexpr int kColumnCnt = 400;  // segments 3 mm long on a 3.5 mm by 3 mm grid: 1400 mm by 750 mm
constexpr double kPitch_x = 3.5; // mm
constexpr double kPitch_y = 3.0; // mm

// The drawing, a tenth of it selected, and a view zoom at which the snap square is 1 mm either side.
class CSnapDrawing {
public:
    CSnapDrawing()
    {
        for (int i = 0; i < kSegmentCnt; ++i) {
            const double x = -700.0 + (i % kColumnCnt) * kPitch_x;
            const double y = -375.0 + (i / kColumnCnt) * kPitch_y;
            auto* pLine = new CObjPline;
            pLine->CreatLine(x, y, x + 3.0, y + (i % 2 ? 1.5 : 0.0));
            pLine->SetSelected(i % 10 == 0);
            m_Drawing.AddNewObj(pLine);
        }
        GetObjContainer().SetCurObjList(&m_Drawing);
        g_pGlobalDrawMgr->SetViewZoom(0.001);
        g_pEasyOperationMgr->RefreshSelRect();
        g_pAuthorityMgr->SetCurLevel(2);
    }
    ~CSnapDrawing() { GetObjContainer().SetCurObjList(&GetObjContainer().GetTempObjList()); }

    // The cursor walks across the drawing, a different point each move.
    static Dbxy CursorAt(int64_t i)
    {
        return Dbxy(-690.0 + static_cast<double>(i % 3901) * 0.35, -360.0 + static_cast<double>(i % 2003) * 0.35);
    }

private:
    CObjList m_Drawing;
};

void SnapAndHover(benchmark::State& state)
{
    CSnapDrawing drawing;
    CRecordingDC dc(0.001);
    int64_t i = 0;
    for (auto _ : state) {
        const Dbxy cursor = CSnapDrawing::CursorAt(i++);
        g_CatchPointMgr.UpdateCatchPt(Dbxy(0, 0), cursor, &dc, false);
        int tool = GetObjContainer().GetToolAtPt(cursor.x, cursor.y);
        if (tool == 0)
            tool = g_pEasyOperationMgr->HitTest(cursor.x, cursor.y);
        benchmark::DoNotOptimize(tool);
        if (dc.Ops().size() > 10000)
            dc.Clear();
    }
    g_CatchPointMgr.ForgetMarker();
}

// A whole mouse move through the holder with the given tool current.
void MouseMoveWithTool(benchmark::State& state)
{
    CSnapDrawing drawing;
    CRecordingDC dc(0.001);
    const int toolId = static_cast<int>(state.range(0));
    g_MouseToolMgr.SetCurTool(toolId);
    int64_t i = 0;
    for (auto _ : state) {
        const Dbxy cursor = CSnapDrawing::CursorAt(i++);
        g_MouseToolMgr.OnMouseMove(0, g_pGlobalDrawMgr->DbxyToLogicPt(cursor), &dc);
        if (g_MouseToolMgr.GetCurToolId() != toolId)
            g_MouseToolMgr.SetCurTool(toolId);
        if (dc.Ops().size() > 10000)
            dc.Clear();
    }
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
    g_CatchPointMgr.ForgetMarker();
}

// Every move follows a repaint of the view.
void SnapAfterRepaint(benchmark::State& state)
{
    CSnapDrawing drawing;
    CRecordingDC dc(0.001);
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
    int64_t i = 0;
    for (auto _ : state) {
        g_MouseToolMgr.OnViewPaint();
        g_MouseToolMgr.OnMouseMove(0, g_pGlobalDrawMgr->DbxyToLogicPt(CSnapDrawing::CursorAt(i++)), &dc);
        if (dc.Ops().size() > 10000)
            dc.Clear();
    }
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
}

// The drawing's segments and snap points bucketed into 2 mm cells.
class CPlainSnapGrid {
public:
    CPlainSnapGrid()
    {
        m_Cells.resize(static_cast<size_t>(kCols) * kRows);
        m_SegCells.resize(m_Cells.size());
        for (int i = 0; i < kSegmentCnt; ++i) {
            const double x = -700.0 + (i % kColumnCnt) * kPitch_x;
            const double y = -375.0 + (i / kColumnCnt) * kPitch_y;
            const Dbxy a(x, y), b(x + 3.0, y + (i % 2 ? 1.5 : 0.0));
            m_Segs.push_back({a, b});
            for (const Dbxy& p : {a, b, Dbxy((a.x + b.x) / 2, (a.y + b.y) / 2)})
                m_Cells[Cell(p)].push_back(p);
            for (int cy = Row(std::min(a.y, b.y)); cy <= Row(std::max(a.y, b.y)); ++cy)
                for (int cx = Col(a.x); cx <= Col(b.x); ++cx)
                    m_SegCells[static_cast<size_t>(cy) * kCols + cx].push_back(i);
        }
    }
    // The nearest snap point within 1 mm (false when none) and the first segment within 1 mm (-1 when none).
    bool Query(const Dbxy& c, Dbxy& snap, int& seg) const
    {
        double best = 1.0;
        bool bFound = false;
        seg = -1;
        for (int cy = Row(c.y - 1); cy <= Row(c.y + 1); ++cy)
            for (int cx = Col(c.x - 1); cx <= Col(c.x + 1); ++cx) {
                const size_t k = static_cast<size_t>(cy) * kCols + cx;
                for (const Dbxy& p : m_Cells[k]) {
                    const double d = std::hypot(p.x - c.x, p.y - c.y);
                    if (d <= best) {
                        best = d;
                        snap = p;
                        bFound = true;
                    }
                }
                for (int i : m_SegCells[k])
                    if (seg < 0 && DistToSeg(c, m_Segs[i].first, m_Segs[i].second) <= 1.0)
                        seg = i;
            }
        return bFound;
    }

private:
    static constexpr double kCell = 2.0, kLeft = -704.0, kBottom = -379.0;
    static constexpr int kCols = 720, kRows = 390;
    static int Col(double x) { return std::clamp(static_cast<int>((x - kLeft) / kCell), 0, kCols - 1); }
    static int Row(double y) { return std::clamp(static_cast<int>((y - kBottom) / kCell), 0, kRows - 1); }
    static size_t Cell(const Dbxy& p) { return static_cast<size_t>(Row(p.y)) * kCols + Col(p.x); }
    static double DistToSeg(const Dbxy& p, const Dbxy& a, const Dbxy& b)
    {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
    }

    std::vector<std::pair<Dbxy, Dbxy>> m_Segs;
    std::vector<std::vector<Dbxy>> m_Cells;
    std::vector<std::vector<int>> m_SegCells;
};

void AnchorPlainGridSnapAndHover(benchmark::State& state)
{
    const CPlainSnapGrid grid;
    int64_t i = 0;
    for (auto _ : state) {
        Dbxy snap;
        int seg = -1;
        benchmark::DoNotOptimize(grid.Query(CSnapDrawing::CursorAt(i++), snap, seg));
        benchmark::DoNotOptimize(seg);
    }
}

BENCHMARK(SnapAndHover)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorPlainGridSnapAndHover)->Unit(benchmark::kMillisecond);
BENCHMARK(SnapAfterRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(MouseMoveWithTool)
    ->Arg(CMouseToolMgr::TOOL_POINTER)
    ->Arg(CMouseToolMgr::TOOL_LINE)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
