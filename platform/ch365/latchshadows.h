#pragma once
// The CH365 card's two output latches cannot be read back, so the process keeps one shadow byte per latch,
// shared by every user of the card (the main program's I/O module and the scan engine). One card lock
// serialises each latch update and every access of the card (ch365bus.h): while a paged access has moved the
// page register away from 0xFF, no other byte can land on the wrong page.
#include <cstdint>
#include <functional>

enum class ECh365Latch {
    Low,   // outputs 0-7, I/O address 0xDE
    High,  // outputs 8-15, I/O address 0xDD
};

// Holds the card lock while it lives, without a call through a function object: single accesses on the
// vector walk's path take it once a byte. The lock may be taken again by the same thread inside.
class CCh365CardLock {
public:
    CCh365CardLock();
    // Takes the lock only if it comes free within waitMs of the clock (looked at every millisecond), for an
    // exit that must end whatever a hung worker holds; IsHeld tells whether it did.
    explicit CCh365CardLock(int64_t waitMs);
    ~CCh365CardLock();
    CCh365CardLock(const CCh365CardLock&) = delete;
    CCh365CardLock& operator=(const CCh365CardLock&) = delete;
    bool IsHeld() const { return m_bHeld; }

private:
    bool m_bHeld;
};

class CCh365LatchShadows {
public:
    static uint8_t Get(ECh365Latch latch);
    // Without the card lock, for a signal handler (async-signal-safe): a thread inside Update may be about to
    // change the value.
    static uint8_t Peek(ECh365Latch latch);
    // Takes a value as the shadow without writing the card.
    static void Set(ECh365Latch latch, uint8_t value);
    // Under the card lock: value := change(shadow), write(value), shadow := value; returns the value.
    // When write throws, the shadow keeps its old value.
    static uint8_t Update(ECh365Latch latch, const std::function<uint8_t(uint8_t)>& change,
                          const std::function<void(uint8_t)>& write);
    // Runs a paged access (page register away from 0xFF and back) under the card lock. The lock may be
    // taken again by the same thread inside.
    static void PagedAccess(const std::function<void()>& access);
};
