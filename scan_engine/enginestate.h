#pragma once
// Everything the engine keeps between member calls. It exists once per client thread: every `vorkel_dll`
// object created on a thread shares that thread's copy, which lives until the thread ends.
#include "scan_engine/calibrationgrid.h"
#include "scan_engine/controllerstate.h"
#include "scan_engine/engineclock.h"
#include "scan_engine/pcicard.h"
#include "scan_engine/systemparams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFrmCom;

// Channel and sign of one axis direction (orientation table).
struct COrientationEntry {
    int16_t m_Channel;
    int16_t m_Sign;
};

struct CEngineState {
    CEngineState();
    ~CEngineState();

    CEngineClock m_Clock;
    SystemParams m_Sys;
    CMarkParams m_Mark;
    CJobValues m_Job;
    CPciCard m_Card{m_Clock, m_Sys};

    int16_t m_CardMode = 0;   // `card` of the last set-up: 1 controllers, else the PCI card
    std::string m_EngineFolder;  // the program folder at the set-up: grid files, fonts, skin
    int32_t m_InstanceCount = 0;

    // Vector output.
    int32_t m_CurX = 0, m_CurY = 0;          // counts, before calibration
    int32_t m_LastCorrX = 0, m_LastCorrY = 0;
    int32_t m_DrumPos = 0;
    int16_t m_DrumDirection = 0;
    int16_t m_Pen = 0;                       // -1 down (laser on)
    int16_t m_bStop = 0;
    int16_t m_bRecord = 0;
    bool m_bLaserOutputsEnabled = false;
    bool m_bLaserAwake = false;
    std::array<double, 3> m_StepMarkers{};   // µs: X step, Y step, drum step
    double m_NextStopLookUs = 0;             // µs: while the pen is down, the stop is looked at from then on
    int32_t m_StepsToStopLook = 0;           // pen-down steps until the clock is compared with it again
    double m_LastPulseTime = 0;              // µs
    double m_FlyingStartTime = 0;            // µs, the job start
    std::vector<std::array<int32_t, 4>> m_RecordedSegments;  // record mode: x1, y1, x2, y2 counts
    // The element being marked turns the drum (mode bit 4 of its flags) of its diameter in mm.
    bool m_bDrumMode = false;
    float m_DrumDiameter = 0;

    CGridState m_Grid;
    CControllerState m_Ctl;
    // [orientation][axis 0 X, 1 Y][direction 0 positive, 1 negative]
    std::array<std::array<std::array<COrientationEntry, 2>, 2>, 4> m_Orientation{};

    // The hidden host form of the thread, created at the first set-up.
    std::unique_ptr<CFrmCom> m_pForm;
};

// The calling thread's engine state, made at its first use.
CEngineState& ThreadEngineState();
