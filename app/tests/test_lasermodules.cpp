/*
 * Checks the laser modules in the program's device list. The first test calls each registered
 * factory once and checks the order of the resulting pointers: PLT reader, single-chip card,
 * socket, laser device, with the OptoWave laser manager last. The second test starts the whole
 * program headless against pseudo-terminal serial peers on a virtual clock. It then checks three
 * things: the order in which ports were opened, the property groups on page 5, and that stopping
 * sends exactly one OFF line to the laser port.
 */
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "app/tests/startupscenario.h"
#include "core/appstart.h"
#include "core/authoritymgr.h"
#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "core/propertygrid.h"
#include "core/filemgr.h"
#include "core/tests/tempdir.h"
#include "marking/laserdevicemgr.h"
#include "objects/pltreader.h"
#include "marking/optowavelasermgr.h"
#include "marking/singlechipcardmgr.h"
#include "marking/socketmgr.h"
#include "platform/system/clock.h"
#include "marking/tests/serialpeer.h"
#include "platform/system/tests/ptypair.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(LaserModules, DeviceRegistrationPlacesThemInOrderWithTheGreenLaserLast)
{
    InstallProgramServices();
    InstallModuleLists();
    std::vector<CModule*> modules;
    // The order checks compare these pointers with the globals, so they hold only where each
    // factory hands back the module its global names.
    for (const auto& make : g_ModuleDeviceMgr.GetModuleList())
        modules.push_back(make());
    // Gives a module's index in the list, or modules.size() when it is absent; the assert below
    // stops the test there instead of comparing not-found indexes.
    auto pos = [&](CModule* pModule) { return std::find(modules.begin(), modules.end(), pModule) - modules.begin(); };
    ASSERT_LT(pos(g_pSinglechipCardMgr), static_cast<long>(modules.size()));
    EXPECT_LT(pos(g_pPltReader), pos(g_pSinglechipCardMgr));
    EXPECT_LT(pos(g_pSinglechipCardMgr), pos(g_pSocketMgr));
    EXPECT_LT(pos(g_pSocketMgr), pos(g_pLaserDeviceMgr));
    EXPECT_EQ(modules.back(), g_pOptoWaveLaserMgr);
    EXPECT_EQ(g_pOptoWaveLaserMgr->GetModuleId(), 34);
}

TEST(LaserModules, HeadlessRunOpensTheGreenLaserLastAndSwitchesTheLaserOffAtExit)
{
    RunStartupScenario([] {
        CTempDir dir;
        CPtyPair laserPort, greenPort;
        // Each line maps a COM number to a pty slave path: COM 11 to the laser peer, COM 2 to the
        // OptoWave peer.
        std::string table = "COM11=" + laserPort.SlavePath() + "\nCOM2=" + greenPort.SlavePath() + "\n";
        dir.WriteBytes("ComPorts.txt", std::vector<uint8_t>(table.begin(), table.end()));
        // A single byte 1 here is what the level check after start expects to turn into authority
        // level 3.
        dir.WriteBytes("Parameter/AuthorityMgr/m_AutoFactory.var", {1});
        // The line's second track, registered before the green laser, would otherwise take COM 2 first.
        dir.WriteBytes("Parameter/PGM_KT_ZQ/m_TrackComPort2.var", {12, 0, 0, 0});
        CPeerClock clock;
        SetClock(&clock);
        CSerialPeer laserPeer(laserPort, clock);
        CSerialPeer greenPeer(greenPort, clock);
        // The laser peer is attached to the clock here and detached before the clock is
        // uninstalled at the end.
        clock.SetPeer(&laserPeer);
        InstallProgramServices();
        InstallModuleLists();
        StartModules();
        ASSERT_EQ(g_pAuthorityMgr->GetCurLevel(), 3);
        EXPECT_EQ(g_ModuleDeviceMgr.GetModules().back(), g_pOptoWaveLaserMgr);
        std::vector<std::string> lines, results;
        CFileMgr().ReadFileLines(dir.File("Debug.txt"), lines);
        // Only port-open result lines are kept. The last must report COM 2 opened OK, so the
        // OptoWave port opened after every other port.
        for (const std::string& line : lines)
            if (line.find("Result :[com 口<") != std::string::npos)
                results.push_back(line);
        ASSERT_FALSE(results.empty());
        EXPECT_NE(results.back().find("Result :[com 口<2>打开][OK]"), std::string::npos) << results.back();

        CGroupNames page;
        // The page sink is attached for this one ShowPropertyPage call only and detached before it
        // goes out of scope.
        g_ModuleDeviceMgr.SetPropertyPane(&page);
        g_ModuleDeviceMgr.ShowPropertyPage(5);
        g_ModuleDeviceMgr.SetPropertyPane(nullptr);
        std::vector<std::string> names = page.m_Names;
        auto laser = std::find(names.begin(), names.end(), "激光器");
        auto green = std::find(names.begin(), names.end(), "OptoWave 激光器");
        ASSERT_NE(laser, names.end());
        ASSERT_NE(green, names.end());
        EXPECT_LT(laser, green);
        // Item counts share their index with the group names: 7 items for the laser group, 5 for
        // the OptoWave group.
        EXPECT_EQ(page.m_ItemCounts[laser - names.begin()], 7u);
        EXPECT_EQ(page.m_ItemCounts[green - names.begin()], 5u);

        // Each peer is settled before its received texts are read, so the checks see everything
        // already sent.
        laserPeer.Settle();
        EXPECT_TRUE(laserPeer.Texts().empty()) << "nothing is sent at start";
        StopModules();
        EXPECT_EQ(laserPeer.Texts(), std::vector<std::string>{"OFF\r\n"});
        greenPeer.Settle();
        EXPECT_TRUE(greenPeer.Texts().empty()) << "the green laser only opened its port";
        clock.SetPeer(nullptr);
        SetClock(nullptr);
    });
}

}  // namespace
