#pragma once
// The PCI digital I/O card (CH365 bus-interface chip, library libCH365DLL.so loaded by name): 16 outputs
// and 16 inputs by port number, a microsecond busy-wait, and the laser output switched off at start and exit.
// Outputs 0-7 are the latch at I/O address 222 (0xDE), 8-15 at 221; inputs 0-7 read at 31, 8-15 at 223, all on
// page 0xFF (platform/ch365/ch365registers.h).
#include "core/module.h"
#include "motion/pciport.h"
#include "platform/ch365/ch365bus.h"

#include <cstdint>
#include <optional>
#include <string>

class CPciCh365Mgr : public CModule {
public:
    CPciCh365Mgr();

    void Init() override;
    // The laser output off, once the exit has stopped the work (or its time is up): SwitchLaserOffAtExit with the
    // card lock, if it comes free within kDeviceLockTimeoutMs.
    void OnExit() override;
    int GetModuleId() override { return 7; }

    bool IsInit() const { return m_bInit; }
    // NOTE: throws CExceptionMsg "PCI 卡未初始化" while the card is not open.
    void CheckInit() const;
    // The latch shadow of outputs 0-7 (true) or 8-15 (false), shared with the scan engine.
    int GetOutPortState(bool bFirstBank) const;
    int64_t GetCounterFreq() const { return m_Freq; }
    // False (byte untouched) when the library call failed.
    bool ReadIoByte(uint32_t address, uint8_t& byte);
    void WriteIoByte(uint32_t address, uint8_t byte);
    // The operations below are virtual so that the pulse path can be tested against a recording card.
    // Throw CExceptionMsg "PCI 卡未初始化" while the card is not open (the read only with bCheck).
    virtual void WritePortBit(CPciPort port, bool bOn);
    // The input's level; off for port -1, off when the card's read failed (logged once).
    bool ReadPortBit(CPciPort port, bool bCheck);
    // The input's level with the card check; off for port -1, empty when the card's read failed (logged
    // once). Limit switches read through this: a switch that cannot be read must stop the axis.
    virtual std::optional<bool> TryReadPortBit(CPciPort port);
    // Bit high, wait, low, wait; the inverted flag is not applied (the bit rests at 0).
    virtual void PulsePortBit(CPciPort port, int us);
    virtual void WaitMicroseconds(uint32_t us);
    void CloseLaserPort();
    // At the exit, the caller holding the card lock (bCardHeld) or not: CloseLaserPort; without the lock, which
    // a worker hung inside a card call keeps, the output goes off without it (CCh365EmergencyOff), logged.
    // Nothing while the card is not open.
    void SwitchLaserOffAtExit(bool bCardHeld);
    void IniOutPortState();

    // The library file the card loads ("libCH365DLL.so"; tests name a missing one).
    static void SetLibraryName(const std::string& name);

private:
    void InitTimer();
    bool LoadLib();
    bool OpenCard();
    // Sets or clears the bit in the bank's shadow and writes the whole latch.
    void WriteBankBit(int port, bool bOn);

    CCh365Bus Bus() const { return CCh365Bus(*m_pLib); }

    bool m_bInit = false;
    const CCh365Entries* m_pLib = nullptr;  // the card stays open: its close entry is never called
    intptr_t m_hDevice = -1;
    bool m_bTimer = false;
    int64_t m_Freq = 0;
    bool m_bReadFailLogged = false;
};

extern CPciCh365Mgr* g_pPciCh365Mgr;
