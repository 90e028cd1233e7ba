#include "app/shellwiring.h"

#include "core/ui/childfrm.h"
#include "core/ui/mainfrm.h"
#include "core/ui/panedialogtmp.h"
#include "core/ui/qtuiservices.h"
#include "editor/ui/dorvilaserview.h"
#include "editor/ui/viewtoolbar.h"
#include "editor/viewmodel.h"
#include "flows/commonflowmgr.h"
#include "marking/markareamgr.h"
#include "marking/markparmgr.h"
#include "marking/ui/dlgmarkarea.h"
#include "marking/ui/dlgmarkpar.h"
#include "objects/commandstack.h"
#include "motion/cameralumivex.h"
#include "motion/lumivexcamerapanel.h"
#include "motion/ui/dlglumivexcamera.h"
#include "motion/ui/dlgplatformctrlpane.h"
#include "objects/taggedfile.h"
#include "objects/ui/dlgvariablestring.h"
#include "platform/camera/simcameractrl.h"
#include "platform/camera/ui/cameraimageview.h"
#include "platform/system/uiservices.h"
#include "production/dlgtest.h"
#include "production/objcomponentmgr.h"
#include "production/programcutmgr.h"
#include "production/ui/dlgcutdevicectrlpane.h"
#include "production/ui/dlgkt_zq_flowpane.h"
#include "production/ui/dlgobjcomponent.h"
#include "production/ui/dlgtestpane.h"

namespace {

// The program's one camera control, shared by the camera module and the camera panel; the panel and the
// control's image window are made with the main frame.
CSimCameraCtrl& CameraCtrl()
{
    static CSimCameraCtrl ctrl;
    return ctrl;
}

CLumivexCameraPanel& CameraPanel()
{
    static CLumivexCameraPanel panel(CameraCtrl(), *g_pCameraLumivex);
    return panel;
}

// "测试模板": one catch where the platform stands, handed to the two-point measurer.
void InstallCameraPanelHooks() { CameraPanel().SetTestTemplateHook([] { g_pCommonFlowMgr->CatchMarkToMeasure(); }); }

// The pen pane shows the current pen again whenever the pen table changes, until the pane is gone.
void WirePenPane(CDlgMarkPar* pPane)
{
    g_pMarkParMgr->SetPensChangedFunc([pPane] { pPane->ShowCurPen(); });
    QObject::connect(pPane, &QObject::destroyed, [] { g_pMarkParMgr->SetPensChangedFunc(nullptr); });
}

// The debug panel's model opens the component and mark-area dialogs over the panel and writes the frame's
// command line, until the panel is gone.
void WireDebugPane(CDlgTestPane* pPane)
{
    CDlgTest* pModel = GetDlgTest();
    pModel->SetDialogRunner(CDlgTest::EDialog::ObjComponent,
                            [pPane] { CDlgObjComponent(g_pObjComponentMgr, pPane).exec(); });
    pModel->SetDialogRunner(CDlgTest::EDialog::MarkArea, [pPane] { CDlgMarkArea(g_pMarkAreaMgr, pPane).exec(); });
    pModel->SetCmdLine(
        [](const std::string& text) {
            if (CMainFrame* pFrame = GetMainFrame())
                pFrame->SetCmdInput(text);
        },
        [] {
            if (CMainFrame* pFrame = GetMainFrame())
                pFrame->ClearCmdLine();
        });
    QObject::connect(pPane, &QObject::destroyed, [pModel] {
        pModel->SetDialogRunner(CDlgTest::EDialog::ObjComponent, nullptr);
        pModel->SetDialogRunner(CDlgTest::EDialog::MarkArea, nullptr);
        pModel->SetCmdLine(nullptr, nullptr);
    });
}

}  // namespace

void WireShell(CQtUiServices& ui)
{
    g_pCameraLumivex->SetCtrl(&CameraCtrl());
    InstallCameraPanelHooks();
    ui.SetViewRefresher([] {
        if (CViewModel* pView = GetActiveView())
            pView->RefreshView();
    });
    // The drawing view, and its drawing commands on the main frame's toolbar.
    SetDrawingViewFactory([] {
        auto* pView = new CDorviLaserView;
        if (CMainFrame* pFrame = GetMainFrame(); pFrame && pFrame->GetToolBar())
            new CViewToolBar(pFrame->GetToolBar(), pView);
        return pView;
    });
    SetMainFrameBuilder([](CMainFrame& frame) {
        frame.SetCommandHandler(ID_OPEN_MARK_FILE, [] { OnMarkFileOpenCmd(); });
        frame.SetCommandHandler(ID_SAVE_MARK_FILE, [] { OnMarkFileSaveCmd(); });
        frame.SetCommandHandler(ID_SAVE_MARK_FILE_AS, [] { OnMarkFileSaveAsCmd(); });
        // "原图保存为mak": the cutting program rebuilt from the drawing, then saved as a mark file.
        frame.SetCommandHandler(ID_SAVE_SRC_MAK, [] {
            g_pProgramCutMgr->SaveSrcMakFile();
            GetUiServices().RefreshView();
        });
        frame.SetDocumentFileOpener([](const std::string& path) { return OpenMarkFileNamedAtStart(path); });
        // The pen pane reads the pen table as it starts, before the modules start.
        auto* pPens = new CDlgMarkPar;
        frame.AddDialogPane("振镜参数", pPens);
        WirePenPane(pPens);
        frame.SetDrawingChangedQuery([] { return g_CommandStack.IsChangedSinceSave(); });
        // The variable-text pane is docked hidden: no command of the frame opens it.
        frame.AddDialogPane("变量文本", new CDlgVariableString)->hide();
        frame.AddDialogPane("平台控制", new CDlgPlatformCtrlPane);
        frame.AddDialogPane("CCD 相机", new DlgLumivexCamera(CameraPanel(), new CCameraImageView(CameraCtrl())));
        frame.AddDialogPane("设备控制", new CDlgCutDeviceCtrlPane);
        frame.AddDialogPane("流程控制", new CDlgKT_ZQ_FlowPane);
        auto* pDebug = new CDlgTestPane;
        frame.AddDialogPane("调试窗口", pDebug);
        WireDebugPane(pDebug);
        // The drawing view hands the keyboard to the debug panel's command edit on every mouse move.
        CDorviLaserView::SetFocusCmdEditHook([pDebug] { pDebug->FocusCmdEdit(); });
    });
}
