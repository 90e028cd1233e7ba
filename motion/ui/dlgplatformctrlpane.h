#pragma once
// The platform panel docked as "平台控制": the controls of dialog 204 over the panel's logic
// (motion/dlgplatformctrl.h). The widget reads its edits into the logic's state before an action, writes the
// state back when the logic says so, and runs the logic's one-shot timers on the user-interface thread.
#include "core/ui/dlgpane.h"
#include "motion/dlgplatformctrl.h"

#include <QString>
#include <functional>
#include <map>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class CMyBttom;

class CDlgPlatformCtrlPane : public CDlgPane, public CPanelTimerHost {
    Q_OBJECT
public:
    explicit CDlgPlatformCtrlPane(DlgPlatformCtrl* pModel = GetPlatformCtrl(), QWidget* pParent = nullptr);
    ~CDlgPlatformCtrlPane() override;

    int GetIDD() const override { return DlgPlatformCtrl::IDD; }
    // Any thread: the timer starts on the user-interface thread.
    void ArmTimer(int id, int ms) override;
    // Edits into the state (bSave) or the state into the controls. False, with the refusal shown, when an edit
    // holds no number; the edits before it are taken.
    bool UpdateData(bool bSave);
    // Enables or disables the buttons 1049, 1053, 1054, 1057 and 1058 together.
    void EnableButtons(bool bEnable);
    // The control of a template id (tests), or null.
    QWidget* GetDlgItem(int id) const;

private:
    QAbstractButton* AddButton(int id, const QString& text, int x, int y, int w, int h, bool bHidden = false);
    QLabel* AddText(int id, const QString& text, int x, int y, int w, int h, bool bHidden = false);
    QLineEdit* AddEdit(int id, int x, int y, int w, int h, bool bHidden = false);
    void Place(QWidget* pWidget, int id, int x, int y, int w, int h, bool bHidden);
    // Reads the edits, runs the action unless one was refused, writes the state back.
    void Act(const std::function<void()>& action);

    DlgPlatformCtrl* m_pModel;
    std::map<int, QWidget*> m_Items;
    QLineEdit* m_pXYStep = nullptr;
    QLineEdit* m_pZStep = nullptr;
    QLineEdit* m_pTargetX = nullptr;
    QLineEdit* m_pTargetY = nullptr;
    QLabel* m_pShowX = nullptr;
    QLabel* m_pShowY = nullptr;
    QLabel* m_pShowZ = nullptr;
    QLabel* m_pShowFocus = nullptr;
    QRadioButton* m_pDistance = nullptr;
    QRadioButton* m_pPulse = nullptr;
    QCheckBox* m_pX2 = nullptr;
};
