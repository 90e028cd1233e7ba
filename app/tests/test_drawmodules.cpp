/*
 * Checks the drawing modules' order of registration. A peek manager copies and registers the
 * program's drawing module list; then the test finds the trace simulation fifth, the workpiece
 * manager right after it and the easy-operation manager last, and checks the three modules' ids.
 */
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "core/modulemgr.h"
#include "objects/easyoperationmgr.h"
#include "editor/simulatetrace.h"
#include "production/objcomponentmgr.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The program's drawing registration, looked at without taking the modules over.
class CPeekDrawMgr : public CModuleDrawMgr {
public:
    // The list is emptied before the base destructor runs, so the program's global modules are
    // left in place.
    ~CPeekDrawMgr() override { m_Modules.clear(); }
};

TEST(DrawModulesTest, TraceSimulationIsFifthAndHandlesAreLast)
{
    InstallProgramServices();
    InstallModuleLists();
    CPeekDrawMgr mgr;
    mgr.SetModuleList(g_ModuleDrawMgr.GetModuleList());
    mgr.RegisterModules();
    const std::vector<CModule*>& modules = mgr.GetModules();
    auto trace = std::find(modules.begin(), modules.end(), g_pSimulateTrace);
    ASSERT_NE(trace, modules.end());
    EXPECT_EQ(trace - modules.begin(), 4);
    // Ensures trace + 1 is still inside the list before it is dereferenced on the next line.
    ASSERT_LT(trace - modules.begin() + 1, static_cast<long>(modules.size()));
    EXPECT_EQ(*(trace + 1), g_pObjComponentMgr) << "the placed workpieces follow the trace simulation";
    EXPECT_EQ(g_pObjComponentMgr->GetModuleId(), 22);
    ASSERT_FALSE(modules.empty());
    EXPECT_EQ(modules.back(), g_pEasyOperationMgr);
    EXPECT_EQ(g_pSimulateTrace->GetModuleId(), 15);
    EXPECT_EQ(g_pEasyOperationMgr->GetModuleId(), 25);
}

}  // namespace
