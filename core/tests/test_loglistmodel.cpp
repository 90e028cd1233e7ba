/*
 * Tests CLogListModel::AddLine, which counts lines and returns true when the list must be emptied
 * before the new line goes in. CListUnderTest does what the pane does: it clears its lines on true
 * and then appends.
 */
#include "core/loglistmodel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pane's use of the model: empty when told, then add.
struct CListUnderTest {
    CLogListModel m_Model;
    std::vector<std::string> m_Lines;

    void Add(const std::string& text, int maxLines)
    {
        if (m_Model.AddLine(maxLines))
            m_Lines.clear();
        m_Lines.push_back(text);
    }
};

TEST(LogListModel, EmptiesInOneStepOnlyAfterTheCounterPassedTheLimit)
{
    struct Case {
        int m_Limit;
        int m_LinesAdded;
        size_t m_ExpectedCount;
    };
    const Case cases[] = {
        {1000, 1000, 1000}, {1000, 1001, 1001}, {1000, 1002, 1}, {1000, 2003, 1}, {1000, 2004, 2},
        {0, 1, 1},          {0, 2, 1},          {0, 5, 1},       {3, 4, 4},       {3, 5, 1},
    };
    for (const Case& c : cases) {
        CListUnderTest list;
        for (int i = 1; i <= c.m_LinesAdded; ++i)
            list.Add("line " + std::to_string(i), c.m_Limit);
        EXPECT_EQ(c.m_ExpectedCount, list.m_Lines.size()) << "limit " << c.m_Limit << ", " << c.m_LinesAdded;
        EXPECT_EQ("line " + std::to_string(c.m_LinesAdded), list.m_Lines.back());
    }
}

// Eleven lines under limit 10 do not empty the list. The twelfth sees the counter at 11, empties
// the list and restarts the counter at 1.
TEST(LogListModel, CounterCountsLinesSinceTheLastEmptying)
{
    CLogListModel model;
    for (int i = 0; i < 11; ++i)
        EXPECT_FALSE(model.AddLine(10));
    EXPECT_EQ(11, model.GetLineCounter());
    EXPECT_TRUE(model.AddLine(10));
    EXPECT_EQ(1, model.GetLineCounter());
}

}  // namespace
