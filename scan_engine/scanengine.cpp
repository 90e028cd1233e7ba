/*
 * Client-facing engine members that route each call either to the controllers (card mode 1) or to
 * the PCI card. Marking members run through AsMarkingMember. After success or failure it turns the
 * laser off on an open PCI card and returns the page to idle, and the member's own error is the
 * one rethrown. MarkingInitPci sets up one path. MarkingPara stores the job values, MarkingStart
 * resets positions, MarkingData walks the vector array into the card or hands it to the controller
 * program, and MarkingEnd zeroes the DACs or transfers to the controllers.
 */
#include "scan_engine/scanengine.h"

#include "platform/ch365/ch365registers.h"
#include "platform/com/combase.h"
#include "platform/ch365/latchshadows.h"
#include "scan_engine/calibrationgrid.h"
#include "scan_engine/cardparams.h"
#include "scan_engine/controllerencoding.h"
#include "scan_engine/controllerprotocol.h"
#include "scan_engine/frmcom.h"
#include "scan_engine/stoplook.h"
#include "scan_engine/vectoroutput.h"

#include <cmath>

namespace {

using ch365reg::kIdlePage;
constexpr int16_t kControllerCard = 1;

// The PCI path's sink of the record walk.
class CPciVectorSink : public CPciRecordSink {
public:
    explicit CPciVectorSink(CEngineState& state) : m_S(state) {}
    void CurrentPositionMm(float& x, float& y) override
    {
        // Positions are kept in counts; su / 1000 turns them into mm.
        double mmPerCount = m_S.m_Job.su / 1000.0;
        x = VbCSng(m_S.m_CurX * mmPerCount);
        y = VbCSng(m_S.m_CurY * mmPerCount);
    }
    void MoveMarkTo(float x1, float y1, float x2, float y2) override
    {
        CVectorOutput(m_S).MoveMarkTo(x1, y1, x2, y2);
    }
    void SetPen(int16_t on) override { CVectorOutput(m_S).SetPen(on); }
    void PulseLaserOutput(double count) override { CCardParams(m_S).PulseLaserOutput(count); }

private:
    CEngineState& m_S;
};

}  // namespace

int16_t CScanEngine::AsMarkingMember(const std::function<int16_t()>& member)
{
    int16_t result = 0;
    try {
        result = member();
    } catch (...) {
        try {
            LeaveCardSafe();
        } catch (...) {
            // The member's own error is the one the client gets.
        }
        throw;
    }
    // On success LeaveCardSafe runs unguarded, so an error it raises replaces the result.
    LeaveCardSafe();
    return result;
}

void CScanEngine::LeaveCardSafe()
{
    if (m_S.m_CardMode == kControllerCard || !m_S.m_Card.IsOpen())
        return;
    CVectorOutput(m_S).LeaveLaserOff();
    if (m_S.m_Card.Page() != kIdlePage)
        m_S.m_Card.SetPage(kIdlePage);
}

void CScanEngine::ResetPositions()
{
    m_S.m_CurX = m_S.m_CurY = 0;
    m_S.m_DrumPos = 0;
    m_S.m_LastCorrX = m_S.m_LastCorrY = 0;
}

int16_t CScanEngine::MarkingInitPci(int16_t out_data0, int16_t out_data1, int16_t card, int16_t LaserType,
                                    int16_t, SAFEARRAY* rs_n, int16_t laser_sw)
{
    return AsMarkingMember([&]() -> int16_t {
        m_S.m_Clock.SetTickRate(CEngineClock::InitTimer());
        m_S.m_EngineFolder = CoGetProgramFolder();
        m_S.m_CardMode = card;
        m_S.m_Sys.m_LaserType = LaserType;
        // In controller mode the two output bytes are ignored, but the laser type is still stored.
        if (card == kControllerCard) {
            SetUpControllers(rs_n);
            return 0;
        }
        SetUpPciCard(VbCByte(out_data0), VbCByte(out_data1), LaserType, laser_sw);
        return 0;
    });
}

void CScanEngine::SetUpPciCard(uint8_t low, uint8_t high, int16_t laserType, int16_t laser_sw)
{
    CPciCard& card = m_S.m_Card;
    if (!card.OpenPciCard())
        throw CVbError(VBERR_DEVICE_UNAVAILABLE, kIoPortErrorText);
    m_S.m_Grid.m_bLoaded = 0;
    CCalibrationGrid(m_S.m_Grid, m_S.m_Sys).LoadCalibrationGrid(m_S.m_EngineFolder, true, 0, false);
    CCardParams params(m_S);
    params.InitSystemParameters(-1);
    params.InitSystemParameters(0);
    // Set again after the parameter initialisation, so the client's laser type is the one that
    // stays.
    m_S.m_Sys.m_LaserType = laserType;
    m_S.m_Mark.m_PulseWidth = 0;
    double now = m_S.m_Clock.GetTimeMicroseconds();
    m_S.m_StepMarkers[0] = now;
    m_S.m_LastPulseTime = now;
    // The shadows are seeded with the client's two output bytes, so later single-bit updates start
    // from them.
    CCh365LatchShadows::Set(ECh365Latch::Low, low);
    CCh365LatchShadows::Set(ECh365Latch::High, high);
    card.SetPage(kIdlePage);
    m_S.m_Clock.DelayBusyWait(100.0f);
    m_S.m_Sys.m_LaserOutputBit = 7;
    m_S.m_Sys.m_LaserOnLevel = laser_sw != 0 ? -1 : 0;
    CVectorOutput(m_S).SetPen(0);
    // Power 1 and frequency 3 are in place for the sleep and output-bit calls. Power 13 and
    // frequency 5 replace them before the upload.
    m_S.m_Mark.m_LaserPower = 1.0f;
    m_S.m_Mark.m_LaserFrequency = 3.0f;
    m_S.m_bLaserAwake = true;
    params.SetLaserSleep(false);
    params.InitOutputBit15(0);
    card.ResetGalvoDac();
    ResetPositions();
    m_S.m_bLaserOutputsEnabled = true;
    m_S.m_bRecord = 0;
    CStopLook(m_S).StartJob();
    m_S.m_Sys.m_MaxLaserPower = 15.0f;
    m_S.m_Sys.m_MaxLaserFrequency = 50.0f;
    m_S.m_Mark.m_LaserPower = 13.0f;
    m_S.m_Mark.m_LaserFrequency = 5.0f;
    // The form is created once and kept across later set-ups.
    if (!m_S.m_pForm)
        m_S.m_pForm = std::make_unique<CFrmCom>(m_S.m_EngineFolder);
    params.UploadCardParameters();
}

void CScanEngine::SetUpControllers(SAFEARRAY* rs_n)
{
    m_S.m_Grid.m_bLoaded = -1;
    // The file number base restarts at 0; MarkingEnd passes it on to the transfer.
    m_FileNoBegin = 0;
    CControllerLink(m_S).SetUpHeads(rs_n);
    m_S.m_StepMarkers[0] = m_S.m_Clock.GetTimeMicroseconds();
}

int16_t CScanEngine::MarkingPara(float ms, float mms, int32_t tcf, int32_t tch, int32_t tof, int32_t toh, double su,
                                 float laserpower, float laserfre, float lasermaxpower, int32_t dr_time)
{
    return AsMarkingMember([&]() -> int16_t {
        m_S.m_Job = CJobValues{ms, mms, tcf, tch, tof, toh, su, laserpower, laserfre, lasermaxpower, dr_time};
        if (m_S.m_CardMode != kControllerCard)
            CCardParams(m_S).ApplyMarkingPara(m_S.m_Job);
        return 1;
    });
}

int16_t CScanEngine::MarkingStart()
{
    return AsMarkingMember([&]() -> int16_t {
        if (m_S.m_CardMode == kControllerCard) {
            CControllerProgram(m_S).Reset();
            ResetPositions();
            return 1;
        }
        // Card modes other than 0 and 1 return 0 without touching anything.
        if (m_S.m_CardMode != 0)
            return 0;
        double now = m_S.m_Clock.GetTimeMicroseconds();
        m_S.m_StepMarkers = {now, now, now};
        m_S.m_FlyingStartTime = now;
        CStopLook(m_S).StartJob();
        m_S.m_Card.ResetGalvoDac();
        ResetPositions();
        return 1;
    });
}

int16_t CScanEngine::MarkingData(SAFEARRAY* md)
{
    return AsMarkingMember([&]() -> int16_t {
        if (m_S.m_CardMode == kControllerCard)
            return CControllerProgram(m_S).MarkingData(md);
        CPciVectorSink sink(m_S);
        return WalkPciRecords(CVbArrayView<double>(md), sink);
    });
}

int16_t CScanEngine::MarkingEnd(int32_t fileno, int32_t fileAll, int32_t MarkM, int32_t m_sel, int32_t m_head,
                                SAFEARRAY* md)
{
    return AsMarkingMember([&]() -> int16_t {
        if (m_S.m_CardMode == kControllerCard)
            return CControllerTransfer(m_S).MarkingEnd(fileno, fileAll, MarkM, m_sel, m_head, md, m_FileNoBegin);
        m_S.m_Card.ResetGalvoDac();
        ResetPositions();
        return 0;
    });
}

int16_t CScanEngine::MarkingDA(double V, int16_t p)
{
    return AsMarkingMember([&]() -> int16_t {
        // The negated test also rejects NaN. V = 10 gives code 32767, and V = −10 gives −32767.
        if (!(std::fabs(V) <= 10.0))
            throw CVbError(VBERR_OVERFLOW);
        m_S.m_Card.WriteDacCode(VbCLng(V / 10.0 * 32767.0), p);
        return 0;
    });
}

int16_t CScanEngine::PortOutBit(int16_t intBit, int16_t intV)
{
    // Other values and bits are ignored, and the result is always 0.
    if ((intV == 0 || intV == 1) && intBit >= 0 && intBit <= 15)
        m_S.m_Card.WriteOutputLevel(intBit, intV == 1);
    return 0;
}

int16_t CScanEngine::PortInBit(int16_t intBit)
{
    if (intBit < 0 || intBit > 15)
        return 0;
    return m_S.m_Card.ReadInputBits(intBit) ? 1 : 0;
}

// These members go straight to the controller classes, whatever the card mode, without the
// AsMarkingMember cleanup.
int16_t CScanEngine::MarkingRun() { return CControllerTransfer(m_S).MarkingRun(); }

int16_t CScanEngine::MarkingStop() { return CControllerLink(m_S).MarkingStop(); }

int16_t CScanEngine::UsbLaserOpen(float, float, int16_t on_off) { return CControllerLink(m_S).UsbLaserOpen(on_off); }

VARIANT_BOOL CScanEngine::SendCalData(int32_t lnghead)
{
    return CControllerTransfer(m_S).SendCalData(lnghead) ? VARIANT_TRUE : VARIANT_FALSE;
}
