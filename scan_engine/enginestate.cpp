/*
 * Makes each thread's engine state on demand.
 */
#include "scan_engine/enginestate.h"

#include "scan_engine/frmcom.h"

CEngineState::CEngineState() = default;
CEngineState::~CEngineState() = default;

CEngineState& ThreadEngineState()
{
    // thread_local: every thread gets its own state, freed when that thread ends.
    thread_local std::unique_ptr<CEngineState> t_pState;
    if (!t_pState)
        t_pState = std::make_unique<CEngineState>();
    return *t_pState;
}
