// A marking job in the composed program: the PCI I/O card module opened at start-up and the scan engine
// registered beside the program by the build.
#include "app/moduleregistry.h"
#include "app/tests/startupscenario.h"
#include "core/appstart.h"
#include "core/exceptionmsg.h"
#include "core/tests/tempdir.h"
#include "marking/pcimark.h"
#include "platform/ch365/ch365dll.h"
#include "platform/com/hostservices.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The job on a runner thread; its error text, empty when it ended well.
std::string RunSquareJob()
{
    const PolylineList square{{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}, {-5, -5}}};
    std::string error;
    std::thread([&] {
        try {
            CPciMark().StartMarkPci(square, {}, 1);
        } catch (const CExceptionMsg& e) {
            error = e.GetMsg();
        }
    }).join();
    return error;
}

TEST(MarkingJob, TheStartedPciCardAndTheRegisteredEngineMarkAnArea)
{
    RunStartupScenario([] {
        CTempDir dir;
        CScriptedHostServices host;
        SetHostServices(&host);
        InstallModuleLists();
        StartModules();
        SetCutSpeedFunc([] { return 1000; });
        CH365Sim_ClearTrace();
        EXPECT_EQ("", RunSquareJob());
        EXPECT_GT(CH365Sim_GetTraceCount(), 100u);
        EXPECT_EQ(0, CH365Sim_GetDac(0));
        EXPECT_EQ(0, CH365Sim_GetDac(1));
        SetCutSpeedFunc(nullptr);
        StopModules();
        SetHostServices(nullptr);
    });
}

TEST(MarkingJob, WithoutThePciCardTheJobEndsBeforeTheEngine)
{
    RunStartupScenario([] {
        CTempDir dir;
        CH365Sim_SetAbsent(1);
        InstallModuleLists();
        StartModules();
        SetCutSpeedFunc([] { return 1000; });
        CH365Sim_ClearTrace();
        EXPECT_EQ("Func : StartMarkPci ---->Pci Card Not Init", RunSquareJob());
        EXPECT_EQ(0u, CH365Sim_GetTraceCount());
        SetCutSpeedFunc(nullptr);
        StopModules();
    });
}

}  // namespace
