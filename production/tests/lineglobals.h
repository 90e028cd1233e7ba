#pragma once
// Fresh tracks, line program, stop counter, current track and unloader claim for a test of the line.
#include "production/program_qm_zq.h"
#include "production/track.h"

#include <new>

inline void ResetLineGlobals()
{
    g_Track1.~CTrack();
    new (&g_Track1) CTrack("轨道1");
    g_Track2.~CTrack();
    new (&g_Track2) CTrack("轨道2");
    g_pProgram_QM_ZQ->~CProgram_QM_ZQ();
    new (g_pProgram_QM_ZQ) CProgram_QM_ZQ;
    g_StopTimes = 0;
    g_CurWorkTrack = 0;
    g_CurUnloadTrack = 0;
}
