/*
 * Tests the pen pane against the global g_pMarkParMgr at authority level 3, with scripted UI
 * services collecting the shown messages and a captured log. Because the manager is global,
 * TearDown decodes the table of a fresh CMarkParMgr into it and sets the current pen back to 0, so
 * every test starts from the default pens. The edits are found by the control ids the pane puts in
 * their object names, and the file checks look under the temporary directory.
 */
#include "core/authoritymgr.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "core/ui/tests/qttestapp.h"
#include "marking/markparmgr.h"
#include "marking/ui/dlgmarkpar.h"
#include "platform/system/uiservices.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>
#include <memory>

namespace {

class DlgMarkParTest : public CQtTest {
protected:
    void SetUp() override
    {
        SetUiServices(&m_Ui);
        m_PrevLevel = g_pAuthorityMgr->GetCurLevel();
        g_pAuthorityMgr->SetCurLevel(3);
        m_Saved.resize(CMarkParMgr::kPenCnt);
        for (int i = 0; i < CMarkParMgr::kPenCnt; ++i)
            m_Saved[i] = g_pMarkParMgr->GetMarkPar(i);
    }
    void TearDown() override
    {
        // A default-constructed manager supplies the default table that the global one is reset
        // to.
        CMarkParMgr defaults;
        g_pMarkParMgr->DecodeTable(defaults.EncodeTable());
        g_pMarkParMgr->SetCurIdx(0);
        g_pAuthorityMgr->SetCurLevel(m_PrevLevel);
        SetUiServices(nullptr);
    }
    static QLineEdit* Edit(const CDlgMarkPar& dlg, int id)
    {
        return dlg.findChild<QLineEdit*>(QString("edit%1").arg(id));
    }

    CTempDir m_Dir;
    CLogCapture m_Log;
    CScriptedUiServices m_Ui;
    int m_PrevLevel = 0;
    std::vector<CMarkPar> m_Saved;
};

TEST_F(DlgMarkParTest, ListShowsEveryPenInItsColour)
{
    CDlgMarkPar dlg;
    QTableWidget* pList = dlg.GetList();
    ASSERT_EQ(pList->rowCount(), 100);
    EXPECT_EQ(pList->horizontalHeaderItem(0)->text(), "笔号");
    EXPECT_EQ(pList->horizontalHeaderItem(1)->text(), "颜色");
    // Unlike the area list, pen numbers here start at 0.
    EXPECT_EQ(pList->item(42, 0)->text(), "42");
    EXPECT_EQ(pList->item(0, 1)->background().color(), QColor(0, 0, 255));  // pen 0 is blue
    EXPECT_EQ(pList->item(1, 1)->background().color(), QColor(255, 0, 0));
    EXPECT_EQ(pList->item(50, 1)->background().color(), QColor(240, 240, 240));
    EXPECT_EQ(Edit(dlg, 1119)->text(), "0");
    EXPECT_EQ(Edit(dlg, 1120)->text(), "100");
    EXPECT_EQ(Edit(dlg, 1126)->text(), "70");
    // The current-pen edit only shows the index; ReadFields never reads it.
    EXPECT_FALSE(Edit(dlg, 1119)->isEnabled());
}

TEST_F(DlgMarkParTest, PickEditAndApplyStoresThePenWithColourAndMaxPower)
{
    CDlgMarkPar dlg;
    // Calls the click handler directly rather than clicking a cell.
    dlg.OnPenClick(7);
    EXPECT_EQ(dlg.GetCurPenIdx(), 7);
    EXPECT_EQ(g_pMarkParMgr->GetCurIdx(), 7);
    EXPECT_EQ(Edit(dlg, 1119)->text(), "7");
    Edit(dlg, 1120)->setText("250.5");
    Edit(dlg, 1127)->setText("44");
    dlg.findChild<QPushButton*>("button1115")->click();
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>({"已保存"}));
    const CMarkPar pen = g_pMarkParMgr->GetMarkPar(7);
    EXPECT_EQ(pen.m_Speed, 250.5f);
    EXPECT_EQ(pen.m_DrTime, 44);
    // The colour and the maximum power have no edit; they survive because the pane reads the
    // fields into a copy of the stored pen.
    EXPECT_EQ(pen.m_Color, 0x7D007Du);
    EXPECT_EQ(pen.m_MaxLaserPower, 150.0f);
    EXPECT_EQ(std::filesystem::file_size(m_Dir.File("Parameter/MarkPar/MarkPar.par")), 4400u);
}

TEST_F(DlgMarkParTest, BelowFactoryLevelThePaneOnlyShows)
{
    CDlgMarkPar dlg;
    // The level drops only after the pane is built, so the click and the apply meet level 2.
    g_pAuthorityMgr->SetCurLevel(2);
    dlg.OnPenClick(5);
    EXPECT_EQ(dlg.GetCurPenIdx(), 0);
    Edit(dlg, 1120)->setText("1");
    dlg.OnApply();
    EXPECT_EQ(g_pMarkParMgr->GetMarkPar(0).m_Speed, 100.0f);
    // There is only one message: the click's right check is silent, and only the apply shows the
    // refusal.
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>({"需要[" + CAuthorityMgr::GetLevelName(3) + "]权限!"}));
}

TEST_F(DlgMarkParTest, FailedApplyNeverSaysSaved)
{
    // A directory standing where the file should be makes saving fail.
    std::filesystem::create_directories(m_Dir.File("Parameter/MarkPar/MarkPar.par/blocked"));
    CDlgMarkPar dlg;
    dlg.OnApply();
    ASSERT_EQ(m_Ui.Messages().size(), 1u);
    EXPECT_EQ(m_Ui.Messages()[0], "文件保存失败: " + CMarkParMgr::GetFilePath());
}

TEST_F(DlgMarkParTest, TextThatIsNoNumberIsRefusedAndNothingStored)
{
    CDlgMarkPar dlg;
    Edit(dlg, 1122)->setText("abc");
    dlg.OnApply();
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>({"参数无效: 开光前延时(us), 参数未应用"}));
    // A refused field stops OnApply before SetMarkPar, so no file is written.
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("Parameter/MarkPar/MarkPar.par")));
}

// A laser frequency outside 1..4000 kHz is refused with the field named and nothing is stored.
TEST_F(DlgMarkParTest, LaserFrequencyOutOfRangeIsRefusedAndNothingStored)
{
    CDlgMarkPar dlg;
    for (const char* text : {"-5", "0", "4000.5"}) {
        m_Ui.Clear();
        // Each case overwrites the same edit, so the other fields stay valid.
        Edit(dlg, 1128)->setText(text);
        dlg.OnApply();
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>({"参数无效: 激光频率(khz), 参数未应用"})) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("Parameter/MarkPar/MarkPar.par")));
    EXPECT_EQ(g_pMarkParMgr->GetMarkPar(0).m_LaserFre, 10.0f);
}

// Every pen field has its range: speeds 1..15000 mm/s, delays 0..65535 µs, frequency 1..4000 kHz, power
// 0..100 %. A field outside it, or one that holds no number of its kind, is refused with its caption, logged as
// the panes log, and nothing is stored.
TEST_F(DlgMarkParTest, PenFieldsOutsideTheirRangesAreRefusedByName)
{
    CDlgMarkPar dlg;
    const struct {
        int id;
        const char* text;
        const char* caption;
    } cases[] = {
        {1121, "-500", "空移速度(mm/s)"}, {1129, "1e30", "激光功率(%)"},   {1129, "100.5", "激光功率(%)"},
        {1129, "-1", "激光功率(%)"},      {1120, "0", "加工速度(mm/s)"},   {1120, "15001", "加工速度(mm/s)"},
        {1120, "inf", "加工速度(mm/s)"},  {1122, "-1", "开光前延时(us)"},  {1127, "65536", "拐角延时(us)"},
        {1126, "1.5", "关光后延时(us)"},  {1123, "abc", "开光后延时(us)"}, {1128, "0", "激光频率(khz)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.text);
        // Resets the edits to the stored pen, so each case has exactly one bad field. "1e30"
        // parses but lies out of range, and "1.5" is refused in a whole-number delay field.
        dlg.ShowCurPen();
        m_Ui.Clear();
        m_Log.ClearLines();
        Edit(dlg, c.id)->setText(c.text);
        dlg.OnApply();
        const std::string refusal = std::string("参数无效: ") + c.caption + ", 参数未应用";
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{refusal});
        // The same refusal must also appear as an error line in the log.
        EXPECT_TRUE(m_Log.HasLine("[Error]" + refusal));
    }
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("Parameter/MarkPar/MarkPar.par")));
    // Equal to the defaults: no refused case changed pen 0.
    EXPECT_EQ(g_pMarkParMgr->GetMarkPar(0), CMarkParMgr().GetMarkPar(0));

    // Every bound itself is accepted, because the ranges include both ends.
    for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{
             {1120, "15000"}, {1121, "1"}, {1122, "0"}, {1127, "65535"}, {1128, "4000"}, {1129, "100"}})
        Edit(dlg, id)->setText(text);
    m_Ui.Clear();
    dlg.OnApply();
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"已保存"});
    const CMarkPar pen = g_pMarkParMgr->GetMarkPar(0);
    EXPECT_EQ(pen.m_Speed, 15000.0f);
    EXPECT_EQ(pen.m_MoveSpeed, 1.0f);
    EXPECT_EQ(pen.m_Tof, 0);
    EXPECT_EQ(pen.m_DrTime, 65535);
    EXPECT_EQ(pen.m_LaserFre, 4000.0f);
    EXPECT_EQ(pen.m_LaserPower, 100.0f);
}

TEST_F(DlgMarkParTest, AMarkFileLoadShowsTheCurrentPenAgain)
{
    CDlgMarkPar dlg;
    // The program wires the pane to the pen table's change report (app/shellwiring.cpp); the test does the same.
    g_pMarkParMgr->SetPensChangedFunc([&dlg] { dlg.ShowCurPen(); });
    CMarkParMgr source;
    CMarkPar par = source.GetMarkPar(0);
    par.m_Speed = 12.0f;
    source.SetMarkPar(0, par);
    std::vector<TaggedValue> values;
    source.SaveToDocument(values);
    // The block spans all the tagged values that the source wrote.
    TaggedValueBlock block(&values, 0, static_cast<int>(values.size()) - 1);
    g_pMarkParMgr->LoadFromDocument(block);
    // "12" shows because LoadFromDocument reported the change and ShowCurPen refilled the edits
    // from the loaded pen.
    EXPECT_EQ(Edit(dlg, 1120)->text(), "12");
    g_pMarkParMgr->SetPensChangedFunc(nullptr);
}

}  // namespace
