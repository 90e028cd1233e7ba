/*
 * Tests CCh365LatchShadows::Update, which computes a new latch shadow from the current one, passes
 * it to a write callback and keeps it only when that write returns. It also checks that Update
 * never runs its write while another thread is inside PagedAccess. The shadows persist between
 * calls, so each test first Sets the latch it later reads.
 */
#include "platform/ch365/latchshadows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(LatchShadows, UpdateWritesTheChangedShadowAndKeepsIt)
{
    // The start value is fixed here so the result is known: 0x08 | 0x20 gives 0x28, which must be
    // both written and kept.
    CCh365LatchShadows::Set(ECh365Latch::Low, 0x08);
    std::vector<uint8_t> written;
    uint8_t value = CCh365LatchShadows::Update(
        ECh365Latch::Low, [](uint8_t v) { return static_cast<uint8_t>(v | 0x20); },
        [&](uint8_t v) { written.push_back(v); });
    EXPECT_EQ(0x28, value);
    EXPECT_EQ(std::vector<uint8_t>{0x28}, written);
    EXPECT_EQ(0x28, CCh365LatchShadows::Get(ECh365Latch::Low));
}

TEST(LatchShadows, FailedWriteKeepsTheOldShadow)
{
    CCh365LatchShadows::Set(ECh365Latch::High, 0x10);
    // The write throws, so Update must pass the exception on and leave the shadow at 0x10 rather
    // than the computed 0xFF.
    EXPECT_THROW(CCh365LatchShadows::Update(
                     ECh365Latch::High, [](uint8_t) { return uint8_t(0xFF); },
                     [](uint8_t) { throw std::runtime_error("card"); }),
                 std::runtime_error);
    EXPECT_EQ(0x10, CCh365LatchShadows::Get(ECh365Latch::High));
}

TEST(LatchShadows, NoLatchUpdateRunsInsideAnotherThreadsPagedAccess)
{
    std::atomic<bool> bPaged{false};
    std::atomic<int> overlaps{0};
    std::atomic<bool> bStarted{false};
    std::thread pager([&] {
        for (int i = 0; i < 200; ++i)
            CCh365LatchShadows::PagedAccess([&] {
                bStarted = true;
                bPaged = true;
                std::this_thread::yield();
                bPaged = false;
            });
    });
    // Waits until the pager has entered PagedAccess at least once, so the updates below overlap in
    // time with paged accesses.
    while (!bStarted)
        std::this_thread::yield();
    for (int i = 0; i < 200; ++i)
        CCh365LatchShadows::Update(
            ECh365Latch::Low, [](uint8_t v) { return static_cast<uint8_t>(v ^ 1); },
            [&](uint8_t) { overlaps += bPaged ? 1 : 0; });
    pager.join();
    EXPECT_EQ(0, overlaps.load());
}

}  // namespace
