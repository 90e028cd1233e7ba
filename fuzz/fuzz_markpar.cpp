// Fuzz target: the pen table (MarkPar.par) read into the pen manager and encoded again.
#include "fuzz/fuzzinput.h"
#include "marking/markparmgr.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzInput("Parameter/MarkPar/MarkPar.par", data, size);
    CMarkParMgr pens;
    if (pens.SaveLoadFile(false))
        pens.EncodeTable();
    return 0;
}
