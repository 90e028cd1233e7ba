/*
 * Holds the test panel's logic: PCI port bits, a serial send-and-read, loading and saving drawing
 * data, test flows on the PCI card and the platform, routing keys, and the command edit. Each
 * button first checks a login level through PanelHasRight, then the machine gate, either as a
 * one-off CMachineGate::Allow or as a CWorkRunGuard held for as long as the action or its question
 * stays open. Dialogs are not opened here; they are called through m_Dialogs entries that the
 * widget installs. Errors from the PCI manager are logged, not shown.
 */
#include "production/dlgtest.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "core/tipmsg.h"
#include "editor/mousetoolmgr.h"
#include "editor/viewmodel.h"
#include "flows/commonflowmgr.h"
#include "marking/commportclass.h"
#include "motion/devicestate.h"
#include "motion/machinegate.h"
#include "motion/pcich365mgr.h"
#include "objects/dxfreadmgr.h"
#include "objects/objcontainer.h"
#include "objects/pltreader.h"
#include "objects/taggedfile.h"
#include "platform/system/clock.h"
#include "platform/system/uiservices.h"
#include "production/objcomponentmgr.h"
#include "production/panelchecks.h"
#include "production/productmgr.h"
#include "production/programcutmgr.h"

// Set only while NormalMarkByPciCard runs, so OnPciMark refuses a second start until the first
// returns.
bool g_bPciMarking = false;

CDlgTest* GetDlgTest()
{
    static CDlgTest s_Panel;
    return &s_Panel;
}

COLORREF CDlgTest::GetButtonColor(int id)
{
    // Each group of ids shares one colour; ids not listed get the default light blue.
    switch (id) {
    case 1110: case 1080: case 1105: return RGB(0, 255, 0);
    case 1107: case 1003: case 1004: case 1005: case 1006: case 1055: case 1048: return RGB(255, 55, 120);
    case 1101: case 1106: case 1102: case 1062: return RGB(29, 241, 135);
    case 1103: case 1104: case 1108: return RGB(153, 217, 234);
    default: return RGB(0x99, 0xD8, 0xEA);
    }
}

// ---------------------------------------------------------------- ports

void CDlgTest::SwitchPort(bool bOn)
{
    if (!PanelHasRight(3) || !IsPortValid())
        return;
    // Level and port checks come first, so the gate is asked only about a valid port. The guard
    // stays held through the write.
    const CWorkRunGuard work(EMachineAction::SwitchLaser);
    if (!work)
        return;
    GetLog().LogValue(bOn ? "打开端口" : "关闭端口", "m_PortNum", m_PortNum);
    try {
        CPciPort port;
        port.m_Port = m_PortNum;
        g_pPciCh365Mgr->WritePortBit(port, bOn);
    } catch (const CExceptionMsg& e) {
        // A CExceptionMsg is logged at level 1 and swallowed, so the panel shows nothing. Opening
        // and closing log under the same tag.
        GetLog().Log("Func : OpenPciPort---->" + e.GetMsg(), 1);
    }
}

void CDlgTest::OnOpenPort() { SwitchPort(true); }

void CDlgTest::OnClosePort() { SwitchPort(false); }

void CDlgTest::OnReadPort()
{
    if (!PanelHasRight(3) || !IsPortValid())
        return;
    GetLog().LogValue("读取端口", "m_PortNum", m_PortNum);
    try {
        CPciPort port;
        port.m_Port = m_PortNum;
        // If the read throws, m_strState keeps its previous text.
        m_strState = g_pPciCh365Mgr->ReadPortBit(port, true) ? "状态: ON" : "状态: OFF";
    } catch (const CExceptionMsg& e) {
        GetLog().Log("Func : ReadPciPort---->" + e.GetMsg(), 1);
    }
}

void CDlgTest::OnSend()
{
    if (!PanelHasRight(3))
        return;
    // Any port, the cutting laser's included.
    const CWorkRunGuard work(EMachineAction::SwitchLaser);
    if (!work)
        return;
    CCommPortMgr port;
    // A port that fails to open ends the send silently, and m_strRecv keeps its old text.
    if (!port.Open(m_ComNum, kSerialBaud))
        return;
    // CRLF is added to the typed text. The read after the fixed wait returns whatever has arrived
    // by then, which may be part of an answer or nothing.
    port.WriteString(m_strSend + "\r\n");
    GetClock().SleepMs(kSerialAnswerMs);
    m_strRecv = port.ReadString();
    port.Close();
}

// ---------------------------------------------------------------- data

void CDlgTest::RunDialog(EDialog dialog)
{
    auto it = m_Dialogs.find(dialog);
    // A missing or empty entry opens nothing.
    if (it != m_Dialogs.end() && it->second)
        it->second();
}

void CDlgTest::OnObjComponent()
{
    // A plain gate check is used here, so the dialog itself is not guarded while it is open.
    if (PanelHasRight(2) && CMachineGate::Allow(EMachineAction::ChangeWork))
        RunDialog(EDialog::ObjComponent);
}

void CDlgTest::OnMarkArea()
{
    if (!PanelHasRight(3))
        return;
    // The dialog asks its questions and edits the areas while it is open.
    const CWorkRunGuard work(EMachineAction::ChangeWork);
    if (work)
        RunDialog(EDialog::MarkArea);
}

void CDlgTest::OnCreatObjByShape()
{
    if (!PanelHasRight(3))
        return;
    const CWorkRunGuard work(EMachineAction::ChangeWork);
    // The guard is taken before the question, so the work state is held while it is asked.
    if (!work || !CTipMsg().AskOkCancel("通过图形创建obj 对象?"))
        return;
    g_pObjComponentMgr->CreateObjComponent();
    GetUiServices().RefreshView();
}

void CDlgTest::OnDxf()
{
    if (!PanelHasRight(2))
        return;
    const CWorkRunGuard work(EMachineAction::ChangeWork);
    if (work)
        CDxfReadMgr().OpenDxfFile(-90.0);
}

void CDlgTest::OnPlt()
{
    if (!PanelHasRight(2))
        return;
    const CWorkRunGuard work(EMachineAction::ChangeWork);
    if (work)
        g_pPltReader->OpenPltFile();
}

void CDlgTest::OnReadObj()
{
    if (!PanelHasRight(2))
        return;
    const CWorkRunGuard work(EMachineAction::ChangeWork);
    if (work)
        CTaggedFile().OpenObjFile();
}

void CDlgTest::OnSaveObj()
{
    if (PanelHasRight(3) && CMachineGate::Allow(EMachineAction::ChangeSettings))
        CTaggedFile().SaveObjFile();
}

void CDlgTest::OnMak()
{
    // Only the level is checked here; no gate is asked.
    if (PanelHasRight(1))
        g_pProgramCutMgr->OpenMakFile();
}

// ---------------------------------------------------------------- flows

void CDlgTest::OnPciMark(bool bSel)
{
    if (!PanelHasRight(3) || g_bPciMarking || !CMachineGate::Allow(EMachineAction::SwitchLaser))
        return;
    // The copies are built in memory before anything is marked: the counts keep the cut counts' ranges, and the
    // flow refuses copies past the collect budget.
    if (!CCommonFlowMgr::kCutCntRange.Contains(m_MarkTimes)) {
        ShowInvalidParMsg("次数");
        return;
    }
    if (!CCommonFlowMgr::kCycleCntRange.Contains(m_MarkLoops)) {
        ShowInvalidParMsg("循环");
        return;
    }
    // The flag surrounds the whole flow call, so it is cleared only after marking returns.
    g_bPciMarking = true;
    g_pCommonFlowMgr->NormalMarkByPciCard(bSel, m_MarkTimes, m_MarkLoops);
    g_bPciMarking = false;
}

void CDlgTest::OnPciMultiMark(bool bSel)
{
    if (!PanelHasRight(3))
        return;
    const CWorkRunGuard work(EMachineAction::SwitchLaser);
    if (!work || !CTipMsg().AskOkCancel("Start PCI MultiMark?"))
        return;
    // Products are marked in index order, and the first failure stops the loop, leaving later
    // products unmarked. OnPlatformCut stops the same way.
    for (int i = 0; i < g_pProductMgr->GetProductCnt(); ++i) {
        if (!g_pCommonFlowMgr->MultipleAreaMark(&g_pProductMgr->GetProduct(i), bSel))
            break;
    }
}

void CDlgTest::OnPlatformCut(bool bSel)
{
    if (!PanelHasRight(3))
        return;
    const CWorkRunGuard work(EMachineAction::MoveAxis);
    if (!work || !CTipMsg().AskOkCancel("Start Cut By Platfrom?"))
        return;
    for (int i = 0; i < g_pProductMgr->GetProductCnt(); ++i) {
        if (!g_pCommonFlowMgr->CutShapeByPlatform(&g_pProductMgr->GetProduct(i), bSel))
            break;
    }
}

void CDlgTest::OnCameraTrigger()
{
    if (PanelHasRight(3))
        g_pCommonFlowMgr->CatchMarkToMeasure();
}

void CDlgTest::OnCameraCatch() { PanelHasRight(3); }

void CDlgTest::OnEntry() { PanelHasRight(3); }

void CDlgTest::OnObjView()
{
    // The view needs at least one product and always uses product 0.
    if (PanelHasRight(3) && g_pProductMgr->GetProductCnt() > 0 && CMachineGate::Allow(EMachineAction::MoveAxis))
        g_pCommonFlowMgr->MoveSelObjToCamera(&g_pProductMgr->GetProduct(0));
}

void CDlgTest::OnSetMark()
{
    if (!PanelHasRight(3) || !CMachineGate::Allow(EMachineAction::ChangeWork))
        return;
    g_pObjComponentMgr->SetSelObjToMark();
    // The selection is cleared after the objects are set to mark, and then the view is redrawn to
    // show it.
    GetGlobalObjContainer().NotSelectAll();
    GetUiServices().RefreshView();
}

void CDlgTest::OnMeasureVision()
{
    if (!PanelHasRight(3))
        return;
    const CWorkRunGuard work(EMachineAction::SwitchLaser);
    // The name keeps its quotes because it appears in both messages.
    const std::string file = "\"Vision.dat\"";
    if (!work || !CTipMsg().AskOkCancel("开始测量 " + file + "?"))
        return;
    // The end message appears only when the measurement reports success.
    if (g_pCommonFlowMgr->AutoMeasureVisionData())
        CTipMsg().ShowMsg("测量  " + file + " 结束! ");
}

void CDlgTest::OnAdjustPos() { PanelAdjustProductPos(); }

// ---------------------------------------------------------------- keys and the command edit

CDlgTest::EKeyRoute CDlgTest::RouteKey(int vk, bool bDown)
{
    // On key up only Ctrl goes to the view, so the view sees the release of a Ctrl it saw pressed;
    // every other release goes to the dialog.
    if (!bDown)
        return vk == CViewModel::VK_CONTROL ? EKeyRoute::ToView : EKeyRoute::ToDialog;
    switch (vk) {
    // Return reaches neither the dialog nor the view.
    case VK_RETURN: return EKeyRoute::Swallow;
    case CViewModel::VK_CONTROL: case CViewModel::VK_ESCAPE: case CViewModel::VK_LEFT: case CViewModel::VK_UP:
    case CViewModel::VK_RIGHT: case CViewModel::VK_DOWN: case CViewModel::VK_DELETE: case 'A': case 'Y':
    case 'Z':
        return EKeyRoute::ToView;
    default: return EKeyRoute::ToDialog;
    }
}

bool CDlgTest::OnCmdEditChange(const std::string& text, int caret)
{
    m_strCmd = text;
    if (text.find(' ') == std::string::npos) {
        // The caret is clamped to 0 through the text length and a "_" is inserted there. For
        // "LINE", caret 2 gives "LI_NE", caret -3 gives "_LINE" and caret 10 gives "LINE_".
        const size_t at = std::min(text.size(), static_cast<size_t>(std::max(caret, 0)));
        if (m_SetCmdInput)
            m_SetCmdInput(text.substr(0, at) + "_" + text.substr(at));
        return false;
    }
    // A space ends the command: the whole text goes to the mouse tools, and the command line is
    // cleared only when they accept it. m_strCmd is emptied either way and true is returned.
    if (g_MouseToolMgr.OnCmdLineInput(text)) {
        if (m_ClearCmdLine)
            m_ClearCmdLine();
    } else {
        GetLog().LogDetail("无效指令: " + text, "", "");
    }
    m_strCmd.clear();
    return true;
}
