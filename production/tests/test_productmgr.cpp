/*
 * These tests check the shared product manager behind g_pProductMgr. They cover creating products,
 * saving and loading its block, refusing damaged blocks and loads during a run, the last-product
 * flag and current index, the property page bound to the products, moving the drawing onto a
 * product point, and adjusting the position. A second fixture writes a product count of 5000 to
 * the parameter file and checks that Init falls back to a single product.
 */
#include "core/propertie.h"
#include "core/tests/devicesavelist.h"
#include "core/propertygrid.h"
#include "motion/devicestate.h"
#include "motion/platformxy.h"
#include "objects/objpline.h"
#include "production/productionservices.h"
#include "production/tests/productiontest.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ProductMgrTest : public ProductionTest {
protected:
    CProductMgr& Mgr() { return *g_pProductMgr; }
    // Writes the manager's block into tagged values so a test can alter them before loading.
    static std::vector<TaggedValue> Block(CProductMgr& mgr)
    {
        std::vector<TaggedValue> values;
        WriteModuleBlock(&mgr, values);
        return values;
    }
    // Writes the values to a file in the test directory and loads that file into the shared
    // manager.
    void Load(const std::vector<TaggedValue>& values, const std::string& name)
    {
        ASSERT_TRUE(CTaggedFile().WriteFile(m_Dir.File(name), values));
        LoadBlock(&Mgr(), name);
    }
};

TEST_F(ProductMgrTest, OneDefaultProductIsTheGoldenBlock)
{
    CProductMgr fresh;  // the shared one keeps what earlier tests loaded into it
    fresh.CreateProducts(1);
    const Bytes bytes = SavedBlock(&fresh, "block29.mak");
    EXPECT_EQ(bytes.size(), 273u);
    EXPECT_EQ(bytes[0], 20) << "records";
    EXPECT_EQ(Sha8(bytes), "bfd7d66a");
}

TEST_F(ProductMgrTest, LoadingRecreatesTheProductsFromTheirRecords)
{
    // Two products, the second moved and deselected, plus swapped marks and a focus count; the
    // block written from this state restores it on load.
    Mgr().m_UseProductCnt = 2;
    Mgr().CreateProducts(2);
    Mgr().GetProduct(1).SetBasePt(Dbxy(30, 40));
    Mgr().GetProduct(1).SetSel(false);
    Mgr().SetTheoryMarkPt(Dbxy(9, 1), Dbxy(2, 3));
    Mgr().m_FocalAdjustCnt = 4;
    const std::vector<TaggedValue> values = Block(Mgr());
    Mgr().m_UseProductCnt = 1;
    Mgr().CreateProducts(1);
    Mgr().m_FocalAdjustCnt = 0;
    Load(values, "two.mak");
    ASSERT_EQ(Mgr().GetProductCnt(), 2);
    EXPECT_EQ(Mgr().m_FocalAdjustCnt, 4);
    // The marks were set as (9, 1) and (2, 3), and ordering by X puts x = 2 first.
    EXPECT_DOUBLE_EQ(Mgr().m_TheoryMarkPt1_x, 2) << "ordered by X";
    EXPECT_DOUBLE_EQ(Mgr().GetProduct(1).GetBasePt().y, 40);
    EXPECT_FALSE(Mgr().GetProduct(1).IsUsed());
    Dbxy m1;
    Dbxy m2;
    Mgr().GetProduct(1).GetTheoryMarkPt(m1, m2);
    EXPECT_DOUBLE_EQ(m2.x, 9);
}

TEST_F(ProductMgrTest, ACountOfTwoWithOneRecordKeepsProductTwoAtItsDefaults)
{
    std::vector<TaggedValue> values = Block(Mgr());
    // The tenth value holds the product count. Raising it to 2 with one product record leaves
    // product two at its defaults, which includes being used.
    values[9] = TaggedValue(0, 2);
    Load(values, "count2.mak");
    ASSERT_EQ(Mgr().GetProductCnt(), 2);
    EXPECT_TRUE(Mgr().GetProduct(1).IsUsed());
}

// Short blocks, mistyped values and counts outside 0..1000 change nothing.
TEST_F(ProductMgrTest, DamagedBlocksAndCountsOutOfRangeAreRefused)
{
    Mgr().GetProduct(0).SetBasePt(Dbxy(7, 7));
    const std::vector<TaggedValue> good = Block(Mgr());
    std::vector<std::vector<TaggedValue>> bad;
    // Damaged blocks to try: one cut short after six values, one with value 7 as a double, three
    // with out-of-range counts in value 9, and one with value 12 as an int.
    bad.emplace_back(good.begin(), good.begin() + 6);
    bad.back().emplace_back(TAG_MODULE_END);
    bad.push_back(good);
    bad.back()[7] = TaggedValue(0, 3.0);  // the focus count as a double
    for (int cnt : {-1, 1001, 2000000000}) {
        bad.push_back(good);
        bad.back()[9] = TaggedValue(0, cnt);
    }
    bad.push_back(good);
    bad.back()[12] = TaggedValue(0, 1);  // a product's x as an int
    for (size_t i = 0; i < bad.size(); ++i) {
        m_Log.ClearLines();
        Load(bad[i], "bad" + std::to_string(i) + ".mak");
        EXPECT_TRUE(m_Log.Mentions("[Error]")) << i;
        EXPECT_EQ(Mgr().GetProductCnt(), 1) << i;
        // Each refusal logs an error and keeps the single product at x = 7.
        EXPECT_DOUBLE_EQ(Mgr().GetProduct(0).GetBasePt().x, 7) << i;
    }
    // A count above 1000 is refused directly as well.
    EXPECT_FALSE(Mgr().CreateProducts(1001));
    EXPECT_EQ(Mgr().GetProductCnt(), 1);
}

// No load recreates the products while a work run holds the device's working state.
TEST_F(ProductMgrTest, NoLoadRecreatesProductsDuringARun)
{
    const std::vector<TaggedValue> values = Block(Mgr());
    Mgr().GetProduct(0).SetBasePt(Dbxy(7, 7));
    // While the device state is 1, the load is refused. Once it is back to 0, the same values load
    // and reset the base point to 0.
    g_DeviceState.SetState(1);
    Load(values, "run.mak");
    g_DeviceState.SetState(0);
    EXPECT_DOUBLE_EQ(Mgr().GetProduct(0).GetBasePt().x, 7);
    EXPECT_TRUE(m_Log.Mentions("[Error]"));
    Load(values, "idle.mak");
    EXPECT_DOUBLE_EQ(Mgr().GetProduct(0).GetBasePt().x, 0);
}

TEST_F(ProductMgrTest, TheLastFlagGoesToTheLastUsedProduct)
{
    Mgr().CreateProducts(3);
    // With product three deselected, the last flag moves to product two; with none selected, no
    // product is last.
    Mgr().GetProduct(2).SetSel(false);
    Mgr().UpdateProductState();
    EXPECT_FALSE(Mgr().GetProduct(0).IsLast());
    EXPECT_TRUE(Mgr().GetProduct(1).IsLast());
    EXPECT_FALSE(Mgr().GetProduct(2).IsLast());
    for (int i = 0; i < 3; ++i)
        Mgr().GetProduct(i).SetSel(false);
    Mgr().UpdateProductState();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Mgr().GetProduct(i).IsLast());
    EXPECT_TRUE(m_Log.HasLine("CProductMgr::UpdateProductState"));
}

TEST_F(ProductMgrTest, TheCurrentIndexIsMinusOneOutsideTheProducts)
{
    Mgr().CreateProducts(3);
    // An index outside 0..2 reads as -1, and NextProduct from -1 goes to 0.
    Mgr().SetCurProductIdx(5);
    EXPECT_EQ(Mgr().GetCurProductIdx(), -1);
    Mgr().SetCurProductIdx(-1);
    EXPECT_EQ(Mgr().GetCurProductIdx(), -1);
    Mgr().NextProduct();
    EXPECT_EQ(Mgr().GetCurProductIdx(), 0);
}

TEST_F(ProductMgrTest, ThePageShowsOneSubGroupPerProductAtFactoryLevel)
{
    // At the fixture's authority level the page holds one group per product, and the focus count
    // is shown but not editable; at level 2 the group is empty.
    std::unique_ptr<CPropertyGridProperty> page(Mgr().CreatePropertyGroup());
    EXPECT_EQ(page->GetName(), "工件管理");
    CPropertyGridProperty* pProduct = page->FindByName("工件1");
    ASSERT_NE(pProduct, nullptr);
    ASSERT_GE(pProduct->GetSubItemsCount(), 3u);
    EXPECT_EQ(pProduct->GetSubItem(1)->GetName(), "基准坐标X");
    EXPECT_NE(page->FindByName("mark1坐标X"), nullptr);
    EXPECT_FALSE(page->FindByName("变焦次数")->IsAllowEdit());
    // Clears the items the first page registered before building the second page.
    g_DevicePropertieMap.DeleteMapItems();
    g_pAuthorityMgr->SetCurLevel(2);
    std::unique_ptr<CPropertyGridProperty> empty(Mgr().CreatePropertyGroup());
    EXPECT_EQ(empty->GetName(), "工件管理");
    EXPECT_EQ(empty->GetSubItemsCount(), 0u);
}

// The page's product items stay bound to the products when a load recreates them.
TEST_F(ProductMgrTest, ProductParametersFollowTheRecreatedProducts)
{
    g_DevicePropertieMap.SetCollectMode(false);
    std::unique_ptr<CPropertyGridProperty> page(Mgr().CreatePropertyGroup());
    // The item for product 1's base X, taken from the page before the load recreates the products.
    CPropertyGridProperty* pX = page->FindByName("工件1")->GetSubItem(1);
    std::vector<TaggedValue> values = Block(Mgr());
    // Loading a count of 3 recreates the products; the edit below must still reach the new product
    // 0.
    values[9] = TaggedValue(0, 3);
    Load(values, "three.mak");
    pX->SetValue(12.5);
    g_DevicePropertieMap.OnPropertyChanged(pX);
    EXPECT_DOUBLE_EQ(Mgr().GetProduct(0).GetBasePt().x, 12.5);
    g_DevicePropertieMap.DeleteMapItems();
    g_DevicePropertieMap.SetCollectMode(true);
}

TEST_F(ProductMgrTest, TheReportIsTheHeaderOnly)
{
    std::ostringstream os;
    Mgr().WriteSettingsReport(os);
    // The report holds only the module header line, ending in CR LF.
    EXPECT_EQ(os.str(), "[模块] [CProductMgr]------------------------------------------------\r\n");
}

TEST_F(ProductMgrTest, TheDrawingCentreMovesOntoTheTarget)
{
    auto* pRect = new CObjPline;
    // The rectangle's centre is (20, 10), so moving it to (100, 50) is an offset of (80, 40). The
    // offset is logged and applied to the drawing and the component, with no undo entry.
    pRect->CreatRectByEdges(10, 30, 20, 0);
    GetObjContainer().AddObj(Sptr<CObjBase>(pRect));
    g_pObjComponentMgr->CreateObjComponent();
    g_pObjComponentMgr->LockBindObj(false);
    Mgr().MoveObjToProductPt(Dbxy(100, 50));
    EXPECT_TRUE(m_Log.HasLine("Move Obj  [Offset_x]= 80.000000,[Offset_y]= 40.000000"));
    EXPECT_DOUBLE_EQ(Drawing().GetRect(false).GetCenterPt().x, 100);
    EXPECT_DOUBLE_EQ(g_pObjComponentMgr->GetComponentVec()[0].GetBasePt().x, 100);
    EXPECT_FALSE(g_CommandStack.CanUndo());
}

TEST_F(ProductMgrTest, CountersAndUsedProducts)
{
    Mgr().CreateProducts(3);
    Mgr().m_UseProductCnt = 2;
    Mgr().GetProduct(1).SetSel(false);
    EXPECT_EQ(Mgr().GetUsedProductCnt(), 1);
    // Only product 0 is both within the first two and selected, so one product is used.
    const int total = Mgr().GetTotalWorkTimes();
    Mgr().AddWorkTimes();
    EXPECT_EQ(Mgr().GetTotalWorkTimes(), total + 1);
}

// Without a platform the position is not a number: nothing is moved.
TEST_F(ProductMgrTest, AdjustingWithoutAPlatformPositionChangesNothing)
{
    auto* pRect = new CObjPline;
    pRect->CreatRectByEdges(10, 30, 20, 0);
    GetObjContainer().AddObj(Sptr<CObjBase>(pRect));
    // Without a platform the position is not a number, so the call fails, logs an error and leaves
    // the drawing at x = 10.
    EXPECT_FALSE(Mgr().AdjustProductPos());
    EXPECT_TRUE(m_Log.Mentions("[Error]"));
    EXPECT_DOUBLE_EQ(Drawing().GetRect(false).left, 10);
    Mgr().CreateProducts(0);
    // With no products at all the call fails as well.
    EXPECT_FALSE(Mgr().AdjustProductPos()) << "no product 1";
}

// The position adjustment says "位置调整完成!" only when the device parameters were saved: a parameter file that
// cannot be written is named instead.
TEST_F(ProductMgrTest, AdjustingNamesAParameterFileThatCouldNotBeWritten)
{
    // Swaps in a platform that stands at (0, 0); the previous pointer and product 0's base are
    // restored at the end.
    CPlatformXY platform(nullptr, nullptr);  // the card is not used: the platform stands at (0, 0)
    CPlatformXY* pPrevPlatform = g_pPlatformXY;
    g_pPlatformXY = &platform;
    const Dbxy base = Mgr().GetProduct(0).GetBasePt();
    // Two circles become the marks the adjustment uses.
    AddCircle(0, 0);
    AddCircle(20, 5);
    g_pObjComponentMgr->CreateObjComponent();
    g_pObjComponentMgr->FindMarkObj();
    CollectSaveListTestParameter();
    for (const bool bBlocked : {false, true}) {
        // On the second pass the parameter file is blocked, so the message names that file instead
        // of reporting success.
        if (bBlocked)
            BlockSaveListTestParameter(m_Dir);
        m_Ui.Clear();
        EXPECT_TRUE(Mgr().AdjustProductPos()) << bBlocked;
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{bBlocked ? "参数文件保存失败: " + m_Dir.File(kSaveListTestVar)
                                                                     : "位置调整完成!"});
    }
    Mgr().GetProduct(0).SetBasePt(base);
    g_pPlatformXY = pPrevPlatform;
}

}  // namespace

namespace {

// Separate fixture for a manager built fresh against the parameter file.
class ProductCountFileTest : public ProductionTest {};

// A product count outside 0..1000 in the parameter file makes the default single product.
TEST_F(ProductCountFileTest, ACountFileOutOfRangeKeepsTheDefaultProduct)
{
    // Saves 5000 under the manager's own group and name, so the new manager reads it.
    int count = 5000;
    CPropertie item;
    item.SetMember(&count).SetType(PROP_INT).SetGroup("Product").SetName("m_UseProductCnt");
    ASSERT_TRUE(item.LoadSave(false));
    auto pMgr = std::make_unique<CProductMgr>();
    CProductMgr& mgr = *pMgr;
    g_DevicePropertieMap.SetCollectMode(false);
    std::unique_ptr<CPropertyGridProperty> page(mgr.CreatePropertyGroup());
    // The page loads the value as stored; Init then rejects it, logs an error and sets both the
    // count and the product list back to 1.
    EXPECT_EQ(mgr.m_UseProductCnt, 5000);
    mgr.Init();
    EXPECT_TRUE(m_Log.Mentions("[Error]"));
    EXPECT_EQ(mgr.GetProductCnt(), 1);
    EXPECT_EQ(mgr.m_UseProductCnt, 1);
    g_DevicePropertieMap.DeleteMapItems();
    g_DevicePropertieMap.SetCollectMode(true);
}

}  // namespace
