#include "scan_engine/vectoroutput.h"

#include "platform/com/hostservices.h"
#include "scan_engine/cardparams.h"
#include "scan_engine/frmcom.h"

namespace {
const char* const kStopQuestion = " yes=exit,no=continue.";
const char* const kBoxTitle = "marking system";
constexpr int16_t kTrue = -1;
}  // namespace

void CVectorOutput::LaserOutput(bool bOn)
{
    const SystemParams& sys = m_S.m_Sys;
    int16_t level = bOn ? sys.m_LaserOnLevel : (sys.m_LaserOnLevel ? 0 : kTrue);
    m_S.m_Card.SetOutputBit(sys.m_LaserOutputBit, level);
}

void CVectorOutput::SetPen(int16_t on)
{
    if (m_S.m_bRecord) {
        m_S.m_Pen = on ? kTrue : 0;
        return;
    }
    if (m_S.m_bStop) {
        if (m_S.m_Pen) {
            LaserOutput(false);
            m_S.m_Pen = 0;
        }
        return;
    }
    m_S.m_Pen = on ? kTrue : 0;
    const CMarkParams& mark = m_S.m_Mark;
    if (mark.m_PulseWidth != 0) {
        CheckStopKeys();
        return;
    }
    const CEngineClock& clock = m_S.m_Clock;
    if (on) {
        clock.DelayBusyWait(static_cast<float>(mark.m_LaserOnLead));
        LaserOutput(true);
        clock.DelayBusyWait(static_cast<float>(mark.m_LaserOnLag));
        return;
    }
    clock.DelayBusyWait(static_cast<float>(mark.m_LaserOffLead));
    LaserOutput(false);
    LetMessagesRun();
    CheckStopKeys();
    clock.DelayBusyWait(static_cast<float>(mark.m_LaserOffLag));
}

void CVectorOutput::LetMessagesRun()
{
    GetHostServices().PumpMessages();
    if (m_S.m_pForm) {
        auto nowMs = static_cast<int64_t>(m_S.m_Clock.GetTimeMicroseconds() / 1000.0);
        m_S.m_pForm->ServeTimers(nowMs, [&] { CCardParams(m_S).SetLaserSleep(false); });
    }
}

void CVectorOutput::CheckStopKeys()
{
    CHostServices& host = GetHostServices();
    if (host.IsKeyDown(EHostKey::Shift)) {
        m_S.m_bStop = kTrue;
        return;
    }
    if (host.IsKeyDown(EHostKey::Space) &&
        host.MessageBox(kStopQuestion, kBoxTitle, EMsgBoxButtons::YesNo, EMsgBoxIcon::None) == EMsgBoxAnswer::Yes)
        m_S.m_bStop = kTrue;
}

void CVectorOutput::LeaveLaserOff()
{
    const SystemParams& sys = m_S.m_Sys;
    if (m_S.m_Pen || m_S.m_Card.IsOutputBitAt(sys.m_LaserOutputBit, sys.m_LaserOnLevel))
        LaserOutput(false);
    m_S.m_Pen = 0;
}
