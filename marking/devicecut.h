#pragma once
// Settings of laser cutting by platform motion (module id 9, section "cut"): the waits after the laser is
// switched on and off, and a ready flag. No part of the program creates one; its operations stand complete.
#include "core/geometry.h"
#include "core/module.h"

#include <vector>

class CObjList;

class CDeviceCut : public CModule {
public:
    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 9; }
    void WriteSettingsReport(std::ostream& os) override;
    // The device's own steps; both do nothing here.
    virtual void ResetDevice() {}
    virtual void SwitchLaser(bool bOn) { (void)bOn; }

    // Logs "设备准备状态--OK", or as an error "设备准备状态--ERROR".
    void SetReady(bool bReady);
    bool IsReady() const { return m_bReady; }
    // False, after the message "设备未处于准备状态,请先初始化设备!", while not ready.
    bool CheckReady();
    void LaserOn() { SwitchLaser(true); }
    void LaserOff() { SwitchLaser(false); }
    // Appends the positions (mm) of the list's point objects.
    void CollectPointObjPts(const CObjList& list, std::vector<Dbxy>& pts);

    int m_DelayAfterOpenLaser = 3000;   // ms
    int m_DelayAfterCloseLaser = 1000;  // ms

private:
    bool m_bReady = false;
};
