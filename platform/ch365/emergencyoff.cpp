/*
 * Arm records one output and the library entries. SwitchOff reads them without a lock, moves the
 * page register back to 0xFF and rewrites the whole latch from its shadow byte, with just that bit
 * forced to its off level. E.g. bit 7 (mask 0x80) with shadow 0x5A and off high gives 0xDA; bit 3
 * with shadow 0x0F and off low gives 0x07.
 */
#include "platform/ch365/emergencyoff.h"

#include "platform/ch365/ch365registers.h"

#include <atomic>

namespace {

// Set by Arm, read by SwitchOff: the library last (released), so that a handler that finds it finds the rest.
std::atomic<ECh365Latch> g_Latch{ECh365Latch::Low};
std::atomic<uint8_t> g_Mask{0};
std::atomic<bool (*)()> g_pfnOffHigh{nullptr};
std::atomic<const CCh365Entries*> g_pLib{nullptr};

}  // namespace

void CCh365EmergencyOff::Arm(const CCh365Entries& lib, ECh365Latch latch, int bit, bool (*pfnOffHigh)())
{
    g_Latch = latch;
    g_Mask = static_cast<uint8_t>(1u << bit);
    g_pfnOffHigh = pfnOffHigh;
    g_pLib.store(&lib, std::memory_order_release);
}

void CCh365EmergencyOff::SwitchOff()
{
    const CCh365Entries* pLib = g_pLib.load(std::memory_order_acquire);
    if (!pLib || CCh365Bus::IsInLibraryCall())
        return;
    const ECh365Latch latch = g_Latch;
    const uint8_t mask = g_Mask;
    const uint8_t shadow = CCh365LatchShadows::Peek(latch);
    const uint8_t value = g_pfnOffHigh.load()() ? shadow | mask : shadow & ~mask;
    pLib->m_pSetPage(0, ch365reg::kIdlePage);
    pLib->m_pWrite(0, latch == ECh365Latch::Low ? ch365reg::kOutputsLow : ch365reg::kOutputsHigh, value);
}
