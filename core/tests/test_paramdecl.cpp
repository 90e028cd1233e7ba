/*
 * Tests a module's parameter declarations, from which both a property page and a settings report
 * are built. CreateDeclaredGroup makes one page line per visible declaration, loading each shown
 * value from its .var file under Parameter/<section>. A range refuses out-of-range file values and
 * edits, and an accepted edit saves the file and calls OnParamChanged. The user level hides page
 * lines but never report lines. The report lists reported lines in their ReportAt order under the
 * header, in three styles.
 */
#include "core/authoritymgr.h"
#include "core/module.h"
#include "core/paramdecl.h"
#include "core/tests/logcapture.h"
#include "core/tests/pagemapscope.h"
#include "core/tests/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

using Bytes = std::vector<uint8_t>;

// A module whose declarations use every kind of line: plain, renamed in the report, reported elsewhere than
// declared, report-only, in sub-groups, with options, with a range, and lines that exist only while a count
// allows them.
class CDeclModule : public CModule {
public:
    void DeclareParams(CParamDecls& decls) override
    {
        decls.Section("Decl");
        // The number after the description is the level the page needs: at level 1 only 开关,
        // declared with 1, is shown. The report names the port "串口号" and places it in group 1,
        // with the range 1 to 256 inclusive.
        decls.Add("m_Port", m_Port, "通信串口", "", 3).Report("串口号").ReportAt(1).Range({1, 256});
        decls.Add("m_bOn", m_bOn, "开关", "", 1).Report();
        // Gives the report both its own caption and its own name, "m_Size.w", in place of the
        // declared ones.
        decls.Add("m_Size_w", m_Size_w, "宽度", "", 3).Report("宽", "m_Size.w").ReportAt(1).Range({0.5, 100});
        // Not reported, so it appears on the page only.
        decls.Add("m_Cnt", m_Cnt, "数量", "", 3);
        for (int i = 0; i < 3; ++i) {
            decls.SubGroup("卡" + std::to_string(i + 1));
            // Each card adds a report-only line holding its index, and a name line with two
            // options. Both exist only while the card index is below m_Cnt.
            decls.ReportOnly("卡号", "m_Card", i).ExistsWhen([this, i] { return i < m_Cnt; }).ReportAt(2);
            decls.Add("m_Name" + std::to_string(i), m_Names[i], "名称", "", 3)
                .Options({"A", "B"})
                .Report()
                .ReportAt(2)
                .ExistsWhen([this, i] { return i < m_Cnt; });
        }
        decls.ReportOnly("上限", "m_Limit", m_Limit).ReportAt(3);
    }
    void OnParamChanged() override { ++m_Changes; }

    int m_Port = 4;
    bool m_bOn = true;
    double m_Size_w = 2.5;
    int m_Cnt = 1;
    std::string m_Names[3] = {"A", "A", "A"};
    double m_Limit = 10.0;
    int m_Changes = 0;
};

class ParamDeclTest : public ::testing::Test {
protected:
    void SetUp() override { m_OldLevel = g_pAuthorityMgr->GetCurLevel(); }
    void TearDown() override { g_pAuthorityMgr->SetCurLevel(m_OldLevel); }
    // Builds a fresh report each time, so it reflects the module's current values.
    std::string Report(ReportStyle style = REPORT_CAPTION_NAME)
    {
        CParamDecls decls = DeclaredParams(m_Module);
        decls.SetReportStyle(style);
        std::ostringstream os;
        WriteDeclaredReport(os, "CDeclModule", decls);
        return os.str();
    }
    CTempDir m_Dir;
    CPageMapScope m_Pages;
    CDeclModule m_Module;
    int m_OldLevel = 0;
};

// Every report starts with this header: "[模块] [name]" followed by 48 dashes.
const std::string kHeader = "[模块] [CDeclModule]" + std::string(48, '-') + "\r\n";

TEST_F(ParamDeclTest, PageFollowsTheDeclarationsAndLoadsWhatItShows)
{
    // The count is stored as a 4-byte little-endian int (2), and each name as a length byte
    // followed by its characters.
    m_Dir.WriteBytes("Parameter/Decl/m_Cnt.var", {2, 0, 0, 0});
    m_Dir.WriteBytes("Parameter/Decl/m_Name1.var", {1, 'B'});
    m_Dir.WriteBytes("Parameter/Decl/m_Name2.var", {1, 'B'});
    g_pAuthorityMgr->SetCurLevel(3);
    std::unique_ptr<CPropertyGridProperty> pGroup(CreateDeclaredGroup(m_Module, "声明", g_DrawPropertieMap));
    EXPECT_EQ(pGroup->GetName(), "声明");
    // The count is loaded before the cards are asked whether they exist: two cards, the third stays unloaded.
    const char* lines[] = {"通信串口", "开关", "宽度", "数量", "卡1", "卡2"};
    ASSERT_EQ(pGroup->GetSubItemsCount(), std::size(lines));
    for (size_t i = 0; i < std::size(lines); ++i)
        EXPECT_EQ(pGroup->GetSubItem(i)->GetName(), lines[i]) << i;
    EXPECT_EQ(m_Module.m_Names[1], "B");
    EXPECT_EQ(m_Module.m_Names[2], "A");
    CPropertyGridProperty* pCard = pGroup->GetSubItem(5);
    ASSERT_TRUE(pCard->IsGroup());
    ASSERT_EQ(pCard->GetSubItemsCount(), 1u);
    // A card's page line is only its name: 卡号 is report-only. The name offers A and B and is not
    // editable as free text.
    EXPECT_EQ(pCard->GetSubItem(0)->GetOptions(), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(pCard->GetSubItem(0)->IsAllowEdit());

    CPropertyGridProperty* pPort = pGroup->FindByName("通信串口");
    // An edit takes effect only through OnPropertyChanged, which sets the field, calls
    // OnParamChanged once and saves 9 as four little-endian bytes.
    pPort->SetValue(CPropValue(9));
    g_DrawPropertieMap.OnPropertyChanged(pPort);
    EXPECT_EQ(m_Module.m_Port, 9);
    EXPECT_EQ(m_Module.m_Changes, 1);
    EXPECT_EQ(m_Dir.ReadBytes("Parameter/Decl/m_Port.var"), (Bytes{9, 0, 0, 0}));
}

// A ranged parameter keeps its value when its file holds one outside the range (logged) and refuses such an
// edit; its page line carries the range for the grid.
TEST_F(ParamDeclTest, RangeRefusesFileValuesAndEditsOutsideIt)
{
    CLogCapture log;
    m_Dir.WriteBytes("Parameter/Decl/m_Port.var", {0, 0, 0, 0});
    // The port file holds 0, below its minimum of 1, and the size file holds 0.25, below its
    // minimum of 0.5, so both fields keep their defaults.
    m_Dir.WriteBytes("Parameter/Decl/m_Size_w.var", {0, 0, 0, 0, 0, 0, 0xD0, 0x3F});  // 0.25
    g_pAuthorityMgr->SetCurLevel(3);
    std::unique_ptr<CPropertyGridProperty> pGroup(CreateDeclaredGroup(m_Module, "声明", g_DrawPropertieMap));
    EXPECT_EQ(m_Module.m_Port, 4);
    EXPECT_EQ(m_Module.m_Size_w, 2.5);
    EXPECT_TRUE(log.HasLine("[Error]参数文件的值超出范围, 保留默认值: " + m_Dir.File("Parameter/Decl/m_Port.var")));
    CPropertyGridProperty* pPort = pGroup->FindByName("通信串口");
    ASSERT_TRUE(pPort->GetRange());
    EXPECT_EQ(pPort->GetRange()->m_Min, 1);
    EXPECT_EQ(pPort->GetRange()->m_Max, 256);
    // 300 is refused: the field, the change count and the file all stay as they were. 256, the
    // upper bound, is accepted.
    pPort->SetValue(CPropValue(300));
    g_DrawPropertieMap.OnPropertyChanged(pPort);
    EXPECT_EQ(m_Module.m_Port, 4);
    EXPECT_EQ(m_Module.m_Changes, 0);
    EXPECT_EQ(m_Dir.ReadBytes("Parameter/Decl/m_Port.var"), (Bytes{0, 0, 0, 0}));
    pPort->SetValue(CPropValue(256));
    g_DrawPropertieMap.OnPropertyChanged(pPort);
    EXPECT_EQ(m_Module.m_Port, 256);
}

// The user level hides page lines (and so leaves their files unread) and empty sub-groups; the report does
// not depend on it.
TEST_F(ParamDeclTest, LevelHidesPageLinesButNotReportLines)
{
    // The file holds 7, but at level 1 the port line is hidden, so the file is never read and the
    // port stays 4.
    m_Dir.WriteBytes("Parameter/Decl/m_Port.var", {7, 0, 0, 0});
    const std::string before = Report();
    g_pAuthorityMgr->SetCurLevel(1);
    std::unique_ptr<CPropertyGridProperty> pGroup(CreateDeclaredGroup(m_Module, "声明", g_DrawPropertieMap));
    ASSERT_EQ(pGroup->GetSubItemsCount(), 1u);
    EXPECT_EQ(pGroup->GetSubItem(0)->GetName(), "开关");
    EXPECT_EQ(m_Module.m_Port, 4);
    EXPECT_EQ(Report(), before);
}

TEST_F(ParamDeclTest, ReportLinesInTheirPlacesUnderTheirReportTexts)
{
    // Two cards exist and the second has name B. The unreported count is missing from every style.
    m_Module.m_Cnt = 2;
    m_Module.m_Names[1] = "B";
    struct Case {
        ReportStyle style;
        std::string lines;
    } cases[] = {
        {REPORT_CAPTION_NAME, "[开关][m_bOn] = 1\r\n[串口号][m_Port] = 4\r\n[宽][m_Size.w] = 2.5\r\n"
                              "[卡号][m_Card] = 0\r\n[名称][m_Name0] = A\r\n[卡号][m_Card] = 1\r\n"
                              "[名称][m_Name1] = B\r\n[上限][m_Limit] = 10\r\n"},
        {REPORT_CAPTION_VALUE, "[开关]1\r\n[串口号]4\r\n[宽]2.5\r\n[卡号]0\r\n[名称]A\r\n[卡号]1\r\n[名称]B\r\n"
                               "[上限]10\r\n"},
        {REPORT_NAME_VALUE, "[m_bOn] = 1\r\n[m_Port] = 4\r\n[m_Size.w] = 2.5\r\n[m_Card] = 0\r\n[m_Name0] = A\r\n"
                            "[m_Card] = 1\r\n[m_Name1] = B\r\n[m_Limit] = 10\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Report(c.style), kHeader + c.lines) << c.style;
}

}  // namespace
