// Fuzz target: the bytes a track PLC sends, handed to the track in reads of up to 12 bytes as its reader
// takes them, while the track unloads.
#include "fuzz/fuzzinput.h"
#include "production/track.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzProgramDir();
    constexpr size_t kReadSize = 12;
    CTrack track("轨道1");
    track.SetStep(_ETrack_Step_Unload);
    for (size_t at = 0; at < size; at += kReadSize)
        track.ReadPlcMsg(reinterpret_cast<const char*>(data) + at, int(std::min(kReadSize, size - at)));
    return 0;
}
