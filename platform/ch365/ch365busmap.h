#pragma once
// Bus addresses (page << 8 | address) of the galvo card's registers as the simulated card traces them, and the
// DAC control bytes that load a galvo axis.
#include <cstdint>

namespace ch365bus {
constexpr uint16_t kDacLow = 0xFFDB;
constexpr uint16_t kDacHigh = 0xFFD7;
constexpr uint16_t kDacControl = 0xFFCF;
constexpr uint8_t kLoadX = 0xC8;
constexpr uint8_t kLoadY = 0x8C;
constexpr uint16_t kOutputsLow = 0xFFDE;   // outputs 0-7
constexpr uint16_t kOutputsHigh = 0xFFDD;  // outputs 8-15
constexpr uint16_t kParameter = 0x7BDF;
constexpr uint16_t kInputsLow = 0xFF1F;
constexpr uint16_t kInputsHighPaged = 0x77DF;
constexpr uint16_t kInputsHigh = 0xFFDF;
}  // namespace ch365bus
