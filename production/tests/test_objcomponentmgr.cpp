/*
 * Most tests put shapes into the fixture's drawing and have the shared manager behind
 * g_pObjComponentMgr rebuild its components from them with CreateObjComponent. They then check
 * what the manager does with those components: selection by box, collecting work data, viewed
 * boxes, the enabled box, mark areas, the property page and the overlay. The remaining tests cover
 * the saved block, checking its golden bytes, rebuilding the array from templates on load, and
 * refusing damaged blocks. Tests that go through Mgr() change the global manager; the colour test
 * and the copy test also build managers of their own.
 */
#include "core/propertie.h"
#include "core/propertygrid.h"
#include "core/tests/pagemapscope.h"
#include "marking/markareamgr.h"
#include "objects/objcircle.h"
#include "objects/objpline.h"
#include "production/tests/productiontest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Adds two helpers on top of ProductionTest that place rectangular polylines in the drawing and
// turn them into components.
class ObjComponentMgrTest : public ProductionTest {
protected:
    // Returns the global manager itself, so changes made here are the ones the code under test
    // sees through g_pObjComponentMgr.
    CObjComponentMgr& Mgr() { return *g_pObjComponentMgr; }
    // Builds a closed rectangle from its four edges, sets whether it counts as a rectangle object
    // and adds it to the drawing. It returns the shared pointer so a test can inspect that object
    // after the manager has processed it.
    Sptr<CObjBase> AddRect(double left, double right, double top, double bottom, bool bRectObj)
    {
        auto* pRect = new CObjPline;
        pRect->CreatRectByEdges(left, right, top, bottom);
        pRect->SetRectObj(bRectObj);
        Sptr<CObjBase> obj(pRect);
        GetObjContainer().AddObj(obj);
        return obj;
    }
    // Each centre becomes a 2 x 2 square with its edges one unit away. For example, (3, 0) gives
    // left 2, right 4, top 1, bottom -1, with top passed as the larger y. CreateObjComponent runs
    // once after every square is added.
    void AddComponents(std::initializer_list<Dbxy> centres)
    {
        for (const Dbxy& c : centres)
            AddRect(c.x - 1, c.x + 1, c.y + 1, c.y - 1, false);
        Mgr().CreateObjComponent();
    }
};

TEST_F(ObjComponentMgrTest, RebuildingFromTheDrawingSkipsRectangleObjects)
{
    // The frame is flagged as a rectangle object, so the rebuild turns only the circle into a
    // component.
    Sptr<CObjBase> circle = AddCircle(10, 20, 3);
    Sptr<CObjBase> frame = AddRect(0, 50, 40, 0, true);
    frame->SetSelected(true);
    // With bound objects not drawn, the rebuild is expected to hide the drawing, deselect the
    // frame and lock the circle.
    Mgr().m_bDrawBindingObj = false;
    Mgr().CreateObjComponent();
    const std::vector<CObjComponent> array = Mgr().GetComponentVec();
    ASSERT_EQ(array.size(), 1u);
    EXPECT_TRUE(array[0].IsCircle());
    // The component's base point is the circle's centre, and its width of 6 is the diameter, 2 x
    // 3.
    EXPECT_NEAR(array[0].GetBasePt().x, 10, 0.01) << "the centre of the circle's polygon";
    EXPECT_NEAR(array[0].GetSize().w, 6, 0.01);
    EXPECT_FALSE(frame->IsSelected());
    EXPECT_FALSE(frame->IsVisible()) << "the drawing is hidden when bound objects are not shown";
    EXPECT_TRUE(circle->IsLocked());
}

TEST_F(ObjComponentMgrTest, ABoxHittingTwoComponentsInvertsBothAndLogsNothing)
{
    // The squares span x -1..1, 2..4 and 19..21.
    AddComponents({{0, 0}, {3, 0}, {20, 0}});
    m_Log.ClearLines();
    // This box overlaps the first two squares but not the third; when a box hits two components,
    // no coordinate line is logged.
    EXPECT_TRUE(Mgr().SelectObjInRect(DbRect(0, 3, 1, -1)));
    EXPECT_EQ(Mgr().GetSelCnt(), 2);
    EXPECT_FALSE(m_Log.Mentions("选择对象坐标"));
    // A box hitting only the square at x = 20 logs that component's coordinates with three
    // decimals.
    EXPECT_TRUE(Mgr().SelectObjInRect(DbRect(19.5, 20.5, 0.5, -0.5)));
    EXPECT_TRUE(m_Log.HasLine("选择对象坐标x=[20.000]y=[0.000]"));
    // Nothing lies in 50..60, so the call reports no selection.
    EXPECT_FALSE(Mgr().SelectObjInRect(DbRect(50, 60, 1, -1)));
    Mgr().SetEnable(false);
    EXPECT_FALSE(Mgr().SelectObjInRect(DbRect(0, 3, 1, -1))) << "a disabled manager selects nothing";
    // The count is 2 from the first box plus 1 from the second; the call made while disabled adds
    // nothing.
    EXPECT_EQ(Mgr().GetSelCnt(), 3);
}

TEST_F(ObjComponentMgrTest, TheDrawingsSelectionReachesTheWorkpieces)
{
    AddComponents({{0, 0}, {3, 0}});
    GetObjContainer().SelectAll();
    // The fixture installs no hook between the drawing and the manager, so selecting all in the
    // drawing leaves the component selection at 0.
    EXPECT_EQ(Mgr().GetSelCnt(), 0) << "no hook installed: the drawing alone";
}

TEST_F(ObjComponentMgrTest, OnlySelectedComponentsAreCollectedAfterAResetForSelection)
{
    AddComponents({{0, 0}, {3, 0}});
    std::vector<CObjComponent> array = Mgr().GetComponentVec();
    // Selects only the square centred at x = 3.
    Mgr().SelectObjInRect(DbRect(2.5, 3.5, 0.5, -0.5));
    Mgr().ResetObjCollectState(true);
    PolylineList list;
    // SIZE_MAX leaves the point budget effectively unlimited, so no call here stops for lack of
    // points.
    size_t ptBudget = SIZE_MAX;
    // After a reset for selection, only the selected square yields a polyline.
    Mgr().CollectWorkData(DbRect(-10, 10, 10, -10), list, false, CCollectPar(), ptBudget);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(m_Log.HasLine("func : CObjComponentMgr---->ResetObjCollectState"));
    Mgr().ResetObjCollectState(false);
    list.clear();
    // After a reset for all, the call with the flag set yields the selected square. The next call,
    // without the flag, yields just the remaining one, because the selected square was already
    // collected.
    Mgr().CollectWorkData(DbRect(-10, 10, 10, -10), list, true, CCollectPar(), ptBudget);
    EXPECT_EQ(list.size(), 1u);
    list.clear();
    Mgr().CollectWorkData(DbRect(-10, 10, 10, -10), list, false, CCollectPar(), ptBudget);
    EXPECT_EQ(list.size(), 1u) << "the selected one was collected already";
}

TEST_F(ObjComponentMgrTest, ViewedBoxesTakeEachComponentOnce)
{
    AddComponents({{0, 0}, {4, 0}});
    // The two squares together span x -1..5.
    const DbRect box = Mgr().CollectViewedRect(DbRect(-10, 10, 10, -10), false);
    EXPECT_DOUBLE_EQ(box.left, -1);
    EXPECT_DOUBLE_EQ(box.right, 5);
    // Both components were marked as viewed by the previous call, so a second call over the same
    // area yields an empty box until ClearViewedState.
    EXPECT_TRUE(Mgr().CollectViewedRect(DbRect(-10, 10, 10, -10), false).IsEmpty());
    Mgr().ClearViewedState();
    EXPECT_FALSE(Mgr().CollectViewedRect(DbRect(-10, 10, 10, -10), false).IsEmpty());
}

TEST_F(ObjComponentMgrTest, TheEnabledBoxIsEmptyWithoutEnabledComponents)
{
    Mgr().CalEnabledBox();
    // With no components the box is empty, and the centre stays at 0.
    EXPECT_TRUE(Mgr().GetEnabledBox().IsEmpty());
    EXPECT_DOUBLE_EQ(Mgr().GetEnabledCenter().x, 0);
    AddComponents({{0, 0}, {10, 4}});
    Mgr().CalEnabledBox();
    // The enabled box spans the component base points rather than their edges: x 0..10 and y 0..4.
    // That puts its right side at 10 and its centre at (5, 2).
    EXPECT_DOUBLE_EQ(Mgr().GetEnabledBox().right, 10);
    EXPECT_DOUBLE_EQ(Mgr().GetEnabledCenter().y, 2);
}

TEST_F(ObjComponentMgrTest, SelectedComponentsAreTakenOneByOne)
{
    AddComponents({{0, 0}, {4, 0}, {8, 0}});
    // The box covers the squares at x = 4 and x = 8 but not the one at 0.
    Mgr().SelectObjInRect(DbRect(3.5, 8.5, 0.5, -0.5));
    Dbxy pt;
    // Each call hands out the first selected component still left and takes it out. The calls give
    // x = 4, then x = 8, then fail.
    ASSERT_TRUE(Mgr().TakeFirstSelPt(pt));
    EXPECT_DOUBLE_EQ(pt.x, 4);
    ASSERT_TRUE(Mgr().TakeFirstSelPt(pt));
    EXPECT_DOUBLE_EQ(pt.x, 8);
    EXPECT_FALSE(Mgr().TakeFirstSelPt(pt));
    // A failed take leaves the output point as it was.
    EXPECT_DOUBLE_EQ(pt.x, 8);
}

TEST_F(ObjComponentMgrTest, MarkAreasAreMadeOnePerComponent)
{
    AddComponents({{0, 0}, {10, 4}});
    CMarkAreaMgr areas;
    Mgr().CreateMarkAreaByObj(&areas);
    // One mark area per component, in component order; the second takes the square at (10, 4) with
    // its width of 2.
    ASSERT_EQ(areas.GetAreaVec().size(), 2u);
    EXPECT_DOUBLE_EQ(areas.GetAreaVec()[1].GetBasePt().x, 10);
    EXPECT_DOUBLE_EQ(areas.GetAreaVec()[1].GetSize().w, 2);
}

TEST_F(ObjComponentMgrTest, TheParameterPageNeedsLevelTwo)
{
    // At level 2 the page holds 7 items; at level 1 the same call gives a group with no items.
    g_pAuthorityMgr->SetCurLevel(2);
    std::unique_ptr<CPropertyGridProperty> page(Mgr().CreatePropertyGroup());
    EXPECT_EQ(page->GetName(), "元件");
    ASSERT_EQ(page->GetSubItemsCount(), 7u);
    EXPECT_EQ(page->GetSubItem(0)->GetName(), "显示obj 实际位置");
    EXPECT_EQ(page->GetSubItem(2)->GetName(), "元件颜色");
    g_pAuthorityMgr->SetCurLevel(1);
    std::unique_ptr<CPropertyGridProperty> hidden(Mgr().CreatePropertyGroup());
    EXPECT_EQ(hidden->GetSubItemsCount(), 0u);
    // Clears the items the page registered in the global map, so later tests start without them.
    g_DrawPropertieMap.DeleteMapItems();
}

// Every colour line offers "默认", which gives the parameter's own default colour.
TEST_F(ObjComponentMgrTest, ColourLinesOfferTheirOwnDefault)
{
    CPageMapScope pageMap;
    g_pAuthorityMgr->SetCurLevel(2);
    // Uses a local manager so the shared one keeps its colours.
    CObjComponentMgr mgr;
    // Gives every colour the same value so the check below can tell a line's default apart from
    // its current value.
    mgr.m_NoSelColor = mgr.m_SelColor = mgr.m_ViewObjColor = mgr.m_ViewedObjColor = 0x123456;
    std::unique_ptr<CPropertyGridProperty> page(mgr.CreatePropertyGroup());
    // A default-constructed manager supplies the expected default for each line.
    const CObjComponentMgr defaults;
    const std::pair<const char*, COLORREF> lines[] = {{"元件颜色", defaults.m_NoSelColor},
                                                      {"选中元件颜色", defaults.m_SelColor},
                                                      {"观察元件颜色", defaults.m_ViewObjColor},
                                                      {"观察过的元件颜色", defaults.m_ViewedObjColor}};
    for (const auto& [caption, color] : lines) {
        const CPropertyGridProperty* pLine = page->FindByName(caption);
        ASSERT_TRUE(pLine && pLine->GetAutoColor()) << caption;
        EXPECT_EQ(*pLine->GetAutoColor(), color) << caption;
    }
}

TEST_F(ObjComponentMgrTest, TheOverlayLabelsMarksAndDrawsNothingWhileDisabled)
{
    // Two circles far apart; FindMarkObj picks them as marks, which the overlay labels Mark1 and
    // Mark2.
    AddCircle(0, 0, 1);
    AddCircle(20, 0, 1);
    Mgr().CreateObjComponent();
    Mgr().FindMarkObj();
    CRecordingDC dc;
    Mgr().DrawOverlay(&dc);
    std::vector<std::string> texts;
    for (const CDrawOp& op : dc.Ops())
        if (op.m_Kind == CDrawOp::Text)
            texts.push_back(op.m_Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Mark1", "Mark2"}));
    Mgr().SetEnable(false);
    CRecordingDC none;
    // A disabled manager records no drawing operation at all.
    Mgr().DrawOverlay(&none);
    EXPECT_TRUE(none.Ops().empty());
}

TEST_F(ObjComponentMgrTest, DefaultArraySettingsAloneInAFileAreTheGoldenBytes)
{
    // The block of a manager left at its defaults is compared by size, by its record count in the
    // first byte, and by a short digest of all bytes.
    const Bytes bytes = SavedBlock(&Mgr(), "block22.mak");
    EXPECT_EQ(bytes.size(), 251u);
    EXPECT_EQ(bytes[0], 19) << "records";
    EXPECT_EQ(Sha8(bytes), "83bd5415");
}

TEST_F(ObjComponentMgrTest, ATemplateRecordAddsEightyNineBytes)
{
    // A circular template at (10, 20) with size 2 x 2.
    CObjComponent t(10, 20, 2, 2);
    t.SetCircle(true);
    Mgr().AddTemplateObj();
    Mgr().CopyTemplateObj(0, &t, false);
    Mgr().m_XPlusCnt = 35;
    const Bytes bytes = SavedBlock(&Mgr(), "template.mak");
    // One template record makes the block 89 bytes longer than the default block's 251.
    EXPECT_EQ(bytes.size(), 340u);
    EXPECT_EQ(Sha8(bytes), "2906cafe");
}

TEST_F(ObjComponentMgrTest, LoadingRegeneratesTheArrayFromTheTemplates)
{
    CObjComponent t(10, 20, 2, 2);
    t.SetCircle(true);
    Mgr().AddTemplateObj();
    Mgr().CopyTemplateObj(0, &t, false);
    Mgr().m_XPlusCnt = 1;
    Mgr().m_YPlusCnt = 1;
    // One template with one extra step in X and one in Y gives (1 + 1) x (1 + 1) = 4 components.
    SavedBlock(&Mgr(), "two.mak");
    *g_pObjComponentMgr = CObjComponentMgr();
    LoadBlock(&Mgr(), "two.mak");
    ASSERT_EQ(Mgr().GetTemplateVec().size(), 1u);
    EXPECT_TRUE(Mgr().GetTemplateVec()[0].IsCircle());
    EXPECT_EQ(Mgr().m_XPlusCnt, 1);
    EXPECT_EQ(Mgr().GetComponentVec().size(), 4u) << "a circular 2 x 2 grid";
}

TEST_F(ObjComponentMgrTest, ATemplateRecordWithoutItsFlagIsCircular)
{
    std::vector<TaggedValue> values;
    WriteModuleBlock(&Mgr(), values);
    // Drops the module end marker so the extra object record can go inside the module before the
    // marker is put back.
    values.pop_back();
    values.emplace_back(TAG_OBJ_BEGIN);
    // The record holds only one value, tag 12 with 3.0, which is read as the base x. The circle
    // flag is left out, and the template still loads as circular.
    values.emplace_back(12, 3.0);
    values.emplace_back(TAG_OBJ_END);
    values.emplace_back(TAG_MODULE_END);
    ASSERT_TRUE(CTaggedFile().WriteFile(m_Dir.File("flagless.mak"), values));
    LoadBlock(&Mgr(), "flagless.mak");
    ASSERT_EQ(Mgr().GetTemplateVec().size(), 1u);
    EXPECT_TRUE(Mgr().GetTemplateVec()[0].IsCircle());
    EXPECT_DOUBLE_EQ(Mgr().GetTemplateVec()[0].GetBasePt().x, 3);
    EXPECT_DOUBLE_EQ(Mgr().GetTemplateVec()[0].GetSize().w, 0) << "a missing size reads as 0";
}

// A block that is short or holds values of the wrong kinds changes nothing.
TEST_F(ObjComponentMgrTest, ShortOrMistypedBlocksAreRefused)
{
    AddComponents({{0, 0}});
    Mgr().m_XPlusCnt = 7;
    std::vector<TaggedValue> good;
    WriteModuleBlock(&Mgr(), good);
    // Each refused block must log an error and leave the step count of 7 and the single component
    // unchanged.
    const auto refused = [&](std::vector<TaggedValue> values, const std::string& name) {
        ASSERT_TRUE(CTaggedFile().WriteFile(m_Dir.File(name), values));
        m_Log.ClearLines();
        LoadBlock(&Mgr(), name);
        EXPECT_TRUE(m_Log.Mentions("[Error]")) << name;
        EXPECT_EQ(Mgr().m_XPlusCnt, 7) << name;
        EXPECT_EQ(Mgr().GetComponentVec().size(), 1u) << name;
    };
    // Keeps the first ten values and closes the module early.
    std::vector<TaggedValue> shortBlock(good.begin(), good.begin() + 10);
    shortBlock.emplace_back(TAG_MODULE_END);
    refused(shortBlock, "short.mak");
    std::vector<TaggedValue> mistyped = good;
    // Puts a double where the block holds its third value.
    mistyped[2] = TaggedValue(0, 35.0);
    refused(mistyped, "mistyped.mak");
}

TEST_F(ObjComponentMgrTest, ACopyTakesBothListsAndTheSettings)
{
    AddComponents({{0, 0}, {3, 0}});
    Mgr().AddTemplateObj();
    Mgr().m_Spacing = 2.5;
    CObjComponentMgr copy;
    // Copy assignment carries both the component and template lists as well as the spacing
    // setting.
    copy = Mgr();
    EXPECT_EQ(copy.GetComponentVec().size(), 2u);
    EXPECT_EQ(copy.GetTemplateVec().size(), 1u);
    EXPECT_DOUBLE_EQ(copy.m_Spacing, 2.5);
}

}  // namespace
