/*
 * Reads a two-axis grating ruler over a serial port to correct the platform's origin and to record
 * per-axis position error. ReadRuler sends one request, waits kAnswerMs, reads a fixed-length
 * reply and passes it to DecodeReply, which checks the status and fault bits before decoding the
 * BCD positions. GetOffset subtracts the reading SetOrigin stored, so calibration and measurement
 * fail until SetOrigin has succeeded. When m_bUseGratingRuler is off, both return true without
 * moving.
 */
#include "motion/gratingruler.h"

#include "core/logmgr.h"
#include "core/paramdecl.h"
#include "marking/commportclass.h"
#include "platform/system/clock.h"

#include <cmath>

CGratingRuler* g_pGratingRuler = new CGratingRuler;

namespace {

constexpr int kBaud = 9600;
constexpr int kAnswerMs = 100;
// More measuring positions than any platform travel needs: a gap this fine is a setting error.
constexpr double kMaxMeasureSteps = 100000.0;

// Eight packed BCD digits, least significant byte first, four decimals.
bool DecodeBcd(const uint8_t* pBytes, double& value)
{
    // The low nibble counts before the high nibble, and each digit weighs ten times the last. For
    // example, bytes 34 12 00 00 give 4*0.0001 + 3*0.001 + 2*0.01 + 1*0.1 = 0.1234, and the
    // largest value is 9999.9999.
    double weight = 0.0001;
    value = 0.0;
    for (int i = 0; i < 4; i++) {
        for (int digit : {pBytes[i] & 0x0F, pBytes[i] >> 4}) {
            if (digit > 9)
                return false;
            value += digit * weight;
            weight *= 10.0;
        }
    }
    return true;
}

}  // namespace

// The report lists the switch before the port, the reverse of the page.
void CGratingRuler::DeclareParams(CParamDecls& decls)
{
    decls.Section("GratingRuler");
    decls.Add("m_CommPort", m_CommPort, "串口号", "光栅尺和PC 通讯的串口号(0~16)", 3).Report().ReportAt(1);
    decls.Add("m_bUseGratingRuler", m_bUseGratingRuler, "光栅尺", "光栅尺校准开关", 3).Report().ReportAt(0);
    decls.Add("m_OriginCalibrationError", m_OriginCalibrationError, "原点校准误差",
              "平台回原点时误差大于这个值需要补偿脉冲(单位: mm)", 3)
        .Report()
        .ReportAt(2);
    decls.Add("m_MaxCalibrationTimes", m_MaxCalibrationTimes, "最大校准次数", "平台回原点时误差最大校准次数,避免死循环",
              3)
        .Report()
        .ReportAt(3);
    decls.Add("m_MeasureErrorGap", m_MeasureErrorGap, "测量间隔", "校准平台误差的间隔(单位: mm)", 3)
        .Report()
        .ReportAt(4);
    decls.ReportOnly("原点最大允许误差", "m_MaxOriginError", m_MaxOriginError).ReportAt(5);
}

CPropertyGridProperty* CGratingRuler::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "光栅尺", g_DevicePropertieMap);
}

void CGratingRuler::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "CGratingRuler", DeclaredParams(*this));
}

bool CGratingRuler::DecodeReply(const uint8_t* pReply, Dbxy& reading)
{
    // Byte 0 is not checked. Status bit 0x10 is the unit, and status bits 0x01 and 0x02 are the
    // signs of X and Y; fault bits 0x01 and 0x02 mark the X and Y scales.
    const uint8_t status = pReply[1];
    const uint8_t faults = pReply[2];
    if (status & 0x10) {
        GetLog().Log("[error] [数显表单位设置为英尺]", 0);
        return false;
    }
    if (faults & 0x01) {
        GetLog().Log("[error] [X 轴光栅尺异常]", 0);
        return false;
    }
    if (faults & 0x02) {
        GetLog().Log("[error] [Y 轴光栅尺异常]", 0);
        return false;
    }
    Dbxy value;
    // X takes bytes 3 to 6 and Y bytes 7 to 10. reading is written only after all the checks
    // passed.
    if (!DecodeBcd(pReply + 3, value.x) || !DecodeBcd(pReply + 7, value.y)) {
        GetLog().Log("[光栅尺读数不是BCD码]", 1);
        return false;
    }
    if (status & 0x01)
        value.x = -value.x;
    if (status & 0x02)
        value.y = -value.y;
    reading = value;
    return true;
}

bool CGratingRuler::ReadRuler(Dbxy& reading)
{
    CCommPortMgr port;
    if (!port.Open(m_CommPort, kBaud))
        return false;
    port.WriteString("R\r\n");
    GetClock().SleepMs(kAnswerMs);
    uint8_t reply[kReplyLen] = {};
    // A short read fails before anything is decoded, and the port is closed on both outcomes.
    const bool bOk = port.Read(reply, kReplyLen) == kReplyLen && DecodeReply(reply, reading);
    port.Close();
    return bOk;
}

bool CGratingRuler::SetOrigin()
{
    Dbxy reading;
    if (!ReadRuler(reading))
        return false;
    m_OriginReading = reading;
    m_bOriginSet = true;
    return true;
}

bool CGratingRuler::GetOffset(Dbxy& offset)
{
    Dbxy reading;
    if (!m_bOriginSet || !ReadRuler(reading))
        return false;
    offset = reading - m_OriginReading;
    return true;
}

bool CGratingRuler::CalibrateOrigin(IPlatformAccess& platform)
{
    if (!m_bUseGratingRuler)
        return true;
    if (!m_bOriginSet)
        return false;
    // Each round reads afresh and moves each axis whose error exceeds the tolerance by its whole
    // error. With offset (0.05, -0.01) and tolerance 0.02, only X moves, by 0.05 in direction 2.
    // An error beyond m_MaxOriginError fails without moving. Running out of rounds also fails,
    // even when the last move corrected the error, because it is not read again.
    for (int round = 0; round < m_MaxCalibrationTimes; round++) {
        Dbxy offset;
        if (!GetOffset(offset))
            return false;
        const double absX = std::fabs(offset.x);
        const double absY = std::fabs(offset.y);
        if (absX > m_MaxOriginError || absY > m_MaxOriginError)
            return false;
        if (absX < m_OriginCalibrationError && absY < m_OriginCalibrationError)
            return true;
        if (absX > m_OriginCalibrationError)
            platform.MoveByDir(offset.x > 0 ? 2 : 1, absX, 0);
        if (absY > m_OriginCalibrationError)
            platform.MoveByDir(offset.y > 0 ? 4 : 3, absY, 0);
    }
    return false;
}

bool CGratingRuler::MeasureErrorTable(const DbRect& area, IPlatformAccess& platform)
{
    if (!m_bUseGratingRuler)
        return true;
    if (!m_bOriginSet)
        return false;
    // Y is measured only if X succeeded, so a failed X leaves the Y table as it was.
    return MeasureAxis(platform, AXIS_X, area.left, area.right, m_XErrorTable) &&
           MeasureAxis(platform, AXIS_Y, area.bottom, area.top, m_YErrorTable);
}

bool CGratingRuler::MeasureAxis(IPlatformAccess& platform, Axis axis, double start, double end, ErrorTable& table)
{
    table.clear();
    if (!(m_MeasureErrorGap > 0.0) || !std::isfinite(start) || !std::isfinite(end))
        return false;
    const Dbxy cur = platform.GetCurPos();
    // Positions are counted, not accumulated, so the last one does not drift past the end.
    const double steps = std::floor((end - start) / m_MeasureErrorGap + 1e-9);
    if (steps > kMaxMeasureSteps) {
        GetLog().Log("[光栅尺测量点数过多]", 1);
        return false;
    }
    // Start 0, end 0.9 and gap 0.3 give a quotient just under 3 in doubles, which the 1e-9 lifts
    // to 3, so the positions are 0, 0.3, 0.6 and 0.9. An end below start gives an empty table and
    // true.
    const int64_t count = steps < 0.0 ? 0 : static_cast<int64_t>(steps) + 1;
    for (int64_t i = 0; i < count; i++) {
        const double pos = start + static_cast<double>(i) * m_MeasureErrorGap;
        // Only the measured axis moves; the other stays where it was when the measurement began.
        platform.MovePtToPt(axis == AXIS_X ? Dbxy(pos, cur.y) : Dbxy(cur.x, pos));
        Dbxy offset;
        if (!GetOffset(offset))
            return false;
        // The error is the ruler's offset from the origin reading minus the commanded position.
        table.emplace_back(pos, (axis == AXIS_X ? offset.x : offset.y) - pos);
    }
    return true;
}
