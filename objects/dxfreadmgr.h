#pragma once
// DXF import: a scanner of the file's lines (each a group code or the whole value after it) that picks LINE,
// CIRCLE, ARC and LWPOLYLINE (with bulges) out of the ENTITIES section of files that carry subclass markers;
// TEXT, MTEXT and DIMENSION are passed over. An entity starts only where its name is the value of group code
// 0: a name inside a text, a layer name or any other value starts nothing. Every number of the file is read in
// single precision.
#include "core/geometry.h"
#include "core/module.h"

#include <cstddef>
#include <string>
#include <vector>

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

// What a DXF read left out and why, in the program's language, one line each: the reason a refused file was not
// read, or each entity (and an early end) a read file did not give. Every line is logged as an error when added.
class CDxfReadReport {
public:
    static constexpr size_t kShownCnt = 10;  // lines kept for the operator; the others are only counted

    void Clear();
    void Add(const std::string& line);
    size_t GetCnt() const { return m_Cnt; }
    // The kept lines, one a line, and "..." when more were added.
    std::string GetText() const;

private:
    std::vector<std::string> m_Lines;
    size_t m_Cnt = 0;
};

// Not registered with a module manager; used directly by the import commands.
class CDxfReadMgr : public CModule {
public:
    ~CDxfReadMgr() override = default;

    // The import with its dialog, after the close question over a changed drawing: reads the file into a new
    // list and, only when it was read, replaces the drawing with it, turned by `angle` (degrees) and centred on
    // the origin; clears the undo history. The operator is shown why a file was refused, or what a read file did
    // not give.
    bool OpenDxfFile(double angle);
    // Scans the file and appends its objects to `out`. False for an empty path, an unreadable or malformed file
    // (one without subclass markers or a binary DXF included), or one with more than the import's point budget;
    // `out` is then unchanged. A file that ends inside an entity gives the objects before it. An entity with a
    // value that is no number, or none of single precision, is not read. The report tells what was left out.
    bool ReadDxfFile(const std::string& path, CObjList& out);
    // The point budget of one import (kMaxDxfImportPtCnt unless set).
    void SetMaxImportPtCnt(size_t cnt) { m_MaxImportPtCnt = cnt; }

private:
    size_t m_MaxImportPtCnt = kMaxDxfImportPtCnt;
    CDxfReadReport m_Report;
};

extern CDxfReadMgr* g_pDxfReadMgr;
