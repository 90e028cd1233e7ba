/*
 * Walks a VB array of double-valued marking records twice. The first pass goes into a sink that
 * outputs nothing, so a bad index or an unconvertible value throws before any output. The second
 * pass goes into the real sink. Each record either draws a polyline with the pen on or visits
 * points with a pulse train at each.
 */
#include "scan_engine/recordwalk.h"

#include <cmath>

namespace {

// Outputs nothing: the dry run that checks every index and value the walk will read.
class CCheckingSink : public CPciRecordSink {
public:
    void CurrentPositionMm(float& x, float& y) override { x = y = 0; }
    void MoveMarkTo(float, float, float, float) override {}
    void SetPen(int16_t) override {}
    // The count is converted so a value VbCLng rejects fails in the dry run too.
    void PulseLaserOutput(double count) override { VbCLng(count); }
};

void MoveFromCurrent(CPciRecordSink& sink, float x2, float y2)
{
    float x1 = 0, y1 = 0;
    sink.CurrentPositionMm(x1, y1);
    sink.MoveMarkTo(x1, y1, x2, y2);
}

float Coordinate(const CVbArrayView<double>& md, int64_t index) { return VbCSng(md.At(index)); }

int16_t Walk(const CVbArrayView<double>& md, CPciRecordSink& sink)
{
    int64_t i = 0;
    for (;;) {
        double c = md.At(i);
        if (c > 0) {
            int32_t n = VbCLng(c);
            MoveFromCurrent(sink, Coordinate(md, i + 1), Coordinate(md, i + 2));
            i += 3;
            sink.SetPen(-1);
            // n = 1 draws nothing. Example n = 3: the travel goes to the pair at i + 1, then two
            // segments follow, and the next record starts 7 values on.
            for (int64_t k = 0; k <= static_cast<int64_t>(n) - 2; ++k)
                MoveFromCurrent(sink, Coordinate(md, i + 2 * k), Coordinate(md, i + 2 * k + 1));
            sink.SetPen(0);
            i += 2 * (static_cast<int64_t>(n) - 1);
        } else {
            // Example c = −2: m = 1, the pulse count is read from i + 1, the two points from i + 2
            // to i + 5, and the next record starts at i + 6.
            int32_t m = VbCLng(std::fabs(c) - 1);
            for (int64_t k = 0; k <= m; ++k) {
                MoveFromCurrent(sink, Coordinate(md, i + 2 * k + 2), Coordinate(md, i + 2 * k + 3));
                sink.PulseLaserOutput(md.At(i + 1));
            }
            i = static_cast<int64_t>(VbRoundHalfEven(static_cast<double>(i) + 2 * std::fabs(c) + 2));
        }
        // Only an exact 0.0 where the next record would begin ends the walk.
        if (md.At(i) == 0.0)
            return 1;
    }
}

}  // namespace

int16_t WalkPciRecords(const CVbArrayView<double>& md, CPciRecordSink& sink)
{
    CCheckingSink checker;
    Walk(md, checker);
    return Walk(md, sink);
}
