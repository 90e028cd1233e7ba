// Fuzz target: a calibration grid file (grid_data.dat) parsed into its correction tables.
#include "fuzz/fuzzfile.h"
#include "scan_engine/calibrationgrid.h"
#include "scan_engine/vbruntime.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzFile("grid_data.dat", data, size);
    try {
        ParseGridFile(path);
    } catch (const CVbError&) {
        // A short or damaged file fails with its name and line: the reader's answer.
    }
    return 0;
}
