#pragma once
// The device-control panel docked as "设备控制": the controls of dialog 346 over the panel's logic
// (production/dlgcutdevicectrl.h). The widget hands the edits' texts to the logic, writes the logic's fields
// and colours back when told, and runs its one-shot refresh timer on the user-interface thread.
#include "core/ui/dlgpane.h"
#include "production/dlgcutdevicectrl.h"
#include "production/ui/panelcontrols.h"

class CDlgCutDeviceCtrlPane : public CDlgPane, public CPanelTimerHost {
    Q_OBJECT
public:
    explicit CDlgCutDeviceCtrlPane(DlgCutDeviceCtrl* pModel = GetCutDeviceCtrl(), QWidget* pParent = nullptr);
    ~CDlgCutDeviceCtrlPane() override;

    int GetIDD() const override { return DlgCutDeviceCtrl::IDD; }
    // Any thread: the timer starts on the user-interface thread.
    void ArmTimer(int id, int ms) override;
    // The fields and colours into the controls.
    void ShowState();
    // The control of a template id (tests), or null.
    QWidget* GetDlgItem(int id) const { return m_Controls.Get(id); }

private:
    void AddButtons();
    void AddFields();
    void AddHiddenAdjustments();
    void Act(const std::function<void()>& action);
    CCutParTexts ReadTexts() const;

    DlgCutDeviceCtrl* m_pModel;
    CPanelControls m_Controls;
};
