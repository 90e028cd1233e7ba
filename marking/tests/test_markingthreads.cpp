#include "marking/markareamgr.h"
#include "marking/markparmgr.h"
#include "marking/tests/markingtest.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace {

class MarkingThreadsTest : public MarkingTest {};

// The GUI draws and picks areas while a work run's thread rebuilds the list.
TEST_F(MarkingThreadsTest, AreaListIsSafeBetweenThreads)
{
    CMarkAreaMgr mgr;
    std::atomic<bool> bDone{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            mgr.AddArea(CMarkArea({i * 1.0, 0}, {1, 1}));
            if (i % 3 == 0) {
                int idx = 0;
                mgr.DelArea(idx);
            }
            if (i % 500 == 0)
                mgr.ClearAllArea();
        }
        bDone = true;
    });
    int reads = 0;
    while (!bDone) {
        mgr.SelectAreaByPt({5, 0});
        std::vector<CAreaListRow> rows;
        mgr.FillAreaList(rows);
        const Dbxy c = mgr.GetAllAreaCenter();
        EXPECT_TRUE(std::isfinite(c.x));
        ++reads;
    }
    writer.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(mgr.GetAreaCnt(), 333);  // areas added after the last clear at 1500, less every third removed
}

// The view reads pen colours while a mark file or the pane replaces the table.
TEST_F(MarkingThreadsTest, PenTableIsSafeBetweenThreads)
{
    CMarkParMgr mgr;
    CMarkParMgr other;
    const std::vector<uint8_t> table = other.EncodeTable();
    std::atomic<bool> bDone{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            ASSERT_TRUE(mgr.DecodeTable(table));
            mgr.SetCurIdx(i % 100);
        }
        bDone = true;
    });
    while (!bDone) {
        EXPECT_EQ(mgr.GetPenColor(1), 0x0000FFu);
        EXPECT_EQ(mgr.GetCurMarkPar().m_Speed, 100.0f);
    }
    writer.join();
}

}  // namespace
