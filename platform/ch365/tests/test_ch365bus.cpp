/*
 * Tests CCh365Bus against the simulated library. A missing library must be reported as not found.
 * Bus addresses must go out through the page register, which ends back on 0xFF. Two threads mixing
 * paged and resting-page accesses must never put a resting-page byte on another page.
 */
#include "platform/ch365/ch365bus.h"

#include "platform/ch365/ch365dll.h"
#include "platform/ch365/ch365registers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class Ch365BusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp ends with an empty trace, so a test sees only its own accesses and not the open or
        // the first page set.
        CH365Sim_Reset();
        bool bFound = false;
        m_pLib = CCh365Bus::Load("libCH365DLL.so", bFound);
        ASSERT_TRUE(bFound);
        ASSERT_NE(m_pLib, nullptr);
        ASSERT_NE(CCh365Bus(*m_pLib).Open(), -1);
        CCh365Bus(*m_pLib).SetPage(ch365reg::kIdlePage);
        CH365Sim_ClearTrace();
    }
    void TearDown() override { CH365Sim_Reset(); }

    const CCh365Entries* m_pLib = nullptr;
};

TEST_F(Ch365BusTest, AMissingLibraryIsNotFound)
{
    bool bFound = true;
    EXPECT_EQ(CCh365Bus::Load("libCH365DLL-missing.so", bFound), nullptr);
    EXPECT_FALSE(bFound);
}

TEST_F(Ch365BusTest, BusAddressesFromPage0xFFUpAreReachedThroughThePageRegister)
{
    const CCh365Bus bus(*m_pLib);
    // With inputs 0xA5FF, page 0x77 address 0xDF must answer the high byte 0xA5.
    CH365Sim_SetInputs(0xA5FF);
    uint8_t value = 0;
    ASSERT_TRUE(bus.ReadBus(ch365bus::kInputsHighPaged, value));
    EXPECT_EQ(value, 0xA5);
    ASSERT_TRUE(bus.WriteBus(ch365bus::kOutputsLow, 0x12));
    // A plain I/O address, whose page byte is 0, is expected to reach the resting page: 0xDD lands
    // at 0xFFDD.
    ASSERT_TRUE(bus.WriteBus(ch365reg::kOutputsHigh, 0x34));
    EXPECT_EQ(CH365Sim_GetRegister(ch365bus::kOutputsLow), 0x12);
    EXPECT_EQ(CH365Sim_GetRegister(ch365bus::kOutputsHigh), 0x34);
    EXPECT_EQ(CH365Sim_GetPage(), ch365reg::kIdlePage);
}

// One thread reads the galvo card's paged inputs and writes its parameter register (pages 0x77 and 0x7B);
// another loads DAC bytes and reads inputs 0-7 on page 0xFF. Every byte of the second thread lands on page
// 0xFF: the card lock holds each paged access whole.
TEST_F(Ch365BusTest, TwoThreadsNeverCrossPages)
{
    constexpr int kRounds = 2000;
    const CCh365Bus bus(*m_pLib);
    std::thread paged([&] {
        uint8_t value = 0;
        for (int i = 0; i < kRounds; ++i) {
            bus.ReadBus(ch365bus::kInputsHighPaged, value);
            bus.WriteBus(ch365bus::kParameter, static_cast<uint8_t>(i));
        }
    });
    std::thread idle([&] {
        uint8_t value = 0;
        for (int i = 0; i < kRounds; ++i) {
            bus.Write(ch365reg::kDacLow, static_cast<uint8_t>(i));
            bus.Write(ch365reg::kDacHigh, static_cast<uint8_t>(i >> 8));
            bus.Read(ch365reg::kInputsLow, value);
        }
    });
    paged.join();
    idle.join();

    // Entries are sorted by their low byte: 0xDB, 0xD7 and 0x1F come only from the idle thread,
    // and both paged addresses end in 0xDF. Page entries are skipped. Expected counts are 3 × 2000
    // = 6000 idle and 2 × 2000 = 4000 paged, far below the ring size, so nothing is overwritten.
    size_t idleCnt = 0;
    size_t pagedCnt = 0;
    for (size_t i = 0; i < CH365Sim_GetTraceCount(); ++i) {
        CH365SimTraceEntry e{};
        ASSERT_TRUE(CH365Sim_GetTraceEntry(i, &e));
        if (e.op == 'P')
            continue;
        const uint8_t address = e.busAddress & 0xFF;
        if (address == ch365reg::kDacLow || address == ch365reg::kDacHigh || address == ch365reg::kInputsLow) {
            EXPECT_EQ(e.busAddress >> 8, ch365reg::kIdlePage) << "entry " << i;
            ++idleCnt;
        } else {
            EXPECT_NE(e.busAddress >> 8, ch365reg::kIdlePage) << "entry " << i;
            ++pagedCnt;
        }
    }
    EXPECT_EQ(idleCnt, 3u * kRounds);
    EXPECT_EQ(pagedCnt, 2u * kRounds);
}

}  // namespace
