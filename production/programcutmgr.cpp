/*
 * Ties the open or rebuild of a drawing to the placed workpieces, the cut of one product, and the
 * work-parameter file. RebuildProgram and OpenMakFile each run under a work-change guard from the
 * machine gate. The rebuild keeps a copy of the component manager so that a failed open can
 * restore it. CutProduct stamps the record's start, runs the multiple-area flow and writes the
 * record only on success. The work-parameter file is read into a copy of the current values,
 * checked, and then applied only as far as the file supplied numbers.
 */
#include "production/programcutmgr.h"

#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/propertie.h"
#include "core/tipmsg.h"
#include "flows/commonflowmgr.h"
#include "marking/laserdevicemgr.h"
#include "marking/markareamgr.h"
#include "marking/markparmgr.h"
#include "marking/worktime.h"
#include "motion/devicestate.h"
#include "objects/commandstack.h"
#include "objects/dxfreadmgr.h"
#include "objects/easyoperationmgr.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/taggedfile.h"
#include "platform/system/fileio.h"
#include "production/objcomponentmgr.h"
#include "production/objsortmgr.h"
#include "production/productionservices.h"
#include "production/productmgr.h"
#include "production/workrecordmgr.h"

#include <cstdint>
#include <vector>

// Created during static initialisation and never deleted here.
CProgramCutMgr* g_pProgramCutMgr = new CProgramCutMgr;

void CProgramCutMgr::Init() { GetProductionServices().LoadDevicePanelPar(); }

bool CProgramCutMgr::RebuildProgram(bool bDxf, bool bOpen)
{
    // The guard lives until the rebuild returns, and a refused work change leaves everything
    // untouched.
    const CWorkRunGuard work(EMachineAction::ChangeWork);
    if (!work)
        return false;
    // The open replaces the unlocked drawing and may bring the workpieces' block of a mark file; an open that
    // reads no file gets the workpieces back as they were, and nothing is rebuilt.
    const CObjComponentMgr kept(*g_pObjComponentMgr);
    // The binding stays unlocked after a successful rebuild; only the restore path locks it again.
    g_pObjComponentMgr->LockBindObj(false);
    g_pObjComponentMgr->ClearAll();
    if (bOpen && !(bDxf ? CDxfReadMgr().OpenDxfFile(0.0) : OpenMakFile())) {
        *g_pObjComponentMgr = kept;
        g_pObjComponentMgr->LockBindObj(true);
        return false;
    }
    // The order matters: marks are cleared and selection dropped, then the sort runs, then
    // components are built, and the marks are found among those new components.
    g_pProductMgr->ClearAllRealMarkPt();
    CObjContainer& container = GetGlobalObjContainer();
    container.NotSelectAll();
    CObjSortMgr().Sort(1);
    g_pObjComponentMgr->CreateObjComponent();
    g_pObjComponentMgr->FindMarkObj();
    // Undo history is cleared so that no command can reach data from before the rebuild.
    g_CommandStack.ClearAll();
    return true;
}

bool CProgramCutMgr::OpenMakFile()
{
    const CWorkRunGuard work(EMachineAction::ChangeWork);
    if (!work)
        return false;
    const bool bOpened = CTaggedFile().OpenMarkFile();
    // Both property maps are saved even when no file was opened.
    g_DrawPropertieMap.SaveAll();
    g_DevicePropertieMap.SaveAll();
    return bOpened;
}

void CProgramCutMgr::SaveSrcMakFile()
{
    // With bOpen false no dialog is shown; the rebuild uses the present drawing, and the save
    // dialog appears only if that rebuild succeeded.
    if (RebuildProgram(true, false))
        CTaggedFile().SaveMarkFileAs();
}

void CProgramCutMgr::MoveObjData(const Dbxy& target)
{
    GetLog().Log("CProgramCutMgr::MoveObjData", 0);
    g_pProductMgr->ClearAllRealMarkPt();
    // Unlocked only for the move and relocked at the end; the selection and undo history are
    // dropped because every object has moved.
    g_pObjComponentMgr->LockBindObj(false);
    g_pProductMgr->MoveObjToProductPt(target);
    GetGlobalObjContainer().GetObjVec().NotSelectAll();
    if (g_pEasyOperationMgr)
        g_pEasyOperationMgr->RefreshSelRect();
    g_CommandStack.ClearAll();
    g_pObjComponentMgr->LockBindObj(true);
}

bool CProgramCutMgr::IsLocated(const CProduct& product) const
{
    return product.IsLocated(g_pObjComponentMgr->HasTwoMarks(), g_pCommonFlowMgr->IsNoMarkCanWork());
}

bool CProgramCutMgr::InitDevice() { return g_pCommonFlowMgr->InitDevice(); }

bool CProgramCutMgr::CutProduct(CProduct* pProduct, bool bSel)
{
    // A null product gets the same message as an unlocated one.
    if (!pProduct || !IsLocated(*pProduct)) {
        CTipMsg().ShowMsg("请先进行定位操作");
        return false;
    }
    // A cut that runs past midnight keeps the date of its start on its record.
    g_pWorkRecordMgr->SetStartDate(CWorkTime::GetDateText("/"));
    g_pWorkRecordMgr->SetStartTime(CWorkTime::GetTimeText(":"));
    if (!g_pCommonFlowMgr->MultipleAreaMark(pProduct, bSel))
        return false;
    g_pWorkRecordMgr->SetEndTime(CWorkTime::GetTimeText(":"));
    g_pWorkRecordMgr->SetWorkTime(g_WorkTime.GetElapsedText());
    pProduct->ClearRealMarkPt();
    g_WorkTime.SaveLastTime();
    g_pWorkRecordMgr->WriteRecordToFile();
    return true;
}

std::string CProgramCutMgr::GetProgramName() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ProgramName;
}

void CProgramCutMgr::SetProgramName(const std::string& name)
{
    // The name is checked outside the lock; a refused name leaves the program name empty.
    const bool bTaken = CheckProgramName(name);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ProgramName = bTaken ? name : std::string();
}

std::string CProgramCutMgr::GetWorkParPath() const
{
    const std::string name = GetProgramName();
    // An empty path here makes WriteWorkParFile a no-op that still reports true.
    return name.empty() ? std::string() : CFileMgr().GetPathInFolder(GetProgramDir() + "/WorkPar", name + ".txt");
}

CWorkParValues CProgramCutMgr::GetWorkParValues() const
{
    CWorkParValues values;
    for (const CProduct& product : g_pProductMgr->GetProductVec())
        values.m_BasePts.push_back(product.GetBasePt());
    values.m_Current = g_pLaserDeviceMgr->GetCurrent();
    values.m_Frequency = g_pLaserDeviceMgr->GetFrequency();
    values.m_Speed = g_pMarkParMgr->GetCurMarkPar().m_Speed;
    values.m_CutCnt = g_pCommonFlowMgr->GetCutCnt();
    values.m_CycleCnt = g_pCommonFlowMgr->GetCycleCnt();
    return values;
}

bool CProgramCutMgr::WriteWorkParFile()
{
    const std::string path = GetWorkParPath();
    if (path.empty())
        return true;
    CFileMgr fileMgr;
    const std::string dir = GetProgramDir() + "/WorkPar";
    if (!fileMgr.IsDirExist(dir))
        fileMgr.CreateDir(dir);
    const std::string text = FormatWorkPar(GetWorkParValues());
    if (!fileMgr.WriteFileAtomic(path, std::vector<uint8_t>(text.begin(), text.end()))) {
        GetLog().Log("WriteWorkParFile ---->" + path + " 写入失败", 1);
        return false;
    }
    return true;
}

bool CProgramCutMgr::ReadWorkParFile()
{
    const std::string path = GetWorkParPath();
    CFileMgr fileMgr;
    // Having no program or no file counts as success and changes nothing.
    if (path.empty() || !fileMgr.IsFileExist(path))
        return true;
    std::vector<std::string> lines;
    fileMgr.ReadFileLines(path, lines);
    // Starting from the current values means fields the file lacks keep their present values.
    CWorkParValues values = GetWorkParValues();
    int readCnt = 0;
    switch (ParseWorkPar(lines, values, readCnt)) {
    case EWorkParRead::COUNT_MISMATCH:
        GetLog().Log("ReadWorkParFile 参数product 数量不一致!", 0);
        return false;
    case EWorkParRead::NOT_A_NUMBER:
        GetLog().Log("ReadWorkParFile ---->" + path + " 数据不是数字", 1);
        return false;
    case EWorkParRead::OK: break;
    }
    // This check also covers counts the file did not supply, which still hold their current values
    // at this point.
    if (!CCommonFlowMgr::kCutCntRange.Contains(values.m_CutCnt) ||
        !CCommonFlowMgr::kCycleCntRange.Contains(values.m_CycleCnt)) {
        GetLog().Log("ReadWorkParFile ---->" + path + " 切割次数或循环次数超出范围", 1);
        return false;
    }
    ApplyWorkParValues(values, readCnt);
    return true;
}

void CProgramCutMgr::ApplyWorkParValues(const CWorkParValues& values, int readCnt)
{
    std::span<CProduct> products = g_pProductMgr->GetProductVec();
    // The loop is bounded by both sizes, so extra products or extra points are simply ignored.
    for (size_t i = 0; i < products.size() && i < values.m_BasePts.size(); ++i)
        products[i].SetBasePt(values.m_BasePts[i]);
    // The numbers read beyond the base points map in order to current, frequency, speed, cut count
    // and cycle count. For example, 3 base points and readCnt 9 give deviceRead 3, which applies
    // current, frequency and speed only.
    const int deviceRead = readCnt - 2 * static_cast<int>(values.m_BasePts.size());
    if (deviceRead > 0)
        g_pLaserDeviceMgr->SetCurrent(values.m_Current);
    if (deviceRead > 1)
        g_pLaserDeviceMgr->SetFrequency(values.m_Frequency);
    if (deviceRead > 2) {
        // Only the speed of the current pen changes; its other fields are written back as they
        // were.
        CMarkPar pen = g_pMarkParMgr->GetCurMarkPar();
        pen.m_Speed = values.m_Speed;
        g_pMarkParMgr->SetCurMarkPar(pen);
    }
    if (deviceRead > 3)
        g_pCommonFlowMgr->SetCutCnt(values.m_CutCnt);
    if (deviceRead > 4)
        g_pCommonFlowMgr->SetCycleCnt(values.m_CycleCnt);
}

void CProgramCutMgr::CollectProductWorkData()
{
    // Cleared first, so without product 0 the areas are left with no source data.
    g_pMarkAreaMgr->ClearSrcWorkData();
    if (!g_pProductMgr->HasProduct(0))
        return;
    MoveObjData(g_pProductMgr->GetProduct(0).GetBasePt());
    g_pObjComponentMgr->ResetObjCollectState(false);
    g_pMarkAreaMgr->CollectSrcWorkData();
}
