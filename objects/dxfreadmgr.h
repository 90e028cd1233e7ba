#pragma once
// DXF import: a token scanner that picks LINE, CIRCLE, ARC and LWPOLYLINE (with bulges) out of the
// ENTITIES section of files that carry subclass markers; TEXT, MTEXT and DIMENSION are passed over.
// Every number of the file is read in single precision.
#include "core/geometry.h"
#include "core/module.h"

#include <cstddef>
#include <string>

class CObjList;

// A circle or arc: centre, radius (mm), edge count (0: the display settings' count for the radius),
// closed flag, start and end angle (degrees, counter-clockwise from +X).
struct CCirclePar {
    Dbxy m_CenterPt;
    double m_Radius = 1.0;
    int m_EdgeCnt = 32;
    bool m_bClosed = true;
    double m_StartAngle = 0.0;
    double m_EndAngle = 360.0;
};

// Points one import may build in all; a file beyond it is refused (the largest circle alone has 100,000).
constexpr size_t kMaxDxfImportPtCnt = 20'000'000;

// Not registered with a module manager; used directly by the import commands.
class CDxfReadMgr : public CModule {
public:
    ~CDxfReadMgr() override = default;

    // The import with its dialog, after the close question over a changed drawing: reads the file into a new
    // list and, only when it was read, replaces the drawing with it, turned by `angle` (degrees) and centred on
    // the origin; clears the undo history.
    bool OpenDxfFile(double angle);
    // Scans the file and appends its objects to `out`. False (logged) for an empty path, an unreadable or
    // malformed file, or one with more than the import's point budget; `out` is then unchanged. A file that
    // ends inside an entity gives the objects before it, with an error line.
    bool ReadDxfFile(const std::string& path, CObjList& out);
    // The point budget of one import (kMaxDxfImportPtCnt unless set).
    void SetMaxImportPtCnt(size_t cnt) { m_MaxImportPtCnt = cnt; }

private:
    size_t m_MaxImportPtCnt = kMaxDxfImportPtCnt;
};

extern CDxfReadMgr* g_pDxfReadMgr;
