/*
 * Gives each calling thread its own content state, made on first use.
 */
#include "scan_engine/contentstate.h"

CContentState& ThreadContentState()
{
    thread_local std::unique_ptr<CContentState> state = std::make_unique<CContentState>();
    return *state;
}
