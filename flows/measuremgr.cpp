/*
 * Logs every added point, keeps the first one as the lasting reference, and logs each later
 * point's distance and angle from it; the mutex covers the reference and its flag.
 */
#include "flows/measuremgr.h"

#include "core/logmgr.h"

#include <cstdio>

CMeasureMgr g_MeasureMgr;

void CMeasureMgr::AddPt(double x, double y)
{
    char line[160];
    std::snprintf(line, sizeof line, "MeasureMgr:[pt.x] = [%f] ,[pt.y] = [%f]", x, y);
    GetLog().Log(line);
    std::lock_guard lock(m_Mutex);
    if (!m_bHasFirstPt) {
        m_bHasFirstPt = true;
        m_FirstPt = {x, y};
        return;
    }
    const Dbxy pt(x, y);
    std::snprintf(line, sizeof line, "MeasureMgr:[Dis] = [%f] ,[Ang] = [%f]", CalDistance(m_FirstPt, pt),
                  CalLineAngle(m_FirstPt, pt));
    GetLog().Log(line);
}

bool CMeasureMgr::HasFirstPt() const
{
    std::lock_guard lock(m_Mutex);
    return m_bHasFirstPt;
}
