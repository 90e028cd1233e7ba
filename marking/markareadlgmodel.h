#pragma once
// The commands of the mark-area dialog "加工区域管理" without its window. The dialog copies its edit fields
// into this model before a command ("read the fields"), runs the command, then shows the model again: the
// list (FillAreaList of the manager), the current row and the fields. Everything acts on the manager at
// once; Cancel restores the copy taken at the start.
// NOTE: edits and file writes need user level 2 (asked with the rights message); below it the dialog only
// shows the areas: a row can be picked and the view zoomed, nothing is changed or written. Every change of the
// areas also asks the marking services whether the work may change now (not while the line runs or a track
// cuts: commands address areas by their index).
#include "marking/markareamgr.h"

class CMarkAreaDlgModel {
public:
    static constexpr double kDefaultStep = 10.0;  // mm
    // Arrow buttons.
    enum Arrow { ARROW_UP, ARROW_DOWN, ARROW_LEFT, ARROW_RIGHT };

    // The manager must outlive the model.
    explicit CMarkAreaDlgModel(CMarkAreaMgr* pMgr);
    // The view stops drawing the area numbers.
    ~CMarkAreaDlgModel();
    CMarkAreaDlgModel(const CMarkAreaDlgModel&) = delete;
    CMarkAreaDlgModel& operator=(const CMarkAreaDlgModel&) = delete;

    // Dialog start: step 10, backup of the manager, the show box, area numbers on, view zoomed to the areas.
    void OnInitDialog();
    // Zooms the active view onto the areas and repaints it (after every change).
    void RefreshView();

    void OnListClick(int row);
    void OnAdd();
    void OnDel();
    void OnDelAll();
    void OnMoveUp();
    void OnMoveDown();
    // Writes the edited area into the current row (warning first when it is larger than the galvo field).
    void OnApply();
    void OnArrow(Arrow arrow);
    void OnShowArea(bool bShow);
    void OnZoomIn();
    void OnZoomOut();
    void OnLoadFile();
    void OnSaveFile();
    void OnCreateArray();
    void OnCreateByObj();
    void OnUpdateSize();
    void OnCreateCross();
    // True when the dialog may close: MarkArea.par was written (or the level allows no writing);
    // a failed write keeps the dialog open with a message.
    bool OnOK();
    void OnCancel();

    CMarkAreaMgr* GetMgr() const { return m_pMgr; }
    int GetCurRow() const { return m_CurRow; }

    // The fields the dialog's controls are bound to.
    CMarkArea m_EditArea;
    double m_Step = kDefaultStep;  // mm
    bool m_bShowArea = true;
    bool m_bAllArea = false;
    int m_ColCnt = 4;
    int m_RowCnt = 3;

private:
    // Level 2 (told otherwise).
    bool HasEditRight() const;
    // Level 2 and the areas may change now (each refusal told).
    bool CanEdit() const;
    void MoveCurRow(bool bUp);

    CMarkAreaMgr* m_pMgr;
    CMarkAreaMgr m_Backup;
    int m_CurRow = -1;
};
