/*
 * Keeps the key-state provider in an atomic pointer so any thread can query it; with none
 * installed, each key query returns false.
 */
#include "platform/system/keystate.h"

#include <atomic>

namespace {
std::atomic<CKeyStateProvider*> g_pKeyState{nullptr};
}

void SetKeyStateProvider(CKeyStateProvider* pProvider) { g_pKeyState.store(pProvider); }

bool IsShiftDown()
{
    CKeyStateProvider* p = g_pKeyState.load();
    return p && p->IsShiftDown();
}

bool IsSpaceDown()
{
    CKeyStateProvider* p = g_pKeyState.load();
    return p && p->IsSpaceDown();
}
