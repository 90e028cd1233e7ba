#pragma once
// Two-axis grating-ruler readout on a serial port ("R" CR LF at 9600 baud, 17-byte reply with status, fault
// bits and two packed-BCD positions). Checks and corrects the platform's origin and records its position
// error along each axis.
#include "core/geometry.h"
#include "core/module.h"
#include "motion/platformaccess.h"

#include <cstdint>
#include <utility>
#include <vector>

using ErrorTable = std::vector<std::pair<double, double>>;  // (position, error) in mm

class CGratingRuler : public CModule {
public:
    static constexpr int kReplyLen = 17;
    enum Axis { AXIS_X, AXIS_Y };

    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 13; }
    void WriteSettingsReport(std::ostream& os) override;

    bool ReadRuler(Dbxy& reading);
    // Decodes one reply; false (logged) for an imperial unit, a scale fault or a digit above 9.
    static bool DecodeReply(const uint8_t* pReply, Dbxy& reading);
    bool SetOrigin();
    bool GetOffset(Dbxy& offset);
    bool CalibrateOrigin(IPlatformAccess& platform);
    bool MeasureErrorTable(const DbRect& area, IPlatformAccess& platform);
    // Positions from start to end inclusive, m_MeasureErrorGap apart; false for a gap not above 0 or one that
    // gives more than 100000 positions.
    bool MeasureAxis(IPlatformAccess& platform, Axis axis, double start, double end, ErrorTable& table);

    const ErrorTable& XErrorTable() const { return m_XErrorTable; }
    const ErrorTable& YErrorTable() const { return m_YErrorTable; }

    bool m_bUseGratingRuler = false;
    int m_CommPort = -1;
    double m_OriginCalibrationError = 0.02;
    int m_MaxCalibrationTimes = 10;
    double m_MeasureErrorGap = 1.0;
    double m_MaxOriginError = 10.0;

private:
    bool m_bOriginSet = false;
    Dbxy m_OriginReading;
    ErrorTable m_XErrorTable;
    ErrorTable m_YErrorTable;
};

extern CGratingRuler* g_pGratingRuler;
