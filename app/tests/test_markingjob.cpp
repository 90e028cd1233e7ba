// A marking job in the composed program: the PCI I/O card module opened at start-up and the scan engine
// that the build copies beside the program, registered in the class table of the test's program folder,
// the one folder of the process that the engine too reads.
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "app/tests/startupscenario.h"
#include "core/appstart.h"
#include "core/exceptionmsg.h"
#include "core/tests/tempdir.h"
#include "marking/pcimark.h"
#include "platform/ch365/ch365dll.h"
#include "platform/com/combase.h"
#include "platform/com/guid.h"
#include "platform/com/hostservices.h"
#include "platform/com/vorkelinterface.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// The program's marking services with the cut speed the flows will give.
class CCutSpeedServices : public CProgramMarkingServices {
public:
    std::optional<int> GetCutSpeed() override { return 1000; }
};

// The class table of the program folder names the program's copy of the engine as "vorkel.vorkel_dll".
void RegisterProgramEngine()
{
    const std::string clsid = StringFromGuid(CLSID_vorkel_dll);
    CoRegSetValue("vorkel.vorkel_dll\\CLSID", clsid);
    CoRegSetValue("CLSID\\" + clsid + "\\InprocServer32", DORVI_PROGRAM_ENGINE);
    CoRegSetValue("CLSID\\" + clsid + "\\InprocServer32\\ThreadingModel", "Apartment");
}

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
        RegisterProgramEngine();
        CScriptedHostServices host;
        SetHostServices(&host);
        InstallProgramServices();
        InstallModuleLists();
        CCutSpeedServices services;
        SetMarkingServices(&services);
        StartModules();
        CH365Sim_ClearTrace();
        EXPECT_EQ("", RunSquareJob());
        EXPECT_GT(CH365Sim_GetTraceCount(), 100u);
        EXPECT_EQ(0, CH365Sim_GetDac(0));
        EXPECT_EQ(0, CH365Sim_GetDac(1));
        StopModules();
        SetMarkingServices(nullptr);
        SetHostServices(nullptr);
    });
}

TEST(MarkingJob, WithoutThePciCardTheJobEndsBeforeTheEngine)
{
    RunStartupScenario([] {
        CTempDir dir;
        CH365Sim_SetAbsent(1);
        InstallProgramServices();
        InstallModuleLists();
        CCutSpeedServices services;
        SetMarkingServices(&services);
        StartModules();
        CH365Sim_ClearTrace();
        EXPECT_EQ("Func : StartMarkPci ---->Pci Card Not Init", RunSquareJob());
        EXPECT_EQ(0u, CH365Sim_GetTraceCount());
        StopModules();
        SetMarkingServices(nullptr);
    });
}

}  // namespace
