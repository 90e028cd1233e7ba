/*
 * Tests the output pane: its title and single tab, and how AddLogLine empties the list by a
 * running line counter rather than by the rows on show. Add numbers each line from a fixture
 * counter, so LastLine can be checked against the newest number.
 */
#include "core/ui/outputwnd.h"
#include "core/ui/tests/qttestapp.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

class OutputWndTest : public CQtTest {
protected:
    // Appends count lines numbered "line N", where N carries on from m_Added, so line texts stay
    // unique across calls and name their order.
    void Add(int count, int maxLines)
    {
        for (int i = 0; i < count; ++i)
            m_Wnd.AddLogLine("line " + std::to_string(++m_Added), maxLines);
    }
    // Text of the bottom row, which is where the newest line lands; calling it on an empty list
    // would read a row that does not exist.
    QString LastLine() const { return m_Wnd.GetList()->item(m_Wnd.GetList()->count() - 1)->text(); }

    COutputWnd m_Wnd;
    int m_Added = 0;
};

TEST_F(OutputWndTest, PaneIsTheLogTabOfOutput)
{
    EXPECT_EQ("日志", m_Wnd.windowTitle());
    EXPECT_EQ("pane_32840", m_Wnd.objectName());
    auto* pTabs = qobject_cast<QTabWidget*>(m_Wnd.widget());
    ASSERT_NE(nullptr, pTabs);
    ASSERT_EQ(1, pTabs->count());
    EXPECT_EQ("输出", pTabs->tabText(0));
    EXPECT_EQ(m_Wnd.GetList(), pTabs->widget(0));
}

// The limit is passed: 1001 lines against a limit of 1000 are all kept, and only the next add
// clears the list, leaving 1002 alone and selected.
TEST_F(OutputWndTest, Line1001IsStillAddedAndLine1002EmptiesTheListFirst)
{
    Add(1001, 1000);
    EXPECT_EQ(1001, m_Wnd.GetList()->count());
    Add(1, 1000);
    ASSERT_EQ(1, m_Wnd.GetList()->count());
    EXPECT_EQ("line 1002", LastLine());
    EXPECT_EQ(m_Wnd.GetList()->count() - 1, m_Wnd.GetList()->currentRow());
}

// With a limit of 0 the first add keeps its line; each later add clears the list first, so one row
// always remains.
TEST_F(OutputWndTest, LimitZeroKeepsOnlyTheNewestLine)
{
    for (int i = 0; i < 4; ++i) {
        Add(1, 0);
        ASSERT_EQ(1, m_Wnd.GetList()->count());
        EXPECT_EQ(QString("line %1").arg(m_Added), LastLine());
    }
}

// Clearing from the menu leaves the counter at 5, so six more lines make 11, which exceeds 10, and
// the seventh add empties the list.
TEST_F(OutputWndTest, ClearingByHandKeepsTheCounterSoTheNextEmptyingComesEarlier)
{
    Add(5, 10);
    QMenu* pMenu = m_Wnd.GetList()->CreateContextMenu();
    QList<QAction*> actions = pMenu->actions();
    ASSERT_EQ(4, actions.size());
    EXPECT_EQ("复制(&C)", actions[0]->text());
    EXPECT_EQ("清除(&C)", actions[1]->text());
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ("隐藏(&H)", actions[3]->text());
    EXPECT_FALSE(actions[3]->isEnabled());

    actions[1]->trigger();
    EXPECT_EQ(0, m_Wnd.GetList()->count());
    EXPECT_EQ(5, m_Wnd.GetLineCounter());
    Add(6, 10);
    EXPECT_EQ(6, m_Wnd.GetList()->count());
    Add(1, 10);
    EXPECT_EQ(1, m_Wnd.GetList()->count());
    delete pMenu;
}

}  // namespace
