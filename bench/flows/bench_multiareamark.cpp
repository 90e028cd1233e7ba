// A product's marking run: MultipleAreaMark over 10 mark areas of ten 10 mm squares each, on a virtual clock
// with the simulated PCI card and the real scan engine (moves, waits and light-tower commands included).
// Anchor, in the same run: the same 10 StartMarkPci jobs called one after the other on one thread. Bound: the
// flow within 1.1 times the anchor (wall time; the ratio is printed after the table).
#include "bench/benchratio.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "flows/commonflowmgr.h"
#include "marking/markingservices.h"
#include "marking/markareamgr.h"
#include "marking/mirror.h"
#include "marking/pcimark.h"
#include "motion/motor.h"
#include "motion/platformxy.h"
#include "platform/ch365/ch365dll.h"
#include "platform/com/combase.h"
#include "platform/com/guid.h"
#include "platform/com/hostservices.h"
#include "platform/com/vorkelinterface.h"
#include "platform/system/clock.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

constexpr int kAreaCnt = 10;
constexpr int kSquaresPerArea = 10;
constexpr double kAreaGap = 60;  // mm between area centres

// Ten 10 mm squares in a row inside each area, served as selected placed workpieces.
class CSquares : public CMarkingServices {
public:
    bool HasComponent() override { return true; }
    bool IsPciCardInit() override { return true; }
    std::optional<int> GetCutSpeed() override { return 1000; }
    void SetCollectSpecialObj(bool b) override { g_pCommonFlowMgr->SetSpecialMode(b); }
    bool CollectWorkData(const DbRect& rect, PolylineList& data, bool, size_t&) override
    {
        if (g_pCommonFlowMgr->IsSpecialMode())
            return true;
        const Dbxy c = rect.GetCenterPt();
        for (int i = 0; i < kSquaresPerArea; ++i) {
            const double x = c.x - 22.5 + 5 * i, y = c.y;
            data.push_back({{x - 5, y - 5}, {x + 5, y - 5}, {x + 5, y + 5}, {x - 5, y + 5}, {x - 5, y - 5}});
        }
        return true;
    }
};

struct CMarkFixture {
    CMarkFixture()
    {
        SetClock(&m_Clock);
        m_OldComFolder = CoGetProgramFolder();
        CoSetProgramFolder(m_Dir.Path());
        const std::string clsid = StringFromGuid(CLSID_vorkel_dll);
        CoRegSetValue("vorkel.vorkel_dll\\CLSID", clsid);
        CoRegSetValue("CLSID\\" + clsid + "\\InprocServer32", DORVI_VORKEL);
        SetHostServices(&m_Host);
        CH365Sim_Reset();
        CH365Sim_SetAbsent(0);
        CH365Sim_SetTraceEnabled(0);
        SetMarkingServices(&m_Squares);
        g_pCommonFlowMgr->m_bSetLightState = false;
        // A platform that is not in use: its moves take no time, as in a run without the motion card.
        if (!g_pPlatformXY)
            g_pPlatformXY = new CPlatformXY(GetMotorByName("X"), GetMotorByName("Y"));
        auto lock = g_pMarkAreaMgr->LockAreas();
        g_pMarkAreaMgr->GetAreaVec().clear();
        for (int i = 0; i < kAreaCnt; ++i)
            g_pMarkAreaMgr->AddArea(CMarkArea({i * kAreaGap, 0}, DbSize(50, 50)));
    }
    ~CMarkFixture()
    {
        g_pMarkAreaMgr->GetAreaVec().clear();
        SetMarkingServices(nullptr);
        SetHostServices(nullptr);
        CoSetProgramFolder(m_OldComFolder);
        SetClock(nullptr);
    }
    // The areas' lists as the flow marks them.
    std::vector<PolylineList> AreaData()
    {
        g_pMarkAreaMgr->CollectWorkData(true, nullptr);
        std::vector<PolylineList> out;
        for (CMarkArea& area : g_pMarkAreaMgr->GetAreaVec())
            out.push_back(area.GetWorkData());
        return out;
    }

    CVirtualClock m_Clock;
    CTempDir m_Dir;
    CLogCapture m_Log;
    CScriptedHostServices m_Host;
    CSquares m_Squares;
    std::string m_OldComFolder;
};

void BM_AnchorTenStartMarkPci(benchmark::State& state)
{
    CMarkFixture fixture;
    const std::vector<PolylineList> areas = fixture.AreaData();
    for (auto _ : state) {
        std::thread([&] {
            for (const PolylineList& data : areas)
                CPciMark().StartMarkPci(data, {}, 1);
        }).join();
        fixture.m_Log.ClearLines();
    }
}

void BM_MultipleAreaMark(benchmark::State& state)
{
    CMarkFixture fixture;
    for (auto _ : state) {
        if (!g_pCommonFlowMgr->MultipleAreaMark(nullptr, true))
            state.SkipWithError("the marking run did not end normally");
        fixture.m_Log.ClearLines();
    }
}

}  // namespace

BENCHMARK(BM_AnchorTenStartMarkPci)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MultipleAreaMark)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_MultipleAreaMark/real_time", "BM_AnchorTenStartMarkPci/real_time", 1.1}});
}
