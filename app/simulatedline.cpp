/*
 * Brings up the twin-track line on the simulated machine in a fixed order. Prepare fills the
 * program folder, starts the peers and installs the services. Start brings up the modules, zeroes
 * the platform, opens the camera and builds the cutting program. RunBothTracks runs both tracks to
 * a piece count, and Stop takes the modules and the peers down. The drawing, product and mark area
 * that Start makes are held in the program's global managers.
 */
#include "app/simulatedline.h"

#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "core/appstart.h"
#include "core/authoritymgr.h"
#include "flows/commonflowmgr.h"
#include "marking/markarea.h"
#include "marking/markareamgr.h"
#include "motion/cameralumivex.h"
#include "motion/devicestate.h"
#include "motion/dlgplatformctrl.h"
#include "motion/motioncard_pci1245.h"
#include "objects/objcircle.h"
#include "objects/objcontainer.h"
#include "objects/objpline.h"
#include "platform/advmot/advmot.h"
#include "platform/com/combase.h"
#include "platform/com/guid.h"
#include "platform/com/vorkelinterface.h"
#include "platform/system/clock.h"
#include "platform/system/uiservices.h"
#include "production/productmgr.h"
#include "production/program_qm_zq.h"
#include "production/programcutmgr.h"
#include "production/track.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The parent folder is made first, so a path such as Parameter/AuthorityMgr in a fresh program
    // folder can be written.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void RegisterProgramEngine()
{
    // The scan engine's class is found through its GUID string: the name maps to the CLSID, the
    // CLSID to the engine's path as an in-process server, with apartment threading.
    const std::string clsid = StringFromGuid(CLSID_vorkel_dll);
    CoRegSetValue("vorkel.vorkel_dll\\CLSID", clsid);
    CoRegSetValue("CLSID\\" + clsid + "\\InprocServer32", DORVI_PROGRAM_ENGINE);
    CoRegSetValue("CLSID\\" + clsid + "\\InprocServer32\\ThreadingModel", "Apartment");
}

// The sample machine as the first use gets it: the whole folder, with a factory level kept for the run.
void CopySampleMachine(const std::string& dir)
{
    // Subfolders are copied too, and a folder that already holds a machine gets the sample's files
    // again.
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(fs::path(DORVI_SAMPLE_MACHINE), fs::path(dir), options);
    WriteBytes(dir + "/Parameter/AuthorityMgr/m_AutoFactory.var", {1});
}

// Two locating circles and two squares to cut; one product at the origin; one mark area over the squares.
void MakeProgram()
{
    CObjContainer& drawing = GetGlobalObjContainer();
    // Two circles of radius 1, centred at (-20, 0) and (20, 0).
    for (double x : {-20.0, 20.0}) {
        auto* pCircle = new CObjCircle;
        CCirclePar par;
        par.m_CenterPt = Dbxy(x, 0);
        par.m_Radius = 1;
        pCircle->Creat(par);
        drawing.AddObj(Sptr<CObjBase>(pCircle));
    }
    for (double x : {-7.0, 3.0}) {
        auto* pSquare = new CObjPline;
        pSquare->CreatRectBySize(x, -2, 4, 4);
        drawing.AddObj(Sptr<CObjBase>(pSquare));
    }
    g_pProgramCutMgr->SetProgramName("line");
    // The program is rebuilt only after all four shapes are in the drawing, so it is made from
    // them.
    g_pProgramCutMgr->RebuildProgram(true, false);
    g_pProductMgr->CreateProducts(1);
    g_pProductMgr->GetProduct(0).SetBasePt(Dbxy(0, 0));
    g_pMarkAreaMgr->AddArea(CMarkArea(Dbxy(0, 0), DbSize(30, 30)));
}

}  // namespace

void CSimulatedLine::Prepare(const std::string& dir)
{
    m_Dir = dir;
    // The motion simulation reads its milliseconds from the installed clock, so motion follows the
    // caller's virtual clock; this is set before any module starts.
    AcmSim_SetTimeSource([](void*) { return double(GetClock().NowMs()); }, nullptr);
    RegisterProgramEngine();
    CopySampleMachine(dir);
    // The peers' ports are written after the copy, so the sample's files, copied with overwrite,
    // do not replace them.
    m_Peers.WriteComPorts(dir);
    m_Peers.Start();
    InstallProgramServices();
}

bool CSimulatedLine::Start(CScriptedUiServices& ui, ICameraCtrl* pCameraCtrl, std::string& error)
{
    // Without a control, the camera module keeps the one it already has.
    if (pCameraCtrl)
        g_pCameraLumivex->SetCtrl(pCameraCtrl);
    InstallModuleLists();
    StartModules();
    // Both links must be up; otherwise Start returns before zeroing anything.
    if (!g_pMotionCard->IsStarted() || !g_pProgram_QM_ZQ->IsLinkUp()) {
        error = "motion card or line link not started";
        return false;
    }
    g_pAuthorityMgr->SetCurLevel(3);
    // A yes is queued before zeroing, so a box that zeroing shows gets that answer.
    ui.QueueAnswer(true);
    GetPlatformCtrl()->OnZeroCoord();
    // Only an inited device state counts as a finished zeroing.
    if (!GetDeviceState()->IsInited()) {
        error = "the platform was not zeroed";
        return false;
    }
    // As the machine's initialisation ends: the camera opens and reads the taught template.
    if (!g_pCameraLumivex->OpenCam()) {
        error = "the camera did not open";
        return false;
    }
    g_pCommonFlowMgr->m_bStartWorkMsg = false;
    MakeProgram();
    return true;
}

bool CSimulatedLine::RunBothTracks(int pieces, int64_t maxMs)
{
    g_pProgram_QM_ZQ->StartAutoRun(1);
    g_pProgram_QM_ZQ->StartAutoRun(2);
    // Each pass sets the cycle stop on a track whose work count has reached pieces. With pieces 2,
    // a track that has done 2 is told to stop after its current cycle. The wait ends once neither
    // track runs automatically, or when maxMs runs out.
    const bool bEnded = WaitUntil(
        [pieces] {
            for (CTrack* pTrack : {&g_Track1, &g_Track2})
                if (pTrack->GetWorkCnt() >= pieces)
                    pTrack->SetCycleStop(true);
            return !g_Track1.IsAutoRun() && !g_Track2.IsAutoRun();
        },
        CTrack::kWatchMs, maxMs);
    // The watchers' next passes: a track that left the unload step cancels the unload request once more.
    GetClock().SleepMs(3 * CTrack::kWatchMs);
    return bEnded;
}

void CSimulatedLine::Stop()
{
    // The modules stop before the peers they talk to.
    StopModules();
    m_Peers.Stop();
}
