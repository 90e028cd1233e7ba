#pragma once
// The job members of the engine on the calling thread's engine state: set-up, job values, start, vector
// lists, end, and the members that act on the card directly. Every marking member leaves the laser off,
// the pen up and the page register at 0xFF when it returns, also when it fails.
// Failures are CVbError: the card not found or its library missing ("IO port don't use,reset computer!",
// errors 68 and 48), out-of-range values (6), records past the end of `md` (9), no tick rate or su 0 (11).
#include "scan_engine/enginestate.h"
#include "scan_engine/recordwalk.h"

#include "platform/com/comtypes.h"

#include <functional>

class CScanEngine {
public:
    explicit CScanEngine(CEngineState& state) : m_S(state), m_FileNoBegin(m_OwnFileNoBegin) {}
    // `File_no_begin`: the calling object's file number offset, which the controller path sets.
    CScanEngine(CEngineState& state, int32_t& File_no_begin) : m_S(state), m_FileNoBegin(File_no_begin) {}

    int16_t MarkingInitPci(int16_t out_data0, int16_t out_data1, int16_t card, int16_t LaserType, int16_t lnghead,
                           SAFEARRAY* rs_n, int16_t laser_sw);
    int16_t MarkingPara(float ms, float mms, int32_t tcf, int32_t tch, int32_t tof, int32_t toh, double su,
                        float laserpower, float laserfre, float lasermaxpower, int32_t dr_time);
    int16_t MarkingStart();
    int16_t MarkingData(SAFEARRAY* md);
    int16_t MarkingEnd(int32_t fileno, int32_t fileAll, int32_t MarkM, int32_t m_sel, int32_t m_head, SAFEARRAY* md);
    // Volts to a DAC code (V / 10 x 32767, rounded); beyond +-10 V: error 6 and nothing written.
    int16_t MarkingDA(double V, int16_t p);
    int16_t PortOutBit(int16_t intBit, int16_t intV);
    int16_t PortInBit(int16_t intBit);
    // Controller path (any card mode): commands to every head of the set-up's head mask.
    int16_t MarkingRun();
    int16_t MarkingStop();
    int16_t UsbLaserOpen(float laserpower, float laserfre, int16_t on_off);
    VARIANT_BOOL SendCalData(int32_t lnghead);

    // Runs a marking member and then leaves the card safe, also when the member fails.
    int16_t AsMarkingMember(const std::function<int16_t()>& member);
    // Laser off, pen up, page register idle (nothing on the controller path or a closed card).
    void LeaveCardSafe();

private:
    void SetUpPciCard(uint8_t low, uint8_t high, int16_t laserType, int16_t laser_sw);
    void ResetPositions();
    void SetUpControllers(SAFEARRAY* rs_n);

    CEngineState& m_S;
    int32_t m_OwnFileNoBegin = 0;
    int32_t& m_FileNoBegin;
};
