#pragma once
// Motion services of the line's tests: the line's state as the program answers it (either track's automatic
// run, the gantry claim, the tracks' steps, the line's unloader check), so the machine gate sees the tracks of
// the test.
#include "motion/motionservices.h"
#include "production/program_qm_zq.h"
#include "production/track.h"

class CLineMotionServices : public CMotionServices {
public:
    bool IsAutoRun() override { return g_pProgram_QM_ZQ->IsAutoRun(); }
    int GetGantryHolder() override { return g_CurWorkTrack; }
    int GetWorkingTrack() override { return g_pProgram_QM_ZQ->GetWorkingTrack(); }
    bool IsCheckUnloadState() override { return g_pProgram_QM_ZQ->IsCheckUnloadState(); }
};
