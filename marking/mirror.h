#pragma once
// Galvo scan-head module (id 17): the scan field, the step scale and how marking jobs reach the scan engine.
// It does no work itself; the scan-engine client, the mark areas and the I/O card read its values at each use,
// so an edited value takes effect with the next job.
#include "core/geometry.h"
#include "core/module.h"
#include "core/numbertext.h"

#include <vector>

class CMirror : public CModule {
public:
    ~CMirror() override = default;
    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 17; }
    void WriteSettingsReport(std::ostream& os) override;

    double GetMirrorStep() const { return m_MirrorStep; }
    bool GetUsePciCard() const { return m_bUsePciCard; }
    bool GetLaserSwitch() const { return m_LaserSwitch; }
    int GetLaserType() const { return m_LaserType; }
    // The scan field (mm).
    DbSize GetMirrorRange() const { return {m_MirrorRange_w, m_MirrorRange_h}; }
    // With m_CheckDataArea: every point inside the field centred on (0, 0), edges included; the first point
    // outside is logged and gives false. Without it: true.
    bool CheckDataInRange(const std::vector<std::vector<Dbxy>>& data) const;

    // The step the page and the .var file take: the 65536 DAC counts span 0.0655 mm .. 6.55 m. The engine's data
    // scale is 1000 / step counts per mm and must be a finite number above zero.
    static constexpr CNumberRange kStepRange{0.001, 100.0};

    double m_MirrorRange_w = 0.0;  // mm
    double m_MirrorRange_h = 0.0;  // mm
    double m_MirrorStep = 1.0;     // mm per 1000 DAC counts
    bool m_bUsePciCard = true;     // false: the offline cards
    bool m_CheckDataArea = false;
    bool m_LaserSwitch = false;    // the laser output is inverted
    int m_LaserType = 3;
};

extern CMirror* g_pMirror;
