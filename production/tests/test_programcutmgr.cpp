/*
 * Tests of the program-cut manager. They cover the WorkPar text file, written and read back with
 * checks on product count, numbers and ranges, and the validation of program names. They also
 * cover source saving, failed opens that leave everything as it was, moving and collecting the
 * drawing, and cutting a product through the marking flow with its day record. ProgramCutTest
 * saves the global laser current, frequency, pen and flow counts before each test and puts them
 * back after it. CutProductTest adds a debug-mode flow, one mark area over one circle and a record
 * folder on top of that.
 */
#include "core/logmgr.h"
#include "flows/commonflowmgr.h"
#include "marking/laserdevicemgr.h"
#include "marking/markarea.h"
#include "marking/worktime.h"
#include "motion/devicestate.h"
#include "motion/platformxy.h"
#include "marking/markareamgr.h"
#include "marking/markparmgr.h"
#include "objects/objcircle.h"
#include "objects/objpline.h"
#include "production/tests/productiontest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Fixture whose SetUp and TearDown bracket every test, so values a test writes into the global
// laser, pen and flow managers never reach the next test.
class ProgramCutTest : public ProductionTest {
protected:
    void SetUp() override
    {
        ProductionTest::SetUp();
        // Captured before the test body runs, so TearDown restores what the process held and not a
        // value some other test left.
        m_SavedCurrent = g_pLaserDeviceMgr->GetCurrent();
        m_SavedFrequency = g_pLaserDeviceMgr->GetFrequency();
        m_SavedPen = g_pMarkParMgr->GetCurMarkPar();
        m_SavedCutCnt = g_pCommonFlowMgr->GetCutCnt();
        m_SavedCycleCnt = g_pCommonFlowMgr->GetCycleCnt();
    }
    void TearDown() override
    {
        g_pLaserDeviceMgr->SetCurrent(m_SavedCurrent);
        g_pLaserDeviceMgr->SetFrequency(m_SavedFrequency);
        g_pMarkParMgr->SetCurMarkPar(m_SavedPen);
        g_pCommonFlowMgr->SetCutCnt(m_SavedCutCnt);
        g_pCommonFlowMgr->SetCycleCnt(m_SavedCycleCnt);
        // The base fixture is torn down last, after the manager values are restored, so the
        // restores still run while its state exists.
        ProductionTest::TearDown();
    }
    CProgramCutMgr& Mgr() { return *g_pProgramCutMgr; }
    // The cut speed lives in the current pen, so the pen is copied, changed and set back whole;
    // the rest of the pen's fields stay as they were.
    void SetDevice(double current, int frequency, float speed)
    {
        g_pLaserDeviceMgr->SetCurrent(current);
        g_pLaserDeviceMgr->SetFrequency(frequency);
        CMarkPar pen = g_pMarkParMgr->GetCurMarkPar();
        pen.m_Speed = speed;
        g_pMarkParMgr->SetCurMarkPar(pen);
    }
    void WriteWorkPar(const std::string& text)
    {
        std::filesystem::create_directories(m_Dir.File("WorkPar"));
        // Binary mode keeps the CRLF pairs exactly as given, and each call replaces the whole
        // file.
        std::ofstream(m_Dir.File("WorkPar/prog.txt"), std::ios::binary) << text;
    }
    // The centre of the drawing's box.
    Dbxy Centre() { return Drawing().GetRect(false).GetCenterPt(); }

    double m_SavedCurrent = 0;
    int m_SavedFrequency = 0;
    CMarkPar m_SavedPen;
    // Defaults of 1 match the smallest count the range checks below accept.
    int m_SavedCutCnt = 1;
    int m_SavedCycleCnt = 1;
};

// The text is the base-point count, then x and y for each point, then current, frequency, speed,
// cut count and cycle count, each ended by CRLF. Eight lines of 3+5+4+6+4+5+3+3 characters give
// 33.
TEST_F(ProgramCutTest, TheWorkParameterFileIsTheGoldenText)
{
    CWorkParValues values;
    values.m_BasePts = {Dbxy(150, 80)};
    values.m_Current = 35.5;
    values.m_Frequency = 30;
    values.m_Speed = 100.0f;
    values.m_CutCnt = 1;
    values.m_CycleCnt = 2;
    const std::string text = FormatWorkPar(values);
    EXPECT_EQ(text, "1\r\n150\r\n80\r\n35.5\r\n30\r\n100\r\n1\r\n2\r\n");
    EXPECT_EQ(text.size(), 33u);
    values.m_BasePts = {Dbxy(123.456789, 1e-7)};
    // Numbers come out with six significant digits as a default stream prints them: 123.456789
    // becomes 123.457 and 1e-7 becomes 1e-07.
    EXPECT_EQ(FormatWorkPar(values).rfind("1\r\n123.457\r\n1e-07\r\n35.5\r\n", 0), 0u);
}

// A missing WorkPar folder is made; the file is written whole.
TEST_F(ProgramCutTest, WritingMakesTheFolderAndTheFile)
{
    // With no program name there is no path, and the call reports success without writing
    // anything.
    EXPECT_TRUE(Mgr().WriteWorkParFile()) << "no program: nothing to write";
    Mgr().SetProgramName("prog");
    g_pProductMgr->GetProduct(0).SetBasePt(Dbxy(150, 80));
    SetDevice(35.5, 30, 100.0f);
    g_pCommonFlowMgr->SetCutCnt(1);
    g_pCommonFlowMgr->SetCycleCnt(2);
    ASSERT_TRUE(Mgr().WriteWorkParFile());
    const Bytes bytes = m_Dir.ReadBytes("WorkPar/prog.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1\r\n150\r\n80\r\n35.5\r\n30\r\n100\r\n1\r\n2\r\n");
}

TEST_F(ProgramCutTest, AFailedWriteIsAnError)
{
    Mgr().SetProgramName("prog");
    // A folder standing at the file's path makes the open for writing fail, and the failure is
    // logged as an error.
    std::filesystem::create_directories(m_Dir.File("WorkPar/prog.txt"));
    EXPECT_FALSE(Mgr().WriteWorkParFile());
    EXPECT_TRUE(m_Log.Mentions("[Error]"));
}

TEST_F(ProgramCutTest, ReadingSetsTheProductsAndTheDevice)
{
    Mgr().SetProgramName("prog");
    g_pCommonFlowMgr->SetCutCnt(5);
    g_pCommonFlowMgr->SetCycleCnt(7);
    // A trailing extra line is ignored, and the counts 5 and 7 set beforehand are overwritten by
    // the file's 1 and 2.
    WriteWorkPar("1\r\n150\r\n80\r\n35.5\r\n30\r\n100\r\n1\r\n2\r\nextra\r\n");
    ASSERT_TRUE(Mgr().ReadWorkParFile());
    EXPECT_DOUBLE_EQ(g_pProductMgr->GetProduct(0).GetBasePt().x, 150);
    EXPECT_DOUBLE_EQ(g_pLaserDeviceMgr->GetCurrent(), 35.5);
    EXPECT_EQ(g_pLaserDeviceMgr->GetFrequency(), 30);
    EXPECT_FLOAT_EQ(g_pMarkParMgr->GetCurMarkPar().m_Speed, 100.0f);
    EXPECT_EQ(g_pCommonFlowMgr->GetCutCnt(), 1);
    EXPECT_EQ(g_pCommonFlowMgr->GetCycleCnt(), 2);
}

TEST_F(ProgramCutTest, AFileEndingAfterTheProductsChangesOnlyTheBasePoints)
{
    Mgr().SetProgramName("prog");
    SetDevice(7, 50000, 250);
    // Leading spaces before a number are accepted. A file that stops after its one point sets that
    // point and leaves current, frequency and speed alone.
    WriteWorkPar("1\r\n  12.5\r\n-3\r\n");
    ASSERT_TRUE(Mgr().ReadWorkParFile());
    EXPECT_DOUBLE_EQ(g_pProductMgr->GetProduct(0).GetBasePt().x, 12.5);
    EXPECT_DOUBLE_EQ(g_pProductMgr->GetProduct(0).GetBasePt().y, -3);
    EXPECT_DOUBLE_EQ(g_pLaserDeviceMgr->GetCurrent(), 7);
    EXPECT_FLOAT_EQ(g_pMarkParMgr->GetCurMarkPar().m_Speed, 250.0f);
}

TEST_F(ProgramCutTest, AProductCountMismatchChangesNothing)
{
    Mgr().SetProgramName("prog");
    // Two products against a file that lists one are refused before anything is applied, so the
    // base point and the current keep their old values.
    g_pProductMgr->CreateProducts(2);
    SetDevice(7, 50000, 250);
    WriteWorkPar("1\r\n150\r\n80\r\n35.5\r\n30\r\n100\r\n1\r\n2\r\n");
    EXPECT_FALSE(Mgr().ReadWorkParFile());
    EXPECT_TRUE(m_Log.HasLine("ReadWorkParFile 参数product 数量不一致!"));
    EXPECT_DOUBLE_EQ(g_pProductMgr->GetProduct(0).GetBasePt().x, 0);
    EXPECT_DOUBLE_EQ(g_pLaserDeviceMgr->GetCurrent(), 7);
}

// A line that is no number would put a cut speed of 0 into the pen table: nothing is changed.
TEST_F(ProgramCutTest, ANonNumericLineChangesNothing)
{
    Mgr().SetProgramName("prog");
    SetDevice(7, 50000, 250);
    // A word where the speed belongs, "nan" as a coordinate and a word as the point count each
    // refuse the whole file.
    for (const char* text : {"1\r\n150\r\n80\r\n35.5\r\n30\r\nfast\r\n1\r\n2\r\n", "1\r\n150\r\nnan\r\n",
                             "x\r\n150\r\n80\r\n"}) {
        WriteWorkPar(text);
        m_Log.ClearLines();
        EXPECT_FALSE(Mgr().ReadWorkParFile()) << text;
        EXPECT_TRUE(m_Log.Mentions("[Error]")) << text;
        EXPECT_DOUBLE_EQ(g_pProductMgr->GetProduct(0).GetBasePt().x, 0) << text;
        EXPECT_FLOAT_EQ(g_pMarkParMgr->GetCurMarkPar().m_Speed, 250.0f) << text;
    }
}

// A cut or cycle count outside its range is refused like a line that is no number: nothing is changed.
TEST_F(ProgramCutTest, ACountOutsideItsRangeChangesNothing)
{
    Mgr().SetProgramName("prog");
    SetDevice(7, 50000, 250);
    g_pCommonFlowMgr->SetCutCnt(5);
    g_pCommonFlowMgr->SetCycleCnt(7);
    // Cut counts of 20000000 and 0 and cycle counts of 20000000 and -3 are each rejected, so the
    // accepted range lies strictly between these values.
    for (const char* text : {"1\r\n150\r\n80\r\n35.5\r\n30\r\n100\r\n20000000\r\n2\r\n",
                             "1\r\n150\r\n80\r\n35.5\r\n30\r\n100\r\n0\r\n2\r\n",
                             "1\r\n150\r\n80\r\n35.5\r\n30\r\n100\r\n1\r\n20000000\r\n",
                             "1\r\n150\r\n80\r\n35.5\r\n30\r\n100\r\n1\r\n-3\r\n"}) {
        WriteWorkPar(text);
        m_Log.ClearLines();
        EXPECT_FALSE(Mgr().ReadWorkParFile()) << text;
        EXPECT_TRUE(m_Log.Mentions("[Error]")) << text;
        EXPECT_DOUBLE_EQ(g_pProductMgr->GetProduct(0).GetBasePt().x, 0) << text;
        EXPECT_DOUBLE_EQ(g_pLaserDeviceMgr->GetCurrent(), 7) << text;
        EXPECT_EQ(g_pCommonFlowMgr->GetCutCnt(), 5) << text;
        EXPECT_EQ(g_pCommonFlowMgr->GetCycleCnt(), 7) << text;
    }
}

// A cut speed that the pen's float cannot hold would become inf and spoil the saved pen table: the file is
// refused as a line that is no number.
TEST_F(ProgramCutTest, ACutSpeedBeyondThePensRangeChangesNothing)
{
    Mgr().SetProgramName("prog");
    SetDevice(7, 50000, 250);
    // 4e250 and -4e250 fit a double but not the pen's float, and 3.5e38 lies just above the
    // largest float.
    for (const char* speed : {"4e250", "-4e250", "3.5e38"}) {
        WriteWorkPar(std::string("1\r\n150\r\n80\r\n35.5\r\n30\r\n") + speed + "\r\n1\r\n2\r\n");
        m_Log.ClearLines();
        EXPECT_FALSE(Mgr().ReadWorkParFile()) << speed;
        EXPECT_TRUE(m_Log.Mentions("[Error]")) << speed;
        EXPECT_DOUBLE_EQ(g_pLaserDeviceMgr->GetCurrent(), 7) << speed;
        EXPECT_FLOAT_EQ(g_pMarkParMgr->GetCurMarkPar().m_Speed, 250.0f) << speed;
    }
}

// The program name names the program's files: a name that is no plain file name is refused with a message and
// leaves no program, so no file is written or read for it.
TEST_F(ProgramCutTest, ANameThatIsNoPlainFileNameIsRefused)
{
    for (const char* name : {"..\\Parameter\\Authority\\Authority", "../WorkPar/x", "a/b", "..", "a\tb", "a\r\nb"}) {
        // A valid name is set first, so each case shows that a refused name also clears the name
        // held before.
        Mgr().SetProgramName("prog");
        m_Ui.Clear();
        Mgr().SetProgramName(name);
        EXPECT_EQ(Mgr().GetProgramName(), "") << name;
        EXPECT_EQ(Mgr().GetWorkParPath(), "") << name;
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"程序名无效: 文件名不能含有 / \\ .. 或控制字符"}) << name;
    }
    m_Ui.Clear();
    // Brackets, non-ASCII letters, a dot inside the name and the empty name are all accepted
    // silently.
    for (const char* name : {"Part[2]", "张三", "a.b", ""}) {
        Mgr().SetProgramName(name);
        EXPECT_EQ(Mgr().GetProgramName(), name);
    }
    EXPECT_TRUE(m_Ui.Messages().empty());
}

// A name with "[...]" is a name like any other: the program reads back what it wrote.
TEST_F(ProgramCutTest, AProgramNamedWithBracketsReadsItsWorkParFile)
{
    Mgr().SetProgramName("Part[2]");
    g_pCommonFlowMgr->SetCutCnt(9);
    ASSERT_TRUE(Mgr().WriteWorkParFile());
    g_pCommonFlowMgr->SetCutCnt(1);
    ASSERT_TRUE(Mgr().ReadWorkParFile());
    EXPECT_EQ(g_pCommonFlowMgr->GetCutCnt(), 9);
}

TEST_F(ProgramCutTest, WithoutProgramOrFileNothingIsRead)
{
    // A missing program and a missing file both count as success; the path is still formed as
    // WorkPar/<name>.txt under the working folder.
    EXPECT_TRUE(Mgr().ReadWorkParFile());
    Mgr().SetProgramName("absent");
    EXPECT_TRUE(Mgr().ReadWorkParFile());
    EXPECT_EQ(Mgr().GetWorkParPath(), m_Dir.Path() + "/WorkPar/absent.txt");
}

TEST_F(ProgramCutTest, SavingTheSourceRebuildsTheProgramWithoutOpeningAFile)
{
    AddCircle(0, 0);
    AddCircle(50, 0);
    m_Ui.QueueFilePath(m_Dir.File("src.mak"));
    // The queued path answers the save dialog. The rebuild keeps both circles, finds the second
    // mark at x 50 and leaves nothing to undo.
    Mgr().SaveSrcMakFile();
    EXPECT_EQ(Drawing().GetCount(), 2);
    Dbxy m1;
    Dbxy m2;
    ASSERT_TRUE(g_pObjComponentMgr->GetMarkPt(m1, m2));
    EXPECT_NEAR(m2.x, 50, 0.01);
    EXPECT_TRUE(std::filesystem::exists(m_Dir.File("src.mak")));
    EXPECT_FALSE(g_CommandStack.CanUndo());
}

// An open that reads no file, refused or cancelled, changes nothing: the drawing and whether it counts as
// changed, the placed workpieces and the measured marks stay as they were. A refused file is told by its reason
// alone.
TEST_F(ProgramCutTest, AnOpenThatReadsNoFileChangesNothing)
{
    AddCircle(0, 0);
    GetObjContainer().AddNewObj(new CObjPline);
    Mgr().RebuildProgram(true, false);  // one circle: the drawing has no locating marks
    // Snapshot of the object pointers, compared after each failed open to show the drawing was not
    // replaced.
    const std::vector<Sptr<CObjBase>> objs = Drawing().GetObjVec();
    CProduct& product = g_pProductMgr->GetProduct(0);
    product.SetRealMarkPt(Dbxy(1, 1), CCorrectionPar());
    // A minimal DXF with an ENTITIES section but no subclass markers, which is how the older R12
    // layout looks.
    const std::string r12 = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1.0\n0\nENDSEC\n";
    const struct {
        const char* name;
        bool bDxf;
        const char* text;  // null: no file
        std::string reason;  // empty: the dialog is cancelled
    } cases[] = {
        {"R12 dxf", true, r12.c_str(),
         "DXF 文件没有子类标记(R12 或更早的格式), 未读取; 请另存为 R2000 或更新的 DXF 格式: "},
        {"empty dxf", true, "", "DXF 文件没有图形段(ENTITIES), 未读取: "},
        {"garbage dxf", true, "garbage", "DXF 文件没有图形段(ENTITIES), 未读取: "},
        {"garbage mak", false, "garbage", "文件读取失败: 文件不完整 "},
        {"missing mak", false, nullptr, "文件读取失败: "},
        {"cancelled dxf", true, nullptr, ""},
        {"cancelled mak", false, nullptr, ""},
    };
    // Each case runs once with the drawing marked as changed and once at a save point, showing
    // that a failed open keeps either state.
    for (const bool bChanged : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bChanged ? ", changed" : ", unchanged"));
            if (bChanged)
                g_CommandStack.MarkChanged();
            else
                g_CommandStack.SetSavePoint();
            const std::string path = m_Dir.File(c.bDxf ? "in.dxf" : "in.mak");
            std::filesystem::remove(path);
            if (c.text)
                std::ofstream(path, std::ios::binary) << c.text;
            m_Ui.Clear();
            // An empty path answers the file dialog as cancelled; the missing .mak still gets a
            // path, so that its read fails instead.
            m_Ui.QueueFilePath(c.reason.empty() && !c.text ? "" : path);
            EXPECT_FALSE(Mgr().RebuildProgram(c.bDxf, true));
            EXPECT_EQ(Drawing().GetObjVec(), objs);
            EXPECT_EQ(g_CommandStack.IsChangedSinceSave(), bChanged);
            EXPECT_EQ(g_pObjComponentMgr->GetComponentVec().size(), 2u);
            for (const Sptr<CObjBase>& obj : objs)
                EXPECT_TRUE(obj->IsLocked());
            EXPECT_TRUE(product.HasRealMarkPt1());
            const std::vector<std::string> told =
                c.reason.empty() ? std::vector<std::string>() : std::vector<std::string>{c.reason + path};
            EXPECT_EQ(m_Ui.Messages(), told);
        }
    }
}

TEST_F(ProgramCutTest, MovingTheDrawingClearsEveryMeasurement)
{
    AddCircle(0, 0);
    AddCircle(100, 0);
    // Two circles, 100 apart, become the locating marks, and both are measured so the product
    // counts as located.
    Mgr().RebuildProgram(true, false);
    CProduct& product = g_pProductMgr->GetProduct(0);
    product.SetTheoryMarkPt(Dbxy(0, 0), Dbxy(100, 0));
    product.SetRealMarkPt(Dbxy(1, 1), CCorrectionPar());
    product.SetRealMarkPt(Dbxy(101, 1), CCorrectionPar());
    ASSERT_TRUE(product.IsLocated(true, false));
    // The box centre moves from x 50 to 200, a shift of 150, so the first mark goes from 0 to 150.
    // Both measured marks are dropped.
    Mgr().MoveObjData(Dbxy(200, 100));
    EXPECT_FALSE(product.IsLocated(true, false));
    EXPECT_TRUE(m_Log.HasLine("CProgramCutMgr::MoveObjData"));
    EXPECT_NEAR(Centre().x, 200, 1e-9);
    EXPECT_TRUE(Drawing().GetObjVec()[0]->IsLocked());
    Dbxy m1;
    Dbxy m2;
    ASSERT_TRUE(g_pObjComponentMgr->GetMarkPt(m1, m2));
    EXPECT_NEAR(m1.x, 150, 0.01);
}

TEST_F(ProgramCutTest, CollectingForProductOneNeedsAProduct)
{
    AddCircle(0, 0);
    const Dbxy before = Centre();
    // With zero products there is no product one, and collecting leaves the drawing where it was.
    g_pProductMgr->CreateProducts(0);
    Mgr().CollectProductWorkData();
    EXPECT_DOUBLE_EQ(Centre().x, before.x) << "no product: the drawing stays";
    g_pProductMgr->CreateProducts(1);
    g_pProductMgr->GetProduct(0).SetBasePt(Dbxy(30, 0));
    // With one product whose base point is (30, 0), collecting centres the drawing's box on x 30.
    Mgr().CollectProductWorkData();
    EXPECT_NEAR(Centre().x, 30, 1e-9);
}

// A product cut through the marking flow in the log's debug mode (every command only waits), so the flow runs
// its whole command list on the runner thread without a machine: one mark area over one circle, the platform
// not used.
class CutProductTest : public ProgramCutTest {
protected:
    // Debug mode with a zero command delay makes each flow command return at once. The 30 by 30
    // area at the origin holds the one circle, the device counts as initialised and the global
    // platform pointer is swapped for the fixture's own.
    void SetUp() override
    {
        ProgramCutTest::SetUp();
        m_bSavedDebug = g_pLogMgr->m_bDebug.load();
        m_SavedDelay = g_pLogMgr->m_DebugCmdDelay;
        g_pLogMgr->m_bDebug = true;
        g_pLogMgr->m_DebugCmdDelay = 0;
        g_pMarkAreaMgr->ClearAllArea();
        g_pMarkAreaMgr->AddArea(CMarkArea(Dbxy(0, 0), DbSize(30, 30)));
        AddCircle(0, 0);
        g_pWorkRecordMgr->m_RecordFilePath = m_Dir.File("rec");
        std::filesystem::create_directories(m_Dir.File("rec"));
        GetDeviceState()->SetInited(true);
        m_pSavedPlatform = g_pPlatformXY;
        m_Platform.m_bUsed = false;  // the platform stands: the areas are marked where they are
        g_pPlatformXY = &m_Platform;
    }
    // Undoes SetUp in reverse: the platform pointer first, then the device state, areas and debug
    // settings, and the base fixture last.
    void TearDown() override
    {
        g_pPlatformXY = m_pSavedPlatform;
        GetDeviceState()->SetInited(false);
        g_pMarkAreaMgr->ClearAllArea();
        g_pLogMgr->m_bDebug = m_bSavedDebug;
        g_pLogMgr->m_DebugCmdDelay = m_SavedDelay;
        ProgramCutTest::TearDown();
    }
    // Counts the lines of every file in the record folder, one line per recorded piece.
    size_t RecordLines() const
    {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_Dir.File("rec"))) {
            std::ifstream in(entry.path(), std::ios::binary);
            for (std::string line; std::getline(in, line);)
                ++n;
        }
        return n;
    }
    CProduct& Product() { return g_pProductMgr->GetProduct(0); }

    bool m_bSavedDebug = false;
    int m_SavedDelay = 0;
    // Built with null collaborators; SetUp sets it as unused before installing it.
    CPlatformXY m_Platform{nullptr, nullptr};
    CPlatformXY* m_pSavedPlatform = nullptr;
};

TEST_F(CutProductTest, ALocatedProductIsCutRecordedAndItsMarksCleared)
{
    Product().SetRealMarkPt(Dbxy(1, 1), CCorrectionPar());  // no locating marks drawn: the option decides
    ASSERT_TRUE(g_pCommonFlowMgr->IsNoMarkCanWork());
    Drawing().GetObjVec()[0]->SetSelected(true);  // the line cuts the selected workpieces
    // A cut that succeeds shows the multi-area mark in the log, writes one record line, clears the
    // measured first mark and sets the last-time text.
    EXPECT_TRUE(Mgr().CutProduct(&Product(), true));
    EXPECT_TRUE(m_Log.Mentions("MultipleAreaMark"));
    EXPECT_EQ(RecordLines(), 1u);
    EXPECT_FALSE(Product().HasRealMarkPt1());
    EXPECT_EQ(g_WorkTime.GetLastTimeText().rfind("上次时间:", 0), 0u);
}

TEST_F(CutProductTest, AProductNotLocatedIsRefusedWithTheMessage)
{
    AddCircle(100, 0);
    Mgr().RebuildProgram(true, false);  // two circles: the locating marks
    Product().SetTheoryMarkPt(Dbxy(0, 0), Dbxy(100, 0));
    Product().SetRealMarkPt(Dbxy(1, 1), CCorrectionPar());  // only the first mark measured
    // Only one of two marks is measured, so the cut is refused before the flow: no mark log, no
    // record, and the measured mark is kept.
    EXPECT_FALSE(Mgr().CutProduct(&Product(), true));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"请先进行定位操作"});
    EXPECT_FALSE(m_Log.Mentions("MultipleAreaMark"));
    EXPECT_TRUE(Product().HasRealMarkPt1());
    EXPECT_EQ(RecordLines(), 0u);
}

// The day's record cannot be written (its folder gone, the file's place taken by a folder): the piece was cut and
// counts, and the operator is told which file lacks which piece's line.
TEST_F(CutProductTest, ARecordThatCannotBeWrittenIsShownWithItsFileAndThePiece)
{
    // The first case removes the record folder; the second puts a folder where the day's record
    // file would go.
    const struct {
        const char* name;
        const char* madeInRec;  // empty: the folder is gone
    } cases[] = {{"folder gone", ""}, {"file cannot be written", "2024_05_09.rcd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_Dir.File("rec"));
        if (*c.madeInRec)
            std::filesystem::create_directories(m_Dir.File("rec/") + c.madeInRec);
        // Fixing the local day fixes the record file's name, so the expected message can name it.
        m_Clock.SetLocalTime(LocalAt(2024, 5, 9, 8, 0, 0));
        Product().SetRealMarkPt(Dbxy(1, 1), CCorrectionPar());
        Drawing().GetObjVec()[0]->SetSelected(true);
        m_Ui.Clear();
        EXPECT_TRUE(Mgr().CutProduct(&Product(), true));
        // The cut still succeeds, and one message names the file that failed and the record text
        // of the unrecorded piece.
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"加工记录写入失败: " + m_Dir.File("rec/2024_05_09.rcd") +
                                                           "\n本片未记录: " + g_pWorkRecordMgr->GetRecordText()});
    }
}

// A flow that does not run (another run holds the machine) writes no record and keeps the measured marks.
TEST_F(CutProductTest, AFailedFlowWritesNoRecordAndKeepsTheMarks)
{
    Product().SetRealMarkPt(Dbxy(1, 1), CCorrectionPar());
    // State 1 holds the machine, so the flow does not run and the call returns false.
    GetDeviceState()->SetState(1);
    EXPECT_FALSE(Mgr().CutProduct(&Product(), false));
    GetDeviceState()->SetState(0);
    EXPECT_EQ(RecordLines(), 0u);
    EXPECT_TRUE(Product().HasRealMarkPt1());
}

// The mark areas' second list holds only the special workpieces, with the special-object passes.
TEST_F(ProgramCutTest, CollectionFollowsTheFlowsPassesAndSecondListSwitch)
{
    AddCircle(0, 0);
    Mgr().RebuildProgram(true, false);
    const CCutPar saved = g_pCommonFlowMgr->GetCutPar();
    CCutPar par = saved;
    // Three ordinary passes and two special ones, read back by the collection through the flows'
    // collect parameters.
    par.m_CutCnt = 3;
    par.m_SpecialCutCnt = 2;
    ASSERT_TRUE(g_pCommonFlowMgr->SetCutPar(par));
    PolylineList list;
    // The largest budget puts no cap on the points collected.
    size_t ptBudget = SIZE_MAX;
    g_pObjComponentMgr->CollectWorkData(DbRect(-10, 10, 10, -10), list, false, GetFlowsCollectPar(), ptBudget);
    EXPECT_EQ(list.size(), 3u);
    // Clears the circle's collected state so the next collection takes it again.
    g_pObjComponentMgr->ResetObjCollectState(false);
    g_pCommonFlowMgr->SetSpecialMode(true);
    list.clear();
    g_pObjComponentMgr->CollectWorkData(DbRect(-10, 10, 10, -10), list, false, GetFlowsCollectPar(), ptBudget);
    EXPECT_TRUE(list.empty()) << "the circle is no special workpiece";
    // Pen 1 makes the circle a special workpiece, so it is collected with the two special passes.
    Drawing().GetObjVec()[0]->SetPenIdx(1);
    g_pObjComponentMgr->CollectWorkData(DbRect(-10, 10, 10, -10), list, false, GetFlowsCollectPar(), ptBudget);
    EXPECT_EQ(list.size(), 2u);
    g_pCommonFlowMgr->SetSpecialMode(false);
    // Special mode is switched off and the saved cut parameters are restored, since both live in
    // the global flow manager.
    g_pCommonFlowMgr->SetCutPar(saved);
}

}  // namespace

