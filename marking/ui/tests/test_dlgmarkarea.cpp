/*
 * Tests the area dialog against its own CMarkAreaMgr of three areas, with scripted UI services
 * collecting the shown messages, a captured log and a temporary directory for written files.
 * Controls are found by object name ("edit<id>", "button<id>", "check<id>"), and buttons are
 * clicked as a user would. The fixture sets authority level 2 and a 100 by 100 mirror range, and
 * TearDown restores the range, the level and the UI services so later tests see the earlier state.
 */
#include "core/authoritymgr.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "core/ui/tests/qttestapp.h"
#include "marking/markareamgr.h"
#include "marking/mirror.h"
#include "marking/ui/dlgmarkarea.h"
#include "platform/system/uiservices.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstdlib>

namespace {

class DlgMarkAreaTest : public CQtTest {
protected:
    void SetUp() override
    {
        SetUiServices(&m_Ui);
        m_PrevLevel = g_pAuthorityMgr->GetCurLevel();
        g_pAuthorityMgr->SetCurLevel(2);
        g_pMirror->m_MirrorRange_w = 100;
        g_pMirror->m_MirrorRange_h = 100;
        // Areas at x 0, 50 and 100, each 50 by 40, with track-1 offsets x 0, 0.5 and 1.0, so each
        // row of the list can be told apart.
        for (int i = 0; i < 3; ++i) {
            CMarkArea area({i * 50.0, 0}, {50, 40});
            area.m_Track1Offset = {0.5 * i, 0};
            m_Mgr.AddArea(area);
        }
    }
    void TearDown() override
    {
        g_pMirror->m_MirrorRange_w = 0;
        g_pMirror->m_MirrorRange_h = 0;
        g_pAuthorityMgr->SetCurLevel(m_PrevLevel);
        SetUiServices(nullptr);
    }
    static QLineEdit* Edit(const CDlgMarkArea& dlg, int id)
    {
        return dlg.findChild<QLineEdit*>(QString("edit%1").arg(id));
    }
    static void Press(const CDlgMarkArea& dlg, int id)
    {
        dlg.findChild<QPushButton*>(QString("button%1").arg(id))->click();
    }

    CTempDir m_Dir;
    CLogCapture m_Log;
    CScriptedUiServices m_Ui;
    CMarkAreaMgr m_Mgr;
    int m_PrevLevel = 0;
};

TEST_F(DlgMarkAreaTest, ShowsTheListAndTheDefaults)
{
    CDlgMarkArea dlg(&m_Mgr);
    EXPECT_EQ(dlg.windowTitle(), "加工区域管理");
    QTableWidget* pList = dlg.GetList();
    ASSERT_EQ(pList->rowCount(), 3);
    EXPECT_EQ(pList->horizontalHeaderItem(1)->text(), "轨道1偏移X");
    // Row 2 shows "3": area numbers in the list start at 1.
    EXPECT_EQ(pList->item(2, 0)->text(), "3");
    EXPECT_EQ(pList->item(1, 1)->text(), "0.5");
    EXPECT_EQ(Edit(dlg, 1038)->text(), "10");
    EXPECT_EQ(Edit(dlg, 1075)->text(), "4");
    EXPECT_EQ(Edit(dlg, 1076)->text(), "3");
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("check1099")->isChecked());
    EXPECT_FALSE(dlg.findChild<QPushButton*>("button1164")->isVisibleTo(&dlg));
    EXPECT_TRUE(m_Mgr.IsShowAreaIdx());
    // Set DORVI_DLG_SHOT to a file path to save a picture of the shown dialog there.
    if (const char* pShot = std::getenv("DORVI_DLG_SHOT")) {
        dlg.show();
        RunEventLoopOnce();
        dlg.grab().save(pShot);
    }
}

TEST_F(DlgMarkAreaTest, PickEditApplyThenCancelRestores)
{
    {
        // The dialog lives in its own scope so it is destroyed before the checks below, which show
        // that reject undid the applied change and cleared the current area.
        CDlgMarkArea dlg(&m_Mgr);
        dlg.OnListClick(1);
        // Area 1 sits at x 50, as set up in SetUp.
        EXPECT_EQ(Edit(dlg, 1073)->text(), "50");
        Edit(dlg, 1073)->setText("55");
        Edit(dlg, 1064)->setText("-2");
        Press(dlg, 1115);
        EXPECT_EQ(m_Mgr.GetArea(1).GetBasePt(), Dbxy(55, 0));
        EXPECT_EQ(dlg.GetList()->item(1, 3)->text(), "-2");
        // Applying keeps the picked row selected.
        EXPECT_EQ(dlg.GetList()->selectedItems().front()->row(), 1);
        dlg.reject();
    }
    EXPECT_EQ(m_Mgr.GetArea(1).GetBasePt(), Dbxy(50, 0));
    EXPECT_EQ(m_Mgr.GetCurIdx(), -1);
    EXPECT_FALSE(m_Mgr.IsShowAreaIdx());
}

TEST_F(DlgMarkAreaTest, AllAreasArrowMovesEveryArea)
{
    CDlgMarkArea dlg(&m_Mgr);
    dlg.OnListClick(0);
    // With check1112 set, an arrow moves all the areas, not only the picked one.
    dlg.findChild<QCheckBox*>("check1112")->setChecked(true);
    Edit(dlg, 1038)->setText("5");
    Press(dlg, 1034);  // UP
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_Mgr.GetArea(i).GetBasePt(), Dbxy(i * 50.0, 5)) << i;
}

TEST_F(DlgMarkAreaTest, TextThatIsNoNumberStopsTheCommand)
{
    CDlgMarkArea dlg(&m_Mgr);
    dlg.OnListClick(0);
    Edit(dlg, 1038)->setText("x");
    Press(dlg, 1037);  // RIGHT
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>({"请输入一个数字。"}));
    // The refused step leaves area 0 at the origin.
    EXPECT_EQ(m_Mgr.GetArea(0).GetBasePt(), Dbxy(0, 0));
}

// A width or height outside 0.1..1000 mm is refused with the range message; the area keeps its size.
TEST_F(DlgMarkAreaTest, SizeOutOfRangeIsRefused)
{
    CDlgMarkArea dlg(&m_Mgr);
    dlg.OnListClick(0);
    const DbSize size = m_Mgr.GetArea(0).GetSize();
    for (int id : {1078, 1079}) {
        for (const char* text : {"-100", "0", "1000.5"}) {
            SCOPED_TRACE(std::to_string(id) + " " + text);
            m_Ui.Clear();
            Edit(dlg, id)->setText(text);
            Press(dlg, 1115);  // 应用
            EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>({"请输入一个介于 0.1 和 1000 之间的数字。"}));
            EXPECT_EQ(m_Mgr.GetArea(0).GetSize().w, size.w);
            EXPECT_EQ(m_Mgr.GetArea(0).GetSize().h, size.h);
        }
        // A valid size goes back in before the next edit is tested, so only one field is out of
        // range at a time.
        Edit(dlg, id)->setText("20");
    }
}

TEST_F(DlgMarkAreaTest, OkWritesTheAreaFile)
{
    CDlgMarkArea dlg(&m_Mgr);
    Press(dlg, 1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The size expected for the three areas of SetUp.
    EXPECT_EQ(m_Dir.ReadBytes("Parameter/MarkArea/MarkArea.par").size(), 4u + 3 * 64);
}

}  // namespace
