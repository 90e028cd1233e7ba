/*
 * Implements the three dialog models over a shared CObjComponentMgr. The list model holds a
 * work-change guard and a backup copy of the manager from OnInitDialog onward. It previews the
 * templates while open, restores the backup on Cancel and ends the preview in its destructor. The
 * nudge model moves the selected components by a step that is remembered across instances in a
 * process-wide atomic. The array model copies the manager's array settings when it is built,
 * writes them back on OK, and falls back to its construction-time copy when the rebuild is
 * refused.
 */
#include "production/objcomponentdlgmodels.h"

#include "core/geometry.h"
#include "editor/viewmodel.h"
#include "motion/machinegate.h"
#include "objects/commandstack.h"
#include "objects/templatemgr.h"
#include "platform/system/uiservices.h"

#include <atomic>
#include <utility>

namespace {

// Shared by the list and array dialogs; it does nothing when no view is active.
void ZoomActiveView(bool bIn)
{
    CViewModel* pView = GetActiveView();
    if (!pView)
        return;
    if (bIn)
        pView->OnZoomIn();
    else
        pView->OnZoomOut();
}

}  // namespace

// ---- Component list

CObjComponentDlgModel::CObjComponentDlgModel(CObjComponentMgr* pMgr, ConfirmDiscard confirm)
    : m_pMgr(pMgr), m_Confirm(std::move(confirm))
{
}

CObjComponentDlgModel::~CObjComponentDlgModel()
{
    m_pMgr->SetShowTemplate(false);
    GetUiServices().RefreshView();
}

bool CObjComponentDlgModel::OnInitDialog()
{
    // The guard is placed before the question so the work state is already held while the user
    // answers. A guard that tests false means the gate refused. The question is asked only when
    // there are unsaved changes and a callback exists. On either refusal the guard is dropped, so
    // nothing stays held.
    m_Work.emplace(EMachineAction::ChangeWork);
    if (!*m_Work || (g_CommandStack.IsChangedSinceSave() && m_Confirm && !m_Confirm())) {
        m_Work.reset();
        return false;
    }
    m_pMgr->SetEnable(true);
    // The backup is taken after enabling, so Cancel restores an enabled manager.
    m_Backup = *m_pMgr;
    m_pMgr->SetShowTemplate(true);
    g_pTemplateMgr->ClearDefaultTemplate();
    g_pTemplateMgr->ResetCurTemplate();
    GetUiServices().RefreshView();
    // The manager keeps the angle in radians; the field shows degrees.
    m_DefaultAngle = RadianToAngle(m_pMgr->GetDefaultAngle());
    m_bOpen = true;
    return true;
}

void CObjComponentDlgModel::OnSelChanged(int row)
{
    // Invalid rows become -1. CopyTemplateObj ignores an invalid index, so the edit buffer then
    // keeps its previous contents.
    m_SelRow = m_pMgr->IsValidTemplateIdx(row) ? row : -1;
    m_pMgr->CopyTemplateObj(m_SelRow, &m_Edit, true);
    m_pMgr->SetCurTemplateIdx(m_SelRow);
    GetUiServices().RefreshView();
}

void CObjComponentDlgModel::OnCircle(bool bCircle) { m_Edit.SetCircle(bCircle); }

void CObjComponentDlgModel::OnAdd()
{
    m_pMgr->AddTemplateObj();
    GetUiServices().RefreshView();
}

void CObjComponentDlgModel::OnDelete()
{
    if (m_SelRow < 0)
        return;
    m_pMgr->DelTemplateObj(m_SelRow);
    // DelTemplateObj sets m_SelRow to -1 through its reference parameter after an erase, so the
    // current template index is cleared as well.
    m_pMgr->SetCurTemplateIdx(m_SelRow);
    GetUiServices().RefreshView();
}

void CObjComponentDlgModel::ApplyEdit()
{
    // With no selected row the copy is skipped, but the array is still rebuilt from the current
    // templates.
    m_pMgr->CopyTemplateObj(m_SelRow, &m_Edit, false);
    m_pMgr->CreateObjArray();
    GetUiServices().RefreshView();
}

void CObjComponentDlgModel::OnOK() { ApplyEdit(); }

// Restores the whole manager, including templates and components, not just the settings edited
// here.
void CObjComponentDlgModel::OnCancel() { *m_pMgr = m_Backup; }

void CObjComponentDlgModel::OnZoomIn() { ZoomActiveView(true); }

void CObjComponentDlgModel::OnZoomOut() { ZoomActiveView(false); }

// ---- Nudge

namespace {

// One value for every nudge dialog in the run. It is atomic so that reads and writes from
// different threads do not race.
std::atomic<double> g_LastStep{0.01};

}  // namespace

CAdjustObjPosDlgModel::CAdjustObjPosDlgModel(CObjComponentMgr* pMgr) : m_Step(g_LastStep.load()), m_pMgr(pMgr) {}

double CAdjustObjPosDlgModel::GetLastStep() { return g_LastStep.load(); }

void CAdjustObjPosDlgModel::OnPress(Dir dir)
{
    if (!CMachineGate::Allow(EMachineAction::ChangeWork))
        return;
    // The step is remembered only for a press the gate allows.
    g_LastStep = m_Step;
    // Indexed by Dir: UP is +y, DOWN is -y, LEFT is -x and RIGHT is +x. For example, DIR_LEFT with
    // a step of 0.01 moves by (-0.01, 0).
    static constexpr double kDx[] = {0, 0, -1, 1};
    static constexpr double kDy[] = {1, -1, 0, 0};
    m_pMgr->MoveSelObj(kDx[dir] * m_Step, kDy[dir] * m_Step);
}

// ---- Array

CObjComponentArrDlgModel::CObjComponentArrDlgModel(CObjComponentMgr* pMgr)
    : m_XPlusCnt(pMgr->m_XPlusCnt), m_XMinusCnt(pMgr->m_XMinusCnt), m_YPlusCnt(pMgr->m_YPlusCnt),
      m_YMinusCnt(pMgr->m_YMinusCnt), m_ArrOffset(pMgr->m_ArrOffset), m_bEvenLayout(pMgr->m_bEvenLayout),
      m_Spacing(pMgr->m_Spacing), m_bUseRange(pMgr->m_bUseRange), m_bRectRange(pMgr->m_bRectRange),
      m_RangeCenter(pMgr->m_RangeCenter), m_RangeSize(pMgr->m_RangeSize), m_RangeRadius(pMgr->m_RangeRadius),
      m_pMgr(pMgr), m_Backup(*pMgr)
{
}

void CObjComponentArrDlgModel::OnRectRange(bool bRect) { m_bRectRange = bRect; }

void CObjComponentArrDlgModel::OnEvenLayout(bool bEven) { m_bEvenLayout = bEven; }

bool CObjComponentArrDlgModel::OnOK()
{
    // Every working value except m_RangeCenter, which is display only, is written back before the
    // rebuild.
    CObjComponentMgr& mgr = *m_pMgr;
    mgr.m_XPlusCnt = m_XPlusCnt;
    mgr.m_XMinusCnt = m_XMinusCnt;
    mgr.m_YPlusCnt = m_YPlusCnt;
    mgr.m_YMinusCnt = m_YMinusCnt;
    mgr.m_ArrOffset = m_ArrOffset;
    mgr.m_bEvenLayout = m_bEvenLayout;
    mgr.m_Spacing = m_Spacing;
    mgr.m_bUseRange = m_bUseRange;
    mgr.m_bRectRange = m_bRectRange;
    mgr.m_RangeSize = m_RangeSize;
    mgr.m_RangeRadius = m_RangeRadius;
    const bool bBuilt = mgr.CreateObjArray();
    // A refused layout also undoes the settings just written, by returning to the copy taken at
    // construction.
    if (!bBuilt)
        mgr = m_Backup;
    GetUiServices().RefreshView();
    return bBuilt;
}

void CObjComponentArrDlgModel::OnCancel() { *m_pMgr = m_Backup; }

void CObjComponentArrDlgModel::OnZoomIn() { ZoomActiveView(true); }

void CObjComponentArrDlgModel::OnZoomOut() { ZoomActiveView(false); }
