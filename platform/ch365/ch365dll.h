#pragma once
// Entry points of the CH365 PCI bus-interface library (libCH365DLL.so), which callers load by name and
// reach through dlsym. The card's local bus is addressed by an 8-bit I/O address and the high address byte
// A15-A8 (the page register); the bus address is page << 8 | address. Device index 0 is the one card.
// The simulated library also exports the CH365Sim_* calls that tests and previews use.
#include <cstddef>
#include <cstdint>

extern "C" {

// Opens device iIndex; the handle, or -1 when there is no such card.
intptr_t CH365mOpenDevice(uint32_t iIndex, int32_t iEnableMemory, int32_t iEnableInterrupt);
void CH365mCloseDevice(uint32_t iIndex);
// The calls below answer non-zero on success; they fail on a device that is not open.
int32_t CH365mSetA15_A8(uint32_t iIndex, uint32_t iAddr15_8);
int32_t CH365mReadIoByte(uint32_t iIndex, uint32_t iAddr, uint8_t* oByte);
int32_t CH365mWriteIoByte(uint32_t iIndex, uint32_t iAddr, uint8_t iByte);
// The same byte accesses on device 0.
int32_t CH365ReadIoByte(uint32_t iAddr, uint8_t* oByte);
int32_t CH365WriteIoByte(uint32_t iAddr, uint8_t iByte);

// ---- Simulated card only ----
struct CH365SimTraceEntry {
    double timeUs;        // the trace clock when the access happened
    char op;              // 'P' page register set, 'W' byte written, 'R' byte read
    uint16_t busAddress;  // page << 8 | address ('P': 0)
    uint8_t value;        // the byte written or read, or the new page
};

// Power-on state: closed, page 0, no register written, all inputs high (inactive), trace empty.
void CH365Sim_Reset();
// Makes the card absent (open gives -1) or present again.
void CH365Sim_SetAbsent(int32_t bAbsent);
// Input levels, bit n = input n (0-7 answer at bus 0xFF1F, 8-15 at 0x77DF and 0xFFDF).
void CH365Sim_SetInputs(uint16_t levels);
// The last byte written at a bus address, or -1.
int32_t CH365Sim_GetRegister(uint16_t busAddress);
// The last 16-bit code loaded into DAC channel 0 or 1, or -1.
int32_t CH365Sim_GetDac(int32_t channel);
// The last value written to parameter-register index 0-255 (index/value pairs at bus 0x7BDF), or -1.
int32_t CH365Sim_GetParameter(int32_t index);
uint8_t CH365Sim_GetPage();
// The trace keeps the latest 4 Mi accesses; on by default.
void CH365Sim_SetTraceEnabled(int32_t bEnabled);
size_t CH365Sim_GetTraceCount();
int32_t CH365Sim_GetTraceEntry(size_t index, CH365SimTraceEntry* pEntry);
void CH365Sim_ClearTrace();
// The trace clock in microseconds (null restores CLOCK_MONOTONIC).
void CH365Sim_SetTimeSource(double (*pfnNowUs)(void*), void* pContext);
// Writes the trace as text, one access a line: "<µs> P <page>", "<µs> W <bus> <value>", "<µs> R <bus> <value>"
// (hexadecimal upper case); non-zero on success. CH365SIM_TRACE=<file> writes it at process exit, and
// CH365SIM_ABSENT=1 makes the card absent from the start.
int32_t CH365Sim_WriteTrace(const char* path);
}

using PFN_CH365mOpenDevice = intptr_t (*)(uint32_t, int32_t, int32_t);
using PFN_CH365mCloseDevice = void (*)(uint32_t);
using PFN_CH365mSetA15_A8 = int32_t (*)(uint32_t, uint32_t);
using PFN_CH365mReadIoByte = int32_t (*)(uint32_t, uint32_t, uint8_t*);
using PFN_CH365mWriteIoByte = int32_t (*)(uint32_t, uint32_t, uint8_t);
using PFN_CH365ReadIoByte = int32_t (*)(uint32_t, uint8_t*);
using PFN_CH365WriteIoByte = int32_t (*)(uint32_t, uint8_t);
