// Definitions every header of the vision library shares: the export marker and the run record.
#pragma once

#include <cstdint>

#if defined(LUMIVEX_BUILDING)
#define LVX_API __attribute__((visibility("default")))
#else
#define LVX_API
#endif

// One run of a region: row and an inclusive column range, 6 bytes without padding. A run with
// last < first covers no pixel. Region buffers and image domains store runs in exactly this form.
#pragma pack(push, 1)
struct RegionRun {
    int16_t row;
    int16_t first;
    int16_t last;
};
#pragma pack(pop)
static_assert(sizeof(RegionRun) == 6, "RegionRun is stored as three int16 values");
