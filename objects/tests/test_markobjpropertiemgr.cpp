#include "core/propertie.h"
#include "objects/markobjpropertiemgr.h"
#include "objects/objcircle.h"
#include "objects/objcomposite.h"
#include "objects/objpline.h"
#include "objects/tests/drawingtest.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

class CObjPageTest : public CDrawingTest {
protected:
    void SetUp() override
    {
        CDrawingTest::SetUp();
        g_DrawPropertieMap.SetCollectMode(false);
    }
    void TearDown() override
    {
        g_DrawPropertieMap.DeleteMapItems();
        CDrawingTest::TearDown();
    }
    Sptr<CObjBase> AddRect(double x, double y, double w, double h)
    {
        auto* pRect = new CObjPline;
        pRect->CreatRectBySize(x, y, w, h);
        Sptr<CObjBase> obj(pRect);
        GetObjContainer().AddObj(obj);
        return obj;
    }
    // Builds the page as the pane does: the lines of the previous page leave the map first.
    void BuildPage()
    {
        m_pPage.reset();
        g_DrawPropertieMap.DeleteMapItems();
        m_pPage.reset(m_Mgr.CreatePropertyGroup());
    }
    // Builds the page, then types the value into the line with this caption, as the pane does.
    void Edit(const std::string& caption, CPropValue value)
    {
        BuildPage();
        CPropertyGridProperty* pLine = m_pPage->FindByName(caption);
        ASSERT_NE(pLine, nullptr) << caption;
        pLine->SetValue(value);
        g_DrawPropertieMap.OnPropertyChanged(pLine);
    }
    static std::vector<double> Box(const DbRect& rect) { return {rect.left, rect.right, rect.top, rect.bottom}; }
    double Shown(const std::string& caption)
    {
        BuildPage();
        return std::get<double>(m_pPage->FindByName(caption)->GetValue());
    }

    CMarkObjPropertieMgr m_Mgr;
    std::unique_ptr<CPropertyGridProperty> m_pPage;
};

}  // namespace

TEST_F(CObjPageTest, PageShowsCentreAndSizeOfTheSelection)
{
    AddRect(0, 0, 10, 4);
    AddRect(20, 10, 2, 2);
    EXPECT_EQ(Shown("x 坐标"), 0.0);  // nothing selected
    EXPECT_EQ(Shown("y 尺寸"), 0.0);

    GetObjContainer().SelectAll();
    EXPECT_EQ(Shown("x 坐标"), 11.0);
    EXPECT_EQ(Shown("y 坐标"), 6.0);
    EXPECT_EQ(Shown("x 尺寸"), 22.0);
    EXPECT_EQ(Shown("y 尺寸"), 12.0);
    EXPECT_EQ(m_pPage->GetName(), "图形属性");
    ASSERT_EQ(m_pPage->GetSubItemsCount(), 1u);  // two objects: only the basic values
    EXPECT_EQ(m_pPage->GetSubItem(0)->GetName(), "基本属性");
    EXPECT_EQ(m_pPage->GetSubItem(0)->GetSubItemsCount(), 4u);
}

TEST_F(CObjPageTest, SingleSelectedObjectAddsItsOwnGroup)
{
    auto* pCircle = new CObjCircle;
    CCirclePar par;
    par.m_Radius = 5;
    pCircle->Creat(par);
    GetObjContainer().AddNewObj(pCircle);
    GetObjContainer().SelectAll();
    BuildPage();
    ASSERT_EQ(m_pPage->GetSubItemsCount(), 2u);
    EXPECT_EQ(m_pPage->GetSubItem(1)->GetName(), "特殊属性");

    // An edit of the circle's own value reaches the circle.
    Edit("直径", 20.0);
    EXPECT_NEAR(pCircle->GetRect().Width(), 20.0, 0.05);  // 32 edges at whole-degree steps
}

TEST_F(CObjPageTest, PositionEditMovesTheSelectionAsOneCommand)
{
    Sptr<CObjBase> rect = AddRect(0, 0, 10, 4);
    GetObjContainer().SelectAll();
    Edit("x 坐标", 15.0);
    EXPECT_EQ(rect->GetRect().GetCenterPt(), Dbxy(15, 2));
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
    EXPECT_EQ(m_Ui.m_RefreshedPages, (std::vector<int>{0}));
    EXPECT_EQ(m_Ui.m_RefreshCnt, 1);
    g_CommandStack.Undo();
    EXPECT_EQ(rect->GetRect().GetCenterPt(), Dbxy(5, 2));
}

TEST_F(CObjPageTest, TypingTheShownValueRecordsNothing)
{
    AddRect(0, 0, 10, 4);
    GetObjContainer().SelectAll();
    for (const char* caption : {"x 坐标", "y 坐标", "x 尺寸", "y 尺寸"})
        Edit(caption, Shown(caption));
    EXPECT_FALSE(g_CommandStack.CanUndo());
}

TEST_F(CObjPageTest, SizeEditStretchesAboutTheCentre)
{
    Sptr<CObjBase> rect = AddRect(0, 0, 10, 4);
    GetObjContainer().SelectAll();
    Edit("x 尺寸", 20.0);
    DbRect box = rect->GetRect();
    EXPECT_NEAR(box.left, -5, 1e-9);
    EXPECT_NEAR(box.right, 15, 1e-9);
    EXPECT_NEAR(box.Height(), 4, 1e-9);
    g_CommandStack.Undo();
    EXPECT_NEAR(rect->GetRect().Width(), 10, 1e-9);
}

TEST_F(CObjPageTest, WhenWidthAndHeightBothDifferOnlyTheHeightIsStretched)
{
    Sptr<CObjBase> rect = AddRect(0, 0, 10, 4);
    GetObjContainer().SelectAll();
    BuildPage();
    // The selection grows to 12 wide without a refresh of the page, which still holds 10.
    CTransformPar widen;
    widen.m_Type = CTransformPar::STRETCH;
    widen.m_BasePt = Dbxy(5, 2);
    widen.m_OldSize = 10;
    widen.m_SizeDiff = 2;
    rect->Transform(widen);
    CPropertyGridProperty* pHeight = m_pPage->FindByName("y 尺寸");
    pHeight->SetValue(8.0);
    g_DrawPropertieMap.OnPropertyChanged(pHeight);
    EXPECT_NEAR(rect->GetRect().Width(), 12, 1e-9);
    EXPECT_NEAR(rect->GetRect().Height(), 8, 1e-9);
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
}

TEST_F(CObjPageTest, FlatOrNonPositiveSizesAreRefused)
{
    auto* pLine = new CObjPline;
    pLine->CreatLine(0, 0, 10, 0);
    GetObjContainer().AddNewObj(pLine);
    GetObjContainer().SelectAll();
    Edit("y 尺寸", 5.0);  // a horizontal line has no height to stretch
    Edit("x 尺寸", -3.0);
    Edit("x 尺寸", 0.0);
    EXPECT_NEAR(pLine->GetRect().Width(), 10, 1e-9);
    EXPECT_FALSE(g_CommandStack.CanUndo());
}

TEST_F(CObjPageTest, EditsWithNothingSelectedChangeNothing)
{
    Sptr<CObjBase> rect = AddRect(0, 0, 10, 4);
    Edit("x 坐标", 5.0);
    Edit("x 尺寸", 5.0);
    EXPECT_EQ(rect->GetRect().GetCenterPt(), Dbxy(5, 2));
    EXPECT_FALSE(g_CommandStack.CanUndo());
    EXPECT_EQ(Shown("x 坐标"), 0.0);
}

TEST_F(CObjPageTest, ValuesAreNotKeptInParameterFiles)
{
    g_DrawPropertieMap.SetCollectMode(true);
    size_t before = g_DrawPropertieMap.GetSaveListSize();
    BuildPage();
    EXPECT_EQ(g_DrawPropertieMap.GetSaveListSize(), before);
    g_DrawPropertieMap.SetCollectMode(false);
}

// The object page's own lines write into the object they were built for. A history cleared or a drawing
// replaced before the page is rebuilt must not leave them on freed memory.
TEST_F(CObjPageTest, ThePageKeepsTheObjectOfItsOwnGroupAliveUntilItIsRebuilt)
{
    auto* pLine = new CObjPline;
    pLine->CreatLine(0, 0, 10, 0);
    pLine->SetSelected(true);
    GetObjContainer().AddNewObj(pLine);
    BuildPage();
    CPropertyGridProperty* pOffset = m_pPage->FindByName("切割偏移X");
    ASSERT_NE(pOffset, nullptr);
    g_pTemplateMgr->Init();  // the drawing is emptied and the history cleared: the line's last owner lets go

    pOffset->SetValue(5.0);
    g_DrawPropertieMap.OnPropertyChanged(pOffset);
    ASSERT_EQ(m_Mgr.GetPageObj().GetPtr(), pLine);
    EXPECT_EQ(pLine->GetCutOffset_x(), 5.0) << "the edit reached the object the line was built for";
    EXPECT_FALSE(g_CommandStack.IsChangedSinceSave()) << "an edit of an object no longer drawn changes nothing";
    BuildPage();
    EXPECT_TRUE(m_Mgr.GetPageObj().IsNull());
    EXPECT_EQ(m_pPage->FindByName("切割偏移X"), nullptr);
}

TEST_F(CObjPageTest, AnEditOfTheSelectedObjectsOwnValueChangesTheDrawing)
{
    auto* pLine = new CObjPline;
    pLine->CreatLine(0, 0, 10, 0);
    pLine->SetSelected(true);
    GetObjContainer().AddNewObj(pLine);
    Edit("切割偏移X", 2.5);
    EXPECT_EQ(pLine->GetCutOffset_x(), 2.5);
    EXPECT_TRUE(g_CommandStack.IsChangedSinceSave());
}

TEST_F(CObjPageTest, AClearedHistoryOrAReplacedDrawingRebuildsThePage)
{
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"history cleared", [] { g_CommandStack.ClearAll(); }},
        {"drawing replaced", [] { g_pTemplateMgr->ResetCurTemplate(); }},
    };
    for (const Case& c : cases) {
        m_Ui.m_RefreshedPages.clear();
        c.act();
        EXPECT_EQ(m_Ui.m_RefreshedPages, (std::vector<int>{0})) << c.what;
    }
}

// Every number of the basic values has a range: coordinates within +-100000 mm, sizes above 0 up to 100000 mm. A
// value outside it, or one that is no finite number, is refused with the field named (logged as the panes log)
// and changes nothing: no command, no change of the selection, the page shows the selection again.
TEST_F(CObjPageTest, BasicValuesOutsideTheirRangesAreRefusedWithTheFieldNamed)
{
    Sptr<CObjBase> rect = AddRect(0, 0, 10, 4);
    GetObjContainer().SelectAll();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* caption;
        double value;
    } cases[] = {
        {"x 尺寸", 1e300},   {"x 尺寸", -5},        {"x 尺寸", 0},     {"y 尺寸", inf},
        {"y 尺寸", 100000.5}, {"x 坐标", 1e300},     {"x 坐标", -inf},  {"y 坐标", std::nan("")},
        {"y 坐标", 100001},   {"x 坐标", -100000.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + std::to_string(c.value));
        m_Ui.Clear();
        m_Log.ClearLines();
        Edit(c.caption, c.value);
        const std::string refusal = std::string("参数无效: ") + c.caption + ", 参数未应用";
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{refusal});
        EXPECT_TRUE(m_Log.HasLine("[Error]" + refusal));
        EXPECT_FALSE(g_CommandStack.CanUndo());
        EXPECT_EQ(Box(rect->GetRect()), std::vector<double>({0, 10, 4, 0}));
        EXPECT_EQ(std::vector<double>({Shown("x 坐标"), Shown("y 坐标"), Shown("x 尺寸"), Shown("y 尺寸")}),
                  std::vector<double>({5, 2, 10, 4}));
    }
}

// A circle's own numbers: radius above 0 up to 50000 mm, diameter above 0 up to 100000 mm, 3 to 100000 sides. A
// value outside is refused with the field named and leaves the circle and its page as they were.
TEST_F(CObjPageTest, CircleValuesOutsideTheirRangesAreRefusedWithTheFieldNamed)
{
    auto* pCircle = new CObjCircle;
    CCirclePar par;
    par.m_Radius = 5;
    par.m_EdgeCnt = 40;
    pCircle->Creat(par);
    GetObjContainer().AddNewObj(pCircle);
    GetObjContainer().SelectAll();
    const std::vector<double> before = Box(pCircle->GetRect());
    const struct {
        const char* caption;
        CPropValue value;
    } cases[] = {
        {"边数", -5},     {"边数", 2},          {"边数", 100000000},
        {"半径", 1e300},  {"半径", 0.0},        {"半径", 50000.5},
        {"直径", -1.0},   {"直径", std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        m_Ui.Clear();
        g_CommandStack.SetSavePoint();
        Edit(c.caption, c.value);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("参数无效: ") + c.caption + ", 参数未应用"});
        EXPECT_EQ(pCircle->GetEdgeCnt(), 40);
        EXPECT_EQ(pCircle->GetRadius(), 5.0);
        EXPECT_EQ(pCircle->GetPageEdgeCnt(), 40);
        EXPECT_EQ(pCircle->GetPageRadius(), 5.0);
        EXPECT_EQ(pCircle->GetPageDiameter(), 10.0);
        EXPECT_EQ(Box(pCircle->GetRect()), before);
        EXPECT_FALSE(g_CommandStack.IsChangedSinceSave());
    }
    m_Ui.Clear();
    Edit("边数", 100000);
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_EQ(pCircle->GetEdgeCnt(), 100000);
}

// A polyline's cut offsets are coordinates too: one outside +-100000 mm is refused with the field named and
// the offset stays.
TEST_F(CObjPageTest, CutOffsetsOutsideTheirRangeAreRefusedWithTheFieldNamed)
{
    auto* pLine = new CObjPline;
    pLine->CreatLine(0, 0, 10, 0);
    pLine->SetSelected(true);
    GetObjContainer().AddNewObj(pLine);
    Edit("切割偏移X", 2.5);
    for (const auto& [caption, value] : std::vector<std::pair<const char*, double>>{
             {"切割偏移X", 1e300}, {"切割偏移Y", std::nan("")}, {"切割偏移Y", -100000.5}}) {
        SCOPED_TRACE(caption);
        m_Ui.Clear();
        Edit(caption, value);
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{std::string("参数无效: ") + caption + ", 参数未应用"});
        EXPECT_EQ(pLine->GetCutOffset_x(), 2.5);
        EXPECT_EQ(pLine->GetCutOffset_y(), 0.0);
    }
}

// Undo of an accepted edit gives back exactly the values the page showed before it, also for a move or stretch
// as far as 100 m; no edit leaves a coordinate that is no finite number.
TEST_F(CObjPageTest, UndoOfAnAcceptedEditGivesBackTheShownValues)
{
    const struct {
        const char* caption;
        double value;
    } cases[] = {
        {"x 尺寸", 100000}, {"y 尺寸", 0.001}, {"x 尺寸", 7.77}, {"x 坐标", -100000}, {"y 坐标", 99999.9},
        {"x 坐标", 0.3},
    };
    const char* const captions[] = {"x 坐标", "y 坐标", "x 尺寸", "y 尺寸"};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + std::to_string(c.value));
        g_pTemplateMgr->Init();
        Sptr<CObjBase> rect = AddRect(0.1, 0.7, 3.3, 1.7);
        GetObjContainer().SelectAll();
        std::vector<double> before;
        for (const char* caption : captions)
            before.push_back(Shown(caption));
        Edit(c.caption, c.value);
        ASSERT_EQ(g_CommandStack.GetUndoCount(), 1u);
        EXPECT_NEAR(Shown(c.caption), c.value, 1e-9 * std::max(1.0, std::fabs(c.value)));
        for (const CDataPoint& pt : rect->GetPtList().GetPts())
            EXPECT_TRUE(std::isfinite(pt.GetPt().x) && std::isfinite(pt.GetPt().y));
        g_CommandStack.Undo();
        std::vector<double> after;
        for (const char* caption : captions)
            after.push_back(Shown(caption));
        EXPECT_EQ(after, before);
    }
}

// A composite (the base of texts and barcodes) comes back whole: its parts' coordinates and its base and second
// point are exactly as before after the undo of a move and of a stretch.
TEST_F(CObjPageTest, UndoGivesBackACompositesPartsAndBasePoints)
{
    auto* pComposite = new CObjComposite;
    pComposite->SetBasePt(0.1, 0.7);
    for (const CDataPoint& pt : {CDataPoint(0.1, 0.7, true), CDataPoint(3.4, 0.7, false), CDataPoint(1.3, 2.4, true),
                                 CDataPoint(2.2, 1.1, false)})
        pComposite->AddStrokePt(pt);
    GetObjContainer().AddNewObj(pComposite);
    GetObjContainer().SelectAll();
    std::vector<Dbxy> before;
    pComposite->GetTransformCoords(before);
    ASSERT_EQ(before.size(), 2u + 4u);  // base and second point, then the two parts' points
    for (const auto& [caption, value] : std::vector<std::pair<const char*, double>>{
             {"x 坐标", -99999.9}, {"x 尺寸", 0.001}, {"y 尺寸", 100000}}) {
        SCOPED_TRACE(caption);
        Edit(caption, value);
        ASSERT_EQ(g_CommandStack.GetUndoCount(), 1u);
        g_CommandStack.Undo();
        std::vector<Dbxy> after;
        pComposite->GetTransformCoords(after);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].x, before[i].x) << i;
            EXPECT_EQ(after[i].y, before[i].y) << i;
        }
        g_CommandStack.ClearAll();
    }
}
