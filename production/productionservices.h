#pragma once
// What the production layer needs of the panels and of the twin-track line, which the program wires in at
// start-up (app/, once they exist). Until then (and in tests) the defaults hold: no panel to refresh, a
// track-2 offset of 0, no alarm lamp.
#include "core/geometry.h"

class CProductionServices {
public:
    virtual ~CProductionServices() = default;
    // The device-control panel takes its fields from the modules.
    virtual void LoadDevicePanelPar() {}
    // The device-control panel refreshes itself on its timer.
    virtual void UpdateDevicePanel() {}
    // The line's offset of track 2 against track 1 (mm).
    virtual Dbxy GetTrack2Offset() { return {}; }
    // The red lamp and buzzer of the line (track 1).
    virtual void SetTrack1Alarm(bool bOn) { (void)bOn; }
};

// Not owned; nullptr restores the defaults.
void SetProductionServices(CProductionServices* pServices);
CProductionServices& GetProductionServices();
