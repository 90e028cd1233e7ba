// Fuzz target: a DXF file imported into an object list (with a smaller point budget than the program's, so
// that one run stays small).
#include "fuzz/fuzzinput.h"
#include "objects/dxfreadmgr.h"
#include "objects/objlist.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzInput("in.dxf", data, size);
    CDxfReadMgr reader;
    reader.SetMaxImportPtCnt(1'000'000);
    CObjList list;
    if (reader.ReadDxfFile(path, list))
        list.GetRect(false);
    return 0;
}
