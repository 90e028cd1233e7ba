#pragma once
// Laser head settings (module id 23): where the laser spot lies relative to the platform origin, the wait
// after the laser output is switched on, and the product thicknesses for focusing. A mark file carries the
// current product thickness.
#include "core/geometry.h"
#include "core/module.h"

class CLaser : public CModule {
public:
    ~CLaser() override = default;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 23; }
    // One double with tag 0: m_WorkThickness.
    void SaveToDocument(std::vector<TaggedValue>& values) override;
    // m_WorkThickness from the value after the module id; a block without it, or a non-finite value, is
    // logged and changes nothing.
    void LoadFromDocument(TaggedValueBlock& block) override;

    Dbxy GetLaserCoord() const { return {m_LaserCoord_x, m_LaserCoord_y}; }
    // Waits m_OpenDelay ms on the program clock; called right after the output "激光" was switched on.
    void OnLaserOpen();
    // Called right after the output "激光" was switched off.
    void OnLaserClose() {}
    // Focus for the current product: Z to m_WorkThickness - m_BaseThickness (mm, absolute), appended to the
    // global work-command list (through the marking services) unless Z already stands there within
    // 0.00001 mm.
    void AutoFocus();

    double m_LaserCoord_x = 0.0;   // mm
    double m_LaserCoord_y = 0.0;   // mm
    int m_OpenDelay = 0;           // ms
    double m_BaseThickness = 0.0;  // mm
    double m_WorkThickness = 0.0;  // mm
    double m_MaxThickness = 1.0;   // mm
    double m_MinThickness = 1.0;   // mm
};

extern CLaser* g_pLaser;
