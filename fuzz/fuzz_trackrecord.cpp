// Fuzz target: a track's produced-piece file CutPar/TrackRecord1.txt read as the line starts.
#include "fuzz/fuzzinput.h"
#include "production/track.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzInput("CutPar/TrackRecord1.txt", data, size);
    CTrack track("轨道1");
    track.LoadWorkCnt();
    track.GetWorkCnt();
    return 0;
}
