// Every action of the panes, the dialogs and the menus that homes or moves an axis, switches the laser or an
// output, works the camera or changes what a track cuts, on the program composed on the simulated line
// (app/simulatedline.h): while the line runs automatically and while a track holds the gantry each is refused
// with the machine gate's message (the line-flow pane's buttons and the jogs say nothing while the line runs),
// and nothing moves, switches or changes.
#include "app/simulatedline.h"
#include "app/tests/startupscenario.h"
#include "core/tests/tempdir.h"
#include "flows/commonflowmgr.h"
#include "marking/markareadlgmodel.h"
#include "marking/markareamgr.h"
#include "motion/cameralumivex.h"
#include "motion/devicestate.h"
#include "motion/dlgplatformctrl.h"
#include "motion/lumivexcamerapanel.h"
#include "motion/motioncard_pci1245.h"
#include "motion/tests/gatelook.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/taggedfile.h"
#include "platform/advmot/advmot.h"
#include "platform/camera/simcameractrl.h"
#include "platform/ch365/ch365dll.h"
#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"
#include "production/dlgcutdevicectrl.h"
#include "production/dlgkt_zq_flow.h"
#include "production/dlgtest.h"
#include "production/objcomponentdlgmodels.h"
#include "production/objcomponentmgr.h"
#include "production/productmgr.h"
#include "production/program_qm_zq.h"
#include "production/programcutmgr.h"
#include "production/tools/linepeers.h"
#include "production/track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Every question answered OK, every file dialog given a drawing (an image where it asks for a bitmap): an action
// the gate lets through goes all the way. m_OnAsk, when set, runs as a question or a file dialog opens.
class CAnswerAllUi : public CScriptedUiServices {
public:
    // Runs the hook, then queues a yes and lets the base class answer the question with it, so
    // every confirmation goes through.
    bool AskOkCancel(const std::string& text) override
    {
        if (m_OnAsk)
            m_OnAsk();
        CScriptedUiServices::QueueAnswer(true);
        return CScriptedUiServices::AskOkCancel(text);
    }
    // A filter naming bmp gets the camera image and any other filter gets the DXF drawing. The
    // dialog never reports a cancel.
    bool GetOpenFilePath(const std::string& filter, std::string& path) override
    {
        if (m_OnAsk)
            m_OnAsk();
        path = filter.find("bmp") != std::string::npos ? m_Image : m_Drawing;
        return true;
    }
    // A save always goes to the drawing's path with .mak appended, which stays inside the
    // temporary folder.
    bool GetSaveFilePath(const std::string&, const std::string&, std::string& path) override
    {
        if (m_OnAsk)
            m_OnAsk();
        path = m_Drawing + ".mak";
        return true;
    }
    std::string m_Drawing;
    std::string m_Image;
    // Set by the second test to record how a track step would be answered while a question is
    // open.
    std::function<void()> m_OnAsk;
};

// A DXF drawing of one line.
const char* const kDrawing = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                             "0\nLINE\n8\n0\n100\nAcDbEntity\n100\nAcDbLine\n10\n1.0\n20\n2.0\n30\n0.0\n11\n5.0\n21\n"
                             "6.0\n31\n0.0\n0\nENDSEC\n0\nEOF\n";

// Counts the write entries of the CH365 simulation's trace, reading from index 0 until
// GetTraceEntry returns false. A rise between two snapshots means a write reached the card.
size_t PciWrites()
{
    size_t writes = 0;
    CH365SimTraceEntry entry;
    for (size_t i = 0; CH365Sim_GetTraceEntry(i, &entry); ++i)
        writes += entry.op == 'W';
    return writes;
}

// What an action could move, switch or change, as text.
std::string Snapshot(CSimulatedLine& line, const CSimCameraCtrl& camera, int dialogs)
{
    // The tests compare two of these strings for equality, so each line below adds one kind of
    // state that a gated action must leave alone.
    std::string s;
    char text[160];
    // Each piece is formatted into the 160-byte buffer. snprintf cuts a piece longer than 159
    // characters, and it cuts it the same way in both snapshots.
    auto add = [&](const char* format, auto... values) {
        std::snprintf(text, sizeof text, format, values...);
        s += text;
    };
    // The machine positions of the simulated motion card's axes 0 to 3.
    for (uint32_t axis = 0; axis < 4; ++axis)
        add("axis%u %.4f; ", axis, AcmSim_GetMachinePosition(axis));
    add("pci writes %zu; gp %d; ", PciWrites(), g_pMotionCard->GetCurGpIdx());
    // Every frame the peers have received is part of the state, so any frame an action sends
    // breaks the equality.
    for (const CPeerFrame& frame : line.Peers().Frames())
        if (frame.m_Bytes.rfind("@00RD", 0) != 0)  // the loader's polls come and go with the clock
            s += frame.m_Peer + ":" + frame.m_Bytes + " ";
    // The object count, each product's base point with its used and first-mark flags, and the area
    // count: what opening a file or editing objects would change.
    add("objects %d; ", GetGlobalObjContainer().GetObjVec().GetCount());
    // Each component's base point, with its selected, mark and enable flags as three digits.
    for (const CObjComponent& c : g_pObjComponentMgr->GetComponentVec())
        add("c %.4f,%.4f %d%d%d; ", c.GetBasePt().x, c.GetBasePt().y, c.IsSel(), c.IsMark(), c.IsEnable());
    for (const CProduct& p : g_pProductMgr->GetProductVec())
        add("p %.4f,%.4f %d %d; ", p.GetBasePt().x, p.GetBasePt().y, p.IsUsed(), p.HasRealMarkPt1());
    add("areas %d; ", g_pMarkAreaMgr->GetAreaCnt());
    // The camera control's state, as the camera actions of the table could change it.
    add("camera open %d streaming %d exposure %ld template %d display %llu; ", camera.IsOpen(), camera.IsStreaming(),
        camera.GetExposure(), camera.HasTemplate(), static_cast<unsigned long long>(camera.GetDisplay().m_Serial));
    // dialogs counts the dialog runners that fired, so a dialog the gate let open shows up here.
    add("selwork %d; state %d; inited %d; dialogs %d; program %s", g_pProgram_QM_ZQ->IsSelWork(),
        GetDeviceState()->GetState(), GetDeviceState()->IsInited(), dialogs, g_pProgramCutMgr->GetProgramName().c_str());
    return s;
}

// The line composed and started with the camera control given; the file dialogs give a drawing and a camera
// image of the folder.
bool StartLine(CSimulatedLine& line, CTempDir& dir, CAnswerAllUi& ui, CSimCameraCtrl& cameraCtrl)
{
    // A failure is reported with ADD_FAILURE and false because ASSERT macros can only return from
    // functions that return void. The caller asserts the result.
    line.Prepare(dir.Path());
    std::string error;
    if (!line.Start(ui, &cameraCtrl, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    // The DXF text is written without its terminating zero. From here on the UI's file dialogs
    // hand out this file and the camera image.
    dir.WriteBytes("drawing.dxf", std::vector<uint8_t>(kDrawing, kDrawing + std::string(kDrawing).size()));
    ui.m_Drawing = dir.File("drawing.dxf");
    ui.m_Image = dir.File("CameraSim/mark1.bmp");
    return true;
}

// One gated action: its name for the failure messages, the call that performs it, the exact
// message expected while the line runs automatically, and the one expected while track 2 holds the
// gantry.
struct CAction {
    const char* m_Name;
    std::function<void()> m_Run;
    const char* m_LineRunsMsg;  // empty: refused without a word
    const char* m_GantryMsg;
};

// Each action of the table is run under two conditions, and each condition must refuse it. The
// machine state and the peers' frames are compared around every run.
TEST(GatedActions, EveryMachineActionIsRefusedWhileTheLineRunsAndWhileATrackHoldsTheGantry)
{
    RunStartupScenario([] {
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        CAnswerAllUi ui;
        SetUiServices(&ui);
        CSimulatedLine line;
        CSimCameraCtrl cameraCtrl;
        ASSERT_TRUE(StartLine(line, dir, ui, cameraCtrl));

        // The dialogs are replaced by runners that only count. An action that would open one
        // leaves a trace in the snapshot instead of blocking.
        int dialogs = 0;
        CDlgTest& debug = *GetDlgTest();
        // The debug pane's ObjComponent and MarkArea dialogs and the flow pane's two dialogs all
        // count into the same number.
        debug.SetDialogRunner(CDlgTest::EDialog::ObjComponent, [&dialogs] { ++dialogs; });
        debug.SetDialogRunner(CDlgTest::EDialog::MarkArea, [&dialogs] { ++dialogs; });
        CDlgKT_ZQ_Flow& flow = *GetKT_ZQ_Flow();
        flow.SetMarkAreaDialog([&dialogs] { ++dialogs; });
        flow.SetAdjustPosDialog([&dialogs] { ++dialogs; });
        DlgCutDeviceCtrl& device = *GetCutDeviceCtrl();
        DlgPlatformCtrl& platform = *GetPlatformCtrl();
        // The camera panel works on the simulated camera control the line was started with, so its
        // state is what the snapshot reads.
        CLumivexCameraPanel camera(cameraCtrl, *g_pCameraLumivex);
        // Inputs are set so that each action, if let through, would act: the debug pane sends ?D
        // on the laser peer's port, and the platform steps by 1 and targets the point 5, 5.
        debug.m_ComNum = CLinePeerPorts().m_Laser;
        debug.m_strSend = "?D";
        platform.m_XYStep = 1;
        platform.m_ZStep = 1;
        platform.m_TargetX = 5;
        platform.m_TargetY = 5;
        // Every component is selected, so the component actions have something to change.
        g_pObjComponentMgr->SelectAll();

        const CAction actions[] = {
            // "设备控制"
            {"设备控制 初始化设备", [&] { device.OnInitDevice(); }, "自动运行中,不能初始化设备!", "轨道2占用平台,不能初始化设备!"},
            {"设备控制 打开DXF", [&] { device.OnOpenProgram(true); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"设备控制 打开MAK", [&] { device.OnOpenProgram(false); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"设备控制 工位1", [&] { device.OnStation(0); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"设备控制 位置调整", [&] { device.OnAdjustPos(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"设备控制 开始加工", [&] { device.OnStart(); }, "自动运行中,不能开关激光!", "轨道2占用平台,不能开关激光!"},
            {"设备控制 应用参数", [&] { device.OnApplyPar(device.GetParTexts()); }, "自动运行中,不能开关激光!", "轨道2占用平台,不能开关激光!"},
            // "流程控制"
            {"流程控制 初始化", [&] { flow.OnInitDevice(); }, "自动运行中,不能初始化设备!", "轨道2占用平台,不能初始化设备!"},
            {"流程控制 打开DXF", [&] { flow.OpenProgram(true); }, "", "轨道2占用平台,不能修改加工数据!"},
            {"流程控制 打开MAK", [&] { flow.OpenProgram(false); }, "", "轨道2占用平台,不能修改加工数据!"},
            {"流程控制 保存MAK", [&] { flow.OnSaveMak(); }, "", "轨道2占用平台,不能修改加工数据!"},
            {"流程控制 特殊对象", [&] { flow.OnSpecialObj(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"流程控制 选择加工", [&] { flow.OnSelWork(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"流程控制 加工区域", [&] { flow.OnMarkArea(); }, "", "轨道2占用平台,不能修改加工数据!"},
            {"流程控制 位置调整", [&] { flow.OnAdjustPos(); }, "", "轨道2占用平台,不能修改加工数据!"},
            {"流程控制 轨道2 夹紧气缸", [&] { flow.OnTray(2); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"流程控制 轨道2 上料", [&] { flow.OnStepButton(2, 0); }, "自动运行中,不能运行轨道!", "轨道2占用平台,不能运行轨道!"},
            // "调试窗口"
            {"调试窗口 发送 激光器串口", [&] { debug.OnSend(); }, "自动运行中,不能开关激光!", "轨道2占用平台,不能开关激光!"},
            {"调试窗口 打开端口", [&] { debug.OnOpenPort(); }, "自动运行中,不能开关激光!", "轨道2占用平台,不能开关激光!"},
            {"调试窗口 关闭端口", [&] { debug.OnClosePort(); }, "自动运行中,不能开关激光!", "轨道2占用平台,不能开关激光!"},
            {"调试窗口 ObjComp设置", [&] { debug.OnObjComponent(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"调试窗口 MarkArea设置", [&] { debug.OnMarkArea(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"调试窗口 图形创建obj", [&] { debug.OnCreatObjByShape(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"调试窗口 DXF", [&] { debug.OnDxf(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"调试窗口 PLT", [&] { debug.OnPlt(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"调试窗口 读取obj", [&] { debug.OnReadObj(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"调试窗口 Mak", [&] { debug.OnMak(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"调试窗口 PCI Mark", [&] { debug.OnPciMark(false); }, "自动运行中,不能开关激光!", "轨道2占用平台,不能开关激光!"},
            {"调试窗口 PCI MultiMark", [&] { debug.OnPciMultiMark(false); }, "自动运行中,不能开关激光!", "轨道2占用平台,不能开关激光!"},
            {"调试窗口 平台切割", [&] { debug.OnPlatformCut(false); }, "自动运行中,不能移动电机!", "轨道2占用平台,不能移动电机!"},
            {"调试窗口 Camera识别触发", [&] { debug.OnCameraTrigger(); }, "自动运行中,不能使用相机!", "轨道2占用平台,不能使用相机!"},
            {"调试窗口 对象到相机", [&] { debug.OnObjView(); }, "自动运行中,不能移动电机!", "轨道2占用平台,不能移动电机!"},
            {"调试窗口 设为定位点", [&] { debug.OnSetMark(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"调试窗口 振镜测量", [&] { debug.OnMeasureVision(); }, "自动运行中,不能开关激光!", "轨道2占用平台,不能开关激光!"},
            {"调试窗口 位置调整", [&] { debug.OnAdjustPos(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            // "平台控制"
            {"平台控制 →", [&] { platform.OnArrow(1); }, "", "轨道2占用平台,不能移动电机!"},
            {"平台控制 Z↑", [&] { platform.JogZ(true); }, "", "轨道2占用平台,不能移动电机!"},
            {"平台控制 平台坐标归零", [&] { platform.OnZeroCoord(); }, "自动运行中,不能初始化设备!", "轨道2占用平台,不能初始化设备!"},
            {"平台控制 错误重置", [&] { platform.OnResetAllErr(); }, "自动运行中,不能移动电机!", "轨道2占用平台,不能移动电机!"},
            {"平台控制 X2 轴", [&] { platform.OnX2(true); }, "自动运行中,不能移动电机!", "轨道2占用平台,不能移动电机!"},
            {"平台控制 返回原点", [&] { platform.OnMoveToOrigin(); }, "自动运行中,不能移动电机!", "轨道2占用平台,不能移动电机!"},
            {"平台控制 返回取料点", [&] { platform.OnMoveToWorkPt(); }, "自动运行中,不能移动电机!", "轨道2占用平台,不能移动电机!"},
            {"平台控制 初始化平台", [&] { platform.OnInitPlatform(); }, "自动运行中,不能初始化设备!", "轨道2占用平台,不能初始化设备!"},
            {"平台控制 当前点为平台原点", [&] { platform.OnSetPlatformOrigin(); }, "自动运行中,不能初始化设备!", "轨道2占用平台,不能初始化设备!"},
            {"平台控制 当前点为Z轴焦点", [&] { platform.OnSetZFocus(); }, "自动运行中,不能初始化设备!", "轨道2占用平台,不能初始化设备!"},
            {"平台控制 读取Z轴原点脉冲", [&] { platform.OnReadZOriginPulse(); }, "自动运行中,不能初始化设备!", "轨道2占用平台,不能初始化设备!"},
            {"平台控制 初始化Z轴", [&] { platform.OnInitZ(); }, "自动运行中,不能初始化设备!", "轨道2占用平台,不能初始化设备!"},
            {"平台控制 移动到指定坐标", [&] { platform.OnMoveToPoint(); }, "自动运行中,不能移动电机!", "轨道2占用平台,不能移动电机!"},
            {"平台控制 Sevon", [&] { platform.OnSevon(); }, "自动运行中,不能移动电机!", "轨道2占用平台,不能移动电机!"},
            {"平台控制 当前点为取料点", [&] { platform.OnSetProductPt(); }, "自动运行中,不能移动电机!", "轨道2占用平台,不能移动电机!"},
            // "CCD 相机": its "测试模板" runs the flows' catch-and-measure.
            {"CCD 相机 测试模板", [] { g_pCommonFlowMgr->CatchMarkToMeasure(); }, "自动运行中,不能使用相机!", "轨道2占用平台,不能使用相机!"},
            {"CCD 相机 关闭相机", [&] { camera.CloseCam(); }, "自动运行中,不能使用相机!", "轨道2占用平台,不能使用相机!"},
            {"CCD 相机 打开相机", [&] { camera.OpenCam(); }, "自动运行中,不能使用相机!", "轨道2占用平台,不能使用相机!"},
            {"CCD 相机 单帧采集", [&] { camera.GrabOneFrame(); }, "自动运行中,不能使用相机!", "轨道2占用平台,不能使用相机!"},
            {"CCD 相机 连续采集", [&] { camera.GrabContinue(true); }, "自动运行中,不能使用相机!", "轨道2占用平台,不能使用相机!"},
            {"CCD 相机 读取图片", [&] { camera.ReadImageFile(); }, "自动运行中,不能使用相机!", "轨道2占用平台,不能使用相机!"},
            {"CCD 相机 设置曝光", [&] { camera.SetExposure("1000"); }, "自动运行中,不能使用相机!", "轨道2占用平台,不能使用相机!"},
            {"CCD 相机 加载模板", [&] { camera.LoadTemplate(); }, "自动运行中,不能使用相机!", "轨道2占用平台,不能使用相机!"},
            {"CCD 相机 编辑模板", [&] { camera.EditTemplate(); }, "自动运行中,不能使用相机!", "轨道2占用平台,不能使用相机!"},
            {"CCD 相机 保存模板", [&] { camera.SaveTemplate(); }, "自动运行中,不能使用相机!", "轨道2占用平台,不能使用相机!"},
            {"CCD 相机 保存文件", [&] { camera.SaveImage(); }, "自动运行中,不能使用相机!", "轨道2占用平台,不能使用相机!"},
            // Dialogs
            {"元件管理", [] { CObjComponentDlgModel(g_pObjComponentMgr, nullptr).OnInitDialog(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"调整对象位置", [] { CAdjustObjPosDlgModel(g_pObjComponentMgr).OnPress(CAdjustObjPosDlgModel::DIR_UP); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"加工区域管理 新建", [] {
                 // The dialog model is built, initialised and asked to add an area. A new area
                 // would raise the snapshot's area count.
                 CMarkAreaDlgModel model(g_pMarkAreaMgr);
                 model.OnInitDialog();
                 model.OnAdd();
             }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            // Menus
            {"菜单 打开", [] { OnMarkFileOpenCmd(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"菜单 另存为", [] { OnMarkFileSaveAsCmd(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"菜单 保存 (无文件)", [] {
                 // The current file path is emptied so that the save without a file is the case
                 // being gated.
                 g_CurMarkFilePath.clear();
                 OnMarkFileSaveCmd();
             }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
            {"菜单 原图保存为mak", [] { g_pProgramCutMgr->SaveSrcMakFile(); }, "自动运行中,不能修改加工数据!", "轨道2占用平台,不能修改加工数据!"},
        };

        // The line runs: track 1 semi-automatic, waiting for its piece at the load position.
        g_pProgram_QM_ZQ->SetFullAuto(false);
        // Semi-automatic track 1 is started. After 500 ms of the shared virtual clock it is the
        // running line of condition 0.
        g_pProgram_QM_ZQ->StartAutoRun(1);
        ASSERT_TRUE(g_Track1.IsAutoRun());
        GetClock().SleepMs(500);
        // Condition 0 is track 1 running automatically. Condition 1 is the line stopped with track
        // 2 holding the gantry. Each action is checked under both, against the message of that
        // condition.
        for (int condition : {0, 1}) {
            if (condition == 1) {
                // The line stopped; track 2 holds the gantry (a catch or cut by hand).
                g_pProgram_QM_ZQ->StartAutoRun(1);
                ASSERT_FALSE(g_Track1.IsAutoRun());
                // The stop's frames go out on the track's thread: the unload request's cancel, then the auto end.
                ASSERT_TRUE(WaitUntil([&line] {
                    const std::vector<std::string> frames = line.Peers().FramesOf("track1");
                    return std::find(frames.begin(), frames.end(), "$(KQ6)#") != frames.end();
                }, 10, 5000));
                GetClock().SleepMs(500);
                // g_CurWorkTrack = 2 stands for track 2 holding the gantry; the gantry messages
                // name track 2.
                g_CurWorkTrack = 2;
            }
            for (const CAction& action : actions) {
                const std::string before = Snapshot(line, cameraCtrl, dialogs);
                // Cleared so that only this action's messages are compared.
                ui.Clear();
                action.m_Run();
                // 100 ms of the clock lets anything the action starts on another thread show up in
                // the snapshot.
                GetClock().SleepMs(100);
                const char* expected = condition == 0 ? action.m_LineRunsMsg : action.m_GantryMsg;
                const std::vector<std::string> shown = ui.Messages();
                // An empty expected message means no message at all. shown.front() in the failure
                // text is reached only when the expectation fails, which is only when shown is not
                // empty.
                if (*expected)
                    EXPECT_EQ(shown, std::vector<std::string>{expected}) << action.m_Name << ", condition " << condition;
                else
                    EXPECT_TRUE(shown.empty()) << action.m_Name << ", condition " << condition << ": " << shown.front();
                EXPECT_EQ(Snapshot(line, cameraCtrl, dialogs), before) << action.m_Name << ", condition " << condition;
            }
        }
        // Track 2 gives the gantry back before the line stops. Then the UI and clock pointers are
        // cleared, since both objects end with this lambda.
        g_CurWorkTrack = 0;
        line.Stop();
        SetUiServices(nullptr);
        SetClock(nullptr);
    });
}

}  // namespace

namespace {

// A refusal of the machine gate among the shown messages.
bool ShowsGateRefusal(const std::vector<std::string>& shown)
{
    // Either the busy answer or any message containing ",不能", which every gate message of the
    // first test's table contains.
    return std::any_of(shown.begin(), shown.end(), [](const std::string& msg) {
        return msg == "error : 设备工作中" || msg.find(",不能") != std::string::npos;
    });
}

// The actions that ask a question or open a file dialog before they act, and the mark-area dialog, hold the
// working state of their kind from before the question to their end: a track's step that begins while the
// question is open is refused, and the action's own runs borrow the state (no refusal is shown) and give it
// back at its end.
TEST(GatedActions, AConfirmedActionHoldsTheWorkingStateFromItsQuestionToItsEnd)
{
    // The same started line, but with no auto run: the actions are let through and hold the
    // working state themselves.
    RunStartupScenario([] {
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        CAnswerAllUi ui;
        SetUiServices(&ui);
        CSimulatedLine line;
        CSimCameraCtrl cameraCtrl;
        ASSERT_TRUE(StartLine(line, dir, ui, cameraCtrl));
        std::vector<std::string> stepAnswers;
        // At each question or file dialog the hook records TrackStepAnswer(), the answer a track
        // step starting at that moment would get.
        ui.m_OnAsk = [&stepAnswers] { stepAnswers.push_back(TrackStepAnswer()); };

        CDlgTest& debug = *GetDlgTest();
        CDlgKT_ZQ_Flow& flow = *GetKT_ZQ_Flow();
        DlgCutDeviceCtrl& device = *GetCutDeviceCtrl();
        DlgPlatformCtrl& platform = *GetPlatformCtrl();
        CLumivexCameraPanel camera(cameraCtrl, *g_pCameraLumivex);
        // The mark-area dialog asks and edits while it is open.
        const auto lookInDialog = [&stepAnswers] { stepAnswers.push_back(TrackStepAnswer()); };
        debug.SetDialogRunner(CDlgTest::EDialog::MarkArea, lookInDialog);
        flow.SetMarkAreaDialog(lookInDialog);
        // Every entry must reach the hook at least once, or its case fails below.
        const std::pair<const char*, std::function<void()>> actions[] = {
            {"平台控制 平台坐标归零", [&] { platform.OnZeroCoord(); }},
            {"平台控制 初始化平台", [&] { platform.OnInitPlatform(); }},
            {"平台控制 当前点为平台原点", [&] { platform.OnSetPlatformOrigin(); }},
            {"平台控制 初始化Z轴", [&] { platform.OnInitZ(); }},
            {"平台控制 当前点为Z轴焦点", [&] { platform.OnSetZFocus(); }},
            {"平台控制 读取Z轴原点脉冲", [&] { platform.OnReadZOriginPulse(); }},
            {"设备控制 打开DXF", [&] { device.OnOpenProgram(true); }},
            {"设备控制 打开MAK", [&] { device.OnOpenProgram(false); }},
            {"设备控制 位置调整", [&] { device.OnAdjustPos(); }},
            {"设备控制 开始加工", [&] {
                 // m_bStartWorkMsg is set only around this call, so the start asks its question
                 // here and the later actions run with it off.
                 g_pCommonFlowMgr->m_bStartWorkMsg = true;
                 device.OnStart();
                 g_pCommonFlowMgr->m_bStartWorkMsg = false;
             }},
            {"流程控制 打开DXF", [&] { flow.OpenProgram(true); }},
            {"流程控制 打开MAK", [&] { flow.OpenProgram(false); }},
            {"流程控制 保存MAK", [&] { flow.OnSaveMak(); }},
            {"流程控制 加工区域", [&] { flow.OnMarkArea(); }},
            {"调试窗口 MarkArea设置", [&] { debug.OnMarkArea(); }},
            {"调试窗口 图形创建obj", [&] { debug.OnCreatObjByShape(); }},
            {"调试窗口 DXF", [&] { debug.OnDxf(); }},
            {"调试窗口 PLT", [&] { debug.OnPlt(); }},
            {"调试窗口 读取obj", [&] { debug.OnReadObj(); }},
            {"调试窗口 Mak", [&] { debug.OnMak(); }},
            {"调试窗口 PCI MultiMark", [&] { debug.OnPciMultiMark(false); }},
            {"调试窗口 平台切割", [&] { debug.OnPlatformCut(false); }},
            {"调试窗口 位置调整", [&] { debug.OnAdjustPos(); }},
            {"CCD 相机 读取图片", [&] { camera.ReadImageFile(); }},
            {"菜单 打开", [] { OnMarkFileOpenCmd(); }},
            {"菜单 另存为", [] { OnMarkFileSaveAsCmd(); }},
            {"平台控制 当前点为取料点", [&] { platform.OnSetProductPt(); }},
            // Last: it leaves the machine to be initialised again.
            {"平台控制 错误重置", [&] { platform.OnResetAllErr(); }},
        };
        for (const auto& [name, run] : actions) {
            // Both are cleared so each action is judged only by its own questions and messages.
            stepAnswers.clear();
            ui.Clear();
            run();
            EXPECT_FALSE(stepAnswers.empty()) << name;
            // Every answer recorded while the action asked is the busy refusal, which shows the
            // state was held.
            for (const std::string& answer : stepAnswers)
                EXPECT_EQ(answer, "error : 设备工作中") << name;
            // The action's own runs borrowed the state, so no refusal is shown. front() is read
            // only on failure.
            EXPECT_FALSE(ShowsGateRefusal(ui.Messages())) << name << ": " << ui.Messages().front();
            // State 0 once the action has ended means it gave the state back, and the next action
            // starts from there.
            EXPECT_EQ(GetDeviceState()->GetState(), 0) << name;
        }
        // The line is stopped before the UI and clock pointers are cleared, as in the first test.
        line.Stop();
        SetUiServices(nullptr);
        SetClock(nullptr);
    });
}

}  // namespace
