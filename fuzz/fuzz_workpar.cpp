// Fuzz target: the cutting program's work-parameter file WorkPar/<program>.txt read over two products, as a
// program is opened.
#include "fuzz/fuzzinput.h"
#include "production/productmgr.h"
#include "production/programcutmgr.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzInput("WorkPar/fuzz.txt", data, size);
    g_pProgramCutMgr->SetProgramName("fuzz");
    g_pProductMgr->CreateProducts(2);
    g_pProgramCutMgr->ReadWorkParFile();
    return 0;
}
