// One mouse move over a drawing of 100,000 segments: the snap update of a drawing tool plus the hover hit
// test of the idle pointer (goal: under 2 ms together), the same moves through the tool holder, and the first
// move after a repaint, which builds the snap's object grid again.
#include "core/authoritymgr.h"
#include "editor/catchpointmgr.h"
#include "objects/easyoperationmgr.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolmgr.h"
#include "objects/objcontainer.h"
#include "objects/objpline.h"

#include <benchmark/benchmark.h>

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

BENCHMARK(SnapAndHover)->Unit(benchmark::kMillisecond);
BENCHMARK(SnapAfterRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(MouseMoveWithTool)
    ->Arg(CMouseToolMgr::TOOL_POINTER)
    ->Arg(CMouseToolMgr::TOOL_LINE)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
