#pragma once
// The registers of the CH365 cards on the local bus: I/O addresses on the resting page 0xFF, the pages of the
// paged registers, the DAC control bytes that load a galvo axis, and the bus addresses (page << 8 | address)
// under which the simulated card traces them.
#include <cstdint>

namespace ch365reg {
// Pages (the high address byte A15-A8).
constexpr uint8_t kIdlePage = 0xFF;          // between paged accesses
constexpr uint8_t kInputsHighPage = 0x77;    // inputs 8-15 of the galvo card
constexpr uint8_t kParameterPage = 0x7B;     // the galvo card's parameter register
// I/O addresses.
constexpr uint8_t kDacLow = 0xDB;
constexpr uint8_t kDacHigh = 0xD7;
constexpr uint8_t kDacControl = 0xCF;
constexpr uint8_t kOutputsLow = 0xDE;   // latch of outputs 0-7
constexpr uint8_t kOutputsHigh = 0xDD;  // latch of outputs 8-15
constexpr uint8_t kInputsLow = 0x1F;    // inputs 0-7
constexpr uint8_t kInputsHigh = 0xDF;   // inputs 8-15 (the galvo card on page 0x77, the I/O card on 0xFF)
constexpr uint8_t kParameter = 0xDF;    // on page 0x7B: index byte, then value byte
// DAC control bytes.
constexpr uint8_t kLoadX = 0xC8;
constexpr uint8_t kLoadY = 0x8C;
constexpr uint8_t kDacIdle = 0xCC;

constexpr uint16_t Bus(uint8_t page, uint8_t address) { return static_cast<uint16_t>(page << 8 | address); }
}  // namespace ch365reg

// Bus addresses as the simulated card traces them.
namespace ch365bus {
using ch365reg::Bus;
constexpr uint16_t kDacLow = Bus(ch365reg::kIdlePage, ch365reg::kDacLow);
constexpr uint16_t kDacHigh = Bus(ch365reg::kIdlePage, ch365reg::kDacHigh);
constexpr uint16_t kDacControl = Bus(ch365reg::kIdlePage, ch365reg::kDacControl);
constexpr uint8_t kLoadX = ch365reg::kLoadX;
constexpr uint8_t kLoadY = ch365reg::kLoadY;
constexpr uint16_t kOutputsLow = Bus(ch365reg::kIdlePage, ch365reg::kOutputsLow);
constexpr uint16_t kOutputsHigh = Bus(ch365reg::kIdlePage, ch365reg::kOutputsHigh);
constexpr uint16_t kParameter = Bus(ch365reg::kParameterPage, ch365reg::kParameter);
constexpr uint16_t kInputsLow = Bus(ch365reg::kIdlePage, ch365reg::kInputsLow);
constexpr uint16_t kInputsHighPaged = Bus(ch365reg::kInputsHighPage, ch365reg::kInputsHigh);
constexpr uint16_t kInputsHigh = Bus(ch365reg::kIdlePage, ch365reg::kInputsHigh);
}  // namespace ch365bus
