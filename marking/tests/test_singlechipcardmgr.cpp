/*
 * Tests for CSinglechipCardMgr: the port byte each card slot reports, how the card count is
 * limited to the ten-entry table, the property page built from the stored parameter files, and the
 * settings report. Most tests write m_CardCnt and m_CardVec directly, then read the results back
 * through GetCardCom, GetUsedCardCnt, CreatePropertyGroup and WriteSettingsReport. CLogCapture
 * collects log lines so the error messages can be checked.
 */
#include "core/authoritymgr.h"
#include "core/propertygrid.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "marking/singlechipcardmgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

// Collects the port bytes of the first five slots; a slot at or past the used count gives 0.
std::vector<int> PortBytes(CSinglechipCardMgr& cards)
{
    std::vector<int> bytes;
    for (int i = 0; i < 5; ++i)
        bytes.push_back(cards.GetCardCom(i));
    return bytes;
}

TEST(SinglechipCards, PortBytesMarkTheCardsInUse)
{
    CLogCapture log;
    CSinglechipCardMgr cards;
    EXPECT_EQ(cards.GetModuleId(), 18);
    // The byte is the port with the high bit set, so COM 1 gives 0x80 | 1 = 0x81 and COM 3 below
    // gives 0x83.
    EXPECT_EQ(PortBytes(cards), (std::vector<int>{0x81, 0, 0, 0, 0})) << "one card on COM 1 by default";
    cards.m_CardCnt = 2;
    cards.m_CardVec[0].m_Com = 3;
    cards.m_CardVec[1].m_Com = 5;
    EXPECT_EQ(PortBytes(cards), (std::vector<int>{0x83, 0x85, 0x00, 0x00, 0x00}));
    // A negative index gives 0 rather than reading outside the table.
    EXPECT_EQ(cards.GetCardCom(-1), 0);
    cards.m_CardCnt = 0;
    EXPECT_EQ(PortBytes(cards), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST(SinglechipCards, PortsTheByteCannotCarryGiveZeroAndAnError)
{
    CLogCapture log;
    CSinglechipCardMgr cards;
    struct Case {
        int com;
        int byte;
    } cases[] = {{300, 0}, {128, 0}, {0, 0}, {-5, 0}, {127, 0xFF}, {1, 0x81}};
    for (const Case& c : cases) {
        cards.m_CardVec[0].m_Com = c.com;
        EXPECT_EQ(cards.GetCardCom(0), c.byte) << c.com;
    }
    // Only the 300 case is checked for its log line, which names the card by its one-based number.
    EXPECT_TRUE(log.HasLine("[Error]脱机卡1串口号无效: 300"));
}

TEST(SinglechipCards, CountIsLimitedToTheTenCardsOfTheTable)
{
    CLogCapture log;
    CSinglechipCardMgr cards;
    for (CSinglechipCard& card : cards.m_CardVec)
        card.m_Com = 9;
    struct Case {
        int count;
        int used;
    } cases[] = {{15, 10}, {10, 10}, {-3, 0}, {4, 4}};
    for (const Case& c : cases) {
        cards.m_CardCnt = c.count;
        EXPECT_EQ(cards.GetUsedCardCnt(), c.used) << c.count;
        // The last used slot reports 0x89 and the first unused slot reports 0. With a count of 0
        // the index asked is -1, which also gives 0.
        EXPECT_EQ(cards.GetCardCom(c.used - 1), c.used > 0 ? 0x89 : 0) << c.count;
        EXPECT_EQ(cards.GetCardCom(c.used), 0) << c.count;
    }
}

TEST(SinglechipCards, PageHoldsTheCountAndOneGroupPerCard)
{
    CTempDir dir;
    CLogCapture log;
    // The authority level is saved here so it can be put back at the end. Level 3 is the level at
    // which the page shows its lines.
    const int level = g_pAuthorityMgr->GetCurLevel();
    g_pAuthorityMgr->SetCurLevel(3);
    // Each parameter file holds four bytes, low byte first: 12 for the count and 5 for card 2's
    // port. The file name is one-based, so card 2 is m_CardVec[1].
    dir.WriteBytes("Parameter/SinglechipCard/m_CardCnt.var", {12, 0, 0, 0});
    dir.WriteBytes("Parameter/SinglechipCard/m_CardVec_Com_2.var", {5, 0, 0, 0});
    CSinglechipCardMgr cards;
    std::unique_ptr<CPropertyGridProperty> group(cards.CreatePropertyGroup());
    EXPECT_EQ(group->GetName(), "脱机控制卡");
    // The stored count of 12 is clamped, so the group has the count line plus ten card groups.
    ASSERT_EQ(group->GetSubItemsCount(), 11u) << "the count and ten cards, not twelve";
    EXPECT_EQ(group->GetSubItem(0)->GetName(), "脱机卡数量");
    EXPECT_EQ(group->GetSubItem(10)->GetName(), "脱机卡10");
    EXPECT_EQ(group->GetSubItem(2)->GetSubItem(0)->GetName(), "串口号");
    EXPECT_EQ(cards.m_CardVec[1].m_Com, 5);
    cards.m_CardCnt = 0;
    // The file is rewritten as well, so the count is 0 whether it is read from the field or from
    // the file.
    dir.WriteBytes("Parameter/SinglechipCard/m_CardCnt.var", {0, 0, 0, 0});
    std::unique_ptr<CPropertyGridProperty> none(cards.CreatePropertyGroup());
    EXPECT_EQ(none->GetSubItemsCount(), 1u);
    g_pAuthorityMgr->SetCurLevel(0);
    // At level 0 the group is still created, but it has no lines.
    std::unique_ptr<CPropertyGridProperty> hidden(cards.CreatePropertyGroup());
    g_pAuthorityMgr->SetCurLevel(level);
    EXPECT_EQ(hidden->GetSubItemsCount(), 0u);
}

TEST(SinglechipCards, ReportListsTheCardsInUse)
{
    CSinglechipCardMgr cards;
    cards.m_CardCnt = 2;
    cards.m_CardVec[0].m_Com = 3;
    cards.m_CardVec[1].m_Com = 5;
    std::ostringstream os;
    cards.WriteSettingsReport(os);
    // Only the cards in use are listed. Each card gets a line with its zero-based index, followed
    // by a line with its port under a one-based name.
    EXPECT_EQ(os.str(), "[模块] [CSinglechipCardMgr]------------------------------------------------\r\n"
                        "[拖机卡][m_CardVec] = 0\r\n[串口号][m_CardVec_Com_1] = 3\r\n"
                        "[拖机卡][m_CardVec] = 1\r\n[串口号][m_CardVec_Com_2] = 5\r\n");
}

}  // namespace
