#pragma once
// The CH365 library of the process (loaded by name, its entry points bound once) and every access to the
// card under the one card lock that the latch shadows share: a byte on the resting page 0xFF never lands on
// the page another thread's paged access has set. Device index 0 is the one card.
#include "platform/ch365/ch365dll.h"

#include <cstdint>
#include <functional>
#include <string>

struct CCh365Entries {
    PFN_CH365mOpenDevice m_pOpen = nullptr;
    PFN_CH365mCloseDevice m_pClose = nullptr;
    PFN_CH365mSetA15_A8 m_pSetPage = nullptr;
    PFN_CH365mReadIoByte m_pRead = nullptr;
    PFN_CH365mWriteIoByte m_pWrite = nullptr;
};

class CCh365Bus {
public:
    // The entry points of the library file `name` (loaded once a name and kept); null when it does not load
    // (bFound false) or lacks one of them (bFound true).
    static const CCh365Entries* Load(const std::string& name, bool& bFound);

    explicit CCh365Bus(const CCh365Entries& lib) : m_Lib(lib) {}

    // Device 0: its handle, or -1 when there is no card.
    intptr_t Open() const { return m_Lib.m_pOpen(0, 1, 1); }
    // Under the card lock; false when the library call failed (the byte is then untouched).
    bool SetPage(uint8_t page) const;
    bool Write(uint8_t address, uint8_t value) const;
    bool Read(uint8_t address, uint8_t& value) const;
    // A byte at a bus address (page << 8 | address): on page 0xFF directly below 255, else the page set,
    // the access, and the page back at 0xFF, all under one hold of the card lock.
    bool WriteBus(uint32_t busAddress, uint8_t value) const;
    bool ReadBus(uint32_t busAddress, uint8_t& value) const;
    // Runs several accesses (a paged sequence with waits) under one hold of the card lock; it may be taken
    // again by the same thread inside.
    static void Locked(const std::function<void()>& accesses);
    // True on the thread that is inside a byte call of the card library (SetPage, Write, Read): a signal handler
    // that interrupted it. Async-signal-safe.
    static bool IsInLibraryCall();

private:
    // The access at the bus address's I/O address, on its page (see WriteBus).
    bool AtBus(uint32_t busAddress, const std::function<bool(uint8_t address)>& access) const;

    const CCh365Entries& m_Lib;
};
