// One full repaint of the drawing view (offscreen, into its image) with a drawing of 100,000 segments:
// 100,000 one-segment objects, or 1,000 polylines of 100 segments, at the work-area zoom and with the whole
// canvas in the window. Goal: well under 16 ms.
#include "core/modulemgr.h"
#include "objects/globaldrawmgr.h"
#include "editor/ruler.h"
#include "editor/ui/dorvilaserview.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kSegmentCnt = 100000;

// Draws the overlay of a module that lives elsewhere (the registry owns only this forwarder).
class COverlayOf : public CModule {
public:
    explicit COverlayOf(CModule* pModule) : m_pModule(pModule) {}
    void DrawOverlay(CDrawContext* pDC) override { m_pModule->DrawOverlay(pDC); }

private:
    CModule* m_pModule;
};

// A 1600 by 1000 view with the axes and the rulers, over a drawing spread across 1400 mm by 750 mm.
class CPaintScene {
public:
    explicit CPaintScene(bool bPolylines)
    {
        if (bPolylines)
            AddPolylines();
        else
            AddSegments();
        GetObjContainer().SetCurObjList(&m_Drawing);
        m_Draw.AddModule(new COverlayOf(g_pGlobalDrawMgr));
        m_Draw.AddModule(new COverlayOf(g_pRuler));
        m_pView = std::make_unique<CDorviLaserView>();
        m_pView->GetModel().SetModuleMgrs(&m_Device, &m_Draw);
        m_pView->resize(1600, 1000);
        m_pView->show();
        m_pView->UpdateNow();
    }
    ~CPaintScene()
    {
        m_pView.reset();
        GetObjContainer().SetCurObjList(&GetObjContainer().GetTempObjList());
    }
    void ShowWholeCanvas() { m_pView->GetModel().SetZoomCenter(0.0001, 0.0, 0.0); }
    void Repaint()
    {
        m_pView->RefreshView();
        m_pView->UpdateNow();
    }

private:
    void AddSegments()
    {
        for (int i = 0; i < kSegmentCnt; ++i) {
            double x = -700.0 + (i % 400) * 3.5;
            double y = -375.0 + (i / 400) * 3.0;
            auto* pLine = new CObjPline;
            pLine->CreatLine(x, y, x + 3.0, y + (i % 2 ? 1.5 : 0.0));
            m_Drawing.AddNewObj(pLine);
        }
    }
    void AddPolylines()
    {
        for (int i = 0; i < kSegmentCnt / 100; ++i) {
            auto* pLine = new CObjPline;
            double cx = -650.0 + (i % 40) * 33.0;
            double cy = -350.0 + (i / 40) * 2.8;
            for (int k = 0; k <= 100; ++k)
                pLine->AddPt(CDataPoint(Dbxy(cx + k * 0.3, cy + std::sin(k * 0.2)), true));
            m_Drawing.AddNewObj(pLine);
        }
    }

    CObjList m_Drawing;
    CModuleMgr m_Device;
    CModuleMgr m_Draw;
    std::unique_ptr<CDorviLaserView> m_pView;
};

void RunRepaint(benchmark::State& state, bool bPolylines, bool bWholeCanvas)
{
    CPaintScene scene(bPolylines);
    if (bWholeCanvas)
        scene.ShowWholeCanvas();
    scene.Repaint();
    for (auto _ : state)
        scene.Repaint();
}

void BM_RepaintSegmentsWorkArea(benchmark::State& state) { RunRepaint(state, false, false); }
void BM_RepaintSegmentsWholeCanvas(benchmark::State& state) { RunRepaint(state, false, true); }
void BM_RepaintPolylinesWholeCanvas(benchmark::State& state) { RunRepaint(state, true, true); }

BENCHMARK(BM_RepaintSegmentsWorkArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintSegmentsWholeCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintPolylinesWholeCanvas)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
