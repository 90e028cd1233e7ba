#include "motion/platformxyaccess.h"

#include "motion/platformxy.h"

#include <limits>

Dbxy CPlatformXYAccess::GetCurPos()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::optional<Dbxy> pos = g_pPlatformXY ? g_pPlatformXY->GetCurPos() : std::nullopt;
    return pos ? *pos : Dbxy(nan, nan);
}

void CPlatformXYAccess::MoveByDir(int dir, double dis, int flag)
{
    if (g_pPlatformXY)
        g_pPlatformXY->MoveByDir(dis, dir, flag != 0);
}

void CPlatformXYAccess::MovePtToPt(Dbxy pt)
{
    // The platform move takes the second point's y reversed: from (0, 0) to (x, -y) reaches (x, y).
    if (g_pPlatformXY)
        g_pPlatformXY->MovePtToPt(0, Dbxy(0, 0), Dbxy(pt.x, -pt.y), 0);
}

CPlatformXYAccess& GetPlatformXYAccess()
{
    static CPlatformXYAccess access;
    return access;
}
