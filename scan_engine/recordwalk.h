#pragma once
// The walk through the vector array `md` of the PCI path: records of a point count n > 0 and n x, y pairs
// (a polyline), or of a value c <= 0, a pulse count and |c| points (a point list with a pulse train at each
// point), closed by 0.0 where the next record would begin. The whole array is checked first: a record that
// runs past the end of the array fails with error 9 (a coordinate beyond the float range with error 6)
// before anything is output.
#include "scan_engine/vbruntime.h"

#include <cstdint>

class CPciRecordSink {
public:
    virtual ~CPciRecordSink() = default;
    // The current position in mm.
    virtual void CurrentPositionMm(float& x, float& y) = 0;
    virtual void MoveMarkTo(float x1, float y1, float x2, float y2) = 0;
    virtual void SetPen(int16_t on) = 0;
    virtual void PulseLaserOutput(double count) = 0;
};

// Walks the records into the sink; returns 1 when the closing 0.0 was reached.
int16_t WalkPciRecords(const CVbArrayView<double>& md, CPciRecordSink& sink);
