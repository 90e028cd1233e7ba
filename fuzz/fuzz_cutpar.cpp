// Fuzz target: a cutting program's parameter file CutPar/<program>.par read as a program is opened, its
// common-flow block handed to the common-flow module.
#include "flows/commonflowmgr.h"
#include "fuzz/fuzzinput.h"
#include "production/program_qm_zq.h"
#include "production/programcutmgr.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterFuzzModule(g_ModuleDeviceMgr, g_pCommonFlowMgr);
    g_pProgramCutMgr->SetProgramName("fuzz");
    WriteFuzzInput("CutPar/fuzz.par", data, size);
    g_pProgram_QM_ZQ->LoadCutPar();
    return 0;
}
