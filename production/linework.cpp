/*
 * Implements the machine side of CLineWork. Each member forwards to a global manager: the motion
 * card, the products, the placed workpieces, the mark areas, the common flows or the cutting
 * program. Axis moves pass through the machine gate and then the card, and drawing edits run
 * through the GUI thread's run-and-wait. ProductOf turns each product index into a product, and an
 * unknown index yields false, nothing done or a default point instead of a call. GetLineWork
 * returns the installed object, or a file-local default instance when none is installed.
 */
#include "production/linework.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "flows/commonflowmgr.h"
#include "flows/workcmd.h"
#include "marking/markareamgr.h"
#include "marking/worktime.h"
#include "motion/axiswait.h"
#include "motion/devicestate.h"
#include "motion/machinegate.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "platform/system/uiservices.h"
#include "production/objcomponentmgr.h"
#include "production/productmgr.h"
#include "production/programcutmgr.h"

#include <atomic>
#include <optional>

namespace {

// Throws rather than returning null, so DriveAxisTo never reaches the card with an unknown axis
// name. GetAxisCoord calls the lookup directly because it reports an unknown axis as no value.
CMotor* MotorOf(const std::string& name)
{
    CMotor* pMotor = GetMotorByName(name);
    if (!pMotor)
        throw CExceptionMsg("no motor " + name);
    return pMotor;
}

// Null for an index the product manager does not hold. The callers below turn that into false,
// nothing done, or a default point.
CProduct* ProductOf(int idx) { return g_pProductMgr->HasProduct(idx) ? &g_pProductMgr->GetProduct(idx) : nullptr; }

CLineWork s_Default;
std::atomic<CLineWork*> s_pWork{nullptr};

}  // namespace

void CLineWork::MoveAxis(const std::string& motor, double coord)
{
    // A track's X axis is its own conveyor; Y belongs to the gantry.
    if (!CMachineGate::Allow(motor == "Y" ? EMachineAction::MoveAxis : EMachineAction::MoveTrackAxis))
        throw CExceptionMsg(motor + "电机移动失败!");
    // Reached only when the gate agreed. Every name other than "Y", "X" and "X2" among them, was
    // checked as a track axis move; a refusal and a failed drive throw the same message.
    DriveAxisTo(motor, coord);
}

void CLineWork::DriveAxisTo(const std::string& motor, double coord)
{
    CMotor* pMotor = MotorOf(motor);
    MotionCard_PCI1245* pCard = g_pMotionCard;
    // An absent or unused card fails before the speed is set, so no motor is touched.
    if (!pCard || !pCard->IsUsed())
        throw CExceptionMsg(motor + "电机移动失败!");
    pCard->SetMotorSpeed(pMotor, 1);
    if (!pMotor->MoveTo(coord))
        throw CExceptionMsg(motor + "电机移动失败!");
    // Only Arrived lets the observers be told. Every other end throws, and an end caused by the
    // program's exit is logged first.
    const EAxisWaitEnd end = WaitOwnAxis(pMotor);
    if (end != EAxisWaitEnd::Arrived) {
        if (end == EAxisWaitEnd::Exit)
            GetLog().Log(motor + " move ended by the program's exit");
        throw CExceptionMsg(motor + "电机移动失败!");
    }
    pMotor->Notify();
}

std::optional<double> CLineWork::GetAxisCoord(const std::string& motor)
{
    CMotor* pMotor = GetMotorByName(motor);
    if (!pMotor || !g_pMotionCard)
        return std::nullopt;
    return g_pMotionCard->GetAsixCoord(pMotor);
}

void CLineWork::SetCurGpIdx(int idx)
{
    if (g_pMotionCard)
        g_pMotionCard->SetCurGpIdx(idx);
}

bool CLineWork::IsUnloaderSafe() { return g_pMotionCard && g_pMotionCard->IsUnloaderSafe(); }

void CLineWork::MoveAllAreaToTargetPt(const Dbxy& pt)
{
    if (g_pMarkAreaMgr)
        g_pMarkAreaMgr->MoveAllAreaToTargetPt(pt);
}

bool CLineWork::HasTwoMarks() { return g_pObjComponentMgr->HasTwoMarks(); }

Dbxy CLineWork::GetProductPos(int productIdx)
{
    CProduct* pProduct = ProductOf(productIdx);
    return pProduct ? pProduct->GetBasePt() : Dbxy();
}

void CLineWork::MoveObjData(const Dbxy& pt)
{
    // Blocks the step thread until the GUI thread has moved the drawing. The point is captured by
    // value, so the lambda does not rely on the caller's reference.
    GetUiServices().RunOnGuiAndWait([pt] { g_pProgramCutMgr->MoveObjData(pt); });
}

Dbxy CLineWork::CalEnabledCenter()
{
    g_pObjComponentMgr->CalEnabledBox();
    return g_pObjComponentMgr->GetEnabledCenter();
}

bool CLineWork::HasMark3()
{
    Dbxy mark3;
    return g_pObjComponentMgr->GetMark3Pt(mark3);
}

bool CLineWork::IsLocated(int productIdx)
{
    CProduct* pProduct = ProductOf(productIdx);
    return pProduct && g_pProgramCutMgr->IsLocated(*pProduct);
}

bool CLineWork::HasRealMarkPt1(int productIdx)
{
    CProduct* pProduct = ProductOf(productIdx);
    return pProduct && pProduct->HasRealMarkPt1();
}

void CLineWork::SelectAllComponents()
{
    GetUiServices().RunOnGuiAndWait([] { g_pObjComponentMgr->SelectAll(); });
}

void CLineWork::UnselectAllComponents()
{
    GetUiServices().RunOnGuiAndWait([] { g_pObjComponentMgr->UnselectAll(); });
}

bool CLineWork::InitDevice() { return g_pProgramCutMgr->InitDevice(); }

std::string CLineWork::GetProgramName() { return g_pProgramCutMgr->GetProgramName(); }

void CLineWork::ClearOffsetPt() { g_pCommonFlowMgr->ClearOffsetPt(); }

bool CLineWork::CameraCatchMark3(int productIdx)
{
    CProduct* pProduct = ProductOf(productIdx);
    return pProduct && g_pCommonFlowMgr->CameraCatchMark3(pProduct);
}

void CLineWork::CatchTwoMarkOfProduct(int productIdx)
{
    if (CProduct* pProduct = ProductOf(productIdx))
        g_pCommonFlowMgr->CatchTwoMarkOfProduct(pProduct);
}

void CLineWork::SetOffsetWorkPt(const Dbxy& pt) { g_pCommonFlowMgr->SetOffsetWorkPt(pt.x, pt.y); }

bool CLineWork::CutProduct(int productIdx)
{
    CProduct* pProduct = ProductOf(productIdx);
    return pProduct && g_pProgramCutMgr->CutProduct(pProduct, true);
}

void CLineWork::ClearWorkCmdList()
{
    // The guard takes the device's working state for the change. When a run already holds it, the
    // guard tests false and the list is left as it is.
    CWorkRunGuard guard(EMachineAction::ChangeWork);
    if (guard)
        GetWorkCmdList().clear();
}

void CLineWork::StartWorkTime() { g_WorkTime.Start(); }

void CLineWork::StopWorkTime() { g_WorkTime.Stop(); }

void SetLineWork(CLineWork* pWork) { s_pWork = pWork; }

CLineWork& GetLineWork()
{
    // Read once into a local, so the null check and the dereference see the same pointer even if
    // another thread calls SetLineWork meanwhile.
    CLineWork* pWork = s_pWork;
    return pWork ? *pWork : s_Default;
}
