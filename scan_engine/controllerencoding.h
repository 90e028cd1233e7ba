#pragma once
// The program language of the stand-alone controllers and how `Marking_data` turns `md` records into it.
// Commands (values little-endian): 0x40 N step size; 0x50 R, 0x51 R timer reload; 0x60 n + n points move;
// 0x61 tof toh tcf tch dr_time n + n points dot list; 0x80 w wait; 0x01 laser on; 0x02 laser off;
// 0xB0 power; 0xB1 frequency; 0xC0 dr_time; 0x00 end. A point is x, y as 16-bit counts (mm x 1000 / su).
// Records of `md`: 1, x, y a dot; -1, x, y, t1..t6 a pulse point; c >= 2 then c points a polyline; a 0
// after a record ends the list.
#include "scan_engine/enginestate.h"
#include "scan_engine/vbruntime.h"

#include <array>
#include <vector>

constexpr int32_t kProgramCapacity = 4096001;

// The low 16 bits of mm x 1000 / su, rounded; error 6 outside -65536..65535, error 11 for su 0.
uint16_t ControllerCoordinate(double mm, double su);
// The speed frame for v mm/s: 0x40, N, 0x50, R, 0x51, R (8 bytes); error 11 when the count time rounds to
// 0, error 6 when it exceeds 65535.
std::array<uint8_t, 8> SpeedFrame(double v, double su);
// The mark speed after its minimum: at or below su x 1000 x 98 / 786420 it becomes that value + 1.
float RaisedMarkSpeed(float ms, double su);
// The timer reload of a speed for the head parameter page: 65535 - round(su x 1000 / v x 98 / 12).
int32_t SpeedReload(float v, double su);
// The two laser power bytes of a laser type: 5 a 12-bit value (low, high); 2 power / max x 256 (at most
// 255) twice; any other type power x 255 / max twice. Error 6 for a byte outside 0..255.
std::array<uint8_t, 2> LaserPowerBytes(int16_t laserType, float laserpower, float lasermaxpower);
// round(256 - 98000 / 256 / kHz); error 6 outside a byte.
uint8_t LaserFrequencyByte(float laserfre);

class CControllerProgram {
public:
    explicit CControllerProgram(CEngineState& state) : m_S(state) {}

    // `marking_start`: empty program, laser settings forgotten (the first record writes them all).
    void Reset();
    // Appends the records of `md` to the program; result 1. A failing call leaves the program as it was.
    int16_t MarkingData(SAFEARRAY* md);
    // Appends the power, frequency and dr_time that changed since they were last written.
    void EmitLaserSettings();
    // End flag 0: jump speed, move to the origin, end of program; any other flag: end of program only.
    void BuildControllerFrame(int16_t endFlag);
    void AppendPoint(double x, double y);

private:
    void ConvertDataForController(const CVbArrayView<double>& md, int64_t position, int32_t count, bool bFirst,
                                  bool& bDotListOpen);
    void OpenDotList();
    // A write beyond the program's capacity is error 9; what was appended before stays.
    void Append(const uint8_t* bytes, size_t count);
    void Append(std::initializer_list<uint8_t> bytes);
    void Append16(int32_t value);
    void Append32(int64_t value);
    void AppendJumpSpeed();
    void AppendMarkSpeed();
    // A wait value of the job, lowered to 65535 in the job values; error 6 when negative.
    int32_t WaitValue(int32_t& value);

    CEngineState& m_S;
};
