#pragma once
// Plot-file drawings of the ear-mark content: PU, PD and PA commands of an HPGL text, each command's first
// absolute point joined to the previous one, scaled, rotated, placed and marked while the file is read;
// optionally hatch-filled (flag 16) or placed around a drum (flag 8).
#include "scan_engine/contentstate.h"
#include "scan_engine/markoutput.h"

#include <string>

struct CPltPlacement {
    float x0 = 0, y0 = 0;   // origin, mm
    float kx = 0, ky = 0;   // counts per plot unit
    float c = 1, s = 0;     // rotation cosine and sine
    float ox = 0, oy = 0;   // offsets, mm
};

class CPltFileReader {
public:
    // `drumStepsPerRev`: S44; `drumWaitMs`: the pen's drum placement wait.
    CPltFileReader(IMarkOutput& out, const CElementRecord& element, double drumStepsPerRev, int32_t drumWaitMs)
        : m_Out(out), m_E(element), m_DrumStepsPerRev(drumStepsPerRev), m_DrumWaitMs(drumWaitMs)
    {
    }

    // Marks the file; a missing file reads as empty. The pen is up when it returns, also after a command
    // that ends the reading early.
    void ReadPltFile(const std::string& fileName, const CPltPlacement& at);

private:
    IMarkOutput& m_Out;
    const CElementRecord& m_E;
    double m_DrumStepsPerRev;
    int32_t m_DrumWaitMs;
};
