// The program's answers from the production layer: the mark areas collect the placed workpieces corrected for
// a product, the drawing's selection reaches the workpieces, the measuring snap sees them, and an opened
// drawing file names the cutting program; the flows reach the products, their marks and the selected
// workpieces; the products of track 2 take the line's track offset.
#include "app/programservices.h"
#include "flows/commonflowmgr.h"
#include "marking/markareamgr.h"
#include "objects/objcircle.h"
#include "objects/objpline.h"
#include "production/productmgr.h"
#include "production/program_qm_zq.h"
#include "production/tests/productiontest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <initializer_list>
#include <thread>
#include <vector>

namespace {

// Installs the program's objects, editor and marking services over the base fixture, so that calls
// such as GetMarkingServices() in the tests go to the program's own implementations held in the
// members below.
class ProductionServicesTest : public ProductionTest {
protected:
    // The base fixture is set up first and the three services are installed after it; TearDown
    // undoes them in the reverse order.
    void SetUp() override
    {
        ProductionTest::SetUp();
        SetObjectsServices(&m_Objects);
        SetEditorServices(&m_Editor);
        SetMarkingServices(&m_Marking);
    }
    void TearDown() override
    {
        // Each services pointer is cleared before the base tear-down, so none is left pointing at
        // this fixture's members once they are destroyed.
        SetMarkingServices(nullptr);
        SetEditorServices(nullptr);
        SetObjectsServices(nullptr);
        ProductionTest::TearDown();
    }
    // Adds one template per centre and then builds the workpieces from the templates with
    // CreateObjArray; for example {{0, 2}, {10, 2}} gives two workpieces, each with a 3 by 1
    // component.
    void AddTemplates(std::initializer_list<Dbxy> centres)
    {
        CObjComponentMgr& mgr = *g_pObjComponentMgr;
        for (const Dbxy& c : centres) {
            mgr.AddTemplateObj();
            CObjComponent t(c.x, c.y, 3, 1);
            // The index size() - 1 is the template that AddTemplateObj has just appended.
            mgr.CopyTemplateObj(static_cast<int>(mgr.GetTemplateVec().size()) - 1, &t, false);
        }
        // Both counts are zeroed before CreateObjArray builds the workpieces from the templates.
        mgr.m_XPlusCnt = mgr.m_YPlusCnt = 0;
        mgr.CreateObjArray();
    }

    // The fixture owns these objects and installs them by address, so they must outlive the
    // installed pointers.
    CProgramObjectsServices m_Objects;
    CProgramEditorServices m_Editor;
    CProgramMarkingServices m_Marking;
};

// The marks move by (2, 3), and mark 2 is 0.001 higher over 100 mm, which turns the product by
// about 1e-5 rad. The line's end at (-1, 0) therefore lands near (1, 3), and y is off by about
// 1e-5, which is why y gets the looser 1e-4 tolerance.
TEST_F(ProductionServicesTest, AreasCollectTheSelectedWorkpiecesCorrectedForTheProduct)
{
    auto* pLine = new CObjPline;
    pLine->CreatLine(-1, 0, 1, 0);
    GetObjContainer().AddObj(Sptr<CObjBase>(pLine));
    g_pObjComponentMgr->CreateObjComponent();
    g_pObjComponentMgr->SelectAll();
    CProduct product;
    product.SetTheoryMarkPt(Dbxy(0, 0), Dbxy(100, 0));
    product.SetRealMarkPt(Dbxy(2, 3), CCorrectionPar());
    product.SetRealMarkPt(Dbxy(102, 3.001), CCorrectionPar());
    CMarkAreaMgr areas;
    areas.AddArea(CMarkArea(Dbxy(0, 0), DbSize(50, 50)));
    // Collects with the product's correction; the area at the origin, 50 by 50, yields one
    // polyline with the line's two points.
    areas.CollectWorkData(true, &product);
    const PolylineList& data = areas.GetAreaVec()[0].GetWorkData();
    ASSERT_EQ(data.size(), 1u);
    ASSERT_EQ(data[0].size(), 2u);
    EXPECT_NEAR(data[0][0].x, 1, 1e-6) << "(-1, 0) moved by the product's offset (2, 3)";
    EXPECT_NEAR(data[0][0].y, 3, 1e-4);
    // The marking services see the workpiece that CreateObjComponent made from the line, and the
    // square of half-width 5 around the origin covers it.
    EXPECT_TRUE(GetMarkingServices().HasComponent());
    EXPECT_TRUE(GetMarkingServices().HasObjInRect(DbRect(-5, 5, 5, -5)));
}

// Selecting in the drawing's container is checked through the workpiece manager's selection count:
// 1 after SelectAll, 0 after NotSelectAll, and 1 again after the rectangle around (0, 0).
TEST_F(ProductionServicesTest, TheDrawingsSelectionSelectsWorkpieces)
{
    AddTemplates({{0, 0}});
    GetObjContainer().SelectAll();
    EXPECT_EQ(g_pObjComponentMgr->GetSelCnt(), 1);
    GetObjContainer().NotSelectAll();
    EXPECT_EQ(g_pObjComponentMgr->GetSelCnt(), 0);
    EXPECT_TRUE(GetObjContainer().SelectByRect(DbRect(-0.5, 0.5, 0.5, -0.5), false));
    EXPECT_EQ(g_pObjComponentMgr->GetSelCnt(), 1);
}

TEST_F(ProductionServicesTest, TheMeasuringSnapSeesEveryWorkpiece)
{
    // Index 1 is the template at (10, 2); its width 3 comes from the CObjComponent that
    // AddTemplates builds.
    AddTemplates({{0, 2}, {10, 2}});
    std::vector<CCatchWorkpiece> seen;
    GetEditorServices().GetCatchWorkpieces(seen);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[1].m_BasePt.x, 10);
    EXPECT_DOUBLE_EQ(seen[1].m_Width, 3);
}

// A circle is saved as part7.mak, the drawing is emptied, and RebuildProgram reopens the queued
// path. The program then takes the file's stem "part7" as its name.
TEST_F(ProductionServicesTest, OpeningAMarkFileNamesTheProgram)
{
    auto* pCircle = new CObjCircle;
    CCirclePar par;
    par.m_Radius = 1;
    pCircle->Creat(par);
    GetObjContainer().AddObj(Sptr<CObjBase>(pCircle));
    ASSERT_TRUE(CTaggedFile().SaveTemplateFile(m_Dir.File("part7.mak")));
    // Emptying the drawing makes the count of 1 below come from the opened file, not from the
    // circle added above.
    Drawing().GetObjVec().clear();
    m_Ui.QueueFilePath(m_Dir.File("part7.mak"));
    // The product type is set before the open, so the check below shows that opening a .mak file
    // leaves it unchanged.
    g_pWorkRecordMgr->SetProductType("old");
    EXPECT_TRUE(g_pProgramCutMgr->RebuildProgram(false, true));
    EXPECT_EQ(g_pProgramCutMgr->GetProgramName(), "part7");
    EXPECT_EQ(g_pWorkRecordMgr->GetProductType(), "old") << "a mark file leaves the product type";
    EXPECT_EQ(Drawing().GetCount(), 1);
    EXPECT_EQ(g_pObjComponentMgr->GetComponentVec().size(), 1u);
}

TEST_F(ProductionServicesTest, ADxfFileNamesTheProgramAndTheProductType)
{
    // Unlike the .mak case, this open sets both the program name and the product type from the
    // name it is given.
    GetObjectsServices().OnDrawingFileOpened("panel", true);
    EXPECT_EQ(g_pProgramCutMgr->GetProgramName(), "panel");
    EXPECT_EQ(g_pWorkRecordMgr->GetProductType(), "panel");
}

// With two products, the flows return the manager's own objects by index.
TEST_F(ProductionServicesTest, TheFlowsReachTheProductsByIndex)
{
    CProgramFlowsServices flows;
    ASSERT_TRUE(g_pProductMgr->CreateProducts(2));
    EXPECT_EQ(flows.GetProductCnt(), 2);
    EXPECT_EQ(flows.GetProduct(1), &g_pProductMgr->GetProduct(1));
    // The indexes just below and just above the valid range 0..1 both give nullptr.
    for (int idx : {-1, 2})
        EXPECT_EQ(flows.GetProduct(idx), nullptr) << idx;
    flows.SetCurProductIdx(1);
    EXPECT_EQ(g_pProductMgr->GetCurProductIdx(), 1);
    EXPECT_TRUE(flows.IsLastProduct(nullptr));
    EXPECT_FALSE(flows.IsProductSel(nullptr));
    // Each AddWorkTimes call raises the manager's current work count by exactly one.
    const int before = g_pProductMgr->GetCurWorkTimes();
    flows.AddWorkTimes(flows.GetProduct(0));
    EXPECT_EQ(g_pProductMgr->GetCurWorkTimes(), before + 1);
}

TEST_F(ProductionServicesTest, TwoMeasuredMarksCorrectTheProductThroughTheFlows)
{
    CProgramFlowsServices flows;
    // The fixture gives no CreateProducts call here, so the assertion requires product 0 to exist
    // already.
    CProduct* pProduct = flows.GetProduct(0);
    ASSERT_NE(pProduct, nullptr);
    // The theory marks (0, 0) and (100, 10) against the real marks (2, 3) and (102, 13) keep the
    // same direction, so the correction is a pure shift by (2, 3): (50, 5) maps to (52, 8).
    flows.SetTheoryMarkPt(pProduct, Dbxy(0, 0), Dbxy(100, 10));
    // The first SetRealMarkPt fills mark 1 and the second fills mark 2, as the Has checks between
    // them show.
    flows.SetRealMarkPt(pProduct, Dbxy(2, 3));
    EXPECT_TRUE(flows.HasRealMarkPt1(pProduct));
    EXPECT_FALSE(flows.HasRealMarkPt2(pProduct));
    flows.SetRealMarkPt(pProduct, Dbxy(102, 13));
    EXPECT_TRUE(flows.HasRealMarkPt2(pProduct));
    const Dbxy real = pProduct->TheoryPtToRealPt(Dbxy(50, 5));
    EXPECT_NEAR(real.x, 52, 1e-6);
    EXPECT_NEAR(real.y, 8, 1e-6);
    flows.ClearRealMarkPt(pProduct);
    EXPECT_FALSE(flows.HasRealMarkPt1(pProduct));
}

TEST_F(ProductionServicesTest, TheRotationFineAdjustmentReachesTheSecondMeasuredMark)
{
    CProgramFlowsServices flows;
    CProduct* pProduct = flows.GetProduct(0);
    ASSERT_NE(pProduct, nullptr);
    const double saved = g_pCommonFlowMgr->GetRotateAdjust();
    // The adjustment must be set before the second mark is measured, and it is restored right
    // after so that a failed expectation cannot leave it changed. The expected angle is about
    // -0.0002 rad.
    g_pCommonFlowMgr->SetRotateAdjust(0.2);
    flows.SetTheoryMarkPt(pProduct, Dbxy(0, 0), Dbxy(100, 10));
    flows.SetRealMarkPt(pProduct, Dbxy(2, 3));
    flows.SetRealMarkPt(pProduct, Dbxy(102, 13));
    g_pCommonFlowMgr->SetRotateAdjust(saved);
    // Measured mark 2 lies 0.2 mm further along X: the direction from mark 1 turns by that much.
    EXPECT_NEAR(pProduct->GetRotateAngle(), std::atan2(10, 100.2) - std::atan2(10, 100), 1e-9);
}

// The theory marks (0, 10) and (100, 0) against the real marks (2, 13) and (102, 3) give a pure
// shift by (2, 3), so the workpiece at (10, 0) is taken as (12, 3).
TEST_F(ProductionServicesTest, TheFlowsTakeTheFirstSelectedWorkpieceInRealCoordinates)
{
    CProgramFlowsServices flows;
    AddTemplates({{10, 0}, {20, 0}});
    g_pObjComponentMgr->SelectAll();
    CProduct product;
    product.SetTheoryMarkPt(Dbxy(0, 10), Dbxy(100, 0));
    product.SetRealMarkPt(Dbxy(2, 13), CCorrectionPar());
    product.SetRealMarkPt(Dbxy(102, 3), CCorrectionPar());
    Dbxy pt;
    ASSERT_TRUE(flows.TakeFirstSelObjPt(&product, pt));
    EXPECT_NEAR(pt.x, 12, 1e-6);
    EXPECT_NEAR(pt.y, 3, 1e-6);
    EXPECT_EQ(g_pObjComponentMgr->GetSelCnt(), 1) << "the taken workpiece is unselected";
    // With no product the point stays in theory coordinates. This takes the second workpiece at x
    // 20, and after it no selected workpiece is left, so the next call returns false.
    ASSERT_TRUE(flows.TakeFirstSelObjPt(nullptr, pt));
    EXPECT_DOUBLE_EQ(pt.x, 20);
    EXPECT_FALSE(flows.TakeFirstSelObjPt(nullptr, pt));
    Dbxy mark1, mark2;
    EXPECT_FALSE(flows.GetMarkPts(mark1, mark2)) << "no locating marks in the drawing";
}

TEST_F(ProductionServicesTest, TheProductsReadTheLinesTrack2Offset)
{
    // The offset is read from the line's fields when called, so it is checked against values set
    // here. The fields are restored before the checks run.
    const double savedX = g_pProgram_QM_ZQ->m_Track2Offset_x;
    const double savedY = g_pProgram_QM_ZQ->m_Track2Offset_y;
    g_pProgram_QM_ZQ->m_Track2Offset_x = 5;
    g_pProgram_QM_ZQ->m_Track2Offset_y = -2;
    const Dbxy offset = CProgramProductionServices().GetTrack2Offset();
    g_pProgram_QM_ZQ->m_Track2Offset_x = savedX;
    g_pProgram_QM_ZQ->m_Track2Offset_y = savedY;
    EXPECT_DOUBLE_EQ(offset.x, 5);
    EXPECT_DOUBLE_EQ(offset.y, -2);
}

// The GUI makes areas from the workpieces while a track collects the areas' data: both reach the area list and
// the workpieces, and neither may wait for the other's lock while holding its own.
TEST_F(ProductionServicesTest, AreasFromWorkpiecesAndACollectionTakeTheirLocksInOneOrder)
{
    // Twenty circles are placed 3 mm apart, from x 0 to x 57, and the single large area is where
    // the collecting thread works.
    for (int i = 0; i < 20; ++i)
        AddCircle(i * 3.0, 0);
    g_pObjComponentMgr->CreateObjComponent();
    CMarkAreaMgr areas;
    areas.AddArea(CMarkArea(Dbxy(30, 0), DbSize(100, 100)));
    std::promise<void> collected, created;
    // The track thread collects the area list 300 times with no product.
    std::thread track([&] {
        for (int i = 0; i < 300; ++i)
            areas.CollectWorkData(false, nullptr);
        collected.set_value();
    });
    std::thread gui([&] {
        for (int i = 0; i < 300; ++i) {
            g_pObjComponentMgr->CreateMarkAreaByObj(&areas);
            // Deletes from the last index down to 1, reading the count again each time, so area 0
            // survives and the list does not grow over the 300 rounds.
            for (int last = areas.GetAreaCnt() - 1; last > 0; last = areas.GetAreaCnt() - 1)
                areas.DelArea(last);
        }
        created.set_value();
    });
    // One shared 60-second deadline covers both threads. Joining them directly would hang forever
    // if they deadlocked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const bool bDone = collected.get_future().wait_until(deadline) == std::future_status::ready &&
                       created.get_future().wait_until(deadline) == std::future_status::ready;
    if (!bDone) {
        // Both threads wait for each other for good: nothing can end them.
        std::fprintf(stderr, "the area list and the workpieces deadlocked\n");
        // std::_Exit ends the process without destroying the threads; destroying a joinable
        // std::thread would call std::terminate.
        std::_Exit(1);
    }
    // The threads are joined only after both promises are ready.
    track.join();
    gui.join();
}

// A collection is refused before it builds more points than a drawing import may hold.
TEST_F(ProductionServicesTest, AreasRefuseACollectionBeyondItsPointBudget)
{
    auto* pLine = new CObjPline;
    pLine->CreatLine(-1, 0, 1, 0);
    // CreatLine's two points plus 20001 more give the 20003 points named in the message below. At
    // 1000 cuts that makes 20,003,000 points, which the collection must refuse.
    for (int i = 0; i < 20001; ++i)
        pLine->AddPt(CDataPoint(-1 + i * 1e-4, 0));
    GetObjContainer().AddObj(Sptr<CObjBase>(pLine));
    g_pObjComponentMgr->CreateObjComponent();
    g_pObjComponentMgr->SelectAll();
    const int saved = g_pCommonFlowMgr->GetCutCnt();
    g_pCommonFlowMgr->SetCutCnt(1000);
    CMarkAreaMgr areas;
    areas.AddArea(CMarkArea(Dbxy(0, 0), DbSize(50, 50)));
    areas.CollectWorkData(true, nullptr);
    // The cut count is restored before the checks, so a failed check cannot leave it set to 1000.
    g_pCommonFlowMgr->SetCutCnt(saved);
    EXPECT_FALSE(areas.HasWorkData()) << "1000 passes of 20003 points";
    EXPECT_TRUE(m_Log.Mentions("[Error]"));
}

}  // namespace
