/*
 * Turns `md` record lists into controller program bytes held in the engine's controller state, and
 * supplies the number conversions these encodings and the head parameters need. MarkingData walks
 * the records and hands each to ConvertDataForController, which emits laser settings, speed
 * frames, moves and waits through Append. EmitLaserSettings writes only values that differ from
 * the last ones written, so Reset must run at the start of a job for the first record to carry
 * them. Dots are gathered into a dot list whose 32-bit count is patched in place. A failing
 * MarkingData rolls the program and the remembered settings back.
 */
#include "scan_engine/controllerencoding.h"

#include <cmath>

namespace {
// SpeedFrame and SpeedReload multiply su x 1000 / v by this factor to get a count time.
constexpr double kCountTimeFactor = 98.0 / 12.0;
constexpr double kSlowestMarkDivisor = 786420.0;  // 12 x 65535
constexpr float kSlowestJumpSpeed = 100.0f;
// Count times below this are scaled by a step size N so that N x count time exceeds it.
constexpr int32_t kLongestStepTime = 160;
constexpr float kDefaultProgramFrequency = 10.0f;

uint8_t CheckedByte(double v) { return VbCByte(v); }
}  // namespace

uint16_t ControllerCoordinate(double mm, double su)
{
    // Negative counts keep their two's-complement low 16 bits; for example, mm -0.002 with su 1
    // gives -2, written as 0xFFFE.
    double c = VbRoundHalfEven(VbDivide(mm * 1000.0, su));
    if (c < -65536.0 || c > 65535.0)
        throw CVbError(VBERR_OVERFLOW);
    return static_cast<uint16_t>(static_cast<int32_t>(c) & 0xFFFF);
}

std::array<uint8_t, 8> SpeedFrame(double v, double su)
{
    // For example, v 1000 and su 10 give 10 x 98 / 12 = 81.67, so t = 82. Because t < 160, n = 160
    // / 82 + 1 = 2, and the reload is 65535 - round(2 x 81.67) = 65372 (0xFF5C). The frame is 40
    // 02 50 5C FF 51 5C FF.
    double countTime = VbDivide(su * 1000.0, v) * kCountTimeFactor;
    double t = VbRoundHalfEven(countTime);
    if (t > 65535.0 || t < 0)
        throw CVbError(VBERR_OVERFLOW);
    if (t == 0)
        throw CVbError(VBERR_DIVISION_BY_ZERO);
    int32_t n = 1;
    int32_t reload = 65535 - static_cast<int32_t>(t);
    if (t < kLongestStepTime) {
        n = kLongestStepTime / static_cast<int32_t>(t) + 1;
        // n is rounded up to a power of two whenever one of 2..128 is large enough.
        for (int32_t power = 2; power <= 128; power *= 2) {
            if (power >= n) {
                n = power;
                break;
            }
        }
        // The unrounded count time is scaled, so the product is rounded once.
        reload = 65535 - static_cast<int32_t>(VbRoundHalfEven(n * countTime));
    }
    if (reload < 0 || reload > 65535 || n > 255)
        throw CVbError(VBERR_OVERFLOW);
    uint8_t low = static_cast<uint8_t>(reload & 0xFF), high = static_cast<uint8_t>(reload >> 8);
    return {0x40, static_cast<uint8_t>(n), 0x50, low, high, 0x51, low, high};
}

float RaisedMarkSpeed(float ms, double su)
{
    // For example, su 10 gives a floor of 1.246: a mark speed of 1 becomes 2.246, while 5 is kept.
    double slowest = su * 1000.0 * 98.0 / kSlowestMarkDivisor;
    return slowest >= ms ? VbCSng(slowest + 1.0) : ms;
}

int32_t SpeedReload(float v, double su)
{
    // Uses the same count time as SpeedFrame, but never scales it by a step size.
    double t = VbRoundHalfEven(VbDivide(su * 1000.0, v) * kCountTimeFactor);
    return VbCLng(65535.0 - t);
}

std::array<uint8_t, 2> LaserPowerBytes(int16_t laserType, float laserpower, float lasermaxpower)
{
    if (laserType == 5) {
        // For example, power 50 of max 100 gives 2047.5, which rounds half-even to 2048, giving
        // the bytes 00 08. For type 2, a power equal to max gives 256, which is capped to 255. For
        // other types, 50 of 100 gives 127.5, which rounds to 128.
        double p = VbRoundHalfEven(VbDivide(static_cast<double>(laserpower) * 4095.0, lasermaxpower));
        if (p < 0 || p > 65535)
            throw CVbError(VBERR_OVERFLOW);
        int32_t v = static_cast<int32_t>(p);
        return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    }
    double p = laserType == 2 ? std::min(VbRoundHalfEven(VbDivide(laserpower, lasermaxpower) * 256.0), 255.0)
                              : VbRoundHalfEven(VbDivide(static_cast<double>(laserpower) * 255.0, lasermaxpower));
    uint8_t b = CheckedByte(p);
    return {b, b};
}

uint8_t LaserFrequencyByte(float laserfre)
{
    // For example, 20 kHz gives 256 - 19.14, rounded to 237. Frequencies below about 1.5 kHz go
    // negative and are error 6.
    return CheckedByte(VbRoundHalfEven(256.0 - VbDivide(98000.0 / 256.0, laserfre)));
}

void CControllerProgram::Reset()
{
    CControllerState& ctl = m_S.m_Ctl;
    ctl.m_ProgramBuffer.clear();
    ctl.m_ProgramLength = 0;
    ctl.m_LastPower = 0;
    ctl.m_LastFrequency = 0;
    // -1 can never equal a checked dr_time, so the next EmitLaserSettings always writes it. Power
    // and frequency are written unless the job's value is 0.
    ctl.m_LastDrTime = -1;
}

void CControllerProgram::Append(const uint8_t* bytes, size_t count)
{
    CControllerState& ctl = m_S.m_Ctl;
    // The capacity is checked before any change, so an overflowing call appends nothing.
    if (ctl.m_ProgramLength + static_cast<int64_t>(count) > kProgramCapacity)
        throw CVbError(VBERR_SUBSCRIPT);
    // The buffer is first cut back to m_ProgramLength, so that length decides the program's size.
    ctl.m_ProgramBuffer.resize(static_cast<size_t>(ctl.m_ProgramLength));
    ctl.m_ProgramBuffer.insert(ctl.m_ProgramBuffer.end(), bytes, bytes + count);
    ctl.m_ProgramLength += static_cast<int32_t>(count);
}

void CControllerProgram::Append(std::initializer_list<uint8_t> bytes) { Append(bytes.begin(), bytes.size()); }

void CControllerProgram::Append16(int32_t value)
{
    Append({static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)});
}

void CControllerProgram::Append32(int64_t value)
{
    Append({static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
            static_cast<uint8_t>((value >> 16) & 0xFF), static_cast<uint8_t>((value >> 24) & 0xFF)});
}

void CControllerProgram::AppendPoint(double x, double y)
{
    Append16(ControllerCoordinate(x, m_S.m_Job.su));
    Append16(ControllerCoordinate(y, m_S.m_Job.su));
}

void CControllerProgram::AppendJumpSpeed()
{
    CJobValues& job = m_S.m_Job;
    // The raised jump speed is written back into the job values.
    if (job.mms < kSlowestJumpSpeed)
        job.mms = kSlowestJumpSpeed;
    auto frame = SpeedFrame(job.mms, job.su);
    Append(frame.data(), frame.size());
}

void CControllerProgram::AppendMarkSpeed()
{
    CJobValues& job = m_S.m_Job;
    job.ms = RaisedMarkSpeed(job.ms, job.su);
    auto frame = SpeedFrame(job.ms, job.su);
    Append(frame.data(), frame.size());
}

int32_t CControllerProgram::WaitValue(int32_t& value)
{
    if (value < 0)
        throw CVbError(VBERR_OVERFLOW);
    if (value > 65535)
        value = 65535;
    return value;
}

void CControllerProgram::EmitLaserSettings()
{
    CJobValues& job = m_S.m_Job;
    CControllerState& ctl = m_S.m_Ctl;
    if (job.laserpower != ctl.m_LastPower) {
        auto bytes = LaserPowerBytes(m_S.m_Sys.m_LaserType, job.laserpower, job.lasermaxpower);
        Append({0xB0, bytes[0], bytes[1]});
        ctl.m_LastPower = job.laserpower;
    }
    if (job.laserfre != ctl.m_LastFrequency) {
        // The comparison with the last value comes first, so a job frequency of 0 after Reset
        // writes nothing. Otherwise 0 or below is replaced by 10 in the job.
        if (job.laserfre <= 0)
            job.laserfre = kDefaultProgramFrequency;
        uint8_t f = LaserFrequencyByte(job.laserfre);
        Append({0xB1, f, f});
        ctl.m_LastFrequency = job.laserfre;
    }
    if (job.dr_time != ctl.m_LastDrTime) {
        // The value is clamped before it is remembered, so a job dr_time above 65535 becomes 65535
        // in both places.
        int32_t drTime = WaitValue(job.dr_time);
        Append({0xC0});
        Append16(drTime);
        ctl.m_LastDrTime = drTime;
    }
}

void CControllerProgram::BuildControllerFrame(int16_t endFlag)
{
    if (endFlag == 0) {
        AppendJumpSpeed();
        // The bytes are 0x60, a 32-bit count of 1, then x = 0 and y = 0 as 16 bits each.
        Append({0x60, 1, 0, 0, 0, 0, 0, 0, 0});
    }
    Append({0x00});
}

void CControllerProgram::OpenDotList()
{
    CJobValues& job = m_S.m_Job;
    CControllerState& ctl = m_S.m_Ctl;
    EmitLaserSettings();
    AppendJumpSpeed();
    Append({0x61});
    for (int32_t* wait : {&job.tof, &job.toh, &job.tcf, &job.tch, &job.dr_time})
        Append16(WaitValue(*wait));
    ctl.m_DotCount = 0;
    // Remembers where the 32-bit dot count sits so each later dot can rewrite it in place.
    ctl.m_DotCountPosition = ctl.m_ProgramLength;
    Append32(0);
}

void CControllerProgram::ConvertDataForController(const CVbArrayView<double>& md, int64_t position, int32_t count,
                                                  bool bFirst, bool& bDotListOpen)
{
    CJobValues& job = m_S.m_Job;
    CControllerState& ctl = m_S.m_Ctl;
    if (count == 1) {
        // Every run of dots gets a dot list of its own, also after other records.
        if (!bDotListOpen)
            OpenDotList();
        bDotListOpen = true;
        ctl.m_DotCount += 1;
        // Rewrites the list's count little-endian after every added dot.
        for (int k = 0; k < 4; ++k)
            ctl.m_ProgramBuffer[static_cast<size_t>(ctl.m_DotCountPosition + k)] =
                static_cast<uint8_t>((static_cast<uint32_t>(ctl.m_DotCount) >> (8 * k)) & 0xFF);
        AppendPoint(md.At(position + 1), md.At(position + 2));
        return;
    }
    // Any other record closes the dot list, so a later dot starts a new one.
    bDotListOpen = false;
    if (count == -1) {
        // Only the first record of a call writes laser settings and the jump speed before a pulse
        // point.
        if (bFirst) {
            EmitLaserSettings();
            AppendJumpSpeed();
        }
        Append({0x60, 1, 0, 0, 0});
        AppendPoint(md.At(position + 1), md.At(position + 2));
        Append({0x80});
        Append16(WaitValue(job.tof));
        int32_t times[6];
        for (int k = 0; k < 6; ++k) {
            // Times t1..t6 follow x and y. They are rounded half-even, a negative time is error 6,
            // and a time above 65535 is capped.
            double t = VbRoundHalfEven(md.At(position + 3 + k));
            if (t < 0)
                throw CVbError(VBERR_OVERFLOW);
            times[k] = t > 65535 ? 65535 : static_cast<int32_t>(t);
        }
        // Each round is on t1, off t2, on t3, off t4, on t5, off t6, repeated dr_time + 1 times.
        // For example, dr_time 2 gives 3 rounds of 24 bytes.
        for (int64_t r = 0; r <= static_cast<int64_t>(WaitValue(job.dr_time)); ++r) {
            for (int k = 0; k < 6; ++k) {
                Append({static_cast<uint8_t>(k % 2 == 0 ? 0x01 : 0x02), 0x80});
                Append16(times[k]);
            }
        }
        return;
    }
    // A polyline jumps to its first point, switches to mark speed, waits tof, turns the laser on
    // and waits toh, moves through the rest, waits tcf, then turns the laser off and waits tch.
    EmitLaserSettings();
    AppendJumpSpeed();
    Append({0x60, 1, 0, 0, 0});
    AppendPoint(md.At(position + 1), md.At(position + 2));
    AppendMarkSpeed();
    Append({0x80});
    Append16(WaitValue(job.tof));
    Append({0x01, 0x80});
    Append16(WaitValue(job.toh));
    Append({0x60});
    // count - 1 points, because the jump already reached the first one.
    Append32(count - 1);
    for (int32_t k = 1; k < count; ++k)
        AppendPoint(md.At(position + 2 * k + 1), md.At(position + 2 * k + 2));
    Append({0x80});
    Append16(WaitValue(job.tcf));
    Append({0x02, 0x80});
    Append16(WaitValue(job.tch));
}

int16_t CControllerProgram::MarkingData(SAFEARRAY* md)
{
    CVbArrayView<double> records(md);
    CControllerState& ctl = m_S.m_Ctl;
    // Snapshot of everything the catch below restores.
    const int32_t lengthBefore = ctl.m_ProgramLength;
    const float powerBefore = ctl.m_LastPower, frequencyBefore = ctl.m_LastFrequency;
    const int32_t drTimeBefore = ctl.m_LastDrTime;
    ctl.m_DotCount = 0;
    ctl.m_DotCountPosition = 0;
    try {
        int64_t position = 0;
        bool bDotListOpen = false;
        for (bool bFirst = true;; bFirst = false) {
            // The list must start with a record; a first value of 0 is error 6.
            int32_t count = VbCLng(records.At(position));
            if (!(count == 1 || count == -1 || (count >= 2 && count <= 65536)))
                throw CVbError(VBERR_OVERFLOW);
            ConvertDataForController(records, position, count, bFirst, bDotListOpen);
            // A pulse record spans 9 values and a dot 3; a polyline of c points spans 2c + 1.
            position += count == -1 ? 9 : 2 * static_cast<int64_t>(count) + 1;
            if (records.At(position) == 0.0)
                break;
        }
    } catch (...) {
        ctl.m_ProgramBuffer.resize(static_cast<size_t>(lengthBefore));
        ctl.m_ProgramLength = lengthBefore;
        ctl.m_LastPower = powerBefore;
        ctl.m_LastFrequency = frequencyBefore;
        ctl.m_LastDrTime = drTimeBefore;
        throw;
    }
    return 1;
}
