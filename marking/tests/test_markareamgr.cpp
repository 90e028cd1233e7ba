/*
 * Tests CMarkAreaMgr and CMarkArea with CStubServices installed as the marking services. Its
 * fields, set per test, decide whether components exist, which lines a collection returns, the
 * current track and the adjust offset. SetUp points the object container's current list at
 * m_Drawing, and TearDown restores the temp list before m_Drawing is destroyed. The groups cover
 * area file bytes and validation, document blocks, list editing, array creation, collection of
 * work data under one point budget, and the drawing of overlays and crosses.
 */
#include "core/drawcontext.h"
#include "marking/markareamgr.h"
#include "marking/tests/markingtest.h"
#include "objects/globaldrawmgr.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/taggedfile.h"
#include "platform/system/archive.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

namespace {

// Components and flows as a test sets them.
class CStubServices : public CMarkingServices {
public:
    bool HasComponent() override { return m_bHasComponent; }
    // Both answers come from one flag, so setting m_bHasComponent also makes every rectangle
    // report objects.
    bool HasObjInRect(const DbRect&) override { return m_bHasComponent; }
    // The points are taken from the budget as the placed workpieces take them.
    bool CollectWorkData(const DbRect&, PolylineList& data, bool, size_t& ptBudget) override
    {
        // The choice follows the last SetCollectSpecialObj call, so special and normal collections
        // return different lines.
        const PolylineList& add = m_bSpecial ? m_Special : m_Normal;
        // The cost is m_PtCntEach plus every point of every line. For example, a budget of 10 with
        // m_PtCntEach 3 and one 2-point line takes 5 and leaves 5. If the cost exceeds the budget,
        // nothing is appended and the budget is left as it was.
        size_t ptCnt = m_PtCntEach;
        for (const std::vector<Dbxy>& line : add)
            ptCnt += line.size();
        if (ptCnt > ptBudget)
            return false;
        ptBudget -= ptCnt;
        data.insert(data.end(), add.begin(), add.end());
        return true;
    }
    DbRect GetAllObjRect() override { return m_AllRect; }
    void SetCollectSpecialObj(bool b) override { m_bSpecial = b; }
    int GetCurTrack() override { return m_Track; }
    Dbxy GetAdjustOffset() override { return m_Adjust; }

    bool m_bHasComponent = false;
    bool m_bSpecial = false;
    PolylineList m_Normal;
    PolylineList m_Special;
    size_t m_PtCntEach = 0;  // points each collection takes besides its lines'
    DbRect m_AllRect;
    // Track 1 unless a test sets another one, so the track-1 offset applies by default.
    int m_Track = 1;
    Dbxy m_Adjust;
};

class MarkAreaMgrTest : public MarkingTest {
protected:
    void SetUp() override
    {
        MarkingTest::SetUp();
        SetMarkingServices(&m_Services);
        // When no components exist, collection reads the selected objects of this list, so
        // m_Drawing has to be current first.
        GetObjContainer().SetCurObjList(&m_Drawing);
    }
    void TearDown() override
    {
        GetObjContainer().SetCurObjList(&GetObjContainer().GetTempObjList());
        SetMarkingServices(nullptr);
        MarkingTest::TearDown();
    }

    // Builds an area with its base point, size and both track offsets, which is how the file and
    // document tests give every record distinct values.
    static CMarkArea Area(double x, double y, double w, double h, Dbxy t1 = {}, Dbxy t2 = {})
    {
        CMarkArea area({x, y}, {w, h});
        area.m_Track1Offset = t1;
        area.m_Track2Offset = t2;
        return area;
    }
    void AddPline(std::vector<Dbxy> pts, bool bSel)
    {
        auto* pObj = new CObjPline;
        for (const Dbxy& pt : pts)
            pObj->AddPt(CDataPoint(pt, true));
        pObj->SetSelected(bSel);
        m_Drawing.AddNewObj(pObj);
    }
    static std::vector<Dbxy> BasePts(CMarkAreaMgr& mgr)
    {
        std::vector<Dbxy> pts;
        for (const CMarkArea& area : mgr.GetAreaVec())
            pts.push_back(area.GetBasePt());
        return pts;
    }
    // Writes a 32-bit count and then the doubles as the area file stores them. The count is passed
    // separately so a test can make it disagree with the records.
    static std::vector<uint8_t> Bytes(const std::vector<double>& values, int count)
    {
        CArchive ar;
        ar.WriteInt(count);
        for (double v : values)
            ar.WriteDouble(v);
        return ar.Bytes();
    }

    static constexpr const char* kAreaFile = "Parameter/MarkArea/MarkArea.par";
    CStubServices m_Services;
    CObjList m_Drawing;
};

// ---- Files

TEST_F(MarkAreaMgrTest, AreaFileGoldenBytes)
{
    CMarkAreaMgr mgr;
    mgr.AddArea(Area(1.5, -2.0, 30.0, 20.0, {0.5, 0.25}, {-1.0, 2.0}));
    ASSERT_TRUE(mgr.SaveLoadFile(true, false));
    EXPECT_EQ(m_Dir.ReadBytes(kAreaFile),
              Hex("01 00 00 00 00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 00 C0 00 00 00 00 00 97 C3 40 "
                  "00 00 00 00 00 00 34 40 00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 D0 3F "
                  "00 00 00 00 00 00 F0 BF 00 00 00 00 00 00 00 40"));
    ASSERT_TRUE(mgr.SaveLoadFile(true, true));
    // The fixed area file gets the same layout: a 4-byte count and eight doubles make 68 bytes for
    // one area.
    EXPECT_EQ(m_Dir.ReadBytes("Parameter/MarkArea/FixedMarkArea.par").size(), 68u);
}

TEST_F(MarkAreaMgrTest, LegacyFileGivesTrack2FromTrack1ThenCentres)
{
    // Two six-value areas (width below the marker), then centring on (0, 0).
    m_Dir.WriteBytes(kAreaFile, Bytes({10, 10, 30, 20, 1, 2, /**/ 30, 20, 40, 20, 3, 4}, 2));
    // Widths 30 and 40 lie below the marker, so each record has six values. The centre of the two
    // base points, (20,15), is moved to (0,0), which gives the logged offset (-20,-15).
    CMarkAreaMgr mgr;
    ASSERT_TRUE(mgr.SaveLoadFile(false, false));
    ASSERT_EQ(mgr.GetAreaCnt(), 2);
    const CMarkArea a = mgr.GetArea(0), b = mgr.GetArea(1);
    EXPECT_EQ(a.GetBasePt(), Dbxy(-10, -5));
    EXPECT_EQ(b.GetBasePt(), Dbxy(10, 5));
    EXPECT_EQ(a.GetRealBasePt(), Dbxy(-10, -5));
    EXPECT_DOUBLE_EQ(b.GetSize().w, 40.0);
    EXPECT_EQ(a.GetTrack2Offset(), Dbxy(1, 2));
    EXPECT_EQ(b.GetTrack2Offset(), Dbxy(3, 4));
    EXPECT_TRUE(m_Log.HasLine("MoveAllAreaToTargetPt  [Offset_x]= -20.000000,[Offset_y]= -15.000000"));
}

// A width field from the marker on is a two-offset area; exactly the marker would be width 0, which no area
// takes (AreaFileWithASizeOutOfRangeIsNotRead).
TEST_F(MarkAreaMgrTest, WidthFromTheMarkerOnIsATwoOffsetArea)
{
    const std::string path = m_Dir.File("a.par");
    // The width field 10000.5 is past the marker, so the record has eight values and its width is
    // 0.5.
    m_Dir.WriteBytes("a.par", Bytes({0, 0, 10000.5, 5, 1, 1, 2, 2}, 1));
    CMarkAreaMgr mgr;
    ASSERT_TRUE(mgr.LoadAreaFile(path));
    EXPECT_DOUBLE_EQ(mgr.GetArea(0).GetSize().w, 0.5);
    EXPECT_EQ(mgr.GetArea(0).GetTrack2Offset(), Dbxy(2, 2));
}

TEST_F(MarkAreaMgrTest, ShortOrDamagedAreaFilesLeaveTheList)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Each image must make LoadAreaFile fail and leave the earlier area and the current index
    // unchanged.
    const std::vector<std::vector<uint8_t>> damaged = {
        Bytes({0, 0, 10010, 5, 1, 1, 2}, 1),                     // one double short
        Bytes({0, 0, 10, 5, 1, 1}, 2),                            // count above the records
        Bytes({}, -1),                                            // negative count
        Bytes({}, std::numeric_limits<int32_t>::max()),           // huge count
        Bytes({0, inf, 10, 5, 1, 1}, 1),                          // non-finite
        {0x01, 0x00},                                             // no whole count
    };
    for (const std::vector<uint8_t>& bytes : damaged) {
        CMarkAreaMgr mgr;
        // An area and a current index are set before each load so the test can prove a failed load
        // touches neither.
        mgr.AddArea(Area(7, 7, 1, 1));
        mgr.SetCurIdx(0);
        m_Dir.WriteBytes("bad.par", bytes);
        EXPECT_FALSE(mgr.LoadAreaFile(m_Dir.File("bad.par"))) << bytes.size();
        ASSERT_EQ(mgr.GetAreaCnt(), 1);
        EXPECT_EQ(mgr.GetArea(0).GetBasePt(), Dbxy(7, 7));
        EXPECT_EQ(mgr.GetCurIdx(), 0);
    }
    EXPECT_TRUE(m_Log.HasLine("[Error]区域文件不完整或已损坏,未读取: " + m_Dir.File("bad.par")));
}

// An area file with a width or height outside 0.1..1000 mm is not read; the areas stay as they were.
TEST_F(MarkAreaMgrTest, AreaFileWithASizeOutOfRangeIsNotRead)
{
    // Each record must be rejected as a whole; the earlier 1×1 area must survive.
    const std::vector<std::vector<double>> areas = {
        {0, 0, 10000 - 100, 5, 1, 1, 2, 2},  // width -100
        {0, 0, 10000, 5, 1, 1, 2, 2},        // width 0
        {0, 0, 10010, 0, 1, 1, 2, 2},        // height 0
        {0, 0, 10010, -5, 1, 1, 2, 2},       // height -5
        {0, 0, 11000.5, 5, 1, 1, 2, 2},      // width 1000.5
        {0, 0, 0.05, 5, 1, 1},               // an old file's width 0.05
    };
    for (const std::vector<double>& values : areas) {
        CMarkAreaMgr mgr;
        mgr.AddArea(Area(7, 7, 1, 1));
        m_Dir.WriteBytes("bad.par", Bytes(values, 1));
        EXPECT_FALSE(mgr.LoadAreaFile(m_Dir.File("bad.par"))) << values[2] << " x " << values[3];
        ASSERT_EQ(mgr.GetAreaCnt(), 1);
        EXPECT_EQ(mgr.GetArea(0).GetSize().w, 1);
    }
    EXPECT_TRUE(m_Log.HasLine("[Error]区域文件不完整或已损坏,未读取: " + m_Dir.File("bad.par")));
}

TEST_F(MarkAreaMgrTest, StartWithoutAreaFileLogsAndKeepsTheListEmpty)
{
    CMarkAreaMgr mgr;
    // Init reads the area file, and the fresh test directory has none. The list stays empty and
    // the failure is logged.
    mgr.Init();
    EXPECT_EQ(mgr.GetAreaCnt(), 0);
    EXPECT_TRUE(m_Log.HasLine("[Error]标记区域文件读取失败"));
}

TEST_F(MarkAreaMgrTest, FailedAreaWriteIsLogged)
{
    // A folder in place of the file: the rename over it fails.
    std::filesystem::create_directories(m_Dir.File(std::string(kAreaFile) + "/blocked"));
    CMarkAreaMgr mgr;
    mgr.AddArea(Area(1, 1, 1, 1));
    EXPECT_FALSE(mgr.SaveLoadFile(true, false));
    // The blocking directory is still in place after the failed save.
    EXPECT_TRUE(std::filesystem::is_directory(m_Dir.File(kAreaFile)));
    EXPECT_TRUE(m_Log.HasLine("[Error]文件保存失败: " + CMarkAreaMgr::GetAreaFilePath(false)));
}

// ---- Document blocks

TEST_F(MarkAreaMgrTest, DocumentBlocksRoundTripWithBothTrackOffsets)
{
    CMarkAreaMgr saved;
    saved.AddArea(Area(1, 2, 3, 4, {5, 6}, {7, 8}));
    saved.AddArea(Area(-1, 0, 9, 9, {0, 0}, {1, 1}));
    std::vector<TaggedValue> values;
    // The block holds three framing values plus ten per area: a begin tag, eight values and an end
    // tag. The first area therefore begins at index 2 and ends at index 11.
    WriteModuleBlock(&saved, values);
    ASSERT_EQ(values.size(), 3u + 2 * 10);
    EXPECT_EQ(values[2].m_Tag, CMarkAreaMgr::kAreaBegin);
    EXPECT_EQ(values[11].m_Tag, CMarkAreaMgr::kAreaEnd);

    CMarkAreaMgr loaded;
    loaded.AddArea(Area(50, 50, 1, 1));
    loaded.SetCurIdx(0);
    // The block runs from index 1 to the second-to-last value. Loading replaces the existing area
    // and clears the current index.
    TaggedValueBlock block(&values, 1, static_cast<int>(values.size()) - 2);
    loaded.LoadFromDocument(block);
    ASSERT_EQ(loaded.GetAreaCnt(), 2);
    EXPECT_EQ(loaded.GetArea(0).GetBasePt(), Dbxy(1, 2));
    EXPECT_EQ(loaded.GetArea(0).GetRealBasePt(), Dbxy(1, 2));
    EXPECT_EQ(loaded.GetArea(0).GetTrack1Offset(), Dbxy(5, 6));
    EXPECT_EQ(loaded.GetArea(0).GetTrack2Offset(), Dbxy(7, 8));
    EXPECT_EQ(loaded.GetArea(1).GetTrack2Offset(), Dbxy(1, 1));
    EXPECT_EQ(loaded.GetCurIdx(), -1);
}

TEST_F(MarkAreaMgrTest, SixValueBlockGivesTrack2FromTrack1AndShortBlocksAreSkipped)
{
    std::vector<TaggedValue> values;
    // Wraps the given values, untagged, between one begin and one end tag, forming one area block.
    auto block = [&](std::vector<double> v) {
        values.emplace_back(CMarkAreaMgr::kAreaBegin);
        for (double d : v)
            values.emplace_back(0, d);
        values.emplace_back(CMarkAreaMgr::kAreaEnd);
    };
    // A six-value block copies track 1 into track 2. The three-value block is too short and the
    // block with NaN is skipped, so only this area remains.
    block({1, 1, 10, 10, 3, 4});
    block({2, 2, 10});
    block({5, 5, 10, 10, std::nan(""), 0});
    CMarkAreaMgr mgr;
    TaggedValueBlock all(&values, 0, static_cast<int>(values.size()) - 1);
    mgr.LoadFromDocument(all);
    ASSERT_EQ(mgr.GetAreaCnt(), 1);
    EXPECT_EQ(mgr.GetArea(0).GetTrack2Offset(), Dbxy(3, 4));
    EXPECT_TRUE(m_Log.HasLine("[Error]区域数据块不完整,已跳过"));
}

// An area block whose width or height lies outside 0.1..1000 mm is skipped; the other areas are read.
TEST_F(MarkAreaMgrTest, AreaBlocksWithASizeOutOfRangeAreSkipped)
{
    std::vector<TaggedValue> values;
    // Widths -100 and 0 and height 1001 fall outside 0.1..1000. Block widths carry no marker, so
    // only the area at (4,4) is read.
    for (const std::vector<double>& v : std::vector<std::vector<double>>{
             {1, 1, -100, 10, 0, 0}, {2, 2, 0, 10, 0, 0}, {3, 3, 10, 1001, 0, 0}, {4, 4, 10, 20, 0, 0}}) {
        values.emplace_back(CMarkAreaMgr::kAreaBegin);
        for (double d : v)
            values.emplace_back(0, d);
        values.emplace_back(CMarkAreaMgr::kAreaEnd);
    }
    CMarkAreaMgr mgr;
    TaggedValueBlock all(&values, 0, static_cast<int>(values.size()) - 1);
    mgr.LoadFromDocument(all);
    ASSERT_EQ(mgr.GetAreaCnt(), 1);
    EXPECT_EQ(mgr.GetArea(0).GetBasePt(), Dbxy(4, 4));
    EXPECT_TRUE(m_Log.HasLine("[Error]区域尺寸超出范围(0.1~1000 mm),已跳过"));
}

TEST_F(MarkAreaMgrTest, DocumentWithoutAreaBlocksLeavesTheAreas)
{
    CMarkAreaMgr mgr;
    mgr.AddArea(Area(3, 3, 1, 1));
    mgr.SetCurIdx(0);
    // A single value with no begin tag holds no area block, so the list and the current index stay
    // as they were.
    std::vector<TaggedValue> values = {TaggedValue(0, 1.0)};
    TaggedValueBlock block(&values, 0, 0);
    mgr.LoadFromDocument(block);
    EXPECT_EQ(mgr.GetAreaCnt(), 1);
    EXPECT_EQ(mgr.GetCurIdx(), 0);
}

// ---- The list

TEST_F(MarkAreaMgrTest, ClickOnASharedEdgePicksTheLowerIndex)
{
    CMarkAreaMgr mgr;
    // These two 10×10 areas share an edge. The point (5,0) lies on it and picks index 0, (12,5)
    // lies only in area 1, and a click outside both leaves the current index unchanged.
    mgr.AddArea(Area(0, 0, 10, 10));
    mgr.AddArea(Area(10, 0, 10, 10));
    mgr.SelectAreaByPt({5, 0});
    EXPECT_EQ(mgr.GetCurIdx(), 0);
    mgr.SelectAreaByPt({12, 5});
    EXPECT_EQ(mgr.GetCurIdx(), 1);
    mgr.SelectAreaByPt({100, 100});
    EXPECT_EQ(mgr.GetCurIdx(), 1);
}

TEST_F(MarkAreaMgrTest, AddArea)
{
    CMarkAreaMgr mgr;
    // On an empty list AddArea creates a 100×80 area at the origin. Later calls copy the current
    // area and add nothing while there is none.
    mgr.AddArea();
    ASSERT_EQ(mgr.GetAreaCnt(), 1);
    EXPECT_EQ(mgr.GetArea(0).GetBasePt(), Dbxy(0, 0));
    EXPECT_DOUBLE_EQ(mgr.GetArea(0).GetSize().w, 100.0);
    EXPECT_DOUBLE_EQ(mgr.GetArea(0).GetSize().h, 80.0);
    mgr.AddArea();  // no current area
    EXPECT_EQ(mgr.GetAreaCnt(), 1);
    mgr.GetAreaVec()[0].SetBasePt({4, 4});
    mgr.SetCurIdx(0);
    mgr.AddArea();
    ASSERT_EQ(mgr.GetAreaCnt(), 2);
    EXPECT_EQ(mgr.GetArea(1).GetBasePt(), Dbxy(4, 4));
}

TEST_F(MarkAreaMgrTest, CurrentAreaStaysTheSameAfterDelete)
{
    struct Case {
        int cur, del, expectedCur;
        Dbxy expectedPt;
    } cases[] = {{2, 0, 1, {2, 0}}, {0, 2, 0, {0, 0}}, {1, 1, -1, {}}};
    for (const Case& c : cases) {
        CMarkAreaMgr mgr;
        for (int i = 0; i < 3; ++i)
            mgr.AddArea(Area(i, 0, 1, 1));
        mgr.SetCurIdx(c.cur);
        int idx = c.del;
        mgr.DelArea(idx);
        EXPECT_EQ(idx, -1);
        EXPECT_EQ(mgr.GetCurIdx(), c.expectedCur) << c.cur << " " << c.del;
        if (c.expectedCur >= 0) {
            EXPECT_EQ(mgr.GetArea(mgr.GetCurIdx()).GetBasePt(), c.expectedPt);
        }
    }
}

TEST_F(MarkAreaMgrTest, MoveUpDownAtTheEndsChangesNothing)
{
    CMarkAreaMgr mgr;
    mgr.AddArea(Area(0, 0, 1, 1));
    mgr.AddArea(Area(1, 0, 1, 1));
    int idx = 0;
    // Moving up at index 0, or down at the last index, changes nothing. Moving up from 1 swaps the
    // two areas, and the index follows the moved area.
    mgr.MoveAreaUpDown(idx, true);
    EXPECT_EQ(idx, 0);
    idx = 1;
    mgr.MoveAreaUpDown(idx, false);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(BasePts(mgr), std::vector<Dbxy>({{0, 0}, {1, 0}}));
    mgr.MoveAreaUpDown(idx, true);
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(BasePts(mgr), std::vector<Dbxy>({{1, 0}, {0, 0}}));
}

TEST_F(MarkAreaMgrTest, GetSetAreaSelectsOnlyThePickedArea)
{
    CMarkAreaMgr mgr;
    mgr.AddArea(Area(0, 0, 1, 1));
    mgr.AddArea(Area(5, 0, 1, 1));
    mgr.GetAreaVec()[0].SetSel(true);
    CMarkArea edited;
    // Reading with true copies the area out and makes it the only selected area, though the copy
    // itself is not marked selected. Writing with false stores the copy back, and index -1 is
    // ignored.
    mgr.GetSetArea(1, edited, true);
    EXPECT_FALSE(edited.IsSel());
    EXPECT_EQ(edited.GetBasePt(), Dbxy(5, 0));
    EXPECT_FALSE(mgr.GetArea(0).IsSel());
    EXPECT_TRUE(mgr.GetArea(1).IsSel());
    edited.m_BasePt = {6, 1};
    mgr.GetSetArea(1, edited, false);
    EXPECT_EQ(mgr.GetArea(1).GetBasePt(), Dbxy(6, 1));
    mgr.GetSetArea(-1, edited, false);  // no row: nothing
    EXPECT_EQ(mgr.GetAreaCnt(), 2);
}

TEST_F(MarkAreaMgrTest, MoveAllArea)
{
    CMarkAreaMgr mgr;
    mgr.AddArea(Area(0, 0, 1, 1));
    // Four moves with distances 1 to 4 end at (3,7), and the real base point moves along with the
    // base point.
    for (int dir : {1, 2, 3, 4})
        mgr.MoveAllArea(dir, dir);
    EXPECT_EQ(mgr.GetArea(0).GetBasePt(), Dbxy(3, 7));
    EXPECT_EQ(mgr.GetArea(0).GetRealBasePt(), Dbxy(3, 7));
}

TEST_F(MarkAreaMgrTest, MovingNoAreasLogsTheTargetAsOffset)
{
    CMarkAreaMgr mgr;
    // With no areas the centre is (0,0), so the logged offset equals the target.
    EXPECT_EQ(mgr.GetAllAreaCenter(), Dbxy(0, 0));
    mgr.MoveAllAreaToTargetPt({3, -4});
    EXPECT_TRUE(m_Log.HasLine("MoveAllAreaToTargetPt  [Offset_x]= 3.000000,[Offset_y]= -4.000000"));
    EXPECT_EQ(mgr.GetAreaCnt(), 0);
}

TEST_F(MarkAreaMgrTest, OriginIsARealBasePointLikeAnyOther)
{
    CMarkArea area({5, 5}, {1, 1});
    // (0,0) is stored as a real base point like any other value, both when set and when replaced.
    area.SetRealBasePt({0, 0});
    EXPECT_EQ(area.GetRealBasePt(), Dbxy(0, 0));
    CMarkArea origin({0, 0}, {1, 1});
    origin.SetRealBasePt({2, 2});
    EXPECT_EQ(origin.GetRealBasePt(), Dbxy(2, 2));
}

TEST_F(MarkAreaMgrTest, AreaListRows)
{
    CMarkAreaMgr mgr;
    mgr.AddArea(Area(0, 0, 1, 1, {0.5, -1}, {0, 12.25}));
    std::vector<CAreaListRow> rows;
    // Each row holds the 1-based area number and then the x and y of both track offsets, as short
    // decimal text.
    mgr.FillAreaList(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], CAreaListRow({"1", "0.5", "-1", "0", "12.25"}));
}

// ---- Array

TEST_F(MarkAreaMgrTest, SerpentineArrayOf3By2)
{
    m_Services.m_bHasComponent = true;
    m_Services.m_AllRect = DbRect(0, 58, 38, 0);
    CMarkAreaMgr mgr;
    ASSERT_TRUE(mgr.CreateArrayArea(3, 2));
    // The six 20×20 areas are centred on the origin in a serpentine order: down the column at x
    // 20, up the column at x 0, then down the column at x -20. None is left selected.
    EXPECT_EQ(BasePts(mgr), std::vector<Dbxy>({{20, 10}, {20, -10}, {0, -10}, {0, 10}, {-20, 10}, {-20, -10}}));
    for (const CMarkArea& area : mgr.GetAreaVec()) {
        EXPECT_DOUBLE_EQ(area.GetSize().w, 20.0);
        EXPECT_DOUBLE_EQ(area.GetSize().h, 20.0);
        EXPECT_FALSE(area.IsSel());
    }
}

TEST_F(MarkAreaMgrTest, ArrayRefusalsLeaveTheList)
{
    struct Case {
        int cols, rows;
        bool bComponent;
        DbRect all;
        std::string msg;
    } cases[] = {
        {0, 2, true, DbRect(0, 10, 10, 0), "阵列数量错误!"},
        {2, -1, true, DbRect(0, 10, 10, 0), "阵列数量错误!"},
        {1000, 101, true, DbRect(0, 10, 10, 0), "阵列数量错误!"},
        {2, 2, false, DbRect(0, 10, 10, 0), "没有图形对象!"},
        {1, 1, true, DbRect(0, 99, 10, 0), "加工区域超出振镜范围[100][80]"},
    };
    for (const Case& c : cases) {
        m_Services.m_bHasComponent = c.bComponent;
        m_Services.m_AllRect = c.all;
        // Messages are cleared for each case so the check sees only that case's message.
        m_Ui.Clear();
        CMarkAreaMgr mgr;
        mgr.AddArea(Area(9, 9, 1, 1));
        EXPECT_FALSE(mgr.CreateArrayArea(c.cols, c.rows));
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>({c.msg}));
        EXPECT_EQ(BasePts(mgr), std::vector<Dbxy>({{9, 9}}));
    }
}

// ---- Collection

TEST_F(MarkAreaMgrTest, WithoutComponentsTheSelectedDrawingObjectsAreCollected)
{
    AddPline({{1, 1}, {2, 2}}, true);
    AddPline({{3, 3}, {4, 3}}, false);     // not selected
    AddPline({{60, 60}, {61, 60}}, true);  // outside
    AddPline({{-5, 2}, {5, 2}}, true);     // crosses the area
    CMarkAreaMgr mgr;
    // The area is centred on the origin, so collected points keep their values apart from the
    // track-1 offset of +0.5 in x. Unselected and outside objects are left out, while a line
    // crossing the border is kept whole.
    mgr.AddArea(Area(0, 0, 20, 20, {0.5, 0}, {9, 9}));
    mgr.CollectWorkData(true, nullptr);
    const CMarkArea& area = mgr.GetAreaVec()[0];
    ASSERT_TRUE(area.HasWorkData());
    const PolylineList expected = {{{1.5, 1}, {2.5, 2}}, {{-4.5, 2}, {5.5, 2}}};
    EXPECT_EQ(mgr.GetAreaVec()[0].GetWorkData(), expected);
    EXPECT_TRUE(m_Log.HasLine("func : CMarkAreaMgr---->CollectWorkData"));
}

TEST_F(MarkAreaMgrTest, CollectedDataIsRelativeToTheCentreWithTheTrackAndFlowOffsets)
{
    m_Services.m_bHasComponent = true;
    m_Services.m_Normal = {{{10, 10}, {12, 10}}};
    m_Services.m_Special = {{{11, 11}}};
    // Track 2 selects the track-2 offset (1,2) and ignores track 1. A normal point (10,10)
    // relative to the centre (10,10) gives (0,0) + (1,2) + (0.25,0.25) = (1.25,2.25), and the
    // special point (11,11) goes to the second list as (2.25,3.25).
    m_Services.m_Track = 2;
    m_Services.m_Adjust = {0.25, 0.25};
    CMarkAreaMgr mgr;
    mgr.AddArea(Area(10, 10, 20, 20, {100, 100}, {1, 2}));
    mgr.CollectWorkData(true, nullptr);
    CMarkArea& area = mgr.GetAreaVec()[0];
    EXPECT_EQ(area.GetWorkData(), PolylineList({{{1.25, 2.25}, {3.25, 2.25}}}));
    EXPECT_EQ(area.GetWorkData2(), PolylineList({{{2.25, 3.25}}}));
    EXPECT_EQ(area.GetRealBasePt(), Dbxy(10, 10));
}

TEST_F(MarkAreaMgrTest, OnlyEmptyPolylinesGiveNoWorkData)
{
    m_Services.m_bHasComponent = true;
    // Only empty polylines come back for the normal list, so the area has no work data and an
    // error is logged. The special line does not reach the second list either.
    m_Services.m_Normal = {{}, {}};
    m_Services.m_Special = {{{1, 1}}};
    CMarkAreaMgr mgr;
    mgr.AddArea(Area(0, 0, 20, 20));
    mgr.CollectWorkData(true, nullptr);
    CMarkArea& area = mgr.GetAreaVec()[0];
    EXPECT_TRUE(area.GetWorkData().empty());
    EXPECT_TRUE(area.GetWorkData2().empty());
    EXPECT_FALSE(area.HasWorkData());
    EXPECT_FALSE(mgr.HasWorkData());
    EXPECT_TRUE(m_Log.HasLine("[Error]没有加工数据"));
}

TEST_F(MarkAreaMgrTest, SourceDataCollectionConvertsTheSourceAndEmptiesTheSecondList)
{
    m_Services.m_bHasComponent = true;
    m_Services.m_Normal = {{{5, 5}, {6, 5}}};
    m_Services.m_Special = {{{7, 7}}};
    CMarkAreaMgr mgr;
    mgr.AddArea(Area(5, 5, 20, 20));
    mgr.CollectWorkData(true, nullptr);
    ASSERT_FALSE(mgr.GetAreaVec()[0].GetWorkData2().empty());
    // Source data is collected again and converted by the false collection. (5,5)-(6,5) relative
    // to the centre (5,5) becomes (0,0)-(1,0), and the second list stays empty.
    mgr.ClearSrcWorkData();
    mgr.CollectSrcWorkData();
    mgr.CollectWorkData(false, nullptr);
    CMarkArea& area = mgr.GetAreaVec()[0];
    EXPECT_EQ(area.GetWorkData(), PolylineList({{{0, 0}, {1, 0}}}));
    EXPECT_TRUE(area.GetWorkData2().empty());
    EXPECT_TRUE(area.HasWorkData());
}

// One collection of all areas has one point budget: passing it leaves no area with data to mark, those
// collected before included; the same for the source data.
TEST_F(MarkAreaMgrTest, ACollectionPastItsPointBudgetLeavesNoAreaWithData)
{
    m_Services.m_bHasComponent = true;
    m_Services.m_Normal = {{{0, 0}, {1, 0}}};
    m_Services.m_Special = {{{0, 0}}};
    CMarkAreaMgr mgr;
    for (double x : {0.0, 40.0, 80.0})
        mgr.AddArea(Area(x, 0, 20, 20));
    // Three areas times two lists make six collections. At one eighth each they fit the budget; at
    // one quarter the fourth collection passes it and every area is cleared.
    m_Services.m_PtCntEach = kMaxCollectPtCnt / 8;  // six lists: within the budget
    mgr.CollectWorkData(true, nullptr);
    EXPECT_TRUE(mgr.GetAreaVec()[2].HasWorkData());
    m_Services.m_PtCntEach = kMaxCollectPtCnt / 4;  // the fourth list passes it
    mgr.CollectWorkData(true, nullptr);
    for (CMarkArea& area : mgr.GetAreaVec()) {
        EXPECT_FALSE(area.HasWorkData());
        EXPECT_TRUE(area.GetWorkData2().empty());
    }
    EXPECT_FALSE(mgr.HasWorkData());
    EXPECT_TRUE(m_Log.Mentions("[Error]CMarkArea::CollectWorkData ---->加工数据超过 20000000 点, 数据未收集"));

    // At one third per area the third area's source collection passes the budget. At one quarter
    // the three fit, and work data is present again.
    m_Services.m_PtCntEach = kMaxCollectPtCnt / 3;  // the third area's source data passes it
    mgr.ClearSrcWorkData();
    mgr.CollectSrcWorkData();
    mgr.CollectWorkData(false, nullptr);
    EXPECT_FALSE(mgr.HasWorkData());
    m_Services.m_PtCntEach = kMaxCollectPtCnt / 4;
    mgr.ClearSrcWorkData();
    mgr.CollectSrcWorkData();
    mgr.CollectWorkData(false, nullptr);
    EXPECT_TRUE(mgr.HasWorkData());
}

TEST_F(MarkAreaMgrTest, ConsistencyOfTheAreasData)
{
    m_Services.m_bHasComponent = true;
    m_Services.m_Normal = {{{0, 0}, {1, 0}}};
    CMarkAreaMgr mgr;
    // With no areas the data counts as inconsistent. Two areas holding the same relative data are
    // consistent, and moving one point by 0.05 breaks that.
    EXPECT_FALSE(mgr.CheckDataConsistency());
    mgr.AddArea(Area(0, 0, 20, 20));
    mgr.AddArea(Area(40, 0, 20, 20));
    mgr.CollectWorkData(true, nullptr);
    EXPECT_TRUE(mgr.CheckDataConsistency());
    mgr.GetAreaVec()[1].GetWorkData()[0][1].x += 0.05;
    EXPECT_FALSE(mgr.CheckDataConsistency());
}

// ---- Drawing and crosses

TEST_F(MarkAreaMgrTest, OverlayOutlinesAndHatchOfASelectedArea)
{
    CMarkAreaMgr mgr;
    mgr.AddArea(Area(0, 0, 10, 5));
    mgr.AddArea(Area(20, 0, 4, 4));
    mgr.AddArea(Area(40, 0, 4, 4));
    // Area 0 is selected, so it gets the hatch, and area 1 is current, so it gets kCurColor.
    // Numbers are drawn because ShowAreaIdx is on, every non-text operation uses a dotted pen, and
    // hiding the areas draws nothing at all.
    mgr.GetAreaVec()[0].SetSel(true);
    mgr.SetCurIdx(1);
    mgr.SetShowAreaIdx(true);
    CRecordingDC dc;
    mgr.DrawOverlay(&dc);
    int lines = 0;
    std::vector<std::string> texts;
    std::set<COLORREF> colours;
    for (const CDrawOp& op : dc.Ops()) {
        if (op.m_Kind == CDrawOp::Text) {
            texts.push_back(op.m_Text);
            continue;
        }
        EXPECT_EQ(op.m_Pen.m_Style, PS_DOT);
        colours.insert(op.m_Pen.m_Color);
        lines += op.m_Kind == CDrawOp::LineTo ? 1 : 0;
    }
    EXPECT_EQ(texts, std::vector<std::string>({"1", "2", "3"}));
    EXPECT_EQ(colours, std::set<COLORREF>({CMarkArea::kCurColor, CMarkArea::kColor}));
    // Three outlines (4 lines each, or one polyline) and 5 + 10 hatch lines.
    EXPECT_GE(lines, 5 + 10);
    mgr.SetShowArea(false);
    dc.Clear();
    mgr.DrawOverlay(&dc);
    EXPECT_TRUE(dc.Ops().empty());
}

TEST_F(MarkAreaMgrTest, ShownWorkDataIsDrawnAtTheAreaInItsPen)
{
    CMarkArea area({10, 0}, {4, 4});
    area.m_WorkData = {{{0, 0}, {1, 0}}};
    CRecordingDC dc;
    // The work data is relative to the centre (10,0), so the segment (0,0)-(1,0) ends at (11,0) in
    // the area's pen.
    area.Draw(&dc, false, true, nullptr);
    const CDrawOp& last = dc.Ops().back();
    EXPECT_EQ(last.m_Kind, CDrawOp::LineTo);
    EXPECT_EQ(last.m_Pen.m_Color, CMarkArea::kColor);
    EXPECT_EQ(last.m_Pts[0], g_pGlobalDrawMgr->DbxyToLogicPt(11, 0));
}

TEST_F(MarkAreaMgrTest, HatchOfAHugeAreaIsClippedToTheView)
{
    CMarkArea area({0, 0}, {100000, 100000});
    area.SetSel(true);
    const DbRect view(-5, 5, 5, -5);
    CRecordingDC dc;
    // With a 10×10 view the hatch of the huge selected area is limited to the view. That keeps the
    // segment count between 20 and 4 + 22.
    area.Draw(&dc, false, false, &view);
    const auto segments = dc.Segments();
    EXPECT_LE(segments.size(), 4u + 2 * 11);
    EXPECT_GE(segments.size(), 2u * 10);
}

TEST_F(MarkAreaMgrTest, CrossesReplaceTheDrawing)
{
    CObjContainer& container = GetGlobalObjContainer();
    CMarkAreaMgr mgr;
    mgr.AddArea(Area(10, 20, 5, 5));
    // The drawing is replaced by one 4-point cross per area. For the centre (10,20) it runs from
    // (8,20) to (10,18), arms of 2 for this 5×5 area.
    mgr.CreateCrossAtAreaCenter();
    const std::vector<Sptr<CObjBase>>& objs = container.GetObjVec().GetObjVec();
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_EQ(objs[0]->GetPtCnt(), 4);
    EXPECT_EQ(objs[0]->GetFirstPt(), Dbxy(8, 20));
    EXPECT_EQ(objs[0]->GetLastPt(), Dbxy(10, 18));
}

}  // namespace
