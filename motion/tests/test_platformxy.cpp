/*
 * Tests the XY platform: point-to-point moves, the safe box, direction moves and hand jogs, homing
 * and command lines, the product point, pulse arithmetic, stored blocks, the report, the overlay
 * and the device state texts. The fixture starts the simulated motion card, enables the platform,
 * sets a box of 100 on each side and marks the device initialised. Moves run on the card, and
 * Settled advances the test clock far enough for them to finish before reading the position. Hand
 * jogs and command lines go through runners that tests replace with recorders, so they see what
 * would run without running it. Refusals reach the test as thrown text or UI messages, and the
 * card's trace shows what was sent.
 */
#include "core/exceptionmsg.h"
#include "core/taggedvalue.h"
#include "core/tests/exceptiontext.h"
#include "motion/platformxyaccess.h"
#include "motion/tests/motionfixture.h"
#include "objects/globaldrawmgr.h"
#include "objects/taggedfile.h"
#include "core/drawcontext.h"
#include "motion/camera.h"

#include <cmath>
#include <sstream>

namespace {

class CPlatformTest : public CMotionTest {
protected:
    void SetUp() override
    {
        CMotionTest::SetUp();
        StartCard();
        m_Platform->m_bUsed = true;
        m_Platform->m_MaxDisL = m_Platform->m_MaxDisR = m_Platform->m_MaxDisU = m_Platform->m_MaxDisD = 100;
        g_DeviceState.SetInited(true);
    }
    Dbxy Settled()
    {
        // A minute on the test clock outlasts any move here. value() assumes that the position
        // read succeeds.
        GetClock().SleepMs(60000);
        return m_Platform->GetCurPos().value();
    }
    // The jogs run through an installed runner that records them.
    std::vector<CMotorJog> RecordJogs()
    {
        // Installs a runner that only records each jog; the vector returned is empty.
        m_Services.m_Jog = [this](const CMotorJog& jog) { m_Jogs.push_back(jog); };
        return {};
    }
    std::vector<CMotorJog> m_Jogs;
};

TEST_F(CPlatformTest, PointToPointMovesTheSecondPointOntoTheFirst)
{
    const struct {
        Dbxy m_A, m_B, m_At;
    } cases[] = {{{0, 0}, {10, 5}, {10, -5}}, {{3, 4}, {10, 5}, {7, -1}}, {{0, 0}, {0, 0}, {0, 0}}};
    for (const auto& c : cases) {
        m_Card->ResetAllAsixCoord();
        EXPECT_TRUE(m_Platform->MovePtToPt(0, c.m_A, c.m_B, 1));
        Dbxy at = Settled();
        EXPECT_NEAR(at.x, c.m_At.x, 1e-9);
        EXPECT_NEAR(at.y, c.m_At.y, 1e-9);
    }
}

// The cameras and the ruler reach the platform through the access: its moves reach the given position.
TEST_F(CPlatformTest, AccessMovesToThePositionAndJogsAndReadsItBack)
{
    CPlatformXYAccess& access = GetPlatformXYAccess();
    m_Card->ResetAllAsixCoord();
    access.MovePtToPt(Dbxy(12.5, -4));
    Dbxy at = Settled();
    EXPECT_NEAR(at.x, 12.5, 1e-9);
    EXPECT_NEAR(at.y, -4, 1e-9);
    // Direction 3 adds 2 to Y, so -4 becomes -2 while X stays at 12.5.
    access.MoveByDir(3, 2, 0);
    Settled();
    at = access.GetCurPos();
    EXPECT_NEAR(at.x, 12.5, 1e-9);
    EXPECT_NEAR(at.y, -2, 1e-9);
    g_pPlatformXY = nullptr;
    // Without a platform the access reports NaN and a move must still return. The pointer is
    // restored afterwards for the fixture's teardown.
    EXPECT_TRUE(std::isnan(access.GetCurPos().x)) << "no platform: no position the camera could convert with";
    access.MovePtToPt(Dbxy(1, 1));
    g_pPlatformXY = m_Platform.get();
}

TEST_F(CPlatformTest, RealCoordinatesTurnBothPoints)
{
    m_Platform->m_bMoveToRealCoord = true;
    m_Platform->m_XY_Angle = 90;
    EXPECT_TRUE(m_Platform->MovePtToPt(0, {0, 0}, {10, 0}, 1));  // (10, 0) turns to (0, 10)
    // After the turn the Y flip of point-to-point moves applies, so the platform ends at (0, -10).
    Dbxy at = Settled();
    EXPECT_NEAR(at.x, 0, 1e-9);
    EXPECT_NEAR(at.y, -10, 1e-9);
}

TEST_F(CPlatformTest, SafeBoxGuardsPointToPointMoves)
{
    m_Platform->m_MaxDisL = m_Platform->m_MaxDisR = m_Platform->m_MaxDisU = m_Platform->m_MaxDisD = 0;
    AcmSim_ClearTrace();
    // With a zero box any non-zero move throws before the card gets a command, while a zero-length
    // move stays inside.
    EXPECT_EQ(ThrownText([&] { m_Platform->MovePtToPt(0, {0, 0}, {1, 0}, 1); }), "电机不能移动到安全范围外!");
    EXPECT_EQ(ThrownText([&] { m_Platform->MovePtToPt(0, {0, 0}, {0, 0}, 1); }), "");
    EXPECT_TRUE(TraceOf("Acm_AxMoveAbs").empty());
    // With the box switched off the move passes. With the platform unused, MovePtToPt returns true
    // and the card sees nothing.
    m_Platform->m_bUseMoveRange = false;
    EXPECT_EQ(ThrownText([&] { m_Platform->MovePtToPt(0, {0, 0}, {1, 0}, 1); }), "");
    m_Platform->m_bUsed = false;
    AcmSim_ClearTrace();
    EXPECT_TRUE(m_Platform->MovePtToPt(0, {0, 0}, {5, 5}, 1));
    EXPECT_TRUE(Trace().empty());
}

TEST_F(CPlatformTest, RefusedCardMoveIsAnError)
{
    // An error code from the card's absolute move becomes the move-failure text, and the target is
    // logged.
    AcmSim_SetError("Acm_AxMoveAbs", 0x77);
    EXPECT_EQ(ThrownText([&] { m_Platform->MoveToPoint({0, 0}, {1, 1}); }), "电机移动失败!");
    EXPECT_TRUE(m_Log.HasLine("[MovePt.x] = 0.000000"));
}

TEST_F(CPlatformTest, MoveByDirAddsToTheCardPositionInsideTheBox)
{
    // With distance 3, direction 1 gives +X, 2 gives -X, 3 gives +Y and 4 gives -Y, each from
    // where the last ended. Direction 5 moves nothing.
    const struct {
        int m_Dir;
        Dbxy m_At;
    } cases[] = {{1, {3, 0}}, {2, {0, 0}}, {3, {0, 3}}, {4, {0, 0}}, {5, {0, 0}}};
    for (const auto& c : cases) {
        EXPECT_TRUE(m_Platform->MoveByDir(3, c.m_Dir, false));
        Dbxy at = Settled();
        EXPECT_NEAR(at.x, c.m_At.x, 1e-9) << c.m_Dir;
        EXPECT_NEAR(at.y, c.m_At.y, 1e-9) << c.m_Dir;
    }
    // A move of 101 from the origin leaves the box of 100.
    EXPECT_EQ(ThrownText([&] { m_Platform->MoveByDir(101, 1, false); }), "电机不能移动到安全范围外!");
}

TEST_F(CPlatformTest, HandJogRefusals)
{
    RecordJogs();
    m_Platform->m_UserMaxMoveDis = 5;
    // Level 2 is held to m_UserMaxMoveDis in both signs. Level 3 needs the initialised device and
    // the maximum of 10 in both signs, and must stay inside the box, whose right side is cut to 4
    // so a step of 5 is outside. Each refusal shows one message and runs no jog.
    const struct {
        const char* m_Name;
        int m_Level;
        bool m_bInited;
        double m_D;
        int m_Dir;
        const char* m_Msg;
    } cases[] = {
        {"operator over his limit", 2, true, 6, 1, "一次只能移动5.000"},
        {"operator negative over his limit", 2, true, -6, 1, "一次只能移动5.000"},
        {"not initialised", 3, false, 1, 1, "设备未初始化!"},
        {"over the maximum", 3, true, 10.5, 3, "每次最多只能移动10.000000 (mm)"},
        {"negative over the maximum", 3, true, -20, 3, "每次最多只能移动10.000000 (mm)"},
        {"out of the box", 3, true, 5, 1, "电机不能移动到安全范围外!"},
    };
    m_Platform->m_MaxDisR = 4;
    for (const auto& c : cases) {
        m_Ui.Clear();
        g_pAuthorityMgr->SetCurLevel(c.m_Level);
        g_DeviceState.SetInited(c.m_bInited);
        m_Platform->ManualMove(true, c.m_D, c.m_Dir);
        EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{c.m_Msg})) << c.m_Name;
    }
    EXPECT_TRUE(m_Jogs.empty());
    m_Ui.Clear();
    // While auto run is on, a hand move is dropped with no message.
    m_Services.m_bAutoRun = true;
    m_Platform->ManualMove(true, 1, 1);
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_TRUE(m_Jogs.empty());
}

TEST_F(CPlatformTest, HandJogMovesOneMotorOfTheCurrentXAxisOrY)
{
    RecordJogs();
    // The current group chooses the X motor: group 0 moves X and group 1 moves X2, while Y is the
    // same in both. Directions 2 and 4 negate the step. Every jog uses speed index 1 and names all
    // three motors for the speed.
    const struct {
        int m_Dir;
        int m_GpIdx;
        CMotor* m_pMotor;
        double m_Dis;
    } cases[] = {{1, 0, m_X.get(), 3}, {2, 0, m_X.get(), -3}, {2, 1, m_X2.get(), -3}, {3, 0, m_Y.get(), 3},
                 {4, 1, m_Y.get(), -3}};
    for (const auto& c : cases) {
        m_Jogs.clear();
        m_Card->SetCurGpIdx(c.m_GpIdx);
        m_Platform->ManualMove(true, 3, c.m_Dir);
        ASSERT_EQ(m_Jogs.size(), 1u);
        EXPECT_EQ(m_Jogs[0].m_pMotor, c.m_pMotor);
        EXPECT_EQ(m_Jogs[0].m_Dis, c.m_Dis);
        EXPECT_EQ(m_Jogs[0].m_SpeedIdx, 1);
        EXPECT_EQ(m_Jogs[0].m_SpeedMotors, (std::vector<CMotor*>{m_X.get(), m_X2.get(), m_Y.get()}));
    }
    // The jog leaves the machine's initialised flag alone.
    g_DeviceState.SetInited(false);
    // With the init requirement off, the jog runs on an uninitialised device and must not mark it
    // initialised.
    m_Platform->m_MoveNeedDeviceIni = false;
    m_Platform->ManualMove(true, 3, 1);
    EXPECT_FALSE(g_DeviceState.IsInited());
}

TEST_F(CPlatformTest, DefaultJogRunsOnTheCardAndWaitsForStandstill)
{
    m_Card->SetCurGpIdx(0);
    m_Platform->ManualMove(true, -3, 2);  // a step of -3 in -X moves +3
    EXPECT_NEAR(m_Platform->GetCurPos().value().x, 3, 1e-9);
    EXPECT_NEAR(m_X->GetCurCoord(), 3, 1e-9);
    // Direction 4 with a step of 2 ends at Y -2.
    m_Platform->ManualMove(true, 2, 4);
    EXPECT_NEAR(m_Platform->GetCurPos().value().y, -2, 1e-9);
}

TEST_F(CPlatformTest, JogThatNeverStopsIsStoppedAndShown)
{
    // The state read fails, so the axis never reports standstill. The jog is stopped once with a
    // decelerating stop, and the X failure is shown.
    AcmSim_SetError("Acm_AxGetState", 0x3);
    m_Platform->ManualMove(true, 3, 1);
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"X电机移动失败!"}));
    EXPECT_EQ(TraceOf("Acm_AxStopDec").size(), 1u);
}

TEST_F(CPlatformTest, InitPlatformRunsTheHomingLines)
{
    std::vector<std::string> lines;
    m_Services.m_CmdLines = [&](const std::vector<std::string>& l, bool) { lines = l; };
    // With X homing off, only Y is sent to its machine origin and offset, followed by the
    // parameter reset line.
    m_Platform->m_InitMotorX = false;
    m_Platform->InitPlatform(false);
    EXPECT_EQ(lines, (std::vector<std::string>{"CmdName[CMD_MOTOR_TO_MACHINE_ORIGIN] Par1[Y]",
                                               "CmdName[CMD_MOTOR_TO_OFFSET_POS] Par1[Y]",
                                               "CmdName[CMD_DEVICE_PAR_RESET]"}));
    lines.clear();
    m_Platform->InitPlatform(true);  // unscripted question: Cancel
    EXPECT_TRUE(lines.empty());
    m_Ui.QueueAnswer(true);
    m_Platform->m_InitMotorX = true;
    m_Platform->InitPlatform(true);
    // Once confirmed with X homing on, two more lines for X make five.
    EXPECT_EQ(lines.size(), 5u);
    EXPECT_EQ(m_Ui.Questions().back(), "初始化平台?");
}

TEST_F(CPlatformTest, MovesToFixedPointsNeedAnInitialisedMachine)
{
    std::vector<std::string> lines;
    m_Services.m_CmdLines = [&](const std::vector<std::string>& l, bool) { lines = l; };
    // On an uninitialised device the move is refused with a message and no line runs.
    g_DeviceState.SetInited(false);
    m_Platform->MoveToWorkPt();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"设备未初始化!"}));
    g_DeviceState.SetInited(true);
    m_Platform->MoveToWorkPt();
    EXPECT_EQ(lines, (std::vector<std::string>{"CmdName[CMD_PLATFORM_MOVE] Par1[TO_WORK_PT]"}));
    m_Platform->MoveToOrigin();
    EXPECT_EQ(lines, (std::vector<std::string>{"CmdName[CMD_PLATFORM_MOVE] Par1[TO_ORIGIN]"}));
}

TEST_F(CPlatformTest, DefaultLineRunnerZeroesTheAxesOnly)
{
    ASSERT_TRUE(m_Platform->MovePtToPt(0, {0, 0}, {4, 0}, 1));
    Settled();
    g_DeviceState.SetInited(false);
    // The default runner handles the parameter reset line: it zeroes the axes (here X, from 4 to
    // 0) and marks the device initialised.
    RunCmdLines({kCmdDeviceParReset});
    EXPECT_TRUE(g_DeviceState.IsInited());
    EXPECT_NEAR(m_Platform->GetCurPos().value().x, 0, 1e-9);
    RunCmdLines({CmdMotorToMachineOrigin("X")});
    // The default runner logs the X homing line as an error, and the state stays at 0.
    EXPECT_TRUE(m_Log.HasLine("[Error]no work command for the line: CmdName[CMD_MOTOR_TO_MACHINE_ORIGIN] Par1[X]"));
    EXPECT_EQ(g_DeviceState.GetState(), 0);
    g_DeviceState.SetState(1);
    g_DeviceState.SetInited(false);
    // While the state is 1, the reset does not mark the device initialised.
    RunCmdLines({kCmdDeviceParReset});
    EXPECT_FALSE(g_DeviceState.IsInited());
}

TEST_F(CPlatformTest, ProductPointTakesTheLivePosition)
{
    ASSERT_TRUE(m_Platform->MovePtToPt(0, {0, 0}, {4, -2}, 1));
    Settled();
    // The move from (0, 0) to (4, -2) leaves the platform at (4, 2). The first, unanswered
    // question leaves the product point at (0, 0); the confirmed one takes (4, 2).
    m_Platform->SetCurPosAsProductPt();  // Cancel
    EXPECT_EQ(m_Platform->GetProductPoint(), Dbxy(0, 0));
    m_Ui.QueueAnswer(true);
    m_Platform->SetCurPosAsProductPt();
    EXPECT_EQ(m_Platform->GetProductPoint(), Dbxy(4, 2));
    EXPECT_TRUE(m_Platform->IsAtProductPoint());
}

// Jogs move the axes without passing through the stored position: the readers of the platform's place
// take where it stands.
TEST_F(CPlatformTest, AfterAJogThePlatformKnowsWhereItStands)
{
    m_Platform->m_ProductPoint_x = 3;
    m_Platform->ManualMove(true, 3, 1);
    ASSERT_NEAR(m_Platform->GetCurPos().value().x, 3, 1e-9);
    EXPECT_TRUE(m_Platform->IsAtProductPoint());
    double px = 0, py = 0;
    // Pulses are counted from the jogged position 3, so the 0.01 step to 3.01 gives 2.0 pulses in
    // X and none in Y.
    m_Platform->CalcPulseMove({0, 0}, {3.01, 0}, px, py, false);
    EXPECT_NEAR(px, 2.0, 1e-9);
    EXPECT_NEAR(py, 0.0, 1e-9);
}

// A failed position read is no position: no move, an error line, the caller's failure.
TEST_F(CPlatformTest, AFailedPositionReadMovesNothing)
{
    ASSERT_TRUE(m_Platform->MovePtToPt(0, {0, 0}, {40, 0}, 1));
    Settled();
    // From here every command position read fails with code 5.
    AcmSim_SetError("Acm_AxGetCmdPosition", 0x5);
    AcmSim_ClearTrace();
    EXPECT_FALSE(m_Card->GetAsixCoord(m_X.get()));
    EXPECT_FALSE(m_Platform->GetCurPos());
    EXPECT_TRUE(m_Log.HasLine("[Error]Get Command Position Failed With Error Code: 5"));
    // Both moves need the current position, so each throws the move-failure text instead of
    // moving.
    EXPECT_EQ(ThrownText([&] { m_Platform->MoveByDir(3, 1, false); }), "电机移动失败!");
    EXPECT_EQ(ThrownText([&] { m_Platform->MovePtToPt(0, {0, 0}, {41, 0}, 1); }), "电机移动失败!");
    m_Platform->ManualMove(true, 3, 1);  // the safe box cannot be checked
    m_Platform->m_bUseMoveRange = false;
    m_Platform->ManualMove(true, 3, 1);  // the jog cannot start from where the axis stands
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"电机移动失败!", "X电机移动失败!"}));
    m_Card->SetCurGpIdx(1);  // nothing read, nothing written back
    EXPECT_TRUE(TraceOf("Acm_AxMoveAbs").empty());
    EXPECT_TRUE(TraceOf("Acm_AxSetCmdPosition").empty());

    // The camera's conversion reads the same position.
    class CPlainCamera : public CCamera {};
    CPlainCamera camera;
    camera.m_bCatch = false;
    camera.m_Size = {6.4, 4.8};
    camera.SetPlatform(&GetPlatformXYAccess());
    Dbxy pt(7, 7);
    EXPECT_EQ(ThrownText([&] { camera.CatchMarkPt(pt); }), "定位抓取失败");
    EXPECT_EQ(pt, Dbxy(7, 7));

    // Once reads succeed again the axis is still at 40, so none of the calls above moved it.
    AcmSim_SetError("Acm_AxGetCmdPosition", 0);
    m_Card->SetCurGpIdx(0);
    EXPECT_NEAR(Settled().x, 40, 1e-9);
}

TEST_F(CPlatformTest, BlockIsTwoSpeedsAndAShortOneIsSkipped)
{
    std::vector<TaggedValue> values;
    // The platform's module block, written out as bytes, must match the golden bytes exactly.
    WriteModuleBlock(m_Platform.get(), values);
    std::vector<uint8_t> bytes;
    for (const TaggedValue& v : values)
        v.Write(bytes);
    const std::vector<uint8_t> golden = {
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
        0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x44, 0x40, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x44, 0x40, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytes, golden);

    std::vector<TaggedValue> stored = {TaggedValue(3, 6), TaggedValue(0, 12.5), TaggedValue(0, 7.0)};
    // A block of two values sets the work speed, then the move speed.
    TaggedValueBlock block(&stored, 0, 2);
    m_Platform->LoadFromDocument(block);
    EXPECT_EQ(m_Platform->m_WorkSpeed, 12.5);
    EXPECT_EQ(m_Platform->m_MoveSpeed, 7.0);
    // A block with too few values changes nothing and logs one error.
    TaggedValueBlock shortBlock(&stored, 0, 1);
    m_Platform->LoadFromDocument(shortBlock);
    EXPECT_EQ(m_Platform->m_MoveSpeed, 7.0);
    EXPECT_TRUE(m_Log.HasLine("[Error]CPlatformXY: short platform block skipped"));
}

TEST_F(CPlatformTest, ReportShowsTheProductPoint)
{
    // The report shows only the product point, each line with its label and member name and ending
    // in CR LF.
    m_Platform->m_ProductPoint_x = 1.5;
    std::ostringstream os;
    m_Platform->WriteSettingsReport(os);
    EXPECT_EQ(os.str(), "[模块] [CPlatformXY]------------------------------------------------\r\n"
                        "[取料点X][m_ProductPoint.x] = 1.5\r\n[取料点Y][m_ProductPoint.y] = 0\r\n");
}

TEST_F(CPlatformTest, OperationsNoFlowCalls)
{
    m_Platform->m_MaxManualMoveDis = 5;
    // Manual adjustments add up and the sum is held to m_MaxManualMoveDis. Steps of 3 then 4 in
    // direction 1 give 7, held at 5; 2 in direction 4 gives -2; direction 9 changes nothing.
    m_Platform->AdjustManual(3, 1);
    m_Platform->AdjustManual(4, 1);
    m_Platform->AdjustManual(2, 4);
    m_Platform->AdjustManual(2, 9);
    EXPECT_EQ(m_Platform->GetManualAdjust(), Dbxy(5, -2));
    m_Platform->ClearManualAdjust();
    EXPECT_EQ(m_Platform->GetManualAdjust(), Dbxy(0, 0));

    // From (1, 1) the move to (1.0125, 0.99) gives 2.5 and 2.0 pulses, and the stored position is
    // then (1.01, 0.99).
    m_Platform->SetCurPos({1, 1});
    double px = 0, py = 0;
    m_Platform->CalcPulseMove({0, 0}, {1.0125, 0.99}, px, py, true);
    EXPECT_NEAR(px, 2.5, 1e-9);
    EXPECT_NEAR(py, 2.0, 1e-9);
    EXPECT_NEAR(m_Platform->GetStoredPos().x, 1.01, 1e-9);
    EXPECT_NEAR(m_Platform->GetStoredPos().y, 0.99, 1e-9);
    // A target of 200 lies outside the box of 100, so the call throws.
    EXPECT_EQ(ThrownText([&] { m_Platform->CalcPulseMove({0, 0}, {200, 0}, px, py, false); }),
              "电机不能移动到安全范围外!");
    m_Platform->SetCurPos({1, 1});
    // Starting again from (1, 1), 10 and -20 pulses move the stored position to (1.05, 0.9).
    m_Platform->AddPulsesToPos(10, -20);
    EXPECT_NEAR(m_Platform->GetStoredPos().x, 1.05, 1e-9);
    EXPECT_NEAR(m_Platform->GetStoredPos().y, 0.9, 1e-9);

    m_Platform->SetCurPosOrigin();
    // Setting the work origin switches the card to group 1.
    EXPECT_EQ(m_Card->GetCurGpIdx(), 1);
    EXPECT_TRUE(m_Log.HasLine("[func][SetCurPosOrigin] [设置当前位置为工作原点]"));
}

}  // namespace

namespace {

class CPlatformOverlayTest : public CMotionTest {};

TEST_F(CPlatformOverlayTest, SafeBoxIsDrawnWhenThePlatformPositionIsShown)
{
    ASSERT_NE(g_pGlobalDrawMgr, nullptr);
    // The draw flag is global, so its previous value is saved here and restored at the end.
    bool bPrev = g_pGlobalDrawMgr->m_bShowPlatformPos;
    m_Platform->m_MaxDisL = m_Platform->m_MaxDisR = 10;
    m_Platform->m_MaxDisU = m_Platform->m_MaxDisD = 5;
    CRecordingDC dc;
    g_pGlobalDrawMgr->m_bShowPlatformPos = false;
    m_Platform->DrawOverlay(&dc);
    EXPECT_TRUE(dc.Segments().empty());
    g_pGlobalDrawMgr->m_bShowPlatformPos = true;
    // With the flag on, the box is drawn as four segments.
    m_Platform->DrawOverlay(&dc);
    EXPECT_EQ(dc.Segments().size(), 4u);
    g_pGlobalDrawMgr->m_bShowPlatformPos = bPrev;
}

TEST(DeviceState, TextsAndChecks)
{
    CDeviceState state;
    EXPECT_EQ(state.GetStateText(), "未初始化");
    state.SetInited(true);
    EXPECT_EQ(state.GetStateText(), "待机中");
    state.SetState(1);
    EXPECT_EQ(state.GetStateText(), "工作中");
    state.SetState(7);
    // A state with no text of its own gives an empty string.
    EXPECT_EQ(state.GetStateText(), "");
    CLogCapture log;
    // A working device fails the check when the second argument is false, logging the error, and
    // passes it when true.
    state.SetState(1);
    EXPECT_FALSE(state.CheckState(1, false));
    EXPECT_TRUE(log.HasLine("error : 设备工作中"));
    EXPECT_TRUE(state.CheckState(1, true));
}

}  // namespace
