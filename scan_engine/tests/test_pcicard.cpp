/*
 * Tests CPciCard against the CH365 simulator, whose trace WriteText renders as address=value
 * writes and "P" page changes. Every fixture test starts with the card open, page 0xFF and an
 * empty trace, so the expected text holds only the test's own accesses. The cases cover active-low
 * outputs kept in the latch shadows, inputs read active at zero, paged port writes and the DAC
 * write sequence. They also cover page restoration after a failure and the error numbers raised
 * for bad values (6), a closed card (68) and a missing library (48).
 */
#include "enginefixture.h"

#include "scan_engine/enginestate.h"
#include "scan_engine/pcicard.h"

namespace {

class PciCardTest : public CEngineTest {
protected:
    void SetUp() override
    {
        CEngineTest::SetUp();
        m_State.m_Clock.SetTickRate(1.0);
        ASSERT_TRUE(m_State.m_Card.OpenPciCard());
        // The tests expect the card to return to page 0xFF after every paged access.
        m_State.m_Card.SetPage(0xFF);
        CH365Sim_ClearTrace();
    }
    CPciCard& Card() { return m_State.m_Card; }

    CEngineState m_State;
};

TEST_F(PciCardTest, OutputBitsAreActiveLowThroughTheShadow)
{
    // The low latch starts at 0xFF, all outputs inactive.
    CCh365LatchShadows::Set(ECh365Latch::Low, 0xFF);
    // A value of -1 clears the bit and 0 sets it again. Bit 12 is bit 4 of the high latch at FFDD.
    // Bits 16 and -1 lie outside both latches and write nothing.
    Card().SetOutputBit(7, -1);
    Card().SetOutputBit(7, 0);
    Card().SetOutputBit(12, 0);
    Card().SetOutputBit(16, -1);
    Card().SetOutputBit(-1, -1);
    EXPECT_EQ("FFDE=7F FFDE=FF FFDD=10", WriteText());
    EXPECT_EQ(0x10, CCh365LatchShadows::Get(ECh365Latch::High));
}

TEST_F(PciCardTest, OutputLevelIsWrittenAsGiven)
{
    // Here true writes a 1 bit: bit 3 gives 08 at FFDE and bit 9 gives 02 at FFDD.
    Card().WriteOutputLevel(3, true);
    Card().WriteOutputLevel(9, true);
    Card().WriteOutputLevel(3, false);
    EXPECT_EQ("FFDE=08 FFDD=02 FFDE=00", WriteText());
}

TEST_F(PciCardTest, InputsAreActiveWhenTheyReadZero)
{
    // 0xFDFE has only bits 0 and 9 at zero, so those two read as active, and bit 16 reads as
    // inactive.
    CH365Sim_SetInputs(0xFDFE);
    EXPECT_TRUE(Card().ReadInputBits(0));
    EXPECT_FALSE(Card().ReadInputBits(1));
    EXPECT_TRUE(Card().ReadInputBits(9));
    EXPECT_FALSE(Card().ReadInputBits(8));
    EXPECT_FALSE(Card().ReadInputBits(16));
    // The high byte is read on page 0x77 with 100 µs before the read and after the page is back.
    auto trace = Trace();
    // The last three trace entries are the page change, the read at 0x77DF and the return to page
    // 0xFF.
    std::vector<CTraceLine> paged(trace.end() - 3, trace.end());
    EXPECT_EQ('P', paged[0].op);
    EXPECT_EQ(0x77, paged[0].value);
    EXPECT_EQ(0x77DF, paged[1].busAddress);
    EXPECT_GE(paged[1].timeUs - paged[0].timeUs, 100.0);
    EXPECT_EQ(0xFF, paged[2].value);
}

TEST_F(PciCardTest, PortBytesAbove254GoThroughThePage)
{
    // 300 is 0x12C, so it is written as page 01 at 012C, while 254 stays on page FF at FFFE.
    Card().WritePciPortByte(300, 5);
    Card().WritePciPortByte(254, 6);
    EXPECT_EQ("P 01 012C=05 P FF FFFE=06", WriteText());
    EXPECT_EQ(0xFF, CH365Sim_GetPage());
    // A byte value of 256 or -1 raises error 6.
    EXPECT_EQ(6, ErrorNumberOf([&] { Card().WritePciPortByte(0xDE, 256); }));
    EXPECT_EQ(6, ErrorNumberOf([&] { Card().WritePciPortByte(0xDE, -1); }));
}

TEST_F(PciCardTest, DacWritesDataThenLoadThenIdle)
{
    m_State.m_Sys.m_DacScaleY = 1.5f;
    Card().WriteGalvoDac(-1, 0);
    Card().WriteGalvoDac(100, 1);
    // FFDB takes the low byte and FFD7 the high byte, then FFCF takes a load code (C8 for channel
    // 0, 8C for channel 1) followed by CC. Channel 1 is scaled by 1.5, so 100 becomes 150, and -1
    // is written as 0xFFFF.
    EXPECT_EQ("FFDB=FF FFD7=FF FFCF=C8 FFCF=CC FFDB=96 FFD7=00 FFCF=8C FFCF=CC", WriteText());
    EXPECT_EQ(0xFFFF, CH365Sim_GetDac(0));
    EXPECT_EQ(150, CH365Sim_GetDac(1));
}

TEST_F(PciCardTest, DacCodeOutsideSixteenBitsWritesNothing)
{
    // Codes outside -32768..32767 raise error 6 before anything reaches the card.
    for (int32_t count : {70000, 32768, -32769}) {
        EXPECT_EQ(6, ErrorNumberOf([&] { Card().WriteGalvoDac(count, 0); })) << count;
    }
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
    Card().WriteGalvoDac(-32768, 0);
    EXPECT_EQ(0x8000, CH365Sim_GetDac(0));
}

TEST_F(PciCardTest, DacWaitFlagWaitsTenMicrosecondsAfterEachStep)
{
    m_State.m_Sys.m_DacWriteWait = 1;
    Card().WriteGalvoDac(1, 0);
    auto trace = Trace();
    ASSERT_EQ(4u, trace.size());
    EXPECT_GE(trace[2].timeUs - trace[1].timeUs, 10.0);
    EXPECT_GE(trace[3].timeUs - trace[2].timeUs, 10.0);
    CH365Sim_ClearTrace();
    Card().WriteGalvoDac(1, 2);  // no such channel: nothing written
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
}

TEST_F(PciCardTest, ResetPutsBothChannelsAndPositionsToZero)
{
    Card().m_DacPosX = 40;
    Card().m_DacPosY = -3;
    Card().ResetGalvoDac();
    EXPECT_EQ(0, Card().m_DacPosX);
    EXPECT_EQ(0, Card().m_DacPosY);
    EXPECT_EQ(0, CH365Sim_GetDac(0));
    EXPECT_EQ(0, CH365Sim_GetDac(1));
}

TEST_F(PciCardTest, FailedPagedAccessPutsThePageBack)
{
    // The page changed inside the failing body is put back to 0xFF, in the simulator and in the
    // card's own record.
    EXPECT_THROW(Card().PagedAccess([&] {
        Card().SetPage(0x7B);
        throw CVbError(VBERR_OVERFLOW);
    }),
                 CVbError);
    EXPECT_EQ(0xFF, CH365Sim_GetPage());
    EXPECT_EQ(0xFF, Card().Page());
}

TEST_F(CEngineTest, CardAccessFailsUntilTheCardIsOpen)
{
    CEngineState state;
    state.m_Clock.SetTickRate(1.0);
    // With the simulator reporting no card, opening fails and every access raises 68 without
    // touching the bus.
    CH365Sim_SetAbsent(1);
    EXPECT_FALSE(state.m_Card.OpenPciCard());
    EXPECT_EQ(68, ErrorNumberOf([&] { state.m_Card.SetOutputBit(7, 0); }));
    EXPECT_EQ(68, ErrorNumberOf([&] { state.m_Card.WriteGalvoDac(0, 0); }));
    try {
        state.m_Card.ReadInputBits(1);
    } catch (const CVbError& e) {
        EXPECT_STREQ("IO port don't use,reset computer!", e.what());
    }
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
}

TEST_F(CEngineTest, MissingCardLibraryIsError48)
{
    CPciCard::SetLibraryName("libCH365DLL-missing.so");
    CEngineState state;
    int number = ErrorNumberOf([&] { state.m_Card.OpenPciCard(); });
    // The real library name is restored before the check, so later tests still open the card even
    // if this expectation fails.
    CPciCard::SetLibraryName("libCH365DLL.so");
    EXPECT_EQ(48, number);
    EXPECT_FALSE(state.m_Card.IsOpen());
}

}  // namespace
