/*
 * Tests the variable string and its fixed, serial number, date and time items. The fixture
 * installs a CVirtualClock through SetClock and removes it in TearDown, so date and time items
 * read a local time that SetTime sets. The tests cover the default text, serial padding and
 * clamping at the int limits, and the text of each date and time kind. They also check that items
 * join in order, that a copy owns its own items, and that invalid indexes are ignored.
 */
#include "objects/variablestring.h"
#include "platform/system/clock.h"

#include <gtest/gtest.h>

namespace {

class VariableStringTest : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&m_Clock); }
    // The clock is uninstalled because m_Clock is destroyed with the fixture.
    void TearDown() override { SetClock(nullptr); }
    // 2026-05-13 (a Wednesday) at h:m:s.
    void SetTime(int h, int m, int s)
    {
        std::tm tm{};
        // std::tm counts years from 1900 and months from zero; tm_wday is filled in by hand
        // alongside them.
        tm.tm_year = 126;
        tm.tm_mon = 4;
        tm.tm_mday = 13;
        tm.tm_wday = 3;
        tm.tm_hour = h;
        tm.tm_min = m;
        tm.tm_sec = s;
        m_Clock.SetLocalTime(tm);
    }
    CVirtualClock m_Clock;
};

// With no text set, both modes read "Text"; in variable mode SetText is ignored and the text comes
// only from the items.
TEST_F(VariableStringTest, EmptyTextReadsText)
{
    CVariableString fixed;
    EXPECT_EQ(fixed.GetText(), "Text");
    CVariableString variable;
    variable.SetVariable(true);
    EXPECT_EQ(variable.GetText(), "Text");
    fixed.SetText("abc");
    EXPECT_EQ(fixed.GetText(), "abc");
    variable.SetText("ignored");
    EXPECT_EQ(variable.GetText(), "Text");
}

TEST_F(VariableStringTest, SerialNumberPadsToTheDigitsOfItsMaximum)
{
    struct Case {
        int max, cur;
        const char* text;
    };
    // Width comes from the digit count of max: 9999 gives four digits, so 7 reads "0007". A value
    // wider than that is not cut ("123"), and a negative value keeps its sign before the padding
    // ("-005").
    for (const Case& c : {Case{9999, 7, "0007"}, Case{99, 123, "123"}, Case{9, 0, "0"}, Case{100, -5, "-005"}}) {
        CValStrSN sn;
        sn.m_Max = c.max;
        sn.m_Cur = c.cur;
        EXPECT_EQ(sn.GetStr(), c.text) << c.max << " " << c.cur;
    }
}

TEST_F(VariableStringTest, SerialNumberStopsAtTheEndOfTheIntRange)
{
    CValStrSN sn;
    sn.m_Max = 0;
    // 2147483640 + 100 would overflow an int, so Increase stops at 2147483647.
    sn.m_Cur = 2147483640;
    sn.m_Step = 100;
    sn.Increase();
    EXPECT_EQ(sn.m_Cur, 2147483647);
    // -100 plus -2147483647 would go below the int range, so the result stops at the minimum,
    // which is written as -2147483647 - 1 because 2147483648 is not an int literal.
    sn.m_Step = -2147483647;
    sn.m_Cur = -100;
    sn.Increase();
    EXPECT_EQ(sn.m_Cur, -2147483647 - 1);
}

TEST_F(VariableStringTest, DateKindsOnTheClock)
{
    SetTime(9, 5, 7);
    // Kinds 4 and 6 read empty on this clock; kind 7 lies past the table and reads empty too.
    const char* expected[] = {"2026", "26", "05", "13", "", "03", ""};
    for (int kind = 0; kind < 8; ++kind) {
        CValStrDate date;
        date.m_DateType = kind;
        EXPECT_EQ(date.GetStr(), kind < 7 ? expected[kind] : "") << kind;
    }
    EXPECT_EQ(CValStrDate::GetKindDisplayName(5), "星期");
    EXPECT_EQ(CValStrDate::GetKindDisplayName(7), "");
}

TEST_F(VariableStringTest, TimeKindsOnTheClock)
{
    struct Case {
        int h, m, s, kind;
        const char* text;
    };
    // Kind 1 is a 12-hour hour in which noon and midnight both read "00" and 23 reads "11"; kind 4
    // gives upper-case "AM"/"PM", kind 5 lower-case, and kind 6 is empty.
    const Case cases[] = {{12, 30, 0, 1, "00"}, {12, 30, 0, 4, "PM"}, {0, 30, 0, 1, "00"}, {9, 5, 7, 0, "09"},
                          {9, 5, 7, 2, "05"},   {9, 5, 7, 3, "07"},   {9, 5, 7, 4, "AM"}, {23, 0, 0, 5, "pm"},
                          {23, 0, 0, 1, "11"},  {9, 5, 7, 6, ""}};
    for (const Case& c : cases) {
        SetTime(c.h, c.m, c.s);
        CValStrTime t;
        t.m_TimeType = c.kind;
        EXPECT_EQ(t.GetStr(), c.text) << c.h << ":" << c.m << " kind " << c.kind;
    }
}

TEST_F(VariableStringTest, ItemsJoinInOrderAndCopiesDoNotShareThem)
{
    SetTime(9, 5, 7);
    CVariableString vs;
    vs.SetVariable(true);
    auto* pFixed = new CValStrFixed;
    pFixed->SetStr("No.");
    vs.AddItem(pFixed);
    vs.AddItem(new CValStrSN);
    auto* pDate = new CValStrDate;
    pDate->m_DateType = 3;
    vs.AddItem(pDate);
    // Items join in the order they were added: the fixed text, the default serial number "0001",
    // then the date item of kind 3.
    EXPECT_EQ(vs.GetText(), "No.000113");

    // The copy constructor gives the copy its own items, so Increase moves only the copy's serial
    // to 2.
    CVariableString copy(vs);
    copy.Increase();
    EXPECT_EQ(copy.GetText(), "No.000213");
    EXPECT_EQ(vs.GetText(), "No.000113");

    std::vector<std::pair<std::string, std::string>> rows;
    // FillList writes one row per item: its type name and its current text.
    vs.FillList(rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (std::pair<std::string, std::string>("SN", "0001")));
    EXPECT_EQ(rows[2].first, "Date");
}

TEST_F(VariableStringTest, IndexOperationsIgnoreInvalidIndexes)
{
    CVariableString vs;
    vs.AddItem(new CValStrFixed);
    vs.AddItem(new CValStrSN);
    EXPECT_EQ(vs.GetItemType(1), CValStrBase::TYPE_SN);
    // An index past the end reads as TYPE_NONE and an index of -1 gives a null item, rather than
    // failing.
    EXPECT_EQ(vs.GetItemType(2), CValStrBase::TYPE_NONE);
    EXPECT_EQ(vs.GetItem(-1), nullptr);
    // A swap with an index out of range does nothing; a valid swap exchanges the two items.
    vs.SwapItems(0, 5);
    EXPECT_EQ(vs.GetItemType(0), CValStrBase::TYPE_FIXED);
    vs.SwapItems(0, 1);
    EXPECT_EQ(vs.GetItemType(0), CValStrBase::TYPE_SN);
    int idx = 3;
    // Removing an invalid index leaves both idx and the list unchanged; removing index 0 sets idx
    // to -1.
    vs.RemoveItem(idx);
    EXPECT_EQ(idx, 3);
    EXPECT_EQ(vs.GetItemCnt(), 2);
    idx = 0;
    vs.RemoveItem(idx);
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(vs.GetItemCnt(), 1);
    EXPECT_EQ(CValStrBase::GetTypeDisplayName(2), "日期");
    EXPECT_EQ(CValStrBase::GetTypeDisplayName(4), "");
}

}  // namespace
