// The started program runs on its own services in every library that reaches up, and every services
// interface of the tree is in the list checked here.
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "app/tests/startupscenario.h"
#include "core/appstart.h"
#include "core/enginehostservices.h"
#include "core/tests/tempdir.h"
#include "marking/markareamgr.h"
#include "marking/markparmgr.h"
#include "motion/machinegate.h"
#include "motion/motioncard_pci1245.h"
#include "motion/pcich365mgr.h"
#include "objects/globaldrawmgr.h"
#include "platform/system/uiservices.h"
#include "production/linework.h"
#include "production/program_qm_zq.h"
#include "production/track.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Pairs a services header with a check of whether the services installed now belong to the
// program's own class.
struct CServicesEntry {
    const char* m_Header;  // <folder>/<folder>services.h
    std::function<bool()> m_IsProgramOwn;
};

template <class TProgram, class TServices>
std::function<bool()> IsOwn(TServices& (*get)())
{
    // The getter is called each time the check runs, not when the entry is made. The same entry
    // therefore reports false before InstallProgramServices and true after it.
    return [get] { return dynamic_cast<TProgram*>(&get()) != nullptr; };
}

// These are the seven interfaces; the tree walk below fails the first test whenever a services
// header exists that is not listed here.
const CServicesEntry kServices[] = {
    {"core/coreservices.h", IsOwn<CProgramCoreServices>(&GetCoreServices)},
    {"objects/objectsservices.h", IsOwn<CProgramObjectsServices>(&GetObjectsServices)},
    {"editor/editorservices.h", IsOwn<CProgramEditorServices>(&GetEditorServices)},
    {"marking/markingservices.h", IsOwn<CProgramMarkingServices>(&GetMarkingServices)},
    {"motion/motionservices.h", IsOwn<CProgramMotionServices>(&GetMotionServices)},
    {"flows/flowsservices.h", IsOwn<CProgramFlowsServices>(&GetFlowsServices)},
    {"production/productionservices.h", IsOwn<CProgramProductionServices>(&GetProductionServices)},
};

// Every header of the tree named after its folder: "<folder>/<folder>services.h".
std::set<std::string> ServicesHeadersOfTheTree()
{
    namespace fs = std::filesystem;
    // DORVI_SOURCE_DIR is the compile-time root of the walk.
    const fs::path root(DORVI_SOURCE_DIR);
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        // Folders starting with "build" or "." are not descended into, so build output and hidden
        // folders add no headers.
        if (it->is_directory() && (name.starts_with("build") || name.starts_with("."))) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string folder = it->path().parent_path().filename().string();
        // A file counts only when its name is its parent folder's name plus "services.h", as in
        // marking/markingservices.h. It is stored relative to the root with forward slashes so it
        // compares equal to m_Header.
        if (it->is_regular_file() && name == folder + "services.h")
            out.insert(fs::relative(it->path(), root).generic_string());
    }
    return out;
}

TEST(ProgramServices, EveryServicesInterfaceOfTheTreeIsListed)
{
    std::set<std::string> listed;
    for (const CServicesEntry& entry : kServices)
        listed.insert(entry.m_Header);
    EXPECT_EQ(ServicesHeadersOfTheTree(), listed);
}

// Without InstallProgramServices, each getter must return something other than the program's
// class.
TEST(ProgramServices, BeforeInstallingEveryLibraryHasItsDefaults)
{
    RunStartupScenario([] {
        for (const CServicesEntry& entry : kServices)
            EXPECT_FALSE(entry.m_IsProgramOwn()) << entry.m_Header;
    });
}

TEST(ProgramServices, TheStartedProgramRunsOnItsOwnServicesInEveryLibrary)
{
    RunStartupScenario([] {
        CTempDir dir;
        // Installs the services, then the module lists, then starts the modules; StopModules ends
        // the scenario.
        InstallProgramServices();
        InstallModuleLists();
        StartModules();
        for (const CServicesEntry& entry : kServices)
            EXPECT_TRUE(entry.m_IsProgramOwn()) << entry.m_Header;
        EXPECT_NE(dynamic_cast<CEngineHostServices*>(&GetHostServices()), nullptr) << "the scan engine's host";
        StopModules();
    });
}

TEST(ProgramServices, TheLowerLibrariesReachTheModulesAboveThem)
{
    RunStartupScenario([] {
        CTempDir dir;
        InstallProgramServices();
        InstallModuleLists();
        StartModules();
        // Pens of the marking settings.
        EXPECT_EQ(GetObjPenColor(1), g_pMarkParMgr->GetPenColor(1));
        EXPECT_EQ(GetObjPenColor(0), 0xFF0000u);
        EXPECT_EQ(GetObjPenColor(100), 0u);
        ASSERT_TRUE(g_pMarkParMgr->SetCurIdx(4));
        EXPECT_EQ(GetObjectsServices().GetCurPenIdx(), 4);
        // The mark areas' paint and pick.
        g_pMarkAreaMgr->m_bShowWorkData = true;
        // Showing the mark areas' work data suppresses the drawing of objects, and clearing the
        // flag restores it.
        EXPECT_TRUE(GetObjectsServices().IsObjDrawSuppressed());
        g_pMarkAreaMgr->m_bShowWorkData = false;
        EXPECT_FALSE(GetObjectsServices().IsObjDrawSuppressed());
        g_pMarkAreaMgr->AddArea(CMarkArea({0, 0}, {10, 10}));
        g_pMarkAreaMgr->AddArea(CMarkArea({10, 0}, {10, 10}));
        // Picking selects the area under the point as the current index.
        GetEditorServices().PickMarkArea({12, 5});
        EXPECT_EQ(g_pMarkAreaMgr->GetCurIdx(), 1);
        GetEditorServices().PickMarkArea({5, 0});
        EXPECT_EQ(g_pMarkAreaMgr->GetCurIdx(), 0);
        // Automatic arcs of the display settings' density.
        g_pGlobalDrawMgr->m_MinCircleOneMMptCnt = 40;
        std::vector<Dbxy> pts;
        CreateArcPoints(0, 0, 0.0, 0, false, 0, 360, pts);
        EXPECT_EQ(41u, pts.size());  // 9-degree steps from 0 to 360
        // The PCI I/O card of the motion layer.
        EXPECT_EQ(GetMarkingServices().IsPciCardInit(), g_pPciCh365Mgr->IsInit());
        EXPECT_EQ(GetMarkingServices().GetPciOutPortState(true), g_pPciCh365Mgr->GetOutPortState(true));
        StopModules();
    });
}

// The machine gate asks the line's state through the program's motion services: either track's automatic run,
// the gantry claim and the line's unloader check; the mark-area dialog asks it through the marking services.
TEST(ProgramServices, TheMachineGateSeesTheLine)
{
    RunStartupScenario([] {
        CScriptedUiServices ui;
        SetUiServices(&ui);
        // A line work that reports two marks is installed before the services and removed at the
        // end, together with the scripted UI.
        struct CMarkedWork : public CLineWork {
            bool HasTwoMarks() override { return true; }
        } work;
        SetLineWork(&work);
        InstallProgramServices();
        // With nothing running the gate answers yes; track 2's automatic run then refuses axis
        // moves, and the marking services show their message once through the scripted UI.
        EXPECT_TRUE(CMachineGate::Ask(EMachineAction::MoveAxis).IsYes());
        ASSERT_TRUE(g_Track2.StartAutoRun());
        EXPECT_EQ(CMachineGate::Ask(EMachineAction::MoveAxis).m_Msg, "自动运行中,不能移动电机!");
        EXPECT_FALSE(GetMarkingServices().MayChangeWork());
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{"自动运行中,不能修改加工数据!"});
        g_Track2.StopAutoRun();
        // A current work track of 1 claims the platform; it is set back to 0 before the unloader
        // check.
        g_CurWorkTrack = 1;
        EXPECT_EQ(CMachineGate::Ask(EMachineAction::MoveAxis).m_Msg, "轨道1占用平台,不能移动电机!");
        g_CurWorkTrack = 0;
        g_pMotionCard->m_UnloaderPort = {5, 0, false};
        EXPECT_EQ(CMachineGate::Ask(EMachineAction::InitDevice).m_Msg, "下料机在轨道上,不能初始化设备!");
        // Turning off the unloader check lets initialisation pass even with the unloader port
        // still set.
        g_pProgram_QM_ZQ->m_bCheckUnloadState = false;
        EXPECT_TRUE(CMachineGate::Ask(EMachineAction::InitDevice).IsYes());
        EXPECT_TRUE(GetMarkingServices().MayChangeWork());
        SetLineWork(nullptr);
        SetUiServices(nullptr);
    });
}

}  // namespace
