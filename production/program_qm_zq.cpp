/*
 * Drives the twin-track line: at start-up it sets both tracks' serial ports, starts them, makes
 * sure the cutting-parameter folder exists, reloads their work counts and opens the loader link.
 * Its parameter page groups ports, delays, debug shields, motor coordinates, Y zones and mark
 * offsets. Each group appears only for users holding the group's right level. Operator actions
 * pass the machine gate before reaching a track. The cutting files are named after the line work's
 * current program: one flow-parameter file (.par) and one area file (.are).
 */
#include "production/program_qm_zq.h"

#include "core/authoritymgr.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "core/propertie.h"
#include "core/tipmsg.h"
#include "marking/markareamgr.h"
#include "motion/devicestate.h"
#include "motion/machinegate.h"
#include "objects/taggedfile.h"
#include "platform/system/clock.h"
#include "production/linework.h"
#include "production/loaderframes.h"
#include "production/track.h"

CProgram_QM_ZQ* g_pProgram_QM_ZQ = new CProgram_QM_ZQ;

namespace {

constexpr int kBetweenTracksMs = 500;  // between the two tracks' frames of a panel operation
const char* const kSection = "PGM_KT_ZQ";

CPropertyGridProperty* AddSubGroup(CPropertyGridProperty* pGroup, const std::string& caption, int level)
{
    // Without the right the group isn't built, and the caller adds none of its parameters.
    if (!g_pAuthorityMgr->HasRight(level, false))
        return nullptr;
    auto* pSub = new CPropertyGridProperty(caption);
    pGroup->AddSubItem(pSub);
    return pSub;
}

}  // namespace

void CProgram_QM_ZQ::Init()
{
    // Ports are set before Start so each track starts on its configured link.
    g_Track1.SetComm(m_TrackComPort1, m_TrackBaudRate);
    g_Track2.SetComm(m_TrackComPort2, m_TrackBaudRate);
    g_Track1.Start();
    g_Track2.Start();
    CFileMgr fileMgr;
    const std::string cutPar = fileMgr.GetFullFilePath("\\CutPar\\");
    // The folder is created only when missing.
    if (!fileMgr.IsDirExist(cutPar))
        fileMgr.CreateDir(cutPar);
    g_Track1.LoadWorkCnt();
    g_Track2.LoadWorkCnt();
    OpenLoaderComm();
}

CPropertyGridProperty* CProgram_QM_ZQ::CreatePropertyGroup()
{
    auto* pGroup = new CPropertyGridProperty("双轨设备");
    CPropertieMap& map = g_DevicePropertieMap;
    if (CPropertyGridProperty* p = AddSubGroup(pGroup, "基础设置", 3)) {
        AddParam(p, map, this, kSection, "m_bCheckUnloadState", m_bCheckUnloadState, "检查下料机信号", "是否检查下料机信号", 3);
        AddParam(p, map, this, kSection, "m_TrackComPort1", m_TrackComPort1, "轨道1 串口号", "轨道1 串口号", 3);
        AddParam(p, map, this, kSection, "m_TrackComPort2", m_TrackComPort2, "轨道2 串口号", "轨道2 串口号", 3);
        AddParam(p, map, this, kSection, "m_PlcCmdSendDelay", m_PlcCmdSendDelay, "发送后延时", "plc指令发送后延时ms", 3);
        AddParam(p, map, this, kSection, "m_LoadComPort", m_LoadComPort, "上料机串口号", "上料机通信用串口号", 3);
        AddParam(p, map, this, kSection, "m_LoadCmdRevDelay", m_LoadCmdRevDelay, "上料反馈延时",
                 "发送上料请求后等待反馈信号的时间ms", 3);
        AddParam(p, map, this, kSection, "m_LoadCmdDelay", m_LoadCmdDelay, "上料信号延时", "发送上料请求上升沿的时间ms", 3);
        AddParam(p, map, this, kSection, "m_LoadCmdSendTims", m_LoadCmdSendTims, "上料信号尝试次数",
                 "发送上料请求后不成功的话反复尝试次数", 3);
        AddParam(p, map, this, kSection, "m_StopStepUnloadTimes", m_StopStepUnloadTimes, "Unload 停止次数",
                 "连续点多少次可以强制停止unload", 3);
    }
    if (CPropertyGridProperty* p = AddSubGroup(pGroup, "调试功能", 3)) {
        AddParam(p, map, this, kSection, "m_bShieldLoad", m_bShieldLoad, "屏蔽上料", "跳过上料步骤", 3);
        AddParam(p, map, this, kSection, "m_bShieldMarking", m_bShieldMarking, "屏蔽加工过程", "跳过加工步骤", 3);
        AddParam(p, map, this, kSection, "m_bShieldUnLoad", m_bShieldUnLoad, "屏蔽下料过程", "跳过下料步骤", 3);
    }
    if (CPropertyGridProperty* p = AddSubGroup(pGroup, "位置管理", 3)) {
        AddParam(p, map, this, kSection, "m_Track2Offset_x", m_Track2Offset_x, "轨道2 偏移X", "轨道2相对轨道1 的偏移量X", 3);
        AddParam(p, map, this, kSection, "m_Track2Offset_y", m_Track2Offset_y, "轨道2 偏移Y", "轨道2相对轨道1 的偏移量Y", 3);
        AddParam(p, map, this, kSection, "m_MotorXWaitCoord", m_MotorXWaitCoord, "X轴等待坐标", "X轴等待坐标", 3);
        AddParam(p, map, this, kSection, "m_MotorXLoadCoord", m_MotorXLoadCoord, "X1 轴上料坐标", "X1 轴上料坐标", 3);
        AddParam(p, map, this, kSection, "m_MotorXUnLoadCoord", m_MotorXUnLoadCoord, "X1 轴下料坐标", "X1 轴下料坐标", 3);
        AddParam(p, map, this, kSection, "m_MotorX2LoadCoord", m_MotorX2LoadCoord, "X2 轴上料坐标", "X2 轴上料坐标", 3);
        AddParam(p, map, this, kSection, "m_MotorX2UnLoadCoord", m_MotorX2UnLoadCoord, "X2 轴下料坐标", "X2 轴下料坐标", 3);
    }
    if (CPropertyGridProperty* p = AddSubGroup(pGroup, "轨道1 Y 轴区域设置", 3)) {
        AddParam(p, map, this, kSection, "m_Track1DangerCoordStart", m_Track1DangerCoordStart, "危险范围start", "危险范围start", 3);
        AddParam(p, map, this, kSection, "m_Track1DangerCoordEnd", m_Track1DangerCoordEnd, "危险范围end", "危险范围end", 3);
        AddParam(p, map, this, kSection, "m_Track1SafeCoord", m_Track1SafeCoord, "安全坐标", "安全坐标", 3);
    }
    if (CPropertyGridProperty* p = AddSubGroup(pGroup, "轨道2 Y 轴区域设置", 3)) {
        AddParam(p, map, this, kSection, "m_Track2DangerCoordStart", m_Track2DangerCoordStart, "危险范围start", "危险范围start", 3);
        AddParam(p, map, this, kSection, "m_Track2DangerCoordEnd", m_Track2DangerCoordEnd, "危险范围end", "危险范围end", 3);
        AddParam(p, map, this, kSection, "m_Track2SafeCoord", m_Track2SafeCoord, "安全坐标", "安全坐标", 3);
    }
    if (CPropertyGridProperty* p = AddSubGroup(pGroup, "加工偏移", 2)) {
        AddParam(p, map, this, kSection, "m_Track1MarkOffset_x", m_Track1MarkOffset_x, "轨道1 加工偏移X", "轨道1 加工偏移X", 2);
        AddParam(p, map, this, kSection, "m_Track1MarkOffset_y", m_Track1MarkOffset_y, "轨道1 加工偏移Y", "轨道1 加工偏移Y", 2);
        AddParam(p, map, this, kSection, "m_Track2MarkOffset_x", m_Track2MarkOffset_x, "轨道2 加工偏移X", "轨道2 加工偏移X", 2);
        AddParam(p, map, this, kSection, "m_Track2MarkOffset_y", m_Track2MarkOffset_y, "轨道2 加工偏移Y", "轨道2 加工偏移Y", 2);
    }
    return pGroup;
}

// Leaving cancels both tracks' unload requests and resets the loader, with the same pause between
// tracks.
void CProgram_QM_ZQ::OnExit() { ResetAllRequest(); }

bool CProgram_QM_ZQ::SwitchSelWork()
{
    // A gate refusal leaves m_bSelWork unchanged and reports false.
    if (!CMachineGate::Allow(EMachineAction::ChangeWork))
        return false;
    m_bSelWork = !m_bSelWork;
    return true;
}

// Any number other than 1, such as 0 or 3, selects track 2.
CTrack& CProgram_QM_ZQ::GetTrack(int track) { return track == 1 ? g_Track1 : g_Track2; }

CTrack& CProgram_QM_ZQ::GetOtherTrack(int track) { return track == 1 ? g_Track2 : g_Track1; }

bool CProgram_QM_ZQ::IsAutoRun() { return g_Track1.IsAutoRun() || g_Track2.IsAutoRun(); }

int CProgram_QM_ZQ::GetWorkingTrack()
{
    // When both tracks are stepping, track 1 is reported.
    return g_Track1.IsStepRunning() ? 1 : g_Track2.IsStepRunning() ? 2 : 0;
}

void CProgram_QM_ZQ::InitDevice()
{
    if (!CMachineGate::Allow(EMachineAction::InitDevice))
        return;
    // A failed line-work init skips opening PLC control and resetting requests.
    if (!GetLineWork().InitDevice())
        return;
    OpenPlcCtrl();
    ResetAllRequest();
}

void CProgram_QM_ZQ::ResetAllRequest()
{
    g_Track1.CancelUnloadRequest();
    // Keeps the two tracks' frames 500 ms apart.
    GetClock().SleepMs(kBetweenTracksMs);
    g_Track2.CancelUnloadRequest();
    SendLoaderRequest(1, kLoaderResetAll);
}

void CProgram_QM_ZQ::StartAutoRun(int track)
{
    CTrack& t = GetTrack(track);
    // The line's auto signal goes out on the track's frames thread (after the track's own stop frame on a stop),
    // as the line stands when it is written.
    auto lineSignal = [this] { g_Track1.SetAutoRunSignal([this] { return IsAutoRun(); }); };
    // Pressing on a running track stops it instead of starting it.
    if (t.IsAutoRun()) {
        t.StopByOperator(lineSignal);  // a stop is never refused by the gate
        return;
    }
    // Start frames go out only when the gate allows the run and the track itself agrees to start.
    if (CMachineGate::Allow(EMachineAction::RunTrack) && t.StartAutoRun())
        t.SendStartFrames(lineSignal);
}

void CProgram_QM_ZQ::RunStep(int track, int step)
{
    // The manual load done goes to a track that may run and wait for it; every other step starts a function.
    if (!CMachineGate::Allow(step == _ETrack_Step_Load_End ? EMachineAction::RunTrack : EMachineAction::StepTrack))
        return;
    // Step 4 skips the right check; every other step also needs right level 3.
    if (step != 4 && !g_pAuthorityMgr->HasRight(3, true))
        return;
    GetTrack(track).SetManualStep(step);
}

bool CProgram_QM_ZQ::SetTrayOpen(int track, bool bOpen)
{
    CTrack& t = GetTrack(track);
    // The work guard is held for the whole tray operation. It fails when the guard can't be taken
    // or the track's step hasn't ended.
    const CWorkRunGuard work(EMachineAction::ChangeWork);
    if (!work || !t.CheckStepEnded())
        return false;
    // Tray first, then after a pause the vacuum takes the opposite state: opening releases the
    // vacuum and closing applies it.
    t.SetTrayOpen(bOpen);
    GetClock().SleepMs(kBetweenTracksMs);
    t.SetVacuum(!bOpen);
    return true;
}

void CProgram_QM_ZQ::SetCycleStop(int track, bool bStop) { GetTrack(track).SetCycleStop(bStop); }

int CProgram_QM_ZQ::GetWorkCnt(int track) { return GetTrack(track).GetWorkCnt(); }

void CProgram_QM_ZQ::ClearWorkCnt(int track)
{
    // The count is cleared only after the operator confirms.
    if (CTipMsg().AskOkCancel("加工次数清零?"))
        GetTrack(track).ClearWorkCnt();
}

int CProgram_QM_ZQ::GetTrackStep(int track) { return GetTrack(track).GetStep(); }

int CProgram_QM_ZQ::GetOtherTrackStep(int track) { return GetOtherTrack(track).GetStep(); }

void CProgram_QM_ZQ::CancelUnloadRequest(int track) { GetTrack(track).CancelUnloadRequest(); }

double CProgram_QM_ZQ::GetMotorXCoord(int track, int pos)
{
    // Position 3 gives the track's load coordinate, 7 the shared wait coordinate, 20 the track's
    // unload coordinate; any other position gives 0.
    switch (pos) {
    case 3:
        return track == 1 ? m_MotorXLoadCoord : m_MotorX2LoadCoord;
    case 7:
        return m_MotorXWaitCoord;
    case 20:
        return track == 1 ? m_MotorXUnLoadCoord : m_MotorX2UnLoadCoord;
    default:
        return 0;
    }
}

Dbxy CProgram_QM_ZQ::GetMarkOffset(int track)
{
    // Any track other than 1 gets track 2's offsets.
    return track == 1 ? Dbxy(m_Track1MarkOffset_x, m_Track1MarkOffset_y) : Dbxy(m_Track2MarkOffset_x, m_Track2MarkOffset_y);
}

void CProgram_QM_ZQ::GetTrackYZone(int track, double& dangerStart, double& dangerEnd, double& safe)
{
    dangerStart = track == 1 ? m_Track1DangerCoordStart : m_Track2DangerCoordStart;
    dangerEnd = track == 1 ? m_Track1DangerCoordEnd : m_Track2DangerCoordEnd;
    safe = track == 1 ? m_Track1SafeCoord : m_Track2SafeCoord;
}

bool CProgram_QM_ZQ::GetCutParFilePath(const std::string& ext, std::string& path)
{
    // Without a program name no path is built and false is returned.
    const std::string name = GetLineWork().GetProgramName();
    if (name.empty())
        return false;
    CFileMgr fileMgr;
    // For program "A" and ext "par", the file is "A.par" in the program folder's CutPar directory.
    path = fileMgr.GetPathInFolder(fileMgr.GetProgramFolder() + "/CutPar", name + "." + ext);
    return !path.empty();
}

bool CProgram_QM_ZQ::SaveCutPar()
{
    std::string parPath, arePath;
    // Nothing is saved unless both paths can be built.
    if (!GetCutParFilePath("par", parPath) || !GetCutParFilePath("are", arePath))
        return false;
    // The flow file is written before the area file. If the area file then fails, the flow file
    // stays written but false is returned.
    bool bSaved = CTaggedFile().SaveFlowParFile(parPath);
    if (!g_pMarkAreaMgr->SaveAreaFile(arePath)) {
        CTipMsg().ShowMsg("区域文件保存失败: " + arePath, true);
        bSaved = false;
    }
    return bSaved;
}

void CProgram_QM_ZQ::LoadCutPar()
{
    std::string parPath, arePath;
    // With no program name, the line's offset points are cleared and nothing is read.
    if (!GetCutParFilePath("par", parPath) || !GetCutParFilePath("are", arePath)) {
        GetLineWork().ClearOffsetPt();
        return;
    }
    // A program opened for the first time has no cutting files yet: there is nothing to read and no error.
    if (CFileMgr().IsFileExist(parPath))
        LoadFlowBlock(parPath);
    // The area file is optional independently of the flow file.
    if (!CFileMgr().IsFileExist(arePath))
        return;
    // Only a successful area load is logged.
    if (g_pMarkAreaMgr->LoadAreaFile(arePath))
        GetLog().Log("OpenArea:" + arePath);
}

void CProgram_QM_ZQ::LoadFlowBlock(const std::string& path)
{
    CTaggedFile file;
    std::vector<TaggedValue> values;
    // An unreadable or empty file changes nothing.
    if (!file.ReadFile(path, values) || values.empty())
        return;
    std::vector<TaggedValueBlock> blocks;
    // The whole file is split into module blocks between the module begin and end tags.
    file.SplitBlock(TaggedValueBlock(&values, 0, int(values.size()) - 1), blocks, TAG_MODULE_BEGIN, TAG_MODULE_END);
    for (TaggedValueBlock& block : blocks) {
        const int idx = block.FindTag(TAG_MODULE_ID);
        // A block without a module-id tag gets -1 and so is logged as skipped.
        const int id = idx < 0 ? -1 : block.GetInt(idx);
        // Only the flow module's block is loaded. Other blocks, and a flow block the module
        // manager rejects, are logged at level 1 and skipped.
        if (id == CTaggedFile::kFlowModuleId && g_ModuleDeviceMgr.LoadModuleBlock(block))
            continue;
        GetLog().Log("LoadCutPar: block of module " + std::to_string(id) + " skipped: " + path, 1);
    }
}
