/*
 * Dialog logic for editing mark areas. OnInitDialog keeps a copy of the manager, and OnCancel
 * restores it. One area is edited in m_EditArea, read from and written back to the current row
 * through GetSetArea. Every change first passes CanEdit, which needs right 2 and the marking
 * services allowing a work change; saving a file needs only the right. Changes end in RefreshView,
 * which zooms the active view to the centre of all areas. OnOK saves the area file when right 2 is
 * held.
 */
#include "marking/markareadlgmodel.h"

#include "core/authoritymgr.h"
#include "core/logmgr.h"
#include "core/tipmsg.h"
#include "editor/viewmodel.h"
#include "marking/markingservices.h"
#include "marking/mirror.h"
#include "platform/system/uiservices.h"

#include <cstdio>

namespace {

const char* const kAreaFileFilter = "PAR 文件(*.par)";
const char* const kAreaFileName = "ParFile";

void LogPair(const char* fmt, double a, double b)
{
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b);
    GetLog().Log(text, 0);
}

}  // namespace

CMarkAreaDlgModel::CMarkAreaDlgModel(CMarkAreaMgr* pMgr) : m_pMgr(pMgr) {}

CMarkAreaDlgModel::~CMarkAreaDlgModel()
{
    // Hides the area indices that OnInitDialog turned on.
    m_pMgr->SetShowAreaIdx(false);
    GetUiServices().RefreshView();
}

bool CMarkAreaDlgModel::HasEditRight() const { return g_pAuthorityMgr->HasRight(2, true); }

bool CMarkAreaDlgModel::CanEdit() const { return HasEditRight() && GetMarkingServices().MayChangeWork(); }

void CMarkAreaDlgModel::OnInitDialog()
{
    m_Step = kDefaultStep;
    m_Backup.CopyFrom(*m_pMgr);
    m_bShowArea = m_pMgr->IsShowArea();
    m_pMgr->SetShowAreaIdx(true);
    RefreshView();
}

void CMarkAreaDlgModel::RefreshView()
{
    if (CViewModel* pView = GetActiveView())
        pView->ZoomMarkArea(m_pMgr->GetAllAreaCenter());
    GetUiServices().RefreshView();
}

void CMarkAreaDlgModel::OnListClick(int row)
{
    // A click outside the valid rows clears the current row to -1.
    m_CurRow = m_pMgr->IsValidIdx(row) ? row : -1;
    // The true argument reads the area into m_EditArea; OnApply passes false to write it back.
    m_pMgr->GetSetArea(m_CurRow, m_EditArea, true);
    m_pMgr->SetCurIdx(m_CurRow);
    LogPair("[Area size W] = [%f] ,[Area size H] = [%f]", m_EditArea.m_Size.w, m_EditArea.m_Size.h);
    const Dbxy real = m_EditArea.GetRealBasePt();
    LogPair("[RealBasePt X] = [%f] ,[RealBasePt Y] = [%f]", real.x, real.y);
    CMarkingServices& services = GetMarkingServices();
    // Clears the viewed state, then marks the components inside the clicked area as viewed.
    services.ClearViewedState();
    services.CollectViewedRect(m_EditArea.GetRect(), false);
    GetUiServices().RefreshView();
}

void CMarkAreaDlgModel::OnAdd()
{
    if (!CanEdit())
        return;
    m_pMgr->AddArea();
    RefreshView();
}

void CMarkAreaDlgModel::OnDel()
{
    if (m_CurRow < 0 || !CanEdit())
        return;
    m_pMgr->DelArea(m_CurRow);
    RefreshView();
}

void CMarkAreaDlgModel::OnDelAll()
{
    if (!CanEdit() || !CTipMsg().AskOkCancel("全部删除?"))
        return;
    m_pMgr->ClearAllArea();
    // The old row no longer exists.
    m_CurRow = -1;
    RefreshView();
}

void CMarkAreaDlgModel::MoveCurRow(bool bUp)
{
    if (!CanEdit())
        return;
    m_pMgr->MoveAreaUpDown(m_CurRow, bUp);
    m_pMgr->SetCurIdx(m_CurRow);
    RefreshView();
}

void CMarkAreaDlgModel::OnMoveUp() { MoveCurRow(true); }

void CMarkAreaDlgModel::OnMoveDown() { MoveCurRow(false); }

void CMarkAreaDlgModel::OnApply()
{
    if (!CanEdit())
        return;
    const DbSize range = g_pMirror->GetMirrorRange();
    // An area larger than the galvo field only raises a warning; it is still applied.
    if (range.w < m_EditArea.m_Size.w || range.h < m_EditArea.m_Size.h)
        CTipMsg().ShowMsg(GetOutOfMirrorRangeMsg());
    m_pMgr->GetSetArea(m_CurRow, m_EditArea, false);
    RefreshView();
}

void CMarkAreaDlgModel::OnArrow(Arrow arrow)
{
    if (!CanEdit())
        return;
    const double d = m_Step;
    const Dbxy step = arrow == ARROW_UP     ? Dbxy(0.0, d)
                      : arrow == ARROW_DOWN ? Dbxy(0.0, -d)
                      : arrow == ARROW_LEFT ? Dbxy(-d, 0.0)
                                            : Dbxy(d, 0.0);
    if (m_bAllArea) {
        // Codes: 1 right, 2 left, 3 up, 4 down. The distance is positive for right and up,
        // negative otherwise.
        const int dir = arrow == ARROW_UP ? 3 : arrow == ARROW_DOWN ? 4 : arrow == ARROW_LEFT ? 2 : 1;
        m_pMgr->MoveAllArea(dir == 1 || dir == 3 ? d : -d, dir);
    }
    // The edited area moves with the others, so the apply below keeps the current area in its new place.
    m_EditArea.m_BasePt = m_EditArea.m_BasePt + step;
    // Also writes m_EditArea to the current row. Without the all-areas mode, only the edited copy
    // has moved up to this point.
    OnApply();
}

void CMarkAreaDlgModel::OnShowArea(bool bShow)
{
    m_bShowArea = bShow;
    m_pMgr->SetShowArea(bShow);
    GetUiServices().RefreshView();
}

void CMarkAreaDlgModel::OnZoomIn()
{
    if (CViewModel* pView = GetActiveView())
        pView->OnZoomIn();
}

void CMarkAreaDlgModel::OnZoomOut()
{
    if (CViewModel* pView = GetActiveView())
        pView->OnZoomOut();
}

void CMarkAreaDlgModel::OnLoadFile()
{
    if (!CanEdit())
        return;
    // The name offered first in the file dialog.
    std::string path = kAreaFileName;
    if (!GetUiServices().GetOpenFilePath(kAreaFileFilter, path))
        return;
    if (!m_pMgr->LoadAreaFile(path)) {
        CTipMsg().ShowMsg("文件读取失败", true);
        return;
    }
    // The loaded file replaces the areas, so no row stays current.
    m_CurRow = -1;
    RefreshView();
}

void CMarkAreaDlgModel::OnSaveFile()
{
    // Saving changes no area, so only the right is checked, not MayChangeWork.
    if (!HasEditRight())
        return;
    std::string path = kAreaFileName;
    if (!GetUiServices().GetSaveFilePath(kAreaFileFilter, "par", path))
        return;
    if (!m_pMgr->SaveAreaFile(path))
        CTipMsg().ShowMsg("文件保存失败: " + path, true);
}

void CMarkAreaDlgModel::OnCreateArray()
{
    if (!CanEdit() || !CTipMsg().AskOkCancel("自动创建阵列区域?"))
        return;
    // The current row is cleared only when the array was created.
    if (m_pMgr->CreateArrayArea(m_ColCnt, m_RowCnt))
        m_CurRow = -1;
    RefreshView();
}

void CMarkAreaDlgModel::OnCreateByObj()
{
    if (!CanEdit() || !CTipMsg().AskOkCancel("Creat By Obj?"))
        return;
    // The existing areas are removed before the services create new ones from the objects.
    m_pMgr->ClearAllArea();
    m_CurRow = -1;
    GetMarkingServices().CreateMarkAreaByObj();
    RefreshView();
}

void CMarkAreaDlgModel::OnUpdateSize()
{
    if (!CanEdit() || !CTipMsg().AskOkCancel("更新尺寸?"))
        return;
    m_pMgr->UpdateAllAreaSize();
    RefreshView();
}

void CMarkAreaDlgModel::OnCreateCross()
{
    if (!CanEdit() || !CTipMsg().AskOkCancel("在每个区域中心创建一个十字?"))
        return;
    m_pMgr->CreateCrossAtAreaCenter();
    GetUiServices().RefreshView();
}

bool CMarkAreaDlgModel::OnOK()
{
    // A failed save returns false and leaves the current index as it is.
    if (g_pAuthorityMgr->HasRight(2, false) && !m_pMgr->SaveLoadFile(true, false)) {
        CTipMsg().ShowMsg("文件保存失败: " + CMarkAreaMgr::GetAreaFilePath(false), true);
        return false;
    }
    m_pMgr->SetCurIdx(-1);
    return true;
}

void CMarkAreaDlgModel::OnCancel()
{
    // Undoes every add, delete, apply and load made since OnInitDialog.
    m_pMgr->CopyFrom(m_Backup);
    m_pMgr->SetCurIdx(-1);
}
