// One full repaint of the drawing view (offscreen, into its image) with a drawing of 100,000 segments:
// 100,000 one-segment objects, or 1,000 polylines of 100 segments, at the work-area zoom and with the whole
// canvas in the window. Goal: well under 16 ms. Anchor in the same run: QPainter drawing the same segments into
// an image of the view's size and format, through the view's transform (millimetres to its pixels) with
// clipping to the image, one cosmetic pen.
#include "core/modulemgr.h"
#include "objects/globaldrawmgr.h"
#include "editor/ruler.h"
#include "editor/ui/dorvilaserview.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>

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
    // Millimetres to view pixels: the drawing's logical units (taken from two probes of the conversion), then
    // the view's zoom and scroll.
    QTransform ViewTransform() const
    {
        const CPoint o = g_pGlobalDrawMgr->DbxyToLogicPt(Dbxy(0, 0));
        const CPoint ex = g_pGlobalDrawMgr->DbxyToLogicPt(Dbxy(1000, 0));
        const CPoint ey = g_pGlobalDrawMgr->DbxyToLogicPt(Dbxy(0, 1000));
        const CViewMapping& map = m_pView->GetModel().GetMapping();
        const QTransform toLogic((ex.x - o.x) / 1000.0, (ex.y - o.y) / 1000.0, (ey.x - o.x) / 1000.0,
                                 (ey.y - o.y) / 1000.0, o.x, o.y);
        return toLogic * QTransform(map.m_Zoom, 0, 0, map.m_Zoom, -map.m_ScrollX, -map.m_ScrollY);
    }
    // The segments of the drawing, in millimetres.
    std::vector<QLineF> Segments() const
    {
        std::vector<QLineF> lines;
        for (const auto& obj : m_Drawing.GetObjVec()) {
            const CSequentialPoint& pts = obj->GetPtList();
            for (int i = 1; i < pts.GetCount(); ++i)
                lines.emplace_back(pts.GetPtAt(i - 1).x, pts.GetPtAt(i - 1).y, pts.GetPtAt(i).x, pts.GetPtAt(i).y);
        }
        return lines;
    }
    QSize ViewSize() const { return m_pView->viewport()->size(); }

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

void RunAnchor(benchmark::State& state, bool bPolylines, bool bWholeCanvas)
{
    CPaintScene scene(bPolylines);
    if (bWholeCanvas)
        scene.ShowWholeCanvas();
    scene.Repaint();
    const QTransform transform = scene.ViewTransform();
    const std::vector<QLineF> lines = scene.Segments();
    QImage image(scene.ViewSize(), QImage::Format_RGB32);
    QPen pen(Qt::black, 0);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setClipRect(image.rect());
        painter.setTransform(transform);
        painter.setPen(pen);
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
    state.counters["segments"] = static_cast<double>(lines.size());
}

void BM_RepaintSegmentsWorkArea(benchmark::State& state) { RunRepaint(state, false, false); }
void BM_RepaintSegmentsWholeCanvas(benchmark::State& state) { RunRepaint(state, false, true); }
void BM_RepaintPolylinesWholeCanvas(benchmark::State& state) { RunRepaint(state, true, true); }

BENCHMARK(BM_RepaintSegmentsWorkArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintSegmentsWholeCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintPolylinesWholeCanvas)->Unit(benchmark::kMillisecond);

void BM_AnchorQPainterSegmentsWorkArea(benchmark::State& state) { RunAnchor(state, false, false); }
void BM_AnchorQPainterSegmentsWholeCanvas(benchmark::State& state) { RunAnchor(state, false, true); }
void BM_AnchorQPainterPolylinesWholeCanvas(benchmark::State& state) { RunAnchor(state, true, true); }

BENCHMARK(BM_AnchorQPainterSegmentsWorkArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorQPainterSegmentsWholeCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorQPainterPolylinesWholeCanvas)->Unit(benchmark::kMillisecond);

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
