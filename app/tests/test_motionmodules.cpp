/*
 * Checks the motion modules in the started program through three tests. The first checks their
 * place in the device list. The second checks the property groups shown on settings pages 1 to 4
 * at factory level. The third jogs a simulated PCI1245 platform through the platform control
 * panel. Each test runs inside RunStartupScenario with a temporary program folder and follows the
 * same order: parameter files written first, then program services, module lists and StartModules.
 * CCollectingPane gathers the groups a page emits so their names and item counts can be compared.
 */
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "app/tests/startupscenario.h"
#include "marking/optowavelasermgr.h"
#include "core/appstart.h"
#include "core/authoritymgr.h"
#include "core/modulemgr.h"
#include "core/propertygrid.h"
#include "core/tests/tempdir.h"
#include "motion/devicestate.h"
#include "motion/dlgplatformctrl.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "motion/pcich365mgr.h"
#include "production/program_qm_zq.h"
#include "motion/pciportmgr.h"
#include "motion/platformxy.h"

#include "platform/advmot/advmot.h"
#include "platform/system/sharedclock.h"
#include "platform/system/tests/ptypair.h"
#include "platform/system/uiservices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Takes ownership of each group pointer it receives by wrapping it in a unique_ptr, so every group
// is freed with the pane.
class CCollectingPane : public CPropertyPageSink {
public:
    void AddPropertyGroup(CPropertyGridProperty* pGroup) override { m_Groups.emplace_back(pGroup); }
    std::vector<std::unique_ptr<CPropertyGridProperty>> m_Groups;
};

TEST(MotionModules, RegisteredInOrderWithTheCardBeforeTheGreenLaser)
{
    RunStartupScenario([] {
        CTempDir dir;
        InstallProgramServices();
        InstallModuleLists();
        StartModules();
        const std::vector<CModule*>& modules = g_ModuleDeviceMgr.GetModules();
        // Index of a module in the started list, or modules.size() when it is missing.
        auto at = [&](CModule* p) { return std::find(modules.begin(), modules.end(), p) - modules.begin(); };
        ASSERT_NE(g_pPlatformXY, nullptr);
        std::vector<CModule*> expected = {g_pPciPortMgr, g_pPciCh365Mgr, g_pMotorX, g_pMotorX2, g_pMotorY,
                                          g_pMotorZ, g_pPlatformXY};
        long first = at(g_pPciPortMgr);
        // The seven modules must be consecutive from the PCI port manager; for example, with that
        // manager at index 4, the platform must be at index 10.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(at(expected[i]), first + long(i)) << i;
        // Guards the size() - 3 index below against wrapping round on a short list.
        ASSERT_GE(modules.size(), 3u);
        EXPECT_EQ(modules[modules.size() - 3], g_pMotionCard);
        EXPECT_EQ(modules[modules.size() - 2], g_pProgram_QM_ZQ);
        EXPECT_EQ(modules.back(), g_pOptoWaveLaserMgr);
    });
}

TEST(MotionModules, FactoryLevelFillsPagesOneToFour)
{
    RunStartupScenario([] {
        CTempDir dir;
        InstallProgramServices();
        InstallModuleLists();
        StartModules();
        // The level is raised after start, so every page shown below is built at factory level.
        g_pAuthorityMgr->SetCurLevel(3);
        const struct {
            int m_Page;
            std::vector<std::string> m_Groups;
        } pages[] = {
            {1, {"PCI 端口设置"}},
            {2, {"PCI 1245L 运动控制卡"}},
            {3, {"电机X", "电机X2", "电机Y", "电机Z"}},
            {4, {"平台"}},
        };
        for (const auto& p : pages) {
            // A fresh pane per page keeps one page's groups from being counted on the next.
            CCollectingPane pane;
            g_ModuleDeviceMgr.SetPropertyPane(&pane);
            g_ModuleDeviceMgr.ShowPropertyPage(p.m_Page);
            std::vector<std::string> names;
            for (auto& g : pane.m_Groups) {
                names.push_back(g->GetName());
                EXPECT_GT(g->GetSubItemsCount(), 0u) << g->GetName();
            }
            EXPECT_EQ(names, p.m_Groups) << p.m_Page;
        }
        // The last pane dies at the end of its loop pass, so the manager is left with no pane.
        g_ModuleDeviceMgr.SetPropertyPane(nullptr);
    });
}

}  // namespace

namespace {

// The raw 8 host bytes of a double, the form in which the maximum-distance parameters are written.
std::vector<uint8_t> DoubleBytes(double v)
{
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}

// The machine in use at factory level: zeroing, then the arrows move the simulated platform and the displays
// follow; a jog out of the box and a negative step over the maximum are refused with their texts.
TEST(MotionModules, PanelJogsTheSimulatedPlatform)
{
    RunStartupScenario([] {
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        CScriptedUiServices ui;
        SetUiServices(&ui);
        // The simulated card's axes move on the program clock.
        AcmSim_SetTimeSource([](void*) { return double(GetClock().NowMs()); }, nullptr);
        dir.WriteBytes("Parameter/MotionCard_PCI1245/m_bUsed.var", {1});
        // The card starts only where COM 1 opens.
        CPtyPair com1;
        const std::string com1Line = "COM1=" + com1.SlavePath() + "\n";
        dir.WriteBytes("ComPorts.txt", std::vector<uint8_t>(com1Line.begin(), com1Line.end()));
        dir.WriteBytes("Parameter/PlatformXY/m_bUsed.var", {1});
        dir.WriteBytes("Parameter/PlatformXY/m_MaxDisR.var", DoubleBytes(100));
        dir.WriteBytes("Parameter/PlatformXY/m_MaxDisU.var", DoubleBytes(100));
        InstallProgramServices();
        InstallModuleLists();
        StartModules();
        ASSERT_TRUE(g_pMotionCard->IsStarted());
        g_pAuthorityMgr->SetCurLevel(3);
        DlgPlatformCtrl& panel = *GetPlatformCtrl();
        // The queued yes lets the zeroing go ahead, after which the device must report itself
        // inited.
        ui.QueueAnswer(true);
        panel.OnZeroCoord();
        EXPECT_TRUE(GetDeviceState()->IsInited());
        panel.m_XYStep = 5;
        // With a step of 5, one press of arrow 1 and two of arrow 3 read back as x 5 and y 10:
        // arrow 1 moves +x and arrow 3 moves +y, one step per press.
        panel.OnArrow(1);
        panel.OnArrow(3);
        panel.OnArrow(3);
        panel.ShowCurPos();
        EXPECT_NEAR(panel.m_ShowX, 5, 1e-9);
        EXPECT_NEAR(panel.m_ShowY, 10, 1e-9);
        // Earlier messages are cleared so that only the refusal is compared.
        ui.Clear();
        panel.OnArrow(2);  // x would be 0: inside
        panel.OnArrow(2);  // x would be -5: outside
        EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"电机不能移动到安全范围外!"}));
        ui.Clear();
        panel.m_XYStep = 20;
        // A 20 mm step is refused in one press, and the text reports a 10 mm per-move limit, while
        // the maximum distances were written as 100.
        panel.OnArrow(1);
        EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"每次最多只能移动10.000000 (mm)"}));
        StopModules();
        // The UI and clock are uninstalled only after the modules have stopped.
        SetUiServices(nullptr);
        SetClock(nullptr);
    });
}

}  // namespace
