// The camera flows and the galvo measuring of the common-flow module.
#include "flows/commonflowmgr.h"

#include "core/logmgr.h"
#include "core/tipmsg.h"
#include "flows/flowsservices.h"
#include "flows/measuremgr.h"
#include "flows/workcmdinvoker.h"
#include "flows/workcmdmotion.h"
#include "flows/workcmdwork.h"
#include "motion/camera.h"
#include "motion/devicestate.h"
#include "motion/motor.h"
#include "motion/platformxy.h"
#include "platform/system/fileio.h"
#include "platform/system/uiservices.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

namespace {

// Without a camera the moves use a default-constructed point as the field-of-view centre.
Dbxy FovCenter(CCamera* pCamera) { return pCamera ? pCamera->GetFovCenter() : Dbxy(); }

int CatchDelay(CCamera* pCamera) { return pCamera ? pCamera->GetCatchFrontDelay() : 0; }

// Runs the global list on the calling thread; true when it ended normally.
bool RunHere()
{
    CWorkCmdInvoker invoker;
    invoker.Excute(false);
    return !invoker.IsStop();
}

}  // namespace

void CCommonFlowMgr::CatchTwoMarkOfProduct(CProduct* pProduct)
{
    GetLog().Log("CCommonFlowMgr::CameraCatchTwoMark");
    CFlowsServices& services = GetFlowsServices();
    Dbxy mark1, mark2;
    // Without both mark points the product's offset is cleared and nothing moves.
    if (!services.GetMarkPts(mark1, mark2)) {
        services.ClearOffset(pProduct);
        return;
    }
    // The theory points are stored first, because CameraCatchTwoMark reads them back from the
    // product.
    services.SetTheoryMarkPt(pProduct, mark1, mark2);
    CameraCatchTwoMark(pProduct);
}

bool CCommonFlowMgr::CameraCatchTwoMark(CProduct* pProduct)
{
    GetLog().Log("Fuc---->CameraCatchTwoMark");
    // The guard holds the machine's working state until the function returns, so the run below is
    // covered; a busy machine gives false before anything is queued.
    CWorkRunGuard guard(EMachineAction::MoveAxis);
    if (!guard)
        return false;
    CFlowsServices& services = GetFlowsServices();
    Dbxy mark1, mark2;
    services.GetTheoryMarkPt(pProduct, mark1, mark2);
    // Mark 2 is visited only when mark 1 has a real point and mark 2 has none; with neither or
    // both measured the platform goes to mark 1 again.
    const bool bSecond = services.HasRealMarkPt1(pProduct) && !services.HasRealMarkPt2(pProduct);
    WorkCmdList& list = GetWorkCmdList();
    list.clear();
    AddWorkCmd(list, PlatformSpeedCmd(1));
    AddWorkCmd(list, PlatformMoveCmd(bSecond ? mark2 : mark1, FovCenter(m_pCamera)));
    AddWorkCmd(list, PlatformWaitCmd());
    auto* pCatch = new CWorkCmdCameraCatch(m_pCamera);
    pCatch->SetDelayBefore(CatchDelay(m_pCamera));
    pCatch->SetProduct(pProduct);
    AddWorkCmd(list, pCatch);
    // The result tells only that the working state was taken; a stopped run shows as cleared real
    // mark points instead.
    if (!RunHere())
        services.ClearRealMarkPt(pProduct);
    return true;
}

bool CCommonFlowMgr::CameraCatchMark3(CProduct* pProduct)
{
    GetLog().Log("Fuc---->CameraCatchMark3");
    CWorkRunGuard guard(EMachineAction::MoveAxis);
    if (!guard)
        return false;
    CFlowsServices& services = GetFlowsServices();
    const Dbxy center = FovCenter(m_pCamera);
    WorkCmdList& list = GetWorkCmdList();
    list.clear();
    AddWorkCmd(list, PlatformSpeedCmd(1));
    // The flag is reset first, so a product ends without mark 3 whenever no mark 3 point is given.
    services.SetHasMark3(pProduct, false);
    Dbxy mark3;
    if (services.GetMark3Pt(mark3)) {
        services.SetHasMark3(pProduct, true);
        services.SetTheoryMark3Pt(pProduct, mark3);
        AddWorkCmd(list, PlatformMoveCmd(mark3, center));
        AddWorkCmd(list, PlatformWaitCmd());
        auto* pCatch = new CWorkCmdCameraCatch(m_pCamera);
        pCatch->SetDelayBefore(CatchDelay(m_pCamera));
        pCatch->SetProduct(pProduct);
        pCatch->SetMark3(true);
        AddWorkCmd(list, pCatch);
    }
    // Without mark 3 the list holds only the speed command, and a normal end still gives true.
    if (RunHere())
        return true;
    services.ClearRealMarkPt(pProduct);
    return false;
}

bool CCommonFlowMgr::CatchMarkToMeasure()
{
    CWorkRunGuard guard(EMachineAction::UseCamera);
    if (!guard)
        return false;
    std::vector<Dbxy> found;
    WorkCmdList& list = GetWorkCmdList();
    list.clear();
    auto* pCatch = new CWorkCmdCameraCatch(m_pCamera);
    pCatch->SetPtVec(&found);
    AddWorkCmd(list, pCatch);
    // Its result is ignored: a stopped run or an empty catch only leaves the measurer unchanged,
    // and the flow still returns true.
    RunHere();
    if (!found.empty())
        g_MeasureMgr.AddPt(found.front().x, found.front().y);
    return true;
}

void CCommonFlowMgr::MoveSelObjToCamera(CProduct* pProduct)
{
    GetLog().Log("Fuc---->MoveSelObjToCamera");
    Dbxy pt;
    // Nothing moves and the view is not refreshed when no selected object gives a point.
    if (!GetFlowsServices().TakeFirstSelObjPt(pProduct, pt))
        return;
    MovePtToCamera(pt);
    GetUiServices().RefreshView();
}

void CCommonFlowMgr::MovePtToCamera(const Dbxy& pt)
{
    CWorkRunGuard guard(EMachineAction::MoveAxis);
    if (!guard)
        return;
    WorkCmdList& list = GetWorkCmdList();
    list.clear();
    AddWorkCmd(list, PlatformMoveCmd(FovCenter(m_pCamera), pt));
    AddWorkCmd(list, PlatformWaitCmd());
    AddWorkCmd(list, new CWorkCmdCameraCatch(m_pCamera));
    RunHere();
}

bool CCommonFlowMgr::CatchPtsByPlatform(const std::vector<Dbxy>& pts, std::vector<Dbxy>& found, bool bCatch)
{
    CWorkRunGuard guard(EMachineAction::MoveAxis);
    if (!guard)
        return false;
    WorkCmdList& list = GetWorkCmdList();
    list.clear();
    for (const Dbxy& pt : pts) {
        CWorkCmd* pMove = PlatformMoveCmd({0, 0}, pt);
        pMove->SetDelayAfter(300);
        AddWorkCmd(list, pMove);
        AddWorkCmd(list, PlatformWaitCmd());
        // Without bCatch the points are only visited and `found` stays as the caller passed it.
        if (!bCatch)
            continue;
        auto* pCatch = new CWorkCmdCameraCatch(m_pCamera);
        pCatch->SetPtVec(&found);
        pCatch->SetDelayBefore(CatchDelay(m_pCamera));
        pCatch->SetDelayAfter(300);
        pCatch->SetAlarm(false);
        AddWorkCmd(list, pCatch);
    }
    CWorkCmdInvoker invoker;
    invoker.Excute(true);
    return !invoker.IsStop();
}

std::optional<int> VisionGridSide(double range, double gap, std::string& error)
{
    const double steps = range / gap;
    // Zero, negative or NaN inputs fail the comparisons, and a grid under one step, such as range
    // 0.4 with gap 1 (0.4 rounds to 0), is refused too.
    if (!(range > 0) || !(gap > 0) || !std::isfinite(steps) || std::round(steps) < 1) {
        error = "振镜校准范围或点间距无效";
        return std::nullopt;
    }
    // The half point of slack lets exactly 201 points pass: range 200 with gap 1 gives 200 + 1 =
    // 201, while range 50 with gap 0.2 gives 251 and is refused.
    if (steps + 1 > CCommonFlowMgr::kMaxVisionGridSide + 0.5) {
        error = "振镜校准点数过多: 每行最多 " + std::to_string(CCommonFlowMgr::kMaxVisionGridSide) + " 点";
        return std::nullopt;
    }
    const double whole = std::round(steps);
    // Range 50 with gap 3 gives 16.67 steps, rounded to 17, and 17 x 3 = 51 differs from 50, so it
    // is refused; range 50 with gap 2 gives 25 steps and a side of 26.
    if (!IsEqual(range, whole * gap)) {
        error = "振镜校准范围必须是点间距的整数倍";
        return std::nullopt;
    }
    return static_cast<int>(whole) + 1;
}

bool CCommonFlowMgr::AutoMeasureVisionData()
{
    GetLog().Log("func---->AutoMeasureVisionData");
    const double range = m_CalibrationRange, gap = m_CalibrationPointGap;
    std::string error;
    const std::optional<int> side = VisionGridSide(range, gap, error);
    if (!side) {
        CTipMsg().ShowMsg(error, true);
        return false;
    }
    // Without a platform a default-constructed point serves as the grid's corner; a platform whose
    // position cannot be read stops the flow before anything moves.
    const std::optional<Dbxy> pos = g_pPlatformXY ? g_pPlatformXY->GetCurPos() : std::optional<Dbxy>(Dbxy());
    if (!pos) {
        GetLog().Log("AutoMeasureVisionData : platform position not readable", 1);
        return false;
    }
    const Dbxy c = *pos;
    const int n = *side;
    char line[160];
    std::snprintf(line, sizeof line, "[振镜范围] = [%f] ,[点间隔] = [%f]", range, gap);
    GetLog().Log(line);
    GetLog().Log("[点数] = [" + std::to_string(n * n) + "]");
    std::vector<Dbxy> grid;
    // Row by row from the current position toward smaller X and Y: range 50 and gap 2 give 26 x 26
    // points from c down to c minus 50 on each axis.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            grid.emplace_back(c.x - j * gap, c.y - i * gap);
    std::vector<Dbxy> found;
    // Any stop or missed catch leaves the count short, and the old file stays untouched.
    if (!CatchPtsByPlatform(grid, found, true) || found.size() != grid.size()) {
        GetLog().Log("AutoMeasureVisionData : " + std::to_string(found.size()) + " of " + std::to_string(grid.size()) +
                         " points caught, vision_data.dat kept",
                     1);
        return false;
    }
    return WriteVisionData(GetVisionDataPath(), range, gap, found);
}

bool WriteVisionData(const std::string& path, double range, double gap, const std::vector<Dbxy>& pts)
{
    std::ostringstream os;
    os << range << "," << range << "," << gap << "," << gap << "\r\n";
    for (const Dbxy& pt : pts)
        os << pt.x << "," << pt.y << "\r\n";
    const std::string text = os.str();
    if (WriteFileAtomic(path, std::vector<uint8_t>(text.begin(), text.end())))
        return true;
    GetLog().Log("AutoMeasureVisionData : " + path + " not written", 1);
    return false;
}
