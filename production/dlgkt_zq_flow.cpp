/*
 * Keeps the two-track line panel's state and buttons, with no windows of its own. RefreshState
 * builds a CLineFlowView from the line program, the device state and the work clock, and the
 * widget draws it. Each button checks the login level (PanelHasRight) and, where it changes the
 * machine or the work, the machine gate or a CWorkRunGuard held to its end; then it hands off to
 * g_pProgram_QM_ZQ or the flow managers. The parameter fields travel from texts through ParseTexts
 * and CCommonFlowMgr::SetCutPar back into the fields through ShowCutPar. The panel keeps only the
 * tray flags, the cycle-stop boxes and the login colour.
 */
#include "production/dlgkt_zq_flow.h"

#include "core/authoritymgr.h"
#include "core/logmgr.h"
#include "core/numbertext.h"
#include "core/tipmsg.h"
#include "editor/viewmodel.h"
#include "flows/commonflowmgr.h"
#include "marking/markareamgr.h"
#include "marking/worktime.h"
#include "motion/devicestate.h"
#include "motion/machinegate.h"
#include "objects/taggedfile.h"
#include "platform/system/uiservices.h"
#include "production/objcomponentmgr.h"
#include "production/panelchecks.h"
#include "production/program_qm_zq.h"
#include "production/programcutmgr.h"
#include "production/track.h"

// One row per track, row 0 for track 1 as TrackIdx maps it, in CTrackCtrlIds order: start button,
// the six step buttons, then manual-load-done, tray, clear, cycle-stop, step label and count.
const CTrackCtrlIds CDlgKT_ZQ_Flow::kTrackIds[2] = {
    {1209, {1203, 1205, 1204, 1206, 1225, 1207}, 1223, 1213, 1216, 1113, 1226, 1164},
    {1221, {1210, 1212, 1211, 1219, 1222, 1220}, 1224, 1214, 1215, 1112, 1218, 1163},
};

CDlgKT_ZQ_Flow* GetKT_ZQ_Flow()
{
    // The panel lives until the program ends, so the pointer stays valid for lambdas that capture
    // it.
    static CDlgKT_ZQ_Flow s_Panel;
    return &s_Panel;
}

// ---------------------------------------------------------------- state

bool CDlgKT_ZQ_Flow::StepButton(int step, int& buttonIdx, COLORREF& color)
{
    // Each row links a track step to the step button it lights and that button's colour. For
    // example, step 11 turns button 2 ("识别定位") red, and step 5 turns button 0 ("上料") yellow.
    static const struct {
        int m_Step, m_Button;
        COLORREF m_Color;
    } table[] = {{3, 0, kGreen},  {5, 0, kYellow},  {7, 1, kGreen},   {8, 1, kGreen},  {9, 2, kGreen},
                 {11, 2, kRed},   {12, 3, kGreen},  {13, 3, kYellow}, {16, 4, kGreen}, {20, 5, kGreen}};
    for (const auto& row : table) {
        if (row.m_Step == step) {
            buttonIdx = row.m_Button;
            color = row.m_Color;
            return true;
        }
    }
    // Steps not in the table, 4 and 10 for example, light no button, so every step button stays
    // light blue.
    return false;
}

bool CDlgKT_ZQ_Flow::RefreshState(CLineFlowView& view) const
{
    // Leaves the view untouched once exit has begun, so the widget should not draw it when this
    // returns false.
    if (g_bAppExit)
        return false;
    CProgram_QM_ZQ& line = *g_pProgram_QM_ZQ;
    view.m_Init = GetDeviceState()->IsInited() ? kGreen : kRed;
    view.m_CutTime = g_WorkTime.GetElapsedText();
    view.m_LastTime = g_WorkTime.GetLastTimeText();
    // The mode box can be used only while no track runs automatically, which matches the refusal
    // in OnFullAutoBox.
    view.m_bModeEnabled = !line.IsAutoRun();
    view.m_SelWork = line.IsSelWork() ? kPink : kTeal;
    for (int track : {1, 2}) {
        view.m_WorkCnt[TrackIdx(track)] = line.GetWorkCnt(track);
        RefreshTrack(track, view);
    }
    return true;
}

void CDlgKT_ZQ_Flow::RefreshTrack(int track, CLineFlowView& view) const
{
    CProgram_QM_ZQ& line = *g_pProgram_QM_ZQ;
    const CTrack& t = line.GetTrack(track);
    const int idx = TrackIdx(track);
    if (t.IsAutoRun())
        view.m_Start[idx] = {kYellow, "停止"};
    else
        view.m_Start[idx] = {GetDeviceState()->IsInited() ? kGreen : kLightBlue, "开始"};
    // The manual-load-done button turns pink only in semi-automatic mode while the line reports
    // step 3 for this track.
    const bool bFullAuto = line.IsFullAuto();
    view.m_ManualLoadDone[idx] = !bFullAuto && line.GetTrackStep(track) == 3 ? kPink : kGrey;
    const int step = t.GetStep();
    view.m_Step[idx] = step;
    // All six buttons are reset first, so a button lit for an earlier step goes dark once the
    // track moves on.
    view.m_Steps[idx].fill(kLightBlue);
    int button = 0;
    COLORREF color = 0;
    if (StepButton(step, button, color))
        view.m_Steps[idx][button] = color;
}

void CDlgKT_ZQ_Flow::Show()
{
    // With no handler installed, the fields change but nothing is redrawn.
    if (m_OnShow)
        m_OnShow();
}

// ---------------------------------------------------------------- tracks

void CDlgKT_ZQ_Flow::OnStartStop(int track)
{
    // "停止" needs no level: anyone may stop a running track.
    if (!g_pProgram_QM_ZQ->GetTrack(track).IsAutoRun() && !PanelHasRight(1))
        return;
    // A press on either text makes this same call; the level check above applies only when the
    // track is not running.
    g_pProgram_QM_ZQ->StartAutoRun(track);
}

void CDlgKT_ZQ_Flow::OnStepButton(int track, int idx)
{
    // idx follows CTrackCtrlIds::m_Steps, so idx 1 ("等待") runs step 4.
    const int step = kStepOfButton[idx];
    // Only step 4 is refused during an automatic run and checked for a login level; the other
    // steps go straight to the line.
    if (step == 4) {
        if (g_pProgram_QM_ZQ->IsAutoRun() || !PanelHasRight(1))
            return;
    }
    g_pProgram_QM_ZQ->RunStep(track, step);
}

void CDlgKT_ZQ_Flow::OnManualLoadDone(int track)
{
    if (PanelHasRight(1))
        g_pProgram_QM_ZQ->RunStep(track, 4);
}

void CDlgKT_ZQ_Flow::OnTray(int track)
{
    if (!PanelHasRight(1))
        return;
    bool& bOpen = m_bTrayOpen[TrackIdx(track)];
    // m_bTrayOpen starts false, so the first press asks to open. The flag flips only when the line
    // accepts, so a refused press leaves the button's state as it was.
    if (g_pProgram_QM_ZQ->SetTrayOpen(track, !bOpen))
        bOpen = !bOpen;
}

void CDlgKT_ZQ_Flow::OnClearCnt(int track)
{
    if (PanelHasRight(1))
        g_pProgram_QM_ZQ->ClearWorkCnt(track);
}

void CDlgKT_ZQ_Flow::OnCycleStop(int track, bool bChecked)
{
    m_bCycleStop[TrackIdx(track)] = bChecked;
    // The box state is kept locally for IsCycleStopChecked and also passed to the line.
    g_pProgram_QM_ZQ->SetCycleStop(track, bChecked);
}

void CDlgKT_ZQ_Flow::UncheckTrackBox(int track)
{
    // The flag is cleared and Show runs on the user-interface thread, even when the call comes
    // from the track's PLC reader.
    GetUiServices().PostToGui([this, track] {
        m_bCycleStop[TrackIdx(track)] = false;
        Show();
    });
}

// ---------------------------------------------------------------- shared buttons

void CDlgKT_ZQ_Flow::OnInitDevice()
{
    if (PanelHasRight(1))
        g_pProgram_QM_ZQ->InitDevice();
}

void CDlgKT_ZQ_Flow::OpenProgram(bool bDxf)
{
    // The guard is taken before the level check, and it stays held while RebuildProgram's file
    // dialog is open.
    const CWorkRunGuard work(EMachineAction::ChangeWork, EInitNeed::Any, ERefusalShow::QuietInAutoRun);
    if (!work || !PanelHasRight(1) || !g_pProgramCutMgr->RebuildProgram(bDxf, true))
        return;
    // These run only after a successful rebuild: the new program's parameters are loaded, all
    // areas move to the origin and the active view zooms to the work area.
    LoadPar();
    g_pMarkAreaMgr->MoveAllAreaToTargetPt(Dbxy(0, 0));
    if (CViewModel* pView = GetActiveView())
        pView->ZoomWorkArea();
}

void CDlgKT_ZQ_Flow::LoadPar()
{
    // The line first loads the program's parameter files into the common flow, and the fields are
    // then read back from that flow.
    g_pProgram_QM_ZQ->LoadCutPar();
    ShowCutPar(g_pCommonFlowMgr->GetCutPar());
}

void CDlgKT_ZQ_Flow::ShowCutPar(const CCutPar& par)
{
    m_CutSpeed = static_cast<float>(par.m_CutSpeed);
    m_CutCnt = par.m_CutCnt;
    m_SpecialCutCnt = par.m_SpecialCutCnt;
    m_CycleCnt = par.m_CycleCnt;
    m_Offset = par.m_OffsetPt;
    Show();
}

void CDlgKT_ZQ_Flow::OnSaveMak()
{
    // The drawing stands on a product while a track catches or cuts it; it stays so while the dialog is open.
    const CWorkRunGuard work(EMachineAction::ChangeWork, EInitNeed::Any, ERefusalShow::QuietInAutoRun);
    if (!work || !PanelHasRight(2))
        return;
    CTaggedFile().SaveMarkFileAs();
}

void CDlgKT_ZQ_Flow::OnSpecialObj()
{
    // A plain gate check is enough because nothing stays open after the toggle.
    if (!PanelHasRight(2) || !CMachineGate::Allow(EMachineAction::ChangeWork))
        return;
    g_pObjComponentMgr->SwitchSelSpecialObj();
    GetUiServices().RefreshView();
}

void CDlgKT_ZQ_Flow::OnSelWork()
{
    if (PanelHasRight(1))
        g_pProgram_QM_ZQ->SwitchSelWork();
}

bool CDlgKT_ZQ_Flow::OnFullAutoBox(bool bChecked)
{
    CProgram_QM_ZQ& line = *g_pProgram_QM_ZQ;
    if (line.IsAutoRun()) {
        CTipMsg().ShowMsg("自动运行中,不能切换模式!");
        return !line.IsFullAuto();
    }
    if (!PanelHasRight(1))
        return !line.IsFullAuto();
    line.SetFullAuto(!bChecked);
    return bChecked;
}

void CDlgKT_ZQ_Flow::OnUserLogin()
{
    if (g_pProgram_QM_ZQ && g_pProgram_QM_ZQ->IsAutoRun())
        return;
    // Without an installed dialog nothing opens, but the colour below is still recomputed from the
    // authority manager. It is red when that manager is missing.
    if (m_RunLoginDialog)
        m_RunLoginDialog();
    m_LoginColor = g_pAuthorityMgr && g_pAuthorityMgr->IsLogin() ? kGreen : kRed;
}

void CDlgKT_ZQ_Flow::OnMarkArea()
{
    // The dialog asks its questions and edits the areas while it is open.
    const CWorkRunGuard work(EMachineAction::ChangeWork, EInitNeed::Any, ERefusalShow::QuietInAutoRun);
    if (work && m_RunMarkAreaDialog)
        m_RunMarkAreaDialog();
}

void CDlgKT_ZQ_Flow::OnAdjustPos()
{
    // The gate is checked before the level, and only then the selection; the tip appears only when
    // both passed.
    if (!CMachineGate::AllowQuietInAutoRun(EMachineAction::ChangeWork) || !PanelHasRight(2))
        return;
    if (!g_pObjComponentMgr->HasSelObj()) {
        CTipMsg().ShowMsg("没有选择要调整的对象!");
        return;
    }
    if (m_RunAdjustPosDialog)
        m_RunAdjustPosDialog();
}

// ---------------------------------------------------------------- parameters

bool CDlgKT_ZQ_Flow::ParseTexts(const CLineParTexts& texts, CCutPar& par)
{
    double speedValue = 0;
    const char* pBad = nullptr;
    // Fields are checked in order and the first bad one is named; the fields after it are not
    // parsed. On failure some fields of par may already hold values, but OnApplyPar drops par
    // then.
    if (!ParsePanelNumber(texts.m_CutSpeed, speedValue) || !CCommonFlowMgr::kCutSpeedRange.Contains(speedValue))
        pBad = "切割速度";
    else if (!ParsePanelInt(texts.m_CutCnt, par.m_CutCnt) || !CCommonFlowMgr::kCutCntRange.Contains(par.m_CutCnt))
        pBad = "切割刀数";
    else if (!ParsePanelInt(texts.m_SpecialCutCnt, par.m_SpecialCutCnt) ||
             !CCommonFlowMgr::kSpecialCutCntRange.Contains(par.m_SpecialCutCnt))
        pBad = "特殊对象刀数调整";
    else if (!ParsePanelInt(texts.m_CycleCnt, par.m_CycleCnt) ||
             !CCommonFlowMgr::kCycleCntRange.Contains(par.m_CycleCnt))
        pBad = "循环次数";
    else if (!ParsePanelNumber(texts.m_OffsetX, par.m_OffsetPt.x) ||
             !CCommonFlowMgr::GetOffsetRange(true).Contains(par.m_OffsetPt.x))
        pBad = "切割偏移X";
    else if (!ParsePanelNumber(texts.m_OffsetY, par.m_OffsetPt.y) ||
             !CCommonFlowMgr::GetOffsetRange(false).Contains(par.m_OffsetPt.y))
        pBad = "切割偏移Y";
    if (pBad) {
        ShowInvalidParMsg(pBad);
        return false;
    }
    // The speed's range is checked on the double value, then the value is cut to whole mm/s; for
    // example, "812.7" is kept as 812.
    par.m_CutSpeed = static_cast<int>(speedValue);
    return true;
}

void CDlgKT_ZQ_Flow::OnApplyPar(const CLineParTexts& texts)
{
    // m_bApplying makes a press that arrives while an earlier one is still running return at once.
    if (m_bApplying || !PanelHasRight(1) || !CMachineGate::Allow(EMachineAction::ChangeSettings))
        return;
    m_bApplying = true;
    CCutPar par;
    if (ParseTexts(texts, par) && g_pCommonFlowMgr->SetCutPar(par)) {
        // The fields show the values as kept, with the speed already whole, before the file is
        // written, so a later save failure still leaves them showing what the flow holds.
        ShowCutPar(par);
        std::string path;
        // A missing program path is reported; a SaveCutPar that returns false shows nothing here.
        if (!g_pProgram_QM_ZQ->GetCutParFilePath("par", path)) {
            CTipMsg().ShowMsg("没有加工程序, 参数文件未保存", true);
        } else if (g_pProgram_QM_ZQ->SaveCutPar()) {
            CTipMsg().ShowMsg("参数应用成功");
        }
    }
    m_bApplying = false;
}
