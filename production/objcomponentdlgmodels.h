#pragma once
// The placed-workpiece dialogs without their windows: the component list "元件管理" (330), the position
// nudge "调整对象位置" (349) and the array settings "阵列信息" (324). The widgets (production/ui) copy their
// fields into the model before a command, run it and show the model again.
#include "motion/devicestate.h"
#include "production/objcomponentmgr.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The component list dialog: edits the templates of a manager, previewing them in the view while open.
class CObjComponentDlgModel {
public:
    // Asked before the drawing is emptied while it holds unsaved changes: true to go on (after a save or
    // without one), false to open nothing. Without one the drawing is emptied unasked.
    using ConfirmDiscard = std::function<bool()>;

    // The manager must outlive the model.
    CObjComponentDlgModel(CObjComponentMgr* pMgr, ConfirmDiscard confirm);
    // The preview ends; the view repaints.
    ~CObjComponentDlgModel();
    CObjComponentDlgModel(const CObjComponentDlgModel&) = delete;
    CObjComponentDlgModel& operator=(const CObjComponentDlgModel&) = delete;

    // Dialog start: false (nothing changed, the dialog does not open) when the machine gate refuses changes of
    // the work (its message shown) or the question was cancelled. Otherwise the manager is enabled and copied,
    // the templates previewed and the drawing emptied. The dialog is modal, and it holds the working state as a
    // work change from before its question until it ends: no run or track step starts while it is open.
    bool OnInitDialog();
    void OnSelChanged(int row);
    void OnCircle(bool bCircle);
    void OnAdd();
    void OnDelete();
    // The edit buffer into the selected template (none without one), then the array rebuilt.
    void ApplyEdit();
    void OnOK();
    // The manager takes back its state from the dialog's start.
    void OnCancel();
    void OnZoomIn();
    void OnZoomOut();

    std::vector<TemplateRow> GetRows() const { return m_pMgr->GetTemplateRows(); }
    int GetSelRow() const { return m_SelRow; }
    // "直径" for a circular buffer, "宽度" otherwise; the height is shown only for a rectangle.
    std::string GetWidthLabel() const { return m_Edit.IsCircle() ? "直径" : "宽度"; }
    bool IsHeightShown() const { return !m_Edit.IsCircle(); }
    CObjComponentMgr* GetMgr() const { return m_pMgr; }
    bool IsOpen() const { return m_bOpen; }

    // The fields the controls are bound to: the edit buffer (centre, size, shape) and the default angle.
    CObjComponent m_Edit;
    double m_DefaultAngle = 0.0;  // degrees, shown only

private:
    CObjComponentMgr* m_pMgr;
    CObjComponentMgr m_Backup;
    ConfirmDiscard m_Confirm;
    int m_SelRow = -1;
    bool m_bOpen = false;
    std::optional<CWorkRunGuard> m_Work;  // while the dialog is open
};

// The nudge dialog: each button moves the selected workpieces by the step, when the machine gate allows changes
// of the work (its refusal shown otherwise).
class CAdjustObjPosDlgModel {
public:
    enum Dir { DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT };

    explicit CAdjustObjPosDlgModel(CObjComponentMgr* pMgr);
    // The step of the last press in this program run (0.01 mm at first).
    static double GetLastStep();
    void OnPress(Dir dir);

    double m_Step;  // mm

private:
    CObjComponentMgr* m_pMgr;
};

// The array dialog: the array settings, applied on OK only.
class CObjComponentArrDlgModel {
public:
    explicit CObjComponentArrDlgModel(CObjComponentMgr* pMgr);
    void OnRectRange(bool bRect);
    void OnEvenLayout(bool bEven);
    // Writes the values into the manager and rebuilds the array; a layout the manager refuses leaves the
    // manager as it was and returns false (the dialog stays open).
    bool OnOK();
    void OnCancel();
    void OnZoomIn();
    void OnZoomOut();

    // Which edits take input.
    bool IsRangeSizeEnabled() const { return m_bRectRange; }
    bool IsRadiusEnabled() const { return !m_bRectRange; }
    bool IsOffsetEnabled() const { return !m_bEvenLayout; }
    bool IsSpacingEnabled() const { return m_bEvenLayout; }

    // Working values (the array settings of the manager).
    int m_XPlusCnt;
    int m_XMinusCnt;
    int m_YPlusCnt;
    int m_YMinusCnt;
    Dbxy m_ArrOffset;
    bool m_bEvenLayout;
    double m_Spacing;
    bool m_bUseRange;
    bool m_bRectRange;
    Dbxy m_RangeCenter;  // shown only
    DbSize m_RangeSize;
    double m_RangeRadius;

private:
    CObjComponentMgr* m_pMgr;
    CObjComponentMgr m_Backup;
};
