/*
 * Tests the property panes: page lists, the lines a module's parameter group shows at the current
 * authority level, and how each kind of editor writes the module field, its var file under
 * Parameter/<section>/, and OnParamChanged. The fixture sets level 3, installs scripted UI
 * services that record messages, and registers one test module with a map that stores values
 * directly. Each test builds its own pane, selects the page that holds the module, and drives the
 * editors found by caption.
 */
#include "core/authoritymgr.h"
#include "core/modulemgr.h"
#include "core/propertie.h"
#include "core/tests/tempdir.h"
#include "platform/system/uiservices.h"
#include "core/ui/propertieswnd.h"
#include "core/ui/propertygridctrl.h"
#include "core/ui/tests/qttestapp.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A module with one parameter of every kind; "厂家值" needs factory level, "速度" no level.
class CParamTestModule : public CModule {
public:
    // The map is held by reference, so the map must outlive the module.
    CParamTestModule(CPropertieMap& map, int id) : m_Map(map), m_Id(id) {}
    int GetModuleId() override { return m_Id; }
    void OnParamChanged() override { ++m_Changes; }
    // Lines come out in the order they are added here, which the caption checks rely on; the last
    // number is the level a line needs. AddParam may return null, so range, colour and options are
    // applied only when a line was made.
    CPropertyGridProperty* CreatePropertyGroup() override
    {
        auto* pGroup = new CPropertyGridProperty("测试模块");
        const char* section = "TestModule";
        AddParam(pGroup, m_Map, this, section, "m_Speed", m_Speed, "速度", "运行速度(mm/s)", 0);
        AddParam(pGroup, m_Map, this, section, "m_Factory", m_Factory, "厂家值", "厂家调试用", 3);
        if (CPropertyGridProperty* pGap = AddParam(pGroup, m_Map, this, section, "m_Gap", m_Gap, "间距", "mm", 1))
            pGap->SetRange({0.1, 10});
        AddParam(pGroup, m_Map, this, section, "m_Name", m_Name, "名称", "", 1);
        AddParam(pGroup, m_Map, this, section, "m_bUse", m_bUse, "启用", "", 1);
        if (CPropertyGridProperty* pColor = AddParam(pGroup, m_Map, this, section, "m_Color", m_Color, "颜色", "", 1))
            pColor->SetAutoColor(RGB(0, 0, 255));
        if (CPropertyGridProperty* pMode = AddParam(pGroup, m_Map, this, section, "m_Mode", m_Mode, "模式", "", 1)) {
            for (const char* option : {"0", "1", "2"})
                pMode->AddOption(option);
            pMode->AllowEdit(false);
        }
        return pGroup;
    }

    int m_Speed = 100;
    int m_Factory = 7;
    double m_Gap = 0.5;
    std::string m_Name = "默认";
    bool m_bUse = false;
    COLORREF m_Color = RGB(255, 0, 0);
    int m_Mode = 0;
    // Counts OnParamChanged calls; refused or unchanged edits must leave it as it was.
    int m_Changes = 0;

private:
    CPropertieMap& m_Map;
    int m_Id;
};

class PropertiesPaneTest : public CQtTest {
protected:
    // The level is saved and restored in the destructor, because the authority manager is global
    // and other tests must not inherit level 3.
    PropertiesPaneTest()
    {
        m_SavedLevel = g_pAuthorityMgr->GetCurLevel();
        g_pAuthorityMgr->SetCurLevel(3);
        SetUiServices(&m_Ui);
        // Map out of collect mode, so edits store values at once.
        m_Map.SetCollectMode(false);
        m_pModule = new CParamTestModule(m_Map, 2);
        m_Mgr.AddModule(m_pModule);
    }
    ~PropertiesPaneTest() override
    {
        SetUiServices(nullptr);
        g_pAuthorityMgr->SetCurLevel(m_SavedLevel);
    }

    // Finds a shown line by caption and returns null when none matches, so a missing line shows up
    // as a null editor lookup.
    CPropertyGridProperty* Line(CPanePropertiesWnd& pane, const std::string& caption)
    {
        for (CPropertyGridProperty* pLine : pane.GetGrid()->GetShownLines()) {
            if (pLine->GetName() == caption)
                return pLine;
        }
        return nullptr;
    }
    std::vector<std::string> Captions(CPanePropertiesWnd& pane)
    {
        std::vector<std::string> captions;
        for (CPropertyGridProperty* pLine : pane.GetGrid()->GetShownLines())
            captions.push_back(pLine->GetName());
        return captions;
    }
    // Reads back the var file an edit wrote; an empty result means nothing was written.
    std::vector<uint8_t> VarBytes(const std::string& key) { return m_Dir.ReadBytes("Parameter/TestModule/" + key + ".var"); }

    CTempDir m_Dir;
    CScriptedUiServices m_Ui;
    int m_SavedLevel = 0;
    CModuleDeviceMgr m_Mgr;
    CPropertieMap m_Map;
    CParamTestModule* m_pModule = nullptr;
};

// Page 0 starts empty; the module's seven lines appear only on page 7, and the map then holds one
// entry per line.
TEST_F(PropertiesPaneTest, DevicePaneListsTheTenPagesAndBuildsPageZero)
{
    CPaneDevicePar pane(nullptr, m_Mgr, m_Map);
    EXPECT_EQ("设备属性", pane.windowTitle());
    ASSERT_EQ(10, pane.GetPageCombo()->count());
    const auto& pages = CModuleDeviceMgr::GetPages();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(QString::fromStdString(pages[i].m_Caption), pane.GetPageCombo()->itemText(i));
    EXPECT_EQ(0, pane.GetCurPage());
    EXPECT_TRUE(Captions(pane).empty());
    pane.SelectPage(7);
    EXPECT_EQ((std::vector<std::string>{"速度", "厂家值", "间距", "名称", "启用", "颜色", "模式"}), Captions(pane));
    EXPECT_EQ(7u, m_Map.GetMapSize());
}

// setText and setCurrentIndex do not emit editingFinished or activated, the signals a user's edit
// sends, so the test emits them itself. Each check compares the file's exact bytes; six edits give
// six change calls.
TEST_F(PropertiesPaneTest, EditInEachEditorWritesItsVarFileAndReachesOnParamChanged)
{
    CPaneDevicePar pane(nullptr, m_Mgr, m_Map);
    pane.SelectPage(7);
    CPropertyGridCtrl* pGrid = pane.GetGrid();

    qobject_cast<QSpinBox*>(pGrid->GetEditor(Line(pane, "速度")))->setValue(260);
    EXPECT_EQ(260, m_pModule->m_Speed);
    EXPECT_EQ((std::vector<uint8_t>{0x04, 0x01, 0x00, 0x00}), VarBytes("m_Speed"));

    auto* pGap = qobject_cast<QLineEdit*>(pGrid->GetEditor(Line(pane, "间距")));
    pGap->setText("2.5");
    emit pGap->editingFinished();
    EXPECT_DOUBLE_EQ(2.5, m_pModule->m_Gap);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x04, 0x40}), VarBytes("m_Gap"));

    auto* pName = qobject_cast<QLineEdit*>(pGrid->GetEditor(Line(pane, "名称")));
    pName->setText("激光");
    emit pName->editingFinished();
    EXPECT_EQ("激光", m_pModule->m_Name);
    EXPECT_EQ((std::vector<uint8_t>{0x04, 0xBC, 0xA4, 0xB9, 0xE2}), VarBytes("m_Name"));

    qobject_cast<QCheckBox*>(pGrid->GetEditor(Line(pane, "启用")))->setChecked(true);
    EXPECT_TRUE(m_pModule->m_bUse);
    EXPECT_EQ((std::vector<uint8_t>{0x01}), VarBytes("m_bUse"));

    // The colour line has no typed editor here, so its value goes straight through CommitValue.
    pGrid->CommitValue(Line(pane, "颜色"), RGB(1, 2, 3));
    EXPECT_EQ(RGB(1, 2, 3), m_pModule->m_Color);
    EXPECT_EQ((std::vector<uint8_t>{0x01, 0x02, 0x03, 0x00}), VarBytes("m_Color"));

    auto* pMode = qobject_cast<QComboBox*>(pGrid->GetEditor(Line(pane, "模式")));
    ASSERT_NE(nullptr, pMode);
    EXPECT_FALSE(pMode->isEditable());
    pMode->setCurrentIndex(2);
    emit pMode->activated(2);
    EXPECT_EQ(2, m_pModule->m_Mode);
    EXPECT_EQ((std::vector<uint8_t>{0x02, 0, 0, 0}), VarBytes("m_Mode"));

    EXPECT_EQ(6, m_pModule->m_Changes);
}

// Text that does not parse is put back to the old value, and committing the current value 100
// again counts as no change, so neither file is created.
TEST_F(PropertiesPaneTest, UnparsableNumberAndUnchangedValueWriteNothing)
{
    CPaneDevicePar pane(nullptr, m_Mgr, m_Map);
    pane.SelectPage(7);
    auto* pGap = qobject_cast<QLineEdit*>(pane.GetGrid()->GetEditor(Line(pane, "间距")));
    pGap->setText("abc");
    emit pGap->editingFinished();
    EXPECT_EQ("0.5", pGap->text());
    pane.GetGrid()->CommitValue(Line(pane, "速度"), 100);
    EXPECT_EQ(0, m_pModule->m_Changes);
    EXPECT_FALSE(m_Dir.ReadBytes("Parameter/TestModule/m_Gap.var").size());
    EXPECT_FALSE(m_Dir.ReadBytes("Parameter/TestModule/m_Speed.var").size());
}

// A number line's text that is no number is refused with the line named, as the panes refuse a field; the
// editor shows the value again.
TEST_F(PropertiesPaneTest, TextThatIsNoNumberIsRefusedWithTheLineNamed)
{
    // An empty text is refused like any other non-number; Clear keeps each pass's message check to
    // that one text.
    CPaneDevicePar pane(nullptr, m_Mgr, m_Map);
    pane.SelectPage(7);
    auto* pGap = qobject_cast<QLineEdit*>(pane.GetGrid()->GetEditor(Line(pane, "间距")));
    for (const char* text : {"abc", "1e", ""}) {
        m_Ui.Clear();
        pGap->setText(text);
        emit pGap->editingFinished();
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"参数无效: 间距, 参数未应用"}) << text;
        EXPECT_EQ("0.5", pGap->text()) << text;
    }
    EXPECT_EQ(0, m_pModule->m_Changes);
}

// A number outside the line's range is refused with the range message; the editor shows the old value again.
TEST_F(PropertiesPaneTest, NumberOutsideTheLinesRangeIsRefusedWithTheRangeMessage)
{
    // The range is 0.1 to 10: 0 and -100 fall below it, 10.5 above it, and 10 itself is accepted
    // as the upper bound.
    CPaneDevicePar pane(nullptr, m_Mgr, m_Map);
    pane.SelectPage(7);
    auto* pGap = qobject_cast<QLineEdit*>(pane.GetGrid()->GetEditor(Line(pane, "间距")));
    for (const char* text : {"-100", "0", "10.5"}) {
        m_Ui.Clear();
        pGap->setText(text);
        emit pGap->editingFinished();
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"请输入一个介于 0.1 和 10 之间的数字。"}) << text;
        EXPECT_EQ("0.5", pGap->text()) << text;
    }
    EXPECT_EQ(0, m_pModule->m_Changes);
    EXPECT_FALSE(m_Dir.ReadBytes("Parameter/TestModule/m_Gap.var").size());
    pGap->setText("10");
    emit pGap->editingFinished();
    EXPECT_DOUBLE_EQ(10.0, m_pModule->m_Gap);
}

// A colour line's button offers "默认" (the line's automatic colour) and "其他..." (the colour dialog); "默认"
// stores the automatic colour like any edit.
TEST_F(PropertiesPaneTest, ColourLineOffersItsAutomaticColourAsDefault)
{
    // The first menu action stores the automatic colour set in CreatePropertyGroup, counted as one
    // change.
    CPaneDevicePar pane(nullptr, m_Mgr, m_Map);
    pane.SelectPage(7);
    auto* pButton = qobject_cast<QPushButton*>(pane.GetGrid()->GetEditor(Line(pane, "颜色")));
    ASSERT_TRUE(pButton && pButton->menu());
    QStringList texts;
    for (QAction* pAction : pButton->menu()->actions())
        texts << pAction->text();
    EXPECT_EQ(texts, (QStringList{"默认", "其他..."}));
    pButton->menu()->actions()[0]->trigger();
    EXPECT_EQ(RGB(0, 0, 255), m_pModule->m_Color);
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x00, 0xFF, 0x00}), VarBytes("m_Color"));
    EXPECT_EQ(1, m_pModule->m_Changes);
}

// The map holds only the current page's entries: page 3 empties it and page 7 fills it again, and
// edits on the rebuilt lines still reach the module.
TEST_F(PropertiesPaneTest, SwitchingPagesShowsFreshItemsThatStillReachTheModule)
{
    CPaneDevicePar pane(nullptr, m_Mgr, m_Map);
    pane.SelectPage(7);
    pane.SelectPage(3);
    EXPECT_TRUE(Captions(pane).empty());
    EXPECT_EQ(0u, m_Map.GetMapSize());
    pane.SelectPage(7);
    EXPECT_EQ(7u, m_Map.GetMapSize());
    pane.GetGrid()->CommitValue(Line(pane, "速度"), 5);
    EXPECT_EQ(5, m_pModule->m_Speed);
    EXPECT_EQ(1, m_pModule->m_Changes);
}

// The grid was built at level 3 and still shows the factory line after logout; committing it is
// refused with a message and nothing is stored.
TEST_F(PropertiesPaneTest, EditOnAGridBuiltForAHigherLevelIsRefusedAndThePageRebuilt)
{
    CPaneDevicePar pane(nullptr, m_Mgr, m_Map);
    pane.SelectPage(7);
    CPropertyGridProperty* pFactory = Line(pane, "厂家值");
    ASSERT_NE(nullptr, pFactory);
    EXPECT_EQ(3, pane.GetPageLevel());

    g_pAuthorityMgr->Logout();
    pane.GetGrid()->CommitValue(pFactory, 99);
    EXPECT_EQ(7, m_pModule->m_Factory);
    EXPECT_EQ(0, m_pModule->m_Changes);
    EXPECT_FALSE(m_Dir.ReadBytes("Parameter/TestModule/m_Factory.var").size());
    EXPECT_EQ(std::vector<std::string>{"需要[厂家]权限!"}, m_Ui.Messages());

    // The rebuild is queued, not done during the refused commit, so events must run before the
    // page shows only the level-0 line.
    QCoreApplication::processEvents();
    EXPECT_EQ(std::vector<std::string>{"速度"}, Captions(pane));
    EXPECT_EQ(0, pane.GetPageLevel());
    pane.GetGrid()->CommitValue(Line(pane, "速度"), 1);
    EXPECT_EQ(1, m_pModule->m_Speed);
}

// Sorting drops the group and lists the seven lines at top level in locale-aware order; unchecking
// restores the single group, and expand all reopens it after collapseAll.
TEST_F(PropertiesPaneTest, SortShowsLinesAlphabeticallyWithoutGroupsAndExpandAllOpensGroups)
{
    CPaneDevicePar pane(nullptr, m_Mgr, m_Map);
    pane.SelectPage(7);
    QTreeWidget* pTree = pane.GetGrid()->GetTree();
    ASSERT_EQ(1, pTree->topLevelItemCount());
    EXPECT_EQ("测试模块", pTree->topLevelItem(0)->text(0));

    pane.GetSortAction()->trigger();
    EXPECT_TRUE(pane.GetSortAction()->isChecked());
    EXPECT_EQ(7, pTree->topLevelItemCount());
    std::vector<std::string> sorted = Captions(pane);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return QString::localeAwareCompare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
    }));

    pane.GetSortAction()->trigger();
    ASSERT_EQ(1, pTree->topLevelItemCount());
    pTree->collapseAll();
    pane.GetExpandAllAction()->trigger();
    EXPECT_TRUE(pTree->topLevelItem(0)->isExpanded());
}

// UpdateIfCurPage rebuilds a page only if it is the one selected: page 1 is not, so nothing
// appears; page 0 is, so its seven lines are built.
TEST_F(PropertiesPaneTest, DrawPaneShowsItsTwoPagesAndRebuildsOnlyTheCurrentOne)
{
    CModuleDrawMgr drawMgr;
    CPropertieMap drawMap;
    drawMap.SetCollectMode(false);
    auto* pModule = new CParamTestModule(drawMap, 3);
    drawMgr.AddModule(pModule);
    CPaneDrawPar pane(nullptr, drawMgr, drawMap);
    EXPECT_EQ("绘制属性", pane.windowTitle());
    ASSERT_EQ(2, pane.GetPageCombo()->count());
    EXPECT_EQ("图形属性", pane.GetPageCombo()->itemText(0));
    EXPECT_EQ("显示属性", pane.GetPageCombo()->itemText(1));
    EXPECT_TRUE(Captions(pane).empty());

    pane.UpdateIfCurPage(1);
    EXPECT_TRUE(Captions(pane).empty());
    pane.UpdateIfCurPage(0);
    EXPECT_EQ(7u, Captions(pane).size());
    pane.GetGrid()->CommitValue(Line(pane, "速度"), 3);
    EXPECT_EQ(1, pModule->m_Changes);
}

}  // namespace
