#pragma once
// The XY platform g_pPlatformXY as the cameras and the grating ruler reach it, looked up at each call (the
// device list makes the platform). Without a platform, or when its position cannot be read, the position is
// not a number, which the camera conversion refuses; without a platform moves do nothing.
#include "motion/platformaccess.h"

class CPlatformXYAccess : public IPlatformAccess {
public:
    Dbxy GetCurPos() override;
    void MoveByDir(int dir, double dis, int flag) override;
    // To the platform position pt (mm).
    void MovePtToPt(Dbxy pt) override;
};

CPlatformXYAccess& GetPlatformXYAccess();
