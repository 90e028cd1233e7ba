#pragma once
// What the drawing's selection does to the placed workpieces, which live in a higher layer. The production
// layer installs its implementation at start-up; until then (and in tests) there are no workpieces.
#include "core/geometry.h"

class CWorkpieceHook {
public:
    virtual ~CWorkpieceHook() = default;
    virtual void SelectAll() {}
    virtual void UnselectAll() {}
    virtual void InvertSelection() {}
    // Inverts the selection of every workpiece the box (mm) touches; true when any was touched.
    virtual bool SelectObjInRect(const DbRect& rect) { (void)rect; return false; }
};

// Not owned; nullptr restores the defaults. Returns the hook installed before.
CWorkpieceHook* SetWorkpieceHook(CWorkpieceHook* pHook);
CWorkpieceHook& GetWorkpieceHook();
