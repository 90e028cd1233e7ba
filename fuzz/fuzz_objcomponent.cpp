// Fuzz target: a mark file's block of the placed workpieces (module 22: the array settings and the template
// workpieces) loaded as a mark file is opened, the array generated from it.
#include "fuzz/fuzzinput.h"
#include "objects/taggedfile.h"
#include "production/objcomponentmgr.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterFuzzModule(g_ModuleDrawMgr, g_pObjComponentMgr);
    const std::string path = WriteFuzzInput("in.mak", data, size);
    *g_pObjComponentMgr = CObjComponentMgr();
    CTaggedFile().LoadFile(path);
    g_pObjComponentMgr->GetAllObjRect();
    return 0;
}
