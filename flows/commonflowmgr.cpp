/*
 * Holds the common flows' settings and cutting values and builds the device-initialisation and
 * light-tower command lists. The settings reach the property grid only with authority right 3,
 * each bound to its key in section CommonFlowMgr, while the cutting values go into and out of
 * documents as six tagged values. Every write of the cutting values passes through UpdateCutPar,
 * which copies them under m_CutParMutex, applies the change to the copy and stores it only when
 * OutOfRange names nothing, so setters, document loading and ClearOffsetPt share one check.
 * InitDevice asks, takes the working state, switches the platform's safe-range check off for the
 * run, and runs the list AddInitCmds fills.
 */
#include "flows/commonflowmgr.h"

#include "core/authoritymgr.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/propertie.h"
#include "core/propertygrid.h"
#include "core/tipmsg.h"
#include "flows/workcmdinvoker.h"
#include "flows/workcmdmotion.h"
#include "flows/workcmdport.h"
#include "marking/workareamgr.h"
#include "motion/cameralumivex.h"
#include "motion/devicestate.h"
#include "motion/motor.h"
#include "motion/pcich365mgr.h"
#include "motion/platformxy.h"
#include "objects/taggedfile.h"

#include <cmath>

// Created during static initialisation; Init must still run before the camera flows, or m_pCamera
// stays null.
CCommonFlowMgr* g_pCommonFlowMgr = new CCommonFlowMgr;

namespace {

const char* const kSection = "CommonFlowMgr";

// Builds one speed command: index idx for the motors whose flags are true.
CWorkCmdSetMotorSpeed* SpeedCmd(int idx, bool bX, bool bX2, bool bY, bool bZ)
{
    auto* pCmd = new CWorkCmdSetMotorSpeed;
    pCmd->SetSpeedIdx(idx);
    pCmd->SetMotorX(bX);
    pCmd->SetMotorX2(bX2);
    pCmd->SetMotorY(bY);
    pCmd->SetMotorZ(bZ);
    return pCmd;
}

CWorkCmdWaitMotorStop* WaitCmd(bool bX, bool bX2, bool bY, bool bZ)
{
    auto* pCmd = new CWorkCmdWaitMotorStop;
    pCmd->SetWaitX(bX);
    pCmd->SetWaitX2(bX2);
    pCmd->SetWaitY(bY);
    pCmd->SetWaitZ(bZ);
    return pCmd;
}

CWorkCmdPciPortSwitch* PortCmd(const char* name, bool bOn) { return new CWorkCmdPciPortSwitch(name, bOn); }

// Restores the platform's safe-range check when the initialisation ends, however it ends.
class CMoveRangeScope {
public:
    // Without a platform the previous state counts as false and nothing is switched.
    CMoveRangeScope() : m_bPrev(g_pPlatformXY && g_pPlatformXY->IsUseMoveRange())
    {
        if (g_pPlatformXY)
            g_pPlatformXY->SetUseMoveRange(false);
    }
    // Runs on every return of InitDevice after the scope is made, including a stopped run.
    ~CMoveRangeScope()
    {
        if (g_pPlatformXY)
            g_pPlatformXY->SetUseMoveRange(m_bPrev);
    }

private:
    bool m_bPrev;
};

}  // namespace

void CCommonFlowMgr::Init() { m_pCamera = g_pCameraLumivex; }

CPropertyGridProperty* CCommonFlowMgr::CreatePropertyGroup()
{
    auto* pGroup = new CPropertyGridProperty("常用流程");
    // Without an authority manager or right 3 the group is returned empty, so none of these
    // settings can be edited.
    if (!g_pAuthorityMgr || !g_pAuthorityMgr->HasRight(3, false))
        return pGroup;
    CPropertieMap& map = g_DevicePropertieMap;
    // Binds each member to its key in section CommonFlowMgr at right level 3; the generic lambda
    // takes the bool, int and double members alike.
    auto add = [&](CPropertyGridProperty* pSub, const char* key, auto& member, const char* caption, const char* desc) {
        AddParam(pSub, map, this, kSection, key, member, caption, desc, 3);
    };
    add(pGroup, "m_bSetLightState", m_bSetLightState, "状态灯", "是否设置警示灯状态");
    add(pGroup, "m_bStartWorkMsg", m_bStartWorkMsg, "加工前提示", "加工前是否需要对话框确认");
    add(pGroup, "m_AllWorkExecTimes", m_AllWorkExecTimes, "拷机次数", "启动加工时重复执行的次数,用来拷机");
    add(pGroup, "m_FindOriginTimes", m_FindOriginTimes, "回原点次数", "每加工多少次回一次原点(大于0 时生效)");
    add(pGroup, "m_AlamDelay", m_AlamDelay, "蜂鸣器延时", "蜂鸣器提示的延时时间(ms)");
    add(pGroup, "m_bCheckObjDataConsistency", m_bCheckObjDataConsistency, "检查数据一致",
        "是否检查数据的一致性(避免obj 数据不相等的情况)");
    add(pGroup, "m_NoMarkCanWork", m_NoMarkCanWork, "无定位加工", "没有定位点时也可以加工");
    auto* pInit = new CPropertyGridProperty("设备初始化");
    add(pInit, "m_bIniConfirmMsgBox", m_bIniConfirmMsgBox, "初始化msgbox", "是否弹出对话框确认");
    add(pInit, "m_bIniPlatfrom", m_bIniPlatfrom, "初始化平台", "是否初始化XY 电机平台");
    add(pInit, "m_bIniMotorX", m_bIniMotorX, "初始化电机X", "是否初始化电机X");
    add(pInit, "m_bIniMotorY", m_bIniMotorY, "初始化电机Y", "是否初始化电机Y");
    add(pInit, "m_bIniMotorZ", m_bIniMotorZ, "初始化电机Z", "是否初始化电机Z");
    add(pInit, "m_bInitedToProductPt", m_bInitedToProductPt, "回上料点", "初始化完成后是否返回上料点");
    pGroup->AddSubItem(pInit);
    auto* pLarge = new CPropertyGridProperty("大幅面加工");
    add(pLarge, "m_bStretchDataToRealSize", m_bStretchDataToRealSize, "自动拉伸",
        "是否根据抓取mark 结果自动拉伸产品尺寸");
    add(pLarge, "m_AdjustOffset_X", m_AdjustOffset.x, "偏移微调X", "整体数据偏移微调X (mm)");
    add(pLarge, "m_AdjustOffset_Y", m_AdjustOffset.y, "偏移微调Y", "整体数据偏移微调Y(mm)");
    add(pLarge, "m_SizeAdjust_X", m_SizeAdjust.x, "尺寸微调X", "产品尺寸微调X (mm)");
    add(pLarge, "m_SizeAdjust_Y", m_SizeAdjust.y, "尺寸微调Y", "产品尺寸微调Y(mm)");
    add(pLarge, "m_bFocalAdjust", m_bFocalAdjust, "实时变焦",
        "加工的时候是否实时调整焦距,用于加工比较厚的产品(并且Z 轴电动)");
    add(pLarge, "m_FocalAdjustCnt", m_FocalAdjustCnt, "变焦次数", "用于比较厚的产品,加工一次调整焦距，再次加工");
    add(pLarge, "m_FocalAdjustDis", m_FocalAdjustDis, "变焦距离",
        "对应变焦次数每次焦距调整的距离,向上为正,向下为负(单位:mm)");
    add(pLarge, "m_bConnectObj", m_bConnectObj, "连接obj 数据", "是否连接多个obj 的数据");
    add(pLarge, "m_ConcentricCnt", m_ConcentricCnt, "同心数量",
        "创建同心数据的数量,等于1 的时候只有一个圆,间隔就可以调整obj 数据的尺寸");
    add(pLarge, "m_FirstGap", m_FirstGap, "Frist 拉伸间隔", "改变原件尺寸的间隔");
    add(pLarge, "m_ConcentricGap", m_ConcentricGap, "同心间隔", "创建同心数据的间隔mm(大于0 向外)");
    add(pLarge, "m_bBackToProductPt", m_bBackToProductPt, "回上料点", "加工完成后平台是否返回上料点");
    pGroup->AddSubItem(pLarge);
    auto* pCut = new CPropertyGridProperty("平台切割");
    add(pCut, "m_bUseLaser", m_bUseLaser, "开关激光", "为FALSE 的时候只移动平台");
    pGroup->AddSubItem(pCut);
    auto* pCalib = new CPropertyGridProperty("振镜校准");
    add(pCalib, "m_CalibrationRange", m_CalibrationRange, "校准范围", "振镜校准的范围(mm)");
    add(pCalib, "m_CalibrationPointGap", m_CalibrationPointGap, "点间距", "测量打点之间的间隔(mm)");
    pGroup->AddSubItem(pCalib);
    return pGroup;
}

void CCommonFlowMgr::SaveToDocument(std::vector<TaggedValue>& values)
{
    const CCutPar par = GetCutPar();
    values.emplace_back(TAG_CUT_CNT, par.m_CutCnt);
    values.emplace_back(TAG_SPECIAL_CUT_CNT, par.m_SpecialCutCnt);
    values.emplace_back(TAG_CYCLE_CNT, par.m_CycleCnt);
    values.emplace_back(TAG_CUT_SPEED, par.m_CutSpeed);
    values.emplace_back(TAG_OFFSET_X, par.m_OffsetPt.x);
    values.emplace_back(TAG_OFFSET_Y, par.m_OffsetPt.y);
}

void CCommonFlowMgr::LoadFromDocument(TaggedValueBlock& block)
{
    CTaggedFile file;
    // A missing tag or one of another kind leaves the value as it was.
    auto loadInt = [&](int tag, int& member) {
        TaggedValue v = file.FindTag(block, tag);
        if (v.m_Kind == TaggedValue::KIND_INT)
            member = v.m_Int;
    };
    auto loadDouble = [&](int tag, double& member) {
        TaggedValue v = file.FindTag(block, tag);
        if (v.m_Kind == TaggedValue::KIND_DOUBLE)
            member = v.m_Double;
    };
    // All six change in one call, so a single value out of range rejects the whole load: a cut
    // count of 0 in a document also drops its valid speed and offsets.
    UpdateCutPar([&](CCutPar& par) {
        loadInt(TAG_CUT_CNT, par.m_CutCnt);
        loadInt(TAG_SPECIAL_CUT_CNT, par.m_SpecialCutCnt);
        loadInt(TAG_CYCLE_CNT, par.m_CycleCnt);
        loadInt(TAG_CUT_SPEED, par.m_CutSpeed);
        loadDouble(TAG_OFFSET_X, par.m_OffsetPt.x);
        loadDouble(TAG_OFFSET_Y, par.m_OffsetPt.y);
    });
}

namespace {

// The name of the first value of `par` outside its range, or null. The speed and the offsets are looked at only
// where they differ from `cur`: the work area may have shrunk under an offset kept before, which must not block
// a change of the counts.
const char* OutOfRange(const CCutPar& par, const CCutPar& cur)
{
    // The counts are checked even when unchanged, so every stored count lies within its range.
    if (!CCommonFlowMgr::kCutCntRange.Contains(par.m_CutCnt))
        return "切割次数";
    if (!CCommonFlowMgr::kSpecialCutCntRange.Contains(par.m_SpecialCutCnt))
        return "特殊对象刀数";
    if (!CCommonFlowMgr::kCycleCntRange.Contains(par.m_CycleCnt))
        return "循环次数";
    if (par.m_CutSpeed != cur.m_CutSpeed && !CCommonFlowMgr::kCutSpeedRange.Contains(par.m_CutSpeed))
        return "切割速度";
    // With a work area 100 mm wide the X offset may range from -50 to 50; an offset of 60 kept
    // from before passes while only a count changes, but setting it to 60.1 is refused.
    if (par.m_OffsetPt.x != cur.m_OffsetPt.x && !CCommonFlowMgr::GetOffsetRange(true).Contains(par.m_OffsetPt.x))
        return "切割偏移X";
    if (par.m_OffsetPt.y != cur.m_OffsetPt.y && !CCommonFlowMgr::GetOffsetRange(false).Contains(par.m_OffsetPt.y))
        return "切割偏移Y";
    return nullptr;
}

}  // namespace

bool CCommonFlowMgr::UpdateCutPar(const std::function<void(CCutPar&)>& change)
{
    // The lock is held while `change` runs, and std::mutex is not recursive, so a change must not
    // call GetCutPar or any other method taking this lock.
    std::lock_guard lock(m_CutParMutex);
    CCutPar par = m_CutPar;
    change(par);
    // The copy is compared with the stored values, so only the speed and offsets actually changed
    // are range-checked.
    if (const char* pName = OutOfRange(par, m_CutPar)) {
        GetLog().Log(std::string("CCommonFlowMgr ---->") + pName + "超出范围, 参数未应用", 1);
        return false;
    }
    m_CutPar = par;
    return true;
}

CNumberRange CCommonFlowMgr::GetOffsetRange(bool bX)
{
    const DbRect area = g_pWorkAreaMgr->GetWorkRect();
    // fabs keeps the range ordered for a rectangle of negative width or height; a 120 mm wide area
    // gives -60 to 60.
    const double half = std::fabs(bX ? area.Width() : area.Height()) / 2.0;
    return {-half, half};
}

CCutPar CCommonFlowMgr::GetCutPar() const
{
    std::lock_guard lock(m_CutParMutex);
    return m_CutPar;
}

bool CCommonFlowMgr::SetCutPar(const CCutPar& par)
{
    return UpdateCutPar([&par](CCutPar& cur) { cur = par; });
}

void CCommonFlowMgr::SetOffsetWorkPt(double x, double y)
{
    std::lock_guard lock(m_CutParMutex);
    // The offset is added once, here: changing the cut offset later does not move a work point
    // already set. Example: x = 10 with offset X 2 gives 12.
    m_OffsetWorkPt = {x + m_CutPar.m_OffsetPt.x, y + m_CutPar.m_OffsetPt.y};
}

Dbxy CCommonFlowMgr::GetOffsetWorkPt() const
{
    std::lock_guard lock(m_CutParMutex);
    return m_OffsetWorkPt;
}

void CCommonFlowMgr::ClearOffsetPt()
{
    // Goes through the range check like every other change; a refusal is logged and the offset
    // stays.
    UpdateCutPar([](CCutPar& par) { par.m_OffsetPt = {}; });
}

int CCommonFlowMgr::GetCycleCnt() const { return GetCutPar().m_CycleCnt; }

bool CCommonFlowMgr::SetCycleCnt(int n)
{
    return UpdateCutPar([n](CCutPar& par) { par.m_CycleCnt = n; });
}

int CCommonFlowMgr::GetCutCnt() const { return GetCutPar().m_CutCnt; }

bool CCommonFlowMgr::SetCutCnt(int n)
{
    return UpdateCutPar([n](CCutPar& par) { par.m_CutCnt = n; });
}

int CCommonFlowMgr::GetSpecialCutCnt() const { return GetCutPar().m_SpecialCutCnt; }

int CCommonFlowMgr::GetCutSpeed() const { return GetCutPar().m_CutSpeed; }

double CCommonFlowMgr::GetRotateAdjust() const
{
    std::lock_guard lock(m_CutParMutex);
    return m_RotateAdjust;
}

void CCommonFlowMgr::SetRotateAdjust(double a)
{
    std::lock_guard lock(m_CutParMutex);
    m_RotateAdjust = a;
}

std::string CCommonFlowMgr::GetVisionDataPath() { return CFileMgr().GetFullFilePath("/vision_data.dat"); }

bool CCommonFlowMgr::AskStartCut(bool bSel)
{
    if (!m_bStartWorkMsg)
        return true;
    return CTipMsg().AskOkCancel(bSel ? "开始选择切割?" : "开始全部切割?");
}

void CCommonFlowMgr::AddLightCmds(WorkCmdList& list, bool bState)
{
    if (!m_bSetLightState)
        return;
    if (bState) {
        for (const char* name : {"红灯", "黄灯", "绿灯", "蜂鸣器"})
            AddWorkCmd(list, PortCmd(name, false));
        return;
    }
    AddWorkCmd(list, PortCmd("黄灯", true));
    AddWorkCmd(list, PortCmd("红灯", false));
    AddWorkCmd(list, PortCmd("绿灯", false));
    // The delay after switching the buzzer on is what keeps it sounding for m_AlamDelay ms before
    // the next command turns it off.
    CWorkCmd* pBuzzer = PortCmd("蜂鸣器", true);
    pBuzzer->SetDelayAfter(m_AlamDelay);
    AddWorkCmd(list, pBuzzer);
    AddWorkCmd(list, PortCmd("蜂鸣器", false));
}

void CCommonFlowMgr::AddInitCmds(WorkCmdList& list)
{
    // All four motors start at speed index 0; the switch to index 1 happens only inside the
    // platform branch, so with the platform off Z's offset move keeps index 0.
    AddWorkCmd(list, SpeedCmd(0, true, true, true, true));
    if (m_bIniMotorZ) {
        // Z first moves by its reverse distance relative to where it stands and waits, then homes;
        // without g_pMotorZ the relative move is 0.
        auto* pLift = new CWorkCmdMoveMotor(GetMotorByName("Z"), g_pMotorZ ? g_pMotorZ->GetReverseMoveDis() : 0);
        pLift->SetRelative(true);
        AddWorkCmd(list, pLift);
        AddWorkCmd(list, WaitCmd(false, false, false, true));
        AddWorkCmd(list, new CWorkCmdMotorToMachineOrigin(GetMotorByName("Z")));
        AddWorkCmd(list, WaitCmd(false, false, false, true));
    }
    if (m_bIniPlatfrom) {
        if (m_bIniMotorX) {
            // X and X2 always home together, and the wait below covers X, X2 and Y whichever were
            // homed.
            AddWorkCmd(list, new CWorkCmdMotorToMachineOrigin(GetMotorByName("X")));
            AddWorkCmd(list, new CWorkCmdMotorToMachineOrigin(GetMotorByName("X2")));
        }
        if (m_bIniMotorY)
            AddWorkCmd(list, new CWorkCmdMotorToMachineOrigin(GetMotorByName("Y")));
        AddWorkCmd(list, WaitCmd(true, true, true, false));
        AddWorkCmd(list, new CWorkCmdResetAllMotorErr);
        AddWorkCmd(list, SpeedCmd(1, true, true, true, true));
        if (m_bIniMotorY)
            AddWorkCmd(list, new CWorkCmdMotorToOffsetPos(GetMotorByName("Y")));
        if (m_bIniMotorX) {
            AddWorkCmd(list, new CWorkCmdMotorToOffsetPos(GetMotorByName("X")));
            AddWorkCmd(list, new CWorkCmdMotorToOffsetPos(GetMotorByName("X2")));
        }
        AddWorkCmd(list, WaitCmd(true, true, true, false));
    }
    if (m_bIniMotorZ) {
        AddWorkCmd(list, new CWorkCmdMotorToOffsetPos(GetMotorByName("Z")));
        AddWorkCmd(list, WaitCmd(false, false, false, true));
    }
    AddWorkCmd(list, new CWorkCmdDeviceParReset);
}

bool CCommonFlowMgr::InitDevice()
{
    // The question comes before the guard, so a cancel takes no working state.
    if (m_bIniConfirmMsgBox && !CTipMsg().AskOkCancel("初始化设备?"))
        return false;
    CWorkRunGuard guard(EMachineAction::InitDevice);
    if (!guard)
        return false;
    // Cleared before the run, so a stopped or failed run leaves the device not initialised.
    GetDeviceState()->SetInited(false);
    CMoveRangeScope range;
    // The laser output is closed before any motion, only when the card reports it is initialised.
    if (g_pPciCh365Mgr && g_pPciCh365Mgr->IsInit())
        g_pPciCh365Mgr->CloseLaserPort();
    GetLog().Log("Fuc---->InitDevice");
    WorkCmdList& list = GetWorkCmdList();
    list.clear();
    AddInitCmds(list);
    CWorkCmdInvoker invoker;
    invoker.Excute(true);
    if (invoker.IsStop()) {
        GetDeviceState()->SetInited(false);
        return false;
    }
    // The camera opens only after a normal end of the run.
    if (g_pCameraLumivex)
        g_pCameraLumivex->OpenCam();
    return true;
}
