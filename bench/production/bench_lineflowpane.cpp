// The line-flow pane's refresh ("流程控制", every 200 ms): RefreshState offscreen with both tracks changing
// step on every call, so that six step buttons, the step labels and the counts change each time; the events
// it causes are processed (paints included). Anchor, in the same run: the same colours and texts set on plain
// Qt buttons and labels (palette and text), events processed alike. Bound: the pane within 2 times the
// anchor. Also counted: buttons repainted by a refresh of an unchanged state (bound 0).
#include "core/ui/mybttom.h"
#include "core/ui/tests/qttestapp.h"
#include "motion/devicestate.h"
#include "production/program_qm_zq.h"
#include "production/track.h"
#include "production/ui/dlgkt_zq_flowpane.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

// Steps that each colour one button, visited in turn.
constexpr std::array<int, 10> kSteps = {3, 5, 7, 9, 11, 12, 13, 16, 20, 14};

void SetSteps(size_t i)
{
    g_Track1.SetStep(kSteps[i % kSteps.size()]);
    g_Track2.SetStep(kSteps[(i + 3) % kSteps.size()]);
}

void BM_LineFlowRefreshState(benchmark::State& state)
{
    EnsureQtApp();
    GetDeviceState()->SetInited(true);
    CDlgKT_ZQ_FlowPane pane;
    pane.resize(1400, 220);
    pane.show();
    QApplication::processEvents();
    size_t i = 0;
    for (auto _ : state) {
        SetSteps(i++);
        pane.RefreshState();
        QApplication::processEvents();
    }
}

// The anchor: the same 20 buttons, 2 labels and 2 edits' worth of colours and texts on plain widgets.
void BM_PlainQtButtons(benchmark::State& state)
{
    EnsureQtApp();
    QWidget host;
    host.resize(1400, 220);
    std::vector<QPushButton*> buttons;
    for (int b = 0; b < 20; ++b) {
        auto* pButton = new QPushButton("上料", &host);
        pButton->setGeometry((b % 10) * 130, (b / 10) * 60, 120, 50);
        pButton->setAutoFillBackground(true);
        buttons.push_back(pButton);
    }
    std::array<QLabel*, 4> labels{};
    for (int l = 0; l < 4; ++l)
        labels[l] = new QLabel(&host);
    host.show();
    QApplication::processEvents();
    CLineFlowView view;
    size_t i = 0;
    for (auto _ : state) {
        SetSteps(i++);
        GetKT_ZQ_Flow()->RefreshState(view);
        size_t b = 0;
        auto paint = [&](COLORREF c, const char* pText) {
            QPushButton* pButton = buttons[b++ % buttons.size()];
            QPalette pal = pButton->palette();
            pal.setColor(QPalette::Button, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
            pButton->setPalette(pal);
            if (pText)
                pButton->setText(QString::fromUtf8(pText));
        };
        paint(view.m_Init, nullptr);
        paint(view.m_SelWork, nullptr);
        for (int t = 0; t < 2; ++t) {
            paint(view.m_Start[t].m_Color, view.m_Start[t].m_pText);
            for (COLORREF c : view.m_Steps[t])
                paint(c, nullptr);
            paint(view.m_ManualLoadDone[t], nullptr);
            labels[t]->setText(QString("Step : %1").arg(view.m_Step[t]));
            labels[2 + t]->setText(QString::number(view.m_WorkCnt[t]));
        }
        QApplication::processEvents();
    }
}

// Buttons repainted by refreshes of an unchanged state.
void BM_UnchangedStateRepaints(benchmark::State& state)
{
    EnsureQtApp();
    CDlgKT_ZQ_FlowPane pane;
    pane.resize(1400, 220);
    pane.show();
    SetSteps(0);
    pane.RefreshState();
    QApplication::processEvents();
    class CPaints : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* pEvent) override
        {
            m_Cnt += pEvent->type() == QEvent::Paint;
            return false;
        }
        int m_Cnt = 0;
    } paints;
    for (CMyBttom* pButton : pane.findChildren<CMyBttom*>())
        pButton->installEventFilter(&paints);
    for (auto _ : state) {
        pane.RefreshState();
        QApplication::processEvents();
    }
    state.counters["buttons_repainted"] = paints.m_Cnt;
}

}  // namespace

BENCHMARK(BM_PlainQtButtons)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineFlowRefreshState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnchangedStateRepaints)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
