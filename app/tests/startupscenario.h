#pragma once
// Helpers of the tests that start the whole program's modules.
#include "core/logmgr.h"
#include "core/propertygrid.h"
#include "core/workerthreads.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// gtest prints nothing of a death-test child's failed assertions: they are written to stderr at the child's
// end, where the parent shows them under "Actual msg".
inline void PrintChildFailures()
{
    const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!pInfo)
        return;
    for (int i = 0; i < pInfo->result()->total_part_count(); ++i) {
        const ::testing::TestPartResult& result = pInfo->result()->GetTestPartResult(i);
        if (result.failed())
            std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                         result.message());
    }
}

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
            PrintChildFailures();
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
