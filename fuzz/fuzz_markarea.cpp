// Fuzz target: a mark-area file (MarkArea.par) read into the area manager, and every area looked at.
#include "fuzz/fuzzinput.h"
#include "marking/markareamgr.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzInput("Parameter/MarkArea/MarkArea.par", data, size);
    CMarkAreaMgr areas;
    if (areas.LoadAreaFile(path))
        for (int i = 0; i < areas.GetAreaCnt(); ++i)
            areas.GetArea(i);
    return 0;
}
