// Fuzz target: a mark file's block of the products (module 29: the theoretical marks, the focus steps and
// one record per product) loaded as a mark file is opened.
#include "fuzz/fuzzinput.h"
#include "objects/taggedfile.h"
#include "production/productmgr.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterFuzzModule(g_ModuleDeviceMgr, g_pProductMgr);
    const std::string path = WriteFuzzInput("in.mak", data, size);
    g_pProductMgr->CreateProducts(1);
    CTaggedFile().LoadFile(path);
    g_pProductMgr->GetUsedProductCnt();
    return 0;
}
