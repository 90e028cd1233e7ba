#pragma once
// Trace simulation: while its flag is set, every point that a point list draws waits m_Delay ms, so the
// outlines appear on screen point by point in their marking order. Held Shift asks whether to stop.
#include "core/module.h"

class CSimulateTrace : public CModule {
public:
    CSimulateTrace() = default;
    ~CSimulateTrace() override = default;

    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 15; }

    bool IsSimulate() const { return m_bSimulate; }
    void SetSimulate(bool b) { m_bSimulate = b; }
    // The per-point step of the point-list drawing; returns at once while no simulation runs.
    void DelayStep();

    int m_Delay = 10;  // ms a point

private:
    bool m_bSimulate = false;
};

extern CSimulateTrace* g_pSimulateTrace;
