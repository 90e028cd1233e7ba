// Fuzz target: a mark file (.mak; object files share the format) loaded into the drawing, then the drawing
// stored again (in memory) and cleared.
#include "objects/globaldrawmgr.h"
#include "fuzz/fuzzinput.h"
#include "objects/taggedfile.h"
#include "objects/templatemgr.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Registered as the program registers it: files of the saved form take the straight load, any other the
    // record-list load.
    RegisterFuzzModule(g_ModuleDrawMgr, g_pTemplateMgr);
    const std::string path = WriteFuzzInput("in.mak", data, size);
    g_pGlobalDrawMgr->SetClearBeforeLoad(true);
    g_pTemplateMgr->Init();
    if (CTaggedFile().LoadFile(path)) {
        std::vector<TaggedValue> values;
        WriteModuleBlock(g_pTemplateMgr, values);
        WriteTaggedValues(values);
    }
    g_pTemplateMgr->Init();
    return 0;
}
