#pragma once
// The two-point measurer: the first point ever added is the reference; each later point logs its distance
// (mm) and direction (degrees in (-180, 180]) from it.
#include "core/geometry.h"

#include <mutex>

class CMeasureMgr {
public:
    void AddPt(double x, double y);
    bool HasFirstPt() const;

private:
    mutable std::mutex m_Mutex;
    bool m_bHasFirstPt = false;
    Dbxy m_FirstPt;
};

extern CMeasureMgr g_MeasureMgr;
