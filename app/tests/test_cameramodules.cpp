/*
 * Checks where the program's module list puts the ruler, socket, camera, laser-device and PLC
 * modules, what the fifth property page and the settings report show of them, and that the cameras
 * read the platform when no window runs. The first test only builds the modules from the list. The
 * other two start the modules, so they run in RunStartupScenario's child process, where
 * registration happens once.
 */
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "app/tests/startupscenario.h"
#include "core/appstart.h"
#include "core/authoritymgr.h"
#include "core/modulemgr.h"
#include "core/propertygrid.h"
#include "core/tests/tempdir.h"
#include "marking/laserdevicemgr.h"
#include "marking/optowavelasermgr.h"
#include "marking/socketmgr.h"
#include "motion/camerakeyence.h"
#include "motion/cameralumivex.h"
#include "motion/gratingruler.h"
#include "motion/platformxy.h"
#include "motion/plciomgr.h"
#include "platform/camera/simcameractrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

TEST(CameraModules, RulerBeforeTheSocketCameraAndPlcAroundTheLaserDevicesKeyenceUnregistered)
{
    InstallProgramServices();
    InstallModuleLists();
    std::vector<CModule*> modules;
    // Each factory of the list is called in order, so an index in modules is a place in the list.
    for (const auto& make : g_ModuleDeviceMgr.GetModuleList())
        modules.push_back(make());
    // A module not in the list gets the index count, because find returns the end.
    auto pos = [&](CModule* pModule) { return std::find(modules.begin(), modules.end(), pModule) - modules.begin(); };
    const long count = static_cast<long>(modules.size());
    // These asserts stop the test before the ones below compare indices of modules that are
    // absent.
    ASSERT_LT(pos(g_pGratingRuler), count);
    ASSERT_LT(pos(g_pPlcIOMgr), count);
    EXPECT_EQ(pos(g_pGratingRuler) + 1, pos(g_pSocketMgr));
    EXPECT_EQ(pos(g_pLaserDeviceMgr) + 1, pos(g_pPlcIOMgr));
    // Keyence is not in the list, yet its object exists and keeps its module id below.
    EXPECT_EQ(pos(g_pCameraKeyence), count);
    // Lumivex, the laser devices and the PLC stand in that order, next to each other.
    EXPECT_EQ(pos(g_pCameraLumivex) + 1, pos(g_pLaserDeviceMgr));
    EXPECT_EQ(g_pGratingRuler->GetModuleId(), 13);
    EXPECT_EQ(g_pPlcIOMgr->GetModuleId(), 46);
    EXPECT_EQ(g_pCameraKeyence->GetModuleId(), 19);
}

TEST(CameraModules, PageFiveShowsCameraLaserDevicesAndPlcInOrderAndTheReportHoldsThem)
{
    RunStartupScenario([] {
        CTempDir dir;
        // The same byte that the simulated line writes into its factory-level file, written before
        // the modules start.
        dir.WriteBytes("Parameter/AuthorityMgr/m_AutoFactory.var", {1});
        InstallProgramServices();
        InstallModuleLists();
        StartModules();
        CGroupNames page;
        // The local page is the pane only while page 5 is shown, so nothing keeps it after the
        // scenario ends.
        g_ModuleDeviceMgr.SetPropertyPane(&page);
        g_ModuleDeviceMgr.ShowPropertyPage(5);
        g_ModuleDeviceMgr.SetPropertyPane(nullptr);
        auto camera = std::find(page.m_Names.begin(), page.m_Names.end(), "CCD ");
        auto laser = std::find(page.m_Names.begin(), page.m_Names.end(), "激光器");
        EXPECT_LT(camera, laser);
        ASSERT_NE(camera, page.m_Names.end());
        // The camera group has 2 items and the PLC group has 4.
        EXPECT_EQ(page.m_ItemCounts[camera - page.m_Names.begin()], 2u);
        auto plc = std::find(page.m_Names.begin(), page.m_Names.end(), "PLC I/O");
        EXPECT_LT(laser, plc);
        ASSERT_NE(plc, page.m_Names.end());
        EXPECT_EQ(page.m_ItemCounts[plc - page.m_Names.begin()], 4u);
        // The ruler is left off page 5 but still appears in the report.
        EXPECT_EQ(std::find(page.m_Names.begin(), page.m_Names.end(), "光栅尺"), page.m_Names.end());
        std::ostringstream os;
        g_ModuleDeviceMgr.WriteSettingsReport(&os);
        const std::string report = os.str();
        const size_t ruler = report.find("[模块] [CGratingRuler]");
        const size_t plcReport = report.find("[模块] [CPlcIOMgr]");
        EXPECT_NE(ruler, std::string::npos);
        EXPECT_NE(plcReport, std::string::npos);
        EXPECT_LT(ruler, plcReport);
        EXPECT_LT(report.find("[模块] [CCameraLumivex]"), plcReport);
        StopModules();
    });
}


// Started without a window: the camera module runs on its own simulated control, and both cameras read the
// XY platform's position (a catch without image lands on the field centre where the platform stands).
TEST(CameraModules, HeadlessCameraHasItsOwnSimulatedControlAndTheCamerasReadThePlatform)
{
    RunStartupScenario([] {
        CTempDir dir;
        InstallProgramServices();
        InstallModuleLists();
        StartModules();
        EXPECT_NE(dynamic_cast<CSimCameraCtrl*>(g_pCameraLumivex->GetCtrl()), nullptr);
        ASSERT_NE(g_pPlatformXY, nullptr);
        for (CCamera* pCamera : {static_cast<CCamera*>(g_pCameraLumivex), static_cast<CCamera*>(g_pCameraKeyence)}) {
            // With no image to catch, the point is the field centre. For size 6.4 x 4.8 at (100,
            // 50) and the platform at (0, 0), that is (103.2, 47.6). The platform's x is
            // subtracted and its y is added.
            pCamera->m_bCatch = false;
            pCamera->m_Size = {6.4, 4.8};
            pCamera->m_Coord = {100, 50};
            Dbxy pt;
            ASSERT_TRUE(pCamera->CatchMarkPt(pt));
            // value() throws if the platform reports no position, which ends the child process.
            const Dbxy q = g_pPlatformXY->GetCurPos().value();
            EXPECT_NEAR(pt.x, 100 - q.x + 3.2, 1e-9);
            EXPECT_NEAR(pt.y, 50 + q.y - 2.4, 1e-9);
        }
        StopModules();
    });
}

}  // namespace
