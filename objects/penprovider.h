#pragma once
// Where drawing objects get their pen colours and the current pen. The pens module installs itself at
// start-up; until then (and in tests without pens) every new object takes pen 0 and draws in black.
#include "core/drawcontext.h"

class CPenProvider {
public:
    virtual ~CPenProvider() = default;
    // Colour of pen idx, 0 to 99 (callers pass only such indices).
    virtual COLORREF GetPenColor(int idx) = 0;
    // Index of the current pen, 0 to 99.
    virtual int GetCurIdx() = 0;
};

// Not owned; nullptr restores the defaults. Returns the provider installed before.
CPenProvider* SetPenProvider(CPenProvider* pProvider);
// The colour of pen idx; black for an index outside 0 to 99 (a file can carry any number).
COLORREF GetObjPenColor(int idx);
// The current pen index, 0 without a provider.
int GetCurPenIdx();
