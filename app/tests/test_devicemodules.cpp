/*
 * Checks the device modules' order of registration. A peek manager copies the module list that
 * InstallProgramServices and InstallModuleLists build and registers it. The first test drops the
 * motion and camera ids and compares what remains with the program's global module pointers and
 * their ids. The second test reads the static property pages and checks which module ids pages 5
 * and 7 group, and which ids no page holds.
 */
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "core/apppriority.h"
#include "core/authoritymgr.h"
#include "core/modulemgr.h"
#include "flows/commonflowmgr.h"
#include "marking/laser.h"
#include "marking/laserdevicemgr.h"
#include "marking/markareamgr.h"
#include "marking/markparmgr.h"
#include "marking/mirror.h"
#include "marking/optowavelasermgr.h"
#include "marking/singlechipcardmgr.h"
#include "marking/socketmgr.h"
#include "marking/workareamgr.h"
#include "objects/pltreader.h"
#include "production/productmgr.h"
#include "production/program_qm_zq.h"
#include "production/programcutmgr.h"
#include "production/workrecordmgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// The program's device list registered by the base registry (no log module), without taking the modules over.
class CPeekMgr : public CModuleMgr {
public:
    // Runs before the base destructor, so that destructor finds an empty list and the program's
    // global modules stay in place for later tests.
    ~CPeekMgr() override { m_Modules.clear(); }
};

TEST(DeviceModulesTest, MarkingAndFlowModulesTakeTheirPlacesInTheDeviceOrder)
{
    InstallProgramServices();
    InstallModuleLists();
    CPeekMgr mgr;
    // RegisterModules registers from this list, so the copy must come first.
    mgr.SetModuleList(g_ModuleDeviceMgr.GetModuleList());
    mgr.RegisterModules();
    std::vector<CModule*> modules = mgr.GetModules();
    // The motion and camera modules between them are checked by their own tests.
    const std::set<int> motionIds = {5, 6, 7, 8, 13, 44, 46, 47};
    // erase_if keeps the order of the rest, so the check below covers only how the marking and
    // flow modules sit among themselves.
    std::erase_if(modules, [&](CModule* p) { return motionIds.count(p->GetModuleId()) > 0; });
    const std::vector<CModule*> expected = {
        g_pAuthorityMgr, g_pAppPriorityMgr, g_pWorkAreaMgr, g_pPltReader,     g_pSinglechipCardMgr, g_pMirror,
        g_pLaser,        g_pSocketMgr,      g_pMarkParMgr,  g_pProductMgr,    g_pMarkAreaMgr,       g_pCommonFlowMgr,
        g_pWorkRecordMgr, g_pProgramCutMgr, g_pLaserDeviceMgr, g_pProgram_QM_ZQ, g_pOptoWaveLaserMgr};
    // Pointer equality means each slot is the program's own global instance, not just a module of
    // the same kind.
    EXPECT_EQ(modules, expected);
    std::vector<int> ids;
    for (CModule* pModule : modules)
        ids.push_back(pModule->GetModuleId());
    // The two lists pair up in order: g_pAuthorityMgr reports 27, g_pMirror 17, g_pLaser 23,
    // g_pMarkParMgr 32 and g_pMarkAreaMgr 28.
    EXPECT_EQ(ids, std::vector<int>({27, 10, 11, 4, 18, 17, 23, 21, 32, 29, 28, 43, 45, 0, 31, 48, 34}));
}

TEST(DeviceModulesTest, PagesFiveAndSevenShowTheMarkingSettings)
{
    // Pages are indexed by position, so there must be at least eight of them for pages[7].
    const std::vector<CPropertyPageDef>& pages = CModuleDeviceMgr::GetPages();
    // Going by the ids of the first test, page 5 groups g_pMirror (17) and g_pLaser (23), and page
    // 7 groups g_pWorkAreaMgr (11).
    EXPECT_TRUE(pages[5].m_ModuleIds.count(17));
    EXPECT_TRUE(pages[5].m_ModuleIds.count(23));
    EXPECT_TRUE(pages[7].m_ModuleIds.count(11));
    for (const CPropertyPageDef& page : pages) {
        // 32 and 28 are g_pMarkParMgr and g_pMarkAreaMgr, which no page may show.
        EXPECT_FALSE(page.m_ModuleIds.count(32)) << page.m_Caption;
        EXPECT_FALSE(page.m_ModuleIds.count(28)) << page.m_Caption;
    }
}

}  // namespace
