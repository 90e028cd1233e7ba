/*
 * One process-wide recursive mutex is both the lock held by CCh365CardLock and the lock of every
 * shadow operation except Peek. So a thread inside a paged access or a latch update can nest more
 * card accesses without deadlocking itself. The two shadow bytes are atomics used with relaxed
 * order: writers are already ordered by the mutex, and Peek only needs a whole byte.
 */
#include "platform/ch365/latchshadows.h"

#include "platform/system/clock.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {
std::recursive_mutex g_CardLock;
// Changed under the card lock only; atomic so that a signal handler can read them without it.
std::array<std::atomic<uint8_t>, 2> g_Shadows{};

std::atomic<uint8_t>& Shadow(ECh365Latch latch) { return g_Shadows[latch == ECh365Latch::Low ? 0 : 1]; }
}  // namespace

CCh365CardLock::CCh365CardLock() : m_bHeld(true) { g_CardLock.lock(); }

// m_bHeld takes WaitUntil's result, and the destructor unlocks only when it is true.
CCh365CardLock::CCh365CardLock(int64_t waitMs) : m_bHeld(WaitUntil([] { return g_CardLock.try_lock(); }, 1, waitMs))
{
}

CCh365CardLock::~CCh365CardLock()
{
    if (m_bHeld)
        g_CardLock.unlock();
}

uint8_t CCh365LatchShadows::Get(ECh365Latch latch)
{
    std::lock_guard<std::recursive_mutex> lock(g_CardLock);
    return Shadow(latch).load(std::memory_order_relaxed);
}

uint8_t CCh365LatchShadows::Peek(ECh365Latch latch) { return Shadow(latch).load(std::memory_order_relaxed); }

void CCh365LatchShadows::Set(ECh365Latch latch, uint8_t value)
{
    std::lock_guard<std::recursive_mutex> lock(g_CardLock);
    Shadow(latch).store(value, std::memory_order_relaxed);
}

uint8_t CCh365LatchShadows::Update(ECh365Latch latch, const std::function<uint8_t(uint8_t)>& change,
                                   const std::function<void(uint8_t)>& write)
{
    std::lock_guard<std::recursive_mutex> lock(g_CardLock);
    uint8_t value = change(Shadow(latch).load(std::memory_order_relaxed));
    write(value);
    Shadow(latch).store(value, std::memory_order_relaxed);
    return value;
}

void CCh365LatchShadows::PagedAccess(const std::function<void()>& access)
{
    std::lock_guard<std::recursive_mutex> lock(g_CardLock);
    access();
}
