#pragma once
// What the grating ruler and the cameras use of the XY platform: its position and its moves, in millimetres.
#include "core/geometry.h"

class IPlatformAccess {
public:
    virtual ~IPlatformAccess() = default;
    virtual Dbxy GetCurPos() = 0;
    // Jog by `dis` mm; dir 1 +X, 2 -X, 3 +Y, 4 -Y.
    virtual void MoveByDir(int dir, double dis, int flag) = 0;
    virtual void MovePtToPt(Dbxy pt) = 0;
};
