// Fuzz target: an answer of the loader PLC to the state poll, read while both tracks wait for a load and
// again while both wait for the frame removal (on a virtual clock: the half gap between the tracks is a
// wait).
#include "fuzz/fuzzinput.h"
#include "platform/system/clock.h"
#include "production/program_qm_zq.h"
#include "production/track.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CVirtualClock s_Clock;
    SetClock(&s_Clock);
    FuzzProgramDir();
    const std::string answer(reinterpret_cast<const char*>(data), size);
    for (int step : {_ETrack_Step_Load, _ETrack_Step_Throw_Edge}) {
        g_Track1.SetStep(step);
        g_Track2.SetStep(step);
        g_pProgram_QM_ZQ->ParseLoaderState(answer);
    }
    return 0;
}
