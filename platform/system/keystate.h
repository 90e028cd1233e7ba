#pragma once
// The held Shift key is the operator's stop request; worker threads ask for it.

class CKeyStateProvider {
public:
    virtual ~CKeyStateProvider() = default;
    virtual bool IsShiftDown() = 0;
};

// Installs the provider (null: Shift counts as not held); it must outlive its use.
void SetKeyStateProvider(CKeyStateProvider* pProvider);
// True while Shift is held at the moment of the call; safe from any thread.
bool IsShiftDown();
