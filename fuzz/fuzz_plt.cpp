// Fuzz target: a PLT file read into plotter points and built into its composite.
#include "fuzz/fuzzinput.h"
#include "objects/objlist.h"
#include "objects/pltreader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzInput("in.plt", data, size);
    CPltReader reader;
    if (reader.AnalysePltFlie(path)) {
        CObjList list;
        reader.CreateObj(reader.GetPoints(), list);
    }
    return 0;
}
