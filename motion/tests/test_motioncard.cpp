/*
 * Drives the PCI-1245 card class against the simulated motion library and checks the calls it
 * makes through the recorded trace. Each test builds on the shared fixture. Most tests call
 * StartCard, clear the trace, act, and then compare the trace, the log and the simulated machine
 * positions. Time comes from the fixture's virtual clock: SleepMs advances it so moves finish and
 * the card's polling of axis states runs, and the stop-flag, exit and check-delay tests depend on
 * this. The pulse values in the expectations follow from 0.005 mm per pulse, so 1 mm is 200
 * pulses.
 */
#include "core/exceptionmsg.h"
#include "motion/tests/motionfixture.h"

#include <cmath>

namespace {

class CMotionCardTest : public CMotionTest {};

TEST_F(CMotionCardTest, UnusedCardOpensNothing)
{
    // The card is not marked as used, so Init neither opens nor calls the library, and nothing
    // reaches the trace.
    m_Card->Init();
    EXPECT_FALSE(m_Card->IsStarted());
    EXPECT_TRUE(Trace().empty());
}

TEST_F(CMotionCardTest, StartOpensAxesLoadsConfigGroupsAndSwitchesServosOn)
{
    StartCard();
    EXPECT_TRUE(m_Log.HasLine("Fuc---->InitMotionCard 1245L Success"));
    EXPECT_TRUE(m_Log.HasLine("Fuc---->OpenCard 1245L Success"));
    // Axis numbers come from the card settings: X on 1, X2 on 3, Y on 0 and Z on 2. The group
    // holds only X and Y, with X added first. Servos are switched on in axis order 0 to 3.
    EXPECT_EQ(m_X->GetAsixIdx(), 1);
    EXPECT_EQ(m_X2->GetAsixIdx(), 3);
    EXPECT_EQ(m_Y->GetAsixIdx(), 0);
    EXPECT_EQ(m_Z->GetAsixIdx(), 2);
    EXPECT_EQ(TraceOf("Acm_AxOpen").size(), 4u);
    EXPECT_EQ(TraceOf("Acm_GpAddAxis"), (std::vector<std::string>{"Acm_GpAddAxis ax1", "Acm_GpAddAxis ax0"}));
    EXPECT_EQ(TraceOf("Acm_AxSetSvOn"), (std::vector<std::string>{"Acm_AxSetSvOn ax0 1", "Acm_AxSetSvOn ax1 1",
                                                                   "Acm_AxSetSvOn ax2 1", "Acm_AxSetSvOn ax3 1"}));
    // No configuration file in the program folder: logged, the start goes on.
    EXPECT_TRUE(m_Log.HasLine("Load Config Failed With Error Code: 80000008"));
}

TEST_F(CMotionCardTest, ConfigurationFileDescribesTheMachine)
{
    // The file sets axis 0's inputs so that input 2 reads on; the inverted read of the same bit
    // gives 0.
    m_Dir.WriteBytes("Parameter/MotionCard_PCI1245/PCI_1245.cfg",
                     {'A', 'x', 'i', 's', '0', '.', 'I', 'n', 'p', 'u', 't', 's', '=', '4', '\n'});
    StartCard();
    EXPECT_TRUE(m_Log.HasLine("Fuc---->LoadConfigFile 1245 Success"));
    EXPECT_EQ(m_Card->ReadIOState(0, 2, false), 1);
    EXPECT_EQ(m_Card->ReadIOState(0, 2, true), 0);
}

// Each failed start logs an error and leaves the card closed: later operations never reach the library.
TEST_F(CMotionCardTest, FailedStartsLogAnErrorAndLaterCallsFailWithoutTheLibrary)
{
    // Each case breaks one part of the start: the serial port, the device count, the device open,
    // the axis count (0 and 33 are both out of range), the axis open, or a motor axis number that
    // is negative, above 3, or beyond a card with only two axes.
    const struct {
        const char* m_Name;
        std::function<void(MotionCard_PCI1245&)> m_Setup;
        const char* m_Line;
    } cases[] = {
        {"COM 1 missing", [this](MotionCard_PCI1245&) { MapCom1("/dev/dorvi-no-such-port"); },
         "[Error]MotionCard_PCI1245: COM 1 not available, the card is not opened"},
        {"no device", [](MotionCard_PCI1245&) { AcmSim_SetDeviceCount(0); }, "[Error]---->Acm_GetAvailableDevs"},
        {"device open fails", [](MotionCard_PCI1245&) { AcmSim_SetError("Acm_DevOpen", 0x31); },
         "[Error]Open Device Failed With Error Code:31"},
        {"axis count 0", [](MotionCard_PCI1245&) { AcmSim_SetAxisCount(0); },
         "[Error]Device Axes Number Out Of Range: 0"},
        {"axis count 33", [](MotionCard_PCI1245&) { AcmSim_SetAxisCount(33); },
         "[Error]Device Axes Number Out Of Range: 33"},
        {"axis open fails", [](MotionCard_PCI1245&) { AcmSim_SetError("Acm_AxOpen", 0x7); },
         "[Error]Open Axis Failed With Error Code: 7"},
        {"axis number 4", [](MotionCard_PCI1245& c) { c.m_MotorZAsixIdx = 4; }, "[Error]---->invalid Asix Idx"},
        {"axis number -1", [](MotionCard_PCI1245& c) { c.m_MotorXAsixIdx = -1; }, "[Error]---->invalid Asix Idx"},
        {"axis beyond the card", [](MotionCard_PCI1245&) { AcmSim_SetAxisCount(2); }, "[Error]---->invalid Asix Idx"},
    };
    for (const auto& c : cases) {
        // Each pass resets the simulator, puts back the virtual clock and the COM 1 mapping, and
        // builds a new card, so each case meets exactly one fault.
        AcmSim_Reset();
        AcmSim_SetTimeSource([](void*) { return double(GetClock().NowMs()); }, nullptr);
        MapCom1(m_Com1.SlavePath());
        MotionCard_PCI1245 card;
        // The local card is the global one only for this pass. The last line of the loop points
        // the global back at the fixture card before this card is destroyed.
        g_pMotionCard = &card;
        card.m_bUsed = true;
        c.m_Setup(card);
        card.Init();
        EXPECT_FALSE(card.IsStarted()) << c.m_Name;
        EXPECT_TRUE(m_Log.HasLine(c.m_Line)) << c.m_Name;
        // No case gets as far as loading the configuration.
        EXPECT_TRUE(TraceOf("Acm_DevLoadConfig").empty()) << c.m_Name;
        // The trace is cleared here so the final check sees only the calls made by the operations
        // below.
        AcmSim_ClearTrace();
        EXPECT_FALSE(card.MoveAsixTo(m_X.get(), 5)) << c.m_Name;
        EXPECT_FALSE(card.SetMotorSpeed(m_Z.get(), 1)) << c.m_Name;
        EXPECT_FALSE(card.GetAsixCoord(m_Y.get())) << c.m_Name;
        // Homing on a card that did not start throws, where the other operations return false or
        // nothing.
        EXPECT_THROW(card.MotorFindOrigin(m_X.get()), CExceptionMsg) << c.m_Name;
        card.ResetAllAsixErr();
        card.ResetAllAsixCoord();
        card.SetSvOn(true);
        EXPECT_TRUE(Trace().empty()) << c.m_Name;
        g_pMotionCard = m_Card.get();
    }
}

TEST_F(CMotionCardTest, MissingLibraryIsAFailedStart)
{
    SetAdvmotLibraryName("libADVMOT-missing.so");
    m_Card->m_bUsed = true;
    m_Card->Init();
    // The name is restored straight after Init, so whatever the checks find, later code loads the
    // normal library.
    SetAdvmotLibraryName("libADVMOT.so");
    EXPECT_FALSE(m_Card->IsStarted());
    EXPECT_TRUE(m_Log.HasLine("[Error]MotionCard_PCI1245: libADVMOT-missing.so not loaded"));
}

TEST_F(CMotionCardTest, SpeedGroupsGoToTheAxisInPulses)
{
    StartCard();
    AcmSim_ClearTrace();
    // Z's speed group 2 is 50/50/20/50 mm. In pulses, the low velocity 20 / 0.005 = 4000 goes to
    // property 401, 50 / 0.005 = 10000 goes to each of 402 to 404, and 405 is written as 0.
    EXPECT_TRUE(m_Card->SetMotorSpeed(m_Z.get(), 2));
    EXPECT_EQ(Trace(), (std::vector<std::string>{
                           "Acm_SetF64Property ax2 401 4000", "Acm_SetF64Property ax2 402 10000",
                           "Acm_SetF64Property ax2 403 10000", "Acm_SetF64Property ax2 404 10000",
                           "Acm_SetF64Property ax2 405 0"}));

    // X2 takes X's work speed group as kind 2, and Y takes its move speed group as kind 1. Y kind
    // 3 and Z kind 0 come out as 50/50/20/50 mm. GetSpeedGroup divides each mm value by 0.005, for
    // example 200 mm becomes 40000.
    m_Card->m_WorkSpeedMotorX = {100, 200, 10, 80};
    m_Card->m_MoveSpeedMotorY = {1, 2, 3, 4};
    const struct {
        CMotor* m_pMotor;
        int m_Kind;
        MotorSpeedPar m_Mm;
    } cases[] = {
        {m_X2.get(), 2, {100, 200, 10, 80}}, {m_Y.get(), 1, {1, 2, 3, 4}}, {m_Y.get(), 3, {50, 50, 20, 50}},
        {m_Z.get(), 0, {50, 50, 20, 50}},
    };
    for (const auto& c : cases) {
        MotorSpeedPar sp = m_Card->GetSpeedGroup(c.m_pMotor, c.m_Kind);
        EXPECT_DOUBLE_EQ(sp.Acc, c.m_Mm.Acc / 0.005);
        EXPECT_DOUBLE_EQ(sp.Dec, c.m_Mm.Dec / 0.005);
        EXPECT_DOUBLE_EQ(sp.VelLow, c.m_Mm.VelLow / 0.005);
        EXPECT_DOUBLE_EQ(sp.VelHigh, c.m_Mm.VelHigh / 0.005);
    }
    AcmSim_ClearTrace();
    // With every property write failing, SetMotorSpeed stops after the first write, the low
    // velocity, and logs the code in hex.
    AcmSim_SetError("Acm_SetF64Property", 0x55);
    EXPECT_FALSE(m_Card->SetMotorSpeed(m_Z.get(), 1));
    EXPECT_EQ(Trace().size(), 1u);
    EXPECT_TRUE(m_Log.HasLine("Set low velocity failed with error code: 55"));
}

TEST_F(CMotionCardTest, AxisNumbersOutsideTheCardAreRefused)
{
    StartCard();
    AcmSim_ClearTrace();
    // Axis 5 is beyond the four axes. ReadIOState likewise refuses bit 8 and axis 4. None of these
    // checks calls the library.
    m_Y->SetAsixIdx(5);
    EXPECT_FALSE(m_Card->GetAsixCoord(m_Y.get()));
    EXPECT_FALSE(m_Card->MoveAsixTo(m_Y.get(), 1));
    EXPECT_EQ(m_Card->ReadIOState(0, 8, false), -1);
    EXPECT_EQ(m_Card->ReadIOState(4, 0, false), -1);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(CMotionCardTest, NonPositivePulseDistanceIsRefused)
{
    StartCard();
    AcmSim_ClearTrace();
    // Both calls refuse a pulse distance of zero or less before any library call and log the
    // motor's name.
    m_Z->m_OnePulseDis = 0;
    EXPECT_FALSE(m_Card->MoveAsixTo(m_Z.get(), 3));
    EXPECT_FALSE(m_Card->SetMotorSpeed(m_Z.get(), 1));
    EXPECT_TRUE(Trace().empty());
    EXPECT_TRUE(m_Log.HasLine("[Error]电机Z m_OnePulseDis <= 0"));
}

TEST_F(CMotionCardTest, ReversedMotorReadsBackTheCoordinateItMovedTo)
{
    StartCard();
    // Z reversed: 12.5 mm is 2500 pulses, sent as −2500. Reading back negates again and gives
    // 12.5. The 60 s sleep lets the move finish.
    m_Z->m_bReverseDir = true;
    AcmSim_ClearTrace();
    ASSERT_TRUE(m_Z->MoveTo(12.5));
    EXPECT_EQ(TraceOf("Acm_AxMoveAbs"), (std::vector<std::string>{"Acm_AxMoveAbs ax2 -2500"}));
    GetClock().SleepMs(60000);
    EXPECT_NEAR(m_Card->GetAsixCoord(m_Z.get()).value(), 12.5, 1e-9);
    EXPECT_NEAR(AcmSim_GetMachinePosition(2), -2500, 1e-9);

    // With Y reversed as well, SetCoord writes positions that GetPlatformPos reads back unchanged
    // as (3, 4).
    m_Y->m_bReverseDir = true;
    m_Card->SetCoord(3, 4);
    Dbxy pos = m_Card->GetPlatformPos().value();
    EXPECT_NEAR(pos.x, 3, 1e-9);
    EXPECT_NEAR(pos.y, 4, 1e-9);
}

TEST_F(CMotionCardTest, PlatformMoveSkipsAxesWithinFiveMicrons)
{
    StartCard();
    m_Platform->m_bUsed = true;
    // An axis whose target lies 0.005 mm or less from its coordinate is not moved. So (0.005,
    // 0.005) sends nothing; 0.0051 mm on X goes out as 0.0051 / 0.005 = 1.02 pulses on axis 1; and
    // (1, 2) sends 400 pulses to Y on axis 0 before 200 to X.
    const struct {
        Dbxy m_Target;
        std::vector<std::string> m_Moves;
    } cases[] = {
        {{0.005, 0.005}, {}},
        {{0.0051, 0}, {"Acm_AxMoveAbs ax1 1.02"}},
        {{1, 2}, {"Acm_AxMoveAbs ax0 400", "Acm_AxMoveAbs ax1 200"}},
    };
    for (const auto& c : cases) {
        // SetCoord(0, 0) and the long sleep at the end start each case from zero with the axes
        // stopped.
        m_Card->SetCoord(0, 0);
        AcmSim_ClearTrace();
        Dbxy reached;
        EXPECT_TRUE(m_Card->MovePlatformXY(c.m_Target, reached));
        EXPECT_EQ(TraceOf("Acm_AxMoveAbs"), c.m_Moves);
        GetClock().SleepMs(60000);
    }
}

TEST_F(CMotionCardTest, CurrentXAxisAndPlatformPositionUseItsPulseDistance)
{
    StartCard();
    // X2 has 0.01 mm per pulse, so 10 mm is 1000 pulses. After SetCurGpIdx(1) the platform's x is
    // read from X2 and stored in the platform. SetCoord(5, 0) changes only the coordinate: the
    // machine stays at 1000 pulses while X2 reads 5 mm.
    m_X2->m_OnePulseDis = 0.01;
    ASSERT_TRUE(m_Card->MoveAsixTo(m_X2.get(), 10));  // 1000 pulses
    GetClock().SleepMs(60000);
    m_Card->SetCurGpIdx(1);
    EXPECT_NEAR(m_Card->GetPlatformPos().value().x, 10.0, 1e-9);
    EXPECT_NEAR(m_Platform->GetStoredPos().x, 10.0, 1e-9);
    EXPECT_TRUE(m_Log.HasLine("SetCurGpIdx [index] = [1]"));
    m_Card->SetCoord(5, 0);
    EXPECT_NEAR(AcmSim_GetMachinePosition(3), 1000, 1e-9);
    EXPECT_NEAR(m_Card->GetAsixCoord(m_X2.get()).value(), 5.0, 1e-9);
}

TEST_F(CMotionCardTest, UnloaderInput)
{
    StartCard();
    // On this machine, axis 1's input bit 1 reads on and bit 0 reads off, as the cases below show.
    CAcmSimAxisMachine m{200000, -200000, 0, 0x02};
    AcmSim_SetMachine(1, &m);
    // None fitted: safe, said once.
    EXPECT_TRUE(m_Card->IsUnloaderSafe());
    EXPECT_TRUE(m_Card->IsUnloaderSafe());
    int said = 0;
    for (const std::string& line : m_Log.Lines())
        said += line.find("下料机保护信号") != std::string::npos;
    EXPECT_EQ(said, 1);
    // An input that is on means unsafe unless the port is inverted. Axis 5, bit 9 and axis −1
    // cannot be read, so they count as unsafe.
    const struct {
        AsixDiPort m_Port;
        bool m_bSafe;
    } cases[] = {
        {{1, 1, false}, false}, {{1, 1, true}, true}, {{1, 0, false}, true}, {{1, 0, true}, false},
        // A configured input that cannot be read is unsafe.
        {{5, 0, false}, false}, {{1, 9, false}, false}, {{-1, 0, false}, false},
    };
    for (const auto& c : cases) {
        m_Card->m_UnloaderPort = c.m_Port;
        EXPECT_EQ(m_Card->IsUnloaderSafe(), c.m_bSafe) << c.m_Port.m_AsixNum << "/" << c.m_Port.m_PortNum;
    }
    m_Card->m_UnloaderPort = {1, 1, false};
    // A library failure on the bit read also gives unsafe.
    AcmSim_SetError("Acm_AxDiGetBit", 0x9);
    EXPECT_FALSE(m_Card->IsUnloaderSafe());
}

TEST_F(CMotionCardTest, PollingKeepsTheStopFlagsAndAFailedReadCountsAsMoving)
{
    StartCard();
    // Speed group 1 gives Y 10000 pulses/s. At 500 ms Y is still moving, and X, never started,
    // reads stopped; by 5.5 s Y has stopped.
    ASSERT_TRUE(m_Card->SetMotorSpeed(m_Y.get(), 1));
    ASSERT_TRUE(m_Y->MoveTo(100));  // 20000 pulses at 10000/s: about 2.4 s
    GetClock().SleepMs(500);
    EXPECT_FALSE(m_Card->IsMotorYStop());
    EXPECT_TRUE(m_Card->IsMotorXStop());
    GetClock().SleepMs(5000);
    EXPECT_TRUE(m_Card->IsMotorYStop());
    // While state reads fail, the next poll marks Z as moving even though it stands still.
    // Clearing the error lets the following poll mark it stopped again.
    AcmSim_SetError("Acm_AxGetState", 0x3);
    GetClock().SleepMs(100);
    EXPECT_FALSE(m_Card->IsMotorZStop());
    AcmSim_SetError("Acm_AxGetState", 0);
    GetClock().SleepMs(100);
    EXPECT_TRUE(m_Card->IsMotorZStop());
}

// A wait for standstill that starts right after a move must see the axis moving, before any poll ran.
TEST_F(CMotionCardTest, AStartedMoveOrHomingReadsMovingAtOnce)
{
    StartCard();
    ASSERT_TRUE(m_Card->SetMotorSpeed(m_Y.get(), 1));
    ASSERT_TRUE(m_Y->MoveTo(100));
    // No virtual time has passed, so no poll ran; the flag was set when the move started.
    EXPECT_FALSE(m_Card->IsMotorYStop());
    EXPECT_TRUE(m_Card->IsMotorXStop());
    m_X->m_bReverseMoveDis = 20;
    // Homing likewise marks X moving at once, both for the X-specific query and for the per-motor
    // one.
    ASSERT_TRUE(m_Card->MotorFindOrigin(m_X.get()));
    EXPECT_FALSE(m_Card->IsMotorXStop());
    EXPECT_FALSE(m_Card->IsMotorStop(m_X.get()));
    GetClock().SleepMs(60000);
    EXPECT_TRUE(m_Card->IsMotorYStop());
    EXPECT_TRUE(m_Card->IsMotorXStop());
    // A refused move starts nothing and leaves the flag alone.
    AcmSim_SetError("Acm_AxMoveAbs", 0x6);
    EXPECT_FALSE(m_Y->MoveTo(0));
    EXPECT_TRUE(m_Card->IsMotorYStop());
}

// Only the library's own failures were logged: a configured input that cannot be read gave "unsafe" silently.
TEST_F(CMotionCardTest, AnUnreadableUnloaderInputIsUnsafeAndSaysWhyOnce)
{
    // Counts the log lines that carry the unloader error prefix, so the test can check that each
    // reason is logged once however often it is queried.
    auto said = [&] {
        int n = 0;
        for (const std::string& line : m_Log.Lines())
            n += line.find("[Error]下料机保护信号") != std::string::npos;
        return n;
    };
    m_Card->m_UnloaderPort = {1, 1, false};
    // Before StartCard the card is closed, so a configured input is unsafe and the reason is
    // logged once across both calls.
    EXPECT_FALSE(m_Card->IsUnloaderSafe());
    EXPECT_FALSE(m_Card->IsUnloaderSafe());
    EXPECT_TRUE(m_Log.HasLine("[Error]下料机保护信号 axis 1 bit 1: the card is not open: unsafe"));
    EXPECT_EQ(said(), 1);
    StartCard();
    EXPECT_TRUE(m_Card->IsUnloaderSafe()) << "input 1 of axis 1 reads 0";
    const struct {
        AsixDiPort m_Port;
        const char* m_Line;
    } cases[] = {
        {{1, 9, false}, "[Error]下料机保护信号 axis 1 bit 9: bit outside 0..7: unsafe"},
        {{5, 0, false}, "[Error]下料机保护信号 axis 5 bit 0: axis outside 0..3: unsafe"},
    };
    for (const auto& c : cases) {
        m_Card->m_UnloaderPort = c.m_Port;
        EXPECT_FALSE(m_Card->IsUnloaderSafe());
        EXPECT_FALSE(m_Card->IsUnloaderSafe());
        EXPECT_TRUE(m_Log.HasLine(c.m_Line)) << c.m_Line;
        m_Card->m_UnloaderPort = {1, 1, false};
        EXPECT_TRUE(m_Card->IsUnloaderSafe());
    }
    // There are three reasons in all: the closed card, bit 9 and axis 5. The repeated calls and
    // the good reads between them add no lines.
    EXPECT_EQ(said(), 3);
}

TEST_F(CMotionCardTest, ExitSwitchesServosOffWhenAskedAndEndsThePolling)
{
    StartCard();
    // With m_bAutoCloseSevon set, OnExit switches all four servos off, including axis 3. After
    // exit, a further second of virtual time brings no state poll.
    m_Card->m_bAutoCloseSevon = true;
    AcmSim_ClearTrace();
    m_Card->OnExit();
    EXPECT_EQ(TraceOf("Acm_AxSetSvOn").size(), 4u);
    EXPECT_EQ(TraceOf("Acm_AxSetSvOn ax3 0").size(), 1u);
    AcmSim_ClearTrace();
    GetClock().SleepMs(1000);
    EXPECT_TRUE(TraceOf("Acm_AxGetState").empty());
}

TEST_F(CMotionCardTest, CheckDelayBelowOneIsRefused)
{
    // A check delay of 0 is replaced by 20 ms, and the replacement is logged.
    m_Card->m_CheckDelay = 0;
    StartCard();
    EXPECT_TRUE(m_Log.HasLine("[Error]m_CheckDelay < 1 ms, 20 ms is used"));
    EXPECT_EQ(m_Card->GetCheckDelay(), 20);
    AcmSim_ClearTrace();
    // 210, not 200: the tenth poll falls due with the test's own wake-up at 200 and could be read half done.
    GetClock().SleepMs(210);
    EXPECT_EQ(TraceOf("Acm_AxGetState").size(), 40u);  // 10 polls of 4 axes
}

TEST_F(CMotionCardTest, ZeroingResetsCommandAndActualPositionsAndTellsThePlatform)
{
    StartCard();
    AcmSim_ClearTrace();
    // Command positions are zeroed on all four axes in X, X2, Y, Z order. Actual positions are
    // zeroed only on X, X2 and Y, not on Z at axis 2.
    m_Card->ResetAllAsixCoord();
    EXPECT_EQ(TraceOf("Acm_AxSetCmdPosition"),
              (std::vector<std::string>{"Acm_AxSetCmdPosition ax1 0", "Acm_AxSetCmdPosition ax3 0",
                                        "Acm_AxSetCmdPosition ax0 0", "Acm_AxSetCmdPosition ax2 0"}));
    EXPECT_EQ(TraceOf("Acm_AxSetActualPosition"),
              (std::vector<std::string>{"Acm_AxSetActualPosition ax1 0", "Acm_AxSetActualPosition ax3 0",
                                        "Acm_AxSetActualPosition ax0 0"}));
    AcmSim_ClearTrace();
    m_Card->ResetAllAsixErr();
    // The error reset covers all four axes.
    EXPECT_EQ(TraceOf("Acm_AxResetError").size(), 4u);
}

TEST_F(CMotionCardTest, OperationsNoFlowCalls)
{
    // CheckCardNotUsed is true only while the card has not started. Once it has started, the check
    // refuses and shows one message.
    EXPECT_TRUE(m_Card->CheckCardNotUsed());
    StartCard();
    EXPECT_FALSE(m_Card->CheckCardNotUsed());
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"使用运动控制卡时不能使用"}));
    // CoordToPulse divides by 0.005: (1, 2) mm becomes (200, 400) pulses.
    Dbxy p = m_Card->CoordToPulse(1, 2);
    EXPECT_DOUBLE_EQ(p.x, 200);
    EXPECT_DOUBLE_EQ(p.y, 400);
    AcmSim_ClearTrace();
    EXPECT_TRUE(m_Card->SetGroupSpeed(1, 2, 3, 4));
    EXPECT_EQ(Trace().back(), "Acm_SetF64Property gp 705 0");
    EXPECT_TRUE(m_Card->WaitGroupStop());
    // An origin offset of 2 mm toward the negative side is 2 / 0.005 = 400 pulses, sent as −400.
    // Afterwards X's coordinate and actual position both read 0.
    m_X->m_OriginOffsetDis = 2;
    m_X->m_FindOriginDir = false;
    EXPECT_TRUE(m_Card->MoveToOriginOffset(m_X.get()));
    EXPECT_EQ(TraceOf("Acm_AxMoveAbs").back(), "Acm_AxMoveAbs ax1 -400");
    EXPECT_EQ(m_X->GetCurCoord(), 0);
    EXPECT_EQ(m_Card->GetAsixActPos(m_X.get()), 0);
    EXPECT_TRUE(m_Card->CheckActCoord(m_X.get()));
    // A maximum error of −1 fails even an exact match of 0. Turning m_bCheckActCoord off skips the
    // check and passes.
    m_Card->m_MaxActCoordErr = -1;
    EXPECT_FALSE(m_Card->CheckActCoord(m_X.get()));
    m_Card->m_bCheckActCoord = false;
    EXPECT_TRUE(m_Card->CheckActCoord(m_X.get()));
}

}  // namespace
