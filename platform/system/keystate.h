#pragma once
// The held Shift key is the operator's stop request (Space asks first, in the scan engine); worker threads
// ask for them.

class CKeyStateProvider {
public:
    virtual ~CKeyStateProvider() = default;
    virtual bool IsShiftDown() = 0;
    virtual bool IsSpaceDown() { return false; }
};

// Installs the provider (null: Shift counts as not held); it must outlive its use.
void SetKeyStateProvider(CKeyStateProvider* pProvider);
// True while Shift is held at the moment of the call; safe from any thread.
bool IsShiftDown();
// True while Space is held at the moment of the call; safe from any thread.
bool IsSpaceDown();
