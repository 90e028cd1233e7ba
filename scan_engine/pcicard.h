#pragma once
// The PCI galvo card through the CH365 library: paged byte registers, the two output latches through the
// process's latch shadows, inputs, and the two 16-bit galvo DACs (channel 0 = X, 1 = Y).
// Registers (bus address = page << 8 | address): 0xDB/0xD7 DAC data low/high, 0xCF DAC control (0xC8 loads
// X, 0x8C loads Y, 0xCC idle), 0xDE outputs 0-7, 0xDD outputs 8-15, 0x7BDF parameter register, 0x1F inputs
// 0-7, 0x77DF inputs 8-15. The page rests at 0xFF between paged accesses.
// Every access fails with error 68 ("IO port don't use,reset computer!") until `OpenPciCard` found the card.
#include "scan_engine/engineclock.h"
#include "scan_engine/systemparams.h"

#include <cstdint>
#include <functional>
#include <string>

extern const char* const kIoPortErrorText;

class CPciCard {
public:
    CPciCard(const CEngineClock& clock, const SystemParams& sys) : m_Clock(clock), m_Sys(sys) {}

    // The library loaded by name ("libCH365DLL.so" unless a test names another).
    static void SetLibraryName(const std::string& name);

    // Loads the library (error 48 with the card text when it cannot) and opens device 0; false: no card.
    bool OpenPciCard();
    bool IsOpen() const { return m_bOpen; }

    // `value` must lie in 0..255 (error 6). Addresses from 255 up are reached through the page register.
    int16_t WritePciPortByte(int32_t address, int32_t value);
    int32_t ReadPciPortByte(int32_t address);
    // Inputs 8-15 at 0x77DF (page 0x77, 100 µs, read, page 0xFF, 100 µs).
    int32_t ReadInputPortHigh();

    // Outputs through their latch shadows, active low: on != 0 clears the bit. Bits outside 0..15: nothing.
    void SetOutputBit(int16_t bit, int16_t on);
    // The bit written as the level given (1 sets, 0 clears); bits outside 0..15: nothing.
    void WriteOutputLevel(int16_t bit, bool bLevel);
    // True when the output's latch bit is the one `SetOutputBit`(bit, on) writes.
    bool IsOutputBitAt(int16_t bit, int16_t on) const;
    // True when the input is active (its bit reads 0); bits outside 0..15 are never active.
    bool ReadInputBits(int16_t bit);

    // count x DAC scale of the channel, rounded; a code outside -32768..32767 is error 6 and writes nothing.
    void WriteGalvoDac(int32_t count, int16_t channel);
    // A code written as it is (-32768..32767, else error 6); channels other than 0 and 1 write nothing.
    void WriteDacCode(int32_t code, int16_t channel);
    // Both channels to 0 and both DAC positions to 0.
    void ResetGalvoDac();
    int32_t m_DacPosX = 0;  // counts, before the DAC scale
    int32_t m_DacPosY = 0;

    // The page register; the engine remembers the last value it set.
    void SetPage(uint8_t page);
    uint8_t Page() const { return m_Page; }
    // Runs `access` under the card lock; when it fails, the page goes back to 0xFF before the lock is freed.
    void PagedAccess(const std::function<void()>& access);
    // Latch update under the card lock (the high latch for the laser power of laser type 1).
    void UpdateHighLatch(const std::function<uint8_t(uint8_t)>& change);

private:
    void CheckOpen() const;
    void WriteRaw(uint8_t address, uint8_t value);
    uint8_t ReadRaw(uint8_t address);
    void DacWait() const;

    const CEngineClock& m_Clock;
    const SystemParams& m_Sys;
    bool m_bOpen = false;
    intptr_t m_Handle = -1;
    uint8_t m_Page = 0xFF;
};
