/*
 * Tests drive the mark area dialog model against a manager of three 10×10 areas, with every test
 * calling OnInitDialog before its commands. Confirmation questions are answered from answers
 * queued on m_Ui beforehand. If nothing is queued, the question goes unconfirmed and the command
 * does nothing. Each test checks its result through the areas' base points, the messages and
 * questions m_Ui records, log lines and written file bytes. Two cases are covered separately: a
 * user level below 2, and services that refuse changes of the work. In both, the areas must come
 * out unchanged.
 */
#include "marking/markareadlgmodel.h"
#include "marking/markingservices.h"
#include "marking/tests/markingtest.h"

#include <filesystem>

namespace {

class MarkAreaDlgModelTest : public MarkingTest {
protected:
    void SetUp() override
    {
        MarkingTest::SetUp();
        // Level 2 is the level the dialog demands for changes; the level-0 test expects its first
        // message to name level 2.
        g_pAuthorityMgr->SetCurLevel(2);
        // The areas sit at x 0, 10 and 20. The list {0,0},{10,0},{20,0} is therefore the untouched
        // state that many tests check against.
        for (int i = 0; i < 3; ++i)
            m_Mgr.AddArea(CMarkArea({i * 10.0, 0}, {10, 10}));
    }
    std::vector<Dbxy> BasePts()
    {
        std::vector<Dbxy> pts;
        for (const CMarkArea& area : m_Mgr.GetAreaVec())
            pts.push_back(area.GetBasePt());
        return pts;
    }
    // This path is relative to the test directory and is read back through m_Dir.
    static constexpr const char* kAreaFile = "Parameter/MarkArea/MarkArea.par";
    CMarkAreaMgr m_Mgr;
};

TEST_F(MarkAreaDlgModelTest, StartShowsNumbersAndEndHidesThem)
{
    {
        // The inner scope ends the model before the last check, which shows that destroying the
        // model turns the area numbers off again.
        CMarkAreaDlgModel model(&m_Mgr);
        model.OnInitDialog();
        EXPECT_TRUE(m_Mgr.IsShowAreaIdx());
        // After init the step is 10 and the current row is -1, meaning no row is picked.
        EXPECT_DOUBLE_EQ(model.m_Step, 10.0);
        EXPECT_EQ(model.GetCurRow(), -1);
    }
    EXPECT_FALSE(m_Mgr.IsShowAreaIdx());
}

TEST_F(MarkAreaDlgModelTest, CancelAfterDeleteAllBringsTheAreasBack)
{
    CMarkAreaDlgModel model(&m_Mgr);
    model.OnInitDialog();
    // A row is picked before the delete so the test can also show that cancelling leaves no
    // current index.
    model.OnListClick(1);
    m_Ui.QueueAnswer(true);
    model.OnDelAll();
    EXPECT_EQ(m_Mgr.GetAreaCnt(), 0);
    // Cancel brings back the areas as they stood at OnInitDialog, even after all of them were
    // deleted.
    model.OnCancel();
    EXPECT_EQ(BasePts(), std::vector<Dbxy>({{0, 0}, {10, 0}, {20, 0}}));
    EXPECT_EQ(m_Mgr.GetCurIdx(), -1);
}

TEST_F(MarkAreaDlgModelTest, OkAfterDeleteAllWritesAnEmptyFile)
{
    CMarkAreaDlgModel model(&m_Mgr);
    model.OnInitDialog();
    m_Ui.QueueAnswer(true);
    model.OnDelAll();
    EXPECT_TRUE(model.OnOK());
    // The area file begins with a 4-byte area count. With no areas, that zero count is the whole
    // file.
    EXPECT_EQ(m_Dir.ReadBytes(kAreaFile), Hex("00 00 00 00"));
}

TEST_F(MarkAreaDlgModelTest, OkStaysOpenWhenTheFileCannotBeWritten)
{
    // A directory with content at the file's path makes the save fail. OnOK then returns false,
    // keeping the dialog open, and shows exactly one message naming the path.
    std::filesystem::create_directories(m_Dir.File(std::string(kAreaFile) + "/blocked"));
    CMarkAreaDlgModel model(&m_Mgr);
    model.OnInitDialog();
    EXPECT_FALSE(model.OnOK());
    ASSERT_EQ(m_Ui.Messages().size(), 1u);
    EXPECT_EQ(m_Ui.Messages()[0], "文件保存失败: " + CMarkAreaMgr::GetAreaFilePath(false));
}

TEST_F(MarkAreaDlgModelTest, WithoutARowDeleteMoveAndApplyChangeNothing)
{
    CMarkAreaDlgModel model(&m_Mgr);
    model.OnInitDialog();
    // No row is picked, so delete, move, apply and arrow all have no target, and the edited base
    // point is never stored.
    model.m_EditArea.m_BasePt = {99, 99};
    model.OnDel();
    model.OnMoveUp();
    model.OnMoveDown();
    model.OnApply();
    model.OnArrow(CMarkAreaDlgModel::ARROW_UP);
    EXPECT_EQ(BasePts(), std::vector<Dbxy>({{0, 0}, {10, 0}, {20, 0}}));
}

TEST_F(MarkAreaDlgModelTest, PickThenEditAndApply)
{
    CMarkAreaDlgModel model(&m_Mgr);
    model.OnInitDialog();
    // Clicking row 2 makes it current and the only selected area, copies it into m_EditArea and
    // logs its size and real base point.
    model.OnListClick(2);
    EXPECT_EQ(m_Mgr.GetCurIdx(), 2);
    EXPECT_TRUE(m_Mgr.GetArea(2).IsSel());
    EXPECT_EQ(model.m_EditArea.GetBasePt(), Dbxy(20, 0));
    EXPECT_TRUE(m_Log.HasLine("[Area size W] = [10.000000] ,[Area size H] = [10.000000]"));
    EXPECT_TRUE(m_Log.HasLine("[RealBasePt X] = [20.000000] ,[RealBasePt Y] = [0.000000]"));
    model.m_EditArea.m_BasePt = {25, 5};
    model.m_EditArea.m_Size = {200, 10};  // wider than the field: warned, still applied
    model.OnApply();
    EXPECT_EQ(m_Mgr.GetArea(2).GetBasePt(), Dbxy(25, 5));
    // The oversized width produces a single warning that carries the field limits 100 and 80. The
    // edited base point is still stored.
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>({"加工区域超出振镜范围[100][80]"}));
    // Moving up swaps rows 1 and 2. The current row and the manager's index both follow the edited
    // area to index 1.
    model.OnMoveUp();
    EXPECT_EQ(model.GetCurRow(), 1);
    EXPECT_EQ(m_Mgr.GetCurIdx(), 1);
    EXPECT_EQ(m_Mgr.GetArea(1).GetBasePt(), Dbxy(25, 5));
}

TEST_F(MarkAreaDlgModelTest, ArrowsMoveTheEditedArea)
{
    // Each case resets area 1 to (10,0) and builds a new model. With step 2.5, up adds to y, down
    // subtracts from y, left subtracts from x and right adds to x. Area 0 must not move.
    struct Case {
        CMarkAreaDlgModel::Arrow arrow;
        Dbxy expected;
    } cases[] = {{CMarkAreaDlgModel::ARROW_UP, {10, 2.5}},
                 {CMarkAreaDlgModel::ARROW_DOWN, {10, -2.5}},
                 {CMarkAreaDlgModel::ARROW_LEFT, {7.5, 0}},
                 {CMarkAreaDlgModel::ARROW_RIGHT, {12.5, 0}}};
    for (const Case& c : cases) {
        // The manager is shared by all loop iterations, so the previous case's move has to be
        // undone here.
        m_Mgr.GetAreaVec()[1].SetBasePt({10, 0});
        CMarkAreaDlgModel model(&m_Mgr);
        model.OnInitDialog();
        model.OnListClick(1);
        model.m_Step = 2.5;
        model.OnArrow(c.arrow);
        EXPECT_EQ(m_Mgr.GetArea(1).GetBasePt(), c.expected);
        EXPECT_EQ(m_Mgr.GetArea(0).GetBasePt(), Dbxy(0, 0));
    }
}

TEST_F(MarkAreaDlgModelTest, AllAreasArrowMovesTheCurrentAreaToo)
{
    CMarkAreaDlgModel model(&m_Mgr);
    model.OnInitDialog();
    model.OnListClick(0);
    // With m_bAllArea and the initial step of 10, every area moves by 10, the current one exactly
    // once: area 0 goes (0,0) → (10,0) → (10,-10).
    model.m_bAllArea = true;
    model.OnArrow(CMarkAreaDlgModel::ARROW_RIGHT);
    EXPECT_EQ(BasePts(), std::vector<Dbxy>({{10, 0}, {20, 0}, {30, 0}}));
    model.OnArrow(CMarkAreaDlgModel::ARROW_DOWN);
    EXPECT_EQ(BasePts(), std::vector<Dbxy>({{10, -10}, {20, -10}, {30, -10}}));
}

TEST_F(MarkAreaDlgModelTest, BelowLevel2NothingChangesAndNothingIsWritten)
{
    // At level 0 only picking a row is allowed. Every change and the save-as are refused without
    // asking a question, so the queued answer stays unused. OnOK still returns true but writes no
    // area file.
    g_pAuthorityMgr->SetCurLevel(0);
    CMarkAreaDlgModel model(&m_Mgr);
    model.OnInitDialog();
    model.OnListClick(1);  // viewing is allowed
    EXPECT_EQ(m_Mgr.GetCurIdx(), 1);
    m_Ui.QueueAnswer(true);
    model.OnDelAll();
    model.OnAdd();
    model.OnDel();
    model.OnMoveUp();
    model.m_EditArea.m_BasePt = {50, 50};
    model.OnApply();
    model.OnArrow(CMarkAreaDlgModel::ARROW_LEFT);
    // The queued path is never requested; the check that x.par does not exist proves the save-as
    // did not run.
    m_Ui.QueueFilePath(m_Dir.File("x.par"));
    model.OnSaveFile();
    model.OnCreateArray();
    EXPECT_EQ(BasePts(), std::vector<Dbxy>({{0, 0}, {10, 0}, {20, 0}}));
    EXPECT_TRUE(model.OnOK());
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File(kAreaFile)));
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("x.par")));
    EXPECT_TRUE(m_Ui.Questions().empty());
    ASSERT_FALSE(m_Ui.Messages().empty());
    EXPECT_EQ(m_Ui.Messages()[0], "需要[" + CAuthorityMgr::GetLevelName(2) + "]权限!");
}

// While the layers above refuse changes of the work (the line runs, a track cuts), the areas stay as they are:
// no command renumbers, moves or replaces them. Picking a row, zooming and "另存" stay possible.
TEST_F(MarkAreaDlgModelTest, AreasStayWhileChangesOfTheWorkAreRefused)
{
    // These services refuse every change of the work and count how often they were asked. The test
    // expects eleven queries across the commands it issues.
    struct CRefusingServices : public CMarkingServices {
        bool MayChangeWork() override
        {
            ++m_Asked;
            return false;
        }
        int m_Asked = 0;
    } services;
    // This replaces the fixture's services. They are reset before the end of the test body,
    // because this services object is a local of the body.
    SetMarkingServices(&services);
    CMarkAreaDlgModel model(&m_Mgr);
    model.OnInitDialog();
    model.OnListClick(1);
    EXPECT_EQ(model.GetCurRow(), 1);
    m_Ui.QueueAnswer(true);
    model.OnAdd();
    model.OnDel();
    model.OnDelAll();
    model.OnMoveUp();
    model.OnMoveDown();
    model.m_EditArea.m_BasePt = {50, 50};
    model.OnApply();
    model.m_bAllArea = true;
    model.OnArrow(CMarkAreaDlgModel::ARROW_LEFT);
    model.OnCreateArray();
    model.OnCreateByObj();
    model.OnUpdateSize();
    m_Ui.QueueFilePath(m_Dir.File("x.par"));
    model.OnSaveFile();
    // This is a valid file holding zero areas, so a permitted load would have emptied the list.
    m_Dir.WriteBytes("empty.par", Hex("00 00 00 00"));
    m_Ui.QueueFilePath(m_Dir.File("empty.par"));
    model.OnLoadFile();
    SetMarkingServices(nullptr);
    EXPECT_EQ(BasePts(), std::vector<Dbxy>({{0, 0}, {10, 0}, {20, 0}}));
    EXPECT_EQ(services.m_Asked, 11);
    EXPECT_TRUE(std::filesystem::exists(m_Dir.File("x.par")));
}

TEST_F(MarkAreaDlgModelTest, SaveAsAndLoadWithoutCentring)
{
    CMarkAreaDlgModel model(&m_Mgr);
    model.OnInitDialog();
    const std::string path = m_Dir.File("areas.par");
    m_Ui.QueueFilePath(path);
    model.OnSaveFile();
    // The file is a 4-byte count plus 64 bytes, that is eight doubles, per area: 4 + 3 × 64 = 196.
    ASSERT_EQ(m_Dir.ReadBytes("areas.par").size(), 4u + 3 * 64);
    m_Ui.QueueAnswer(true);
    model.OnDelAll();
    m_Ui.QueueFilePath(path);
    // Loading from this dialog keeps the stored positions instead of centring them, so the base
    // points come back exactly.
    model.OnLoadFile();
    EXPECT_EQ(BasePts(), std::vector<Dbxy>({{0, 0}, {10, 0}, {20, 0}}));
}

TEST_F(MarkAreaDlgModelTest, FailedLoadLeavesTheAreasWithAMessage)
{
    CMarkAreaDlgModel model(&m_Mgr);
    model.OnInitDialog();
    // The count says 5 areas but only one byte follows. The load fails, keeps the three areas,
    // shows a message and logs the error.
    m_Dir.WriteBytes("short.par", Hex("05 00 00 00 01"));
    m_Ui.QueueFilePath(m_Dir.File("short.par"));
    model.OnLoadFile();
    EXPECT_EQ(m_Mgr.GetAreaCnt(), 3);
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>({"文件读取失败"}));
    EXPECT_TRUE(m_Log.HasLine("[Error]文件读取失败"));
}

TEST_F(MarkAreaDlgModelTest, QuestionsAnsweredWithCancelChangeNothing)
{
    CMarkAreaDlgModel model(&m_Mgr);
    model.OnInitDialog();
    // Nothing is queued, so each of these five confirmations goes unanswered. The questions are
    // recorded in order and no command changes the areas.
    model.OnDelAll();
    model.OnCreateArray();
    model.OnCreateByObj();
    model.OnUpdateSize();
    model.OnCreateCross();
    EXPECT_EQ(m_Ui.Questions(), std::vector<std::string>({"全部删除?", "自动创建阵列区域?", "Creat By Obj?", "更新尺寸?",
                                                          "在每个区域中心创建一个十字?"}));
    EXPECT_EQ(BasePts(), std::vector<Dbxy>({{0, 0}, {10, 0}, {20, 0}}));
}

TEST_F(MarkAreaDlgModelTest, ArrayWithCount0IsRefused)
{
    CMarkAreaDlgModel model(&m_Mgr);
    model.OnInitDialog();
    // A column count of 0 is refused with a message after the confirmation, and the list keeps its
    // three areas.
    model.m_ColCnt = 0;
    m_Ui.QueueAnswer(true);
    model.OnCreateArray();
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>({"阵列数量错误!"}));
    EXPECT_EQ(m_Mgr.GetAreaCnt(), 3);
}

}  // namespace
