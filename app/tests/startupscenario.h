#pragma once
// Helpers of the tests that start the whole program's modules.
#include "core/logmgr.h"
#include "core/propertygrid.h"
#include "core/workerthreads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Start-up registers the global modules, which happens once per process: each scenario runs in a child
// process that ends (and so destroys the registries) when the scenario is done.
template <class F>
void RunStartupScenario(F scenario)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            scenario();
            // A scenario that started the modules without stopping them: their threads end before the exit.
            g_bAppExit = true;
            GetWorkerThreads().JoinAll(10000);
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A property pane that keeps the names and item counts of the groups it is given.
class CGroupNames : public CPropertyPageSink {
public:
    void AddPropertyGroup(CPropertyGridProperty* pGroup) override
    {
        m_Names.push_back(pGroup->GetName());
        m_ItemCounts.push_back(pGroup->GetSubItemsCount());
        delete pGroup;
    }
    std::vector<std::string> m_Names;
    std::vector<size_t> m_ItemCounts;
};
