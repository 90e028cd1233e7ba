/*
 * Backs the cutting device panel: it mirrors laser, pen, flow and product values for display,
 * refreshes them on a debounced timer, and turns button presses into calls on the global managers.
 * Actions first check the panel right and, where the machine is touched, a machine gate or a
 * CWorkRunGuard that must convert to true. Applying parameters parses every edit text, copies the
 * values into the panel, then writes them to the managers and their files, reporting each failure.
 */
#include "production/dlgcutdevicectrl.h"

#include "core/exceptionmsg.h"
#include "core/numbertext.h"
#include "core/propertie.h"
#include "core/tipmsg.h"
#include "flows/commonflowmgr.h"
#include "marking/laserdevicemgr.h"
#include "marking/markparmgr.h"
#include "marking/worktime.h"
#include "motion/devicestate.h"
#include "motion/machinegate.h"
#include "production/panelchecks.h"
#include "production/productmgr.h"
#include "production/programcutmgr.h"
#include "platform/system/clock.h"
#include "platform/system/uiservices.h"

#include <charconv>

// The selection mode that OnSelect toggles and OnStart hands to the cut.
bool g_bSelectCut = false;

namespace {

// The shortest text that reads back as the same double.
std::string ExactText(double value)
{
    char buf[32];
    // 32 chars hold any double in shortest form; to_chars writes no terminating zero, so the
    // string is built up to the returned end.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

}  // namespace

DlgCutDeviceCtrl* GetCutDeviceCtrl()
{
    // One panel for the whole program, made on first use.
    static DlgCutDeviceCtrl s_Panel;
    return &s_Panel;
}

void DlgCutDeviceCtrl::Update()
{
    // Every call moves the due time; only a call made while no timer is armed arms one. Example:
    // Update at 0 and again at 150 ms: the single timer fires at kRefreshMs, finds 150 ms left and
    // is armed again for them.
    m_RefreshDueMs = GetClock().NowMs() + kRefreshMs;
    if (m_pTimerHost && !m_bRefreshArmed.exchange(true))
        m_pTimerHost->ArmTimer(kRefreshTimer, kRefreshMs);
}

void DlgCutDeviceCtrl::OnTimer(int id)
{
    if (id != kRefreshTimer || !m_bRefreshArmed)
        return;
    // A later Update moved the refresh on: wait for the rest of its 200 ms.
    const int64_t left = m_RefreshDueMs - GetClock().NowMs();
    if (left > 0 && m_pTimerHost) {
        m_pTimerHost->ArmTimer(kRefreshTimer, static_cast<int>(left));
        return;
    }
    // Disarmed before the refresh, so any later Update arms a fresh timer.
    m_bRefreshArmed = false;
    RefreshWorkInfo();
}

void DlgCutDeviceCtrl::Show()
{
    if (!m_OnShow)
        return;
    GetUiServices().PostToGui([this] {
        // m_OnShow is checked again when the posted work runs on the GUI thread.
        if (m_OnShow)
            m_OnShow();
    });
}

void DlgCutDeviceCtrl::OnInitDialog()
{
    m_Colors = {{IDC_INIT, kRed}, {IDC_START, kGreen}, {IDC_SELECT, kGrey}, {IDC_ADJUST_POS, kPink}};
    RefreshStationColors();
    RefreshWorkInfo();
}

COLORREF DlgCutDeviceCtrl::GetButtonColor(int id) const
{
    auto it = m_Colors.find(id);
    // Ids without an entry get one fixed default colour.
    return it == m_Colors.end() ? RGB(0x99, 0xD8, 0xEA) : it->second;
}

void DlgCutDeviceCtrl::ReadAdjustments()
{
    m_AdjustOffset = g_pCommonFlowMgr->GetAdjustOffset();
    m_SizeAdjust = g_pCommonFlowMgr->GetSizeAdjust();
    m_RotateAdjust = g_pCommonFlowMgr->GetRotateAdjust();
    m_CycleCnt = g_pCommonFlowMgr->GetCycleCnt();
}

void DlgCutDeviceCtrl::RefreshWorkInfo()
{
    m_CurWorkCnt = g_pProductMgr->GetCurWorkTimes();
    m_TotalWorkCnt = g_pProductMgr->GetTotalWorkTimes();
    m_WorkTime = g_WorkTime.GetElapsedText();
    ReadAdjustments();
    Show();
}

void DlgCutDeviceCtrl::LoadPar()
{
    m_LaserCurrent = g_pLaserDeviceMgr->GetCurrent();
    m_LaserFre = g_pLaserDeviceMgr->GetFrequency();
    m_PenSpeed = g_pMarkParMgr->GetCurMarkPar().m_Speed;
    m_CutCnt = g_pCommonFlowMgr->GetCutCnt();
    ReadAdjustments();
    Show();
}

void DlgCutDeviceCtrl::OnInitDevice()
{
    if (!PanelHasRight(1) || !CMachineGate::Allow(EMachineAction::InitDevice))
        return;
    // The init button turns green on success and red on failure.
    m_Colors[IDC_INIT] = g_pProgramCutMgr->InitDevice() ? kGreen : kRed;
}

void DlgCutDeviceCtrl::OnOpenProgram(bool bDxf)
{
    if (!PanelHasRight(1))
        return;
    // The guard stays alive through the rebuild and the reloads below.
    const CWorkRunGuard work(EMachineAction::ChangeWork);
    if (!work || !g_pProgramCutMgr->RebuildProgram(bDxf, true))
        return;
    // The work parameters are read before the properties are saved and before LoadPar copies the
    // managers' values into the panel.
    g_pProgramCutMgr->ReadWorkParFile();
    g_DevicePropertieMap.SaveAll();
    LoadPar();
    RefreshWorkInfo();
    RefreshStationColors();
}

void DlgCutDeviceCtrl::OnSelect()
{
    if (!PanelHasRight(1))
        return;
    g_bSelectCut = !g_bSelectCut;
    m_Colors[IDC_SELECT] = g_bSelectCut ? kYellow : kGrey;
}

void DlgCutDeviceCtrl::OnStart()
{
    if (!PanelHasRight(1))
        return;
    const CWorkRunGuard cut(EMachineAction::SwitchLaser);
    // The cut starts only when the guard allows work and AskStartCut agrees; then the product
    // state is updated and the current product goes back to the first.
    if (!cut || !g_pCommonFlowMgr->AskStartCut(g_bSelectCut))
        return;
    g_pProductMgr->UpdateProductState();
    g_pProductMgr->SetCurProductIdx(0);
}

void DlgCutDeviceCtrl::RefreshStationColors()
{
    for (int i = 0; i < kStationCnt; ++i) {
        // Stations without a product keep the colour they had.
        if (g_pProductMgr->HasProduct(i))
            m_Colors[IDC_STATION1 + i] = g_pProductMgr->GetProduct(i).IsUsed() ? kYellow : kGrey;
    }
}

void DlgCutDeviceCtrl::OnStation(int idx)
{
    if (!g_pProductMgr->HasProduct(idx) || idx >= kStationCnt || !PanelHasRight(1))
        return;
    const CWorkRunGuard work(EMachineAction::ChangeWork);
    if (!work)
        return;
    CProduct& product = g_pProductMgr->GetProduct(idx);
    product.SetSel(!product.IsUsed());
    RefreshStationColors();
    g_DevicePropertieMap.SaveAll();
    // With exactly one product used, the objects are moved to that product's base point.
    if (g_pProductMgr->GetUsedProductCnt() == 1) {
        for (CProduct& p : g_pProductMgr->GetProductVec()) {
            if (p.IsUsed()) {
                g_pProgramCutMgr->MoveObjData(p.GetBasePt());
                break;
            }
        }
    }
    GetUiServices().RefreshView();
}

void DlgCutDeviceCtrl::OnAdjustPos() { PanelAdjustProductPos(); }

CCutParTexts DlgCutDeviceCtrl::GetParTexts() const
{
    // The adjustments go through ExactText, so a text read back unchanged gives the same double;
    // the other values use the number-text helpers.
    return {DoubleToStr(m_LaserCurrent),    IntToStr(m_LaserFre),           DoubleToStr(m_PenSpeed),
            IntToStr(m_CutCnt),             IntToStr(m_CycleCnt),           ExactText(m_AdjustOffset.x),
            ExactText(m_AdjustOffset.y),    ExactText(m_SizeAdjust.x),      ExactText(m_SizeAdjust.y),
            ExactText(m_RotateAdjust)};
}

bool DlgCutDeviceCtrl::ParseTexts(const CCutParTexts& texts, CCutParValues& v)
{
    // In the order of the edits; each parse runs, the first failure is reported.
    const std::pair<bool, const char*> fields[] = {
        {ParsePanelNumber(texts.m_LaserCurrent, v.m_LaserCurrent), "激光电流%"},
        {ParsePanelInt(texts.m_LaserFre, v.m_LaserFre) && CLaserDeviceMgr::kFreRange.Contains(v.m_LaserFre),
         "激光频率khz"},
        {ParsePanelNumber(texts.m_PenSpeed, v.m_PenSpeed) && CMarkParMgr::kSpeedRange.Contains(v.m_PenSpeed),
         "切割速度(mm/s)"},
        {ParsePanelInt(texts.m_CutCnt, v.m_CutCnt) && CCommonFlowMgr::kCutCntRange.Contains(v.m_CutCnt), "切割次数"},
        {ParsePanelInt(texts.m_CycleCnt, v.m_CycleCnt) && CCommonFlowMgr::kCycleCntRange.Contains(v.m_CycleCnt),
         "循环次数"},
        {ParsePanelNumber(texts.m_AdjustOffsetX, v.m_AdjustOffset.x), "偏移调整X(mm)"},
        {ParsePanelNumber(texts.m_AdjustOffsetY, v.m_AdjustOffset.y), "偏移调整Y(mm)"},
        {ParsePanelNumber(texts.m_SizeAdjustX, v.m_SizeAdjust.x), "尺寸调整X(mm)"},
        {ParsePanelNumber(texts.m_SizeAdjustY, v.m_SizeAdjust.y), "尺寸调整Y(mm)"},
        {ParsePanelNumber(texts.m_RotateAdjust, v.m_RotateAdjust), "旋转调整(mm)"},
    };
    // `v` may be partly filled when false is returned. Only frequency, speed, cut count and cycle
    // count are range-checked; the other fields take any number that parses.
    for (const auto& [bOk, pLabel] : fields) {
        if (!bOk) {
            ShowInvalidParMsg(pLabel);
            return false;
        }
    }
    return true;
}

bool DlgCutDeviceCtrl::ApplyLaserAndPen(double current, int fre, double speed)
{
    g_pLaserDeviceMgr->SetCurrent(current);
    g_pLaserDeviceMgr->SetFrequency(fre);
    CMarkPar pen = g_pMarkParMgr->GetCurMarkPar();
    // Narrowed to float before it is stored.
    pen.m_Speed = static_cast<float>(speed);
    // Current and frequency are set whatever happens; false comes only from a failed pen file
    // write.
    if (!g_pMarkParMgr->SetCurMarkPar(pen)) {
        CTipMsg().ShowMsg("笔参数文件 MarkPar.par 写入失败", true);
        return false;
    }
    return true;
}

void DlgCutDeviceCtrl::OnApplyPar(const CCutParTexts& texts)
{
    if (!PanelHasRight(1) || !CMachineGate::Allow(EMachineAction::SwitchLaser))
        return;
    CCutParValues v;
    if (!ParseTexts(texts, v))
        return;
    // The panel takes the parsed values before any write, so it shows them even when a write below
    // fails.
    m_LaserCurrent = v.m_LaserCurrent;
    m_LaserFre = v.m_LaserFre;
    m_PenSpeed = static_cast<float>(v.m_PenSpeed);
    m_CutCnt = v.m_CutCnt;
    m_CycleCnt = v.m_CycleCnt;
    m_AdjustOffset = v.m_AdjustOffset;
    m_SizeAdjust = v.m_SizeAdjust;
    m_RotateAdjust = v.m_RotateAdjust;
    // Each step below runs even after an earlier one failed; bOk collects the failures, so the
    // success message shows only when none occurred.
    bool bOk = ApplyLaserAndPen(m_LaserCurrent, m_LaserFre, v.m_PenSpeed);
    g_pCommonFlowMgr->SetCutCnt(m_CutCnt);
    g_pCommonFlowMgr->SetAdjustOffset(m_AdjustOffset);
    g_pCommonFlowMgr->SetRotateAdjust(m_RotateAdjust);
    g_pCommonFlowMgr->SetSizeAdjust(m_SizeAdjust);
    g_pCommonFlowMgr->SetCycleCnt(m_CycleCnt);
    if (const std::optional<std::string> failed = g_DevicePropertieMap.SaveAll()) {
        CTipMsg().ShowMsg("参数文件保存失败: " + *failed, true);
        bOk = false;
    }
    try {
        g_pLaserDeviceMgr->SetParToLaser(true);
    } catch (const CExceptionMsg& e) {
        CTipMsg().ShowMsg("激光器参数设置失败: " + e.GetMsg(), true);
        bOk = false;
    }
    // The product work data is gathered before the work parameter file is written.
    g_pProgramCutMgr->CollectProductWorkData();
    if (!g_pProgramCutMgr->WriteWorkParFile()) {
        CTipMsg().ShowMsg("加工参数文件写入失败: " + g_pProgramCutMgr->GetWorkParPath(), true);
        bOk = false;
    }
    if (bOk)
        CTipMsg().ShowMsg("参数应用成功");
}
