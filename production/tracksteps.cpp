// The step functions of a conveyor track: one runs on a step thread of its own for each new step. Each acts as
// its track before the machine gate (whoever calls it).
#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "core/tipmsg.h"
#include "motion/machinegate.h"
#include "platform/system/clock.h"
#include "production/linework.h"
#include "production/loaderframes.h"
#include "production/program_qm_zq.h"
#include "production/track.h"

#include <exception>
#include <functional>
#include <optional>

namespace {

// Every step function reaches the program through this global pointer, which must point to it
// while steps run.
CProgram_QM_ZQ& Program() { return *g_pProgram_QM_ZQ; }

// The steps whose function works the machine (the error ends only stop the run).
bool IsActionStep(int step)
{
    // Only these steps pass the machine gate in RunStepFunction. The error steps 6, 11, 19 and 22
    // go straight to ErrorEnd, so a closed gate never holds back the end of a run.
    switch (step) {
    case _ETrack_Step_Load_End:
    case _ETrack_Step_Mark_Waiting:
    case _ETrack_Step_CatchMark_End:
    case _ETrack_Step_Mark_End:
    case _ETrack_Step_Throw_Edge_End:
    case _ETrack_Step_Unload_End:
        return true;
    default:
        return false;
    }
}

}  // namespace

// A catch or cut of the track while it lives; it ends the work even when the step throws.
class CGantryWorkScope {
public:
    // With bHeld false the scope does nothing. Every use in this file passes true, and only after
    // BeginGantryWork succeeded.
    CGantryWorkScope(CTrack& track, bool bHeld) : m_Track(track), m_bHeld(bHeld) {}
    ~CGantryWorkScope()
    {
        if (m_bHeld)
            m_Track.EndGantryWork();
    }
    CGantryWorkScope(const CGantryWorkScope&) = delete;
    CGantryWorkScope& operator=(const CGantryWorkScope&) = delete;

private:
    CTrack& m_Track;
    bool m_bHeld;
};

// The track's step function while it lives: it acts as the track before the machine gate, and the watcher
// may start the next step once it ends.
class CStepRunScope {
public:
    CStepRunScope(std::atomic<bool>& bRunning, int track) : m_bRunning(bRunning), m_Actor(track) {}
    // The destructor also runs on an early return or an exception in RunStep, so the watcher
    // always sees the step function end.
    ~CStepRunScope() { m_bRunning = false; }
    CStepRunScope(const CStepRunScope&) = delete;
    CStepRunScope& operator=(const CStepRunScope&) = delete;

private:
    std::atomic<bool>& m_bRunning;
    CGateTrackScope m_Actor;
};

// A step function that may ask the loader, while it lives: the loader's done is taken only for a request this step
// function sent, never for one of an earlier step (OnLoaderRequestSent marks it).
class CLoaderStepScope {
public:
    // Zeroing on entry and exit confines a matching loader done to requests recorded while this
    // step function runs.
    explicit CLoaderStepScope(std::atomic<int>& askedStep) : m_AskedStep(askedStep) { m_AskedStep = 0; }
    ~CLoaderStepScope() { m_AskedStep = 0; }
    CLoaderStepScope(const CLoaderStepScope&) = delete;
    CLoaderStepScope& operator=(const CLoaderStepScope&) = delete;

private:
    std::atomic<int>& m_AskedStep;
};

void CTrack::RunStep()
{
    // The scope is made before the exit check, so the running flag is cleared even when the step
    // is skipped at program exit.
    CStepRunScope scope(m_bStepRunning, m_TrackIdx);
    if (g_bAppExit)
        return;
    try {
        // m_Step is read once here; a later change of the step does not switch which function
        // runs.
        RunStepFunction(m_Step);
    } catch (const CExceptionMsg& e) {
        GetLog().Log(m_Name + " " + e.GetMsg(), 1);
        ErrorEnd();
    } catch (const std::exception& e) {
        GetLog().Log(m_Name + " " + e.what(), 1);
        ErrorEnd();
    }
}

bool CTrack::IsStepAllowed()
{
    if (CMachineGate::Allow(EMachineAction::RunTrack))
        return true;
    // Besides ending the run, StopAutoRun sends the unload request's cancel on this step thread.
    StopAutoRun();
    return false;
}

void CTrack::RunStepFunction(int step)
{
    if (IsActionStep(step) && !IsStepAllowed())
        return;
    // Each function belongs to the step that ends the one before: 4 moves to the wait position, 8
    // catches, 10 cuts, 15 removes the frame, 17 unloads, and 21 loads the next piece.
    switch (step) {
    case _ETrack_Step_Load_End:
        MoveToWaitPos();
        break;
    case _ETrack_Step_Mark_Waiting:
        CatchMark();
        break;
    case _ETrack_Step_CatchMark_End:
        MarkProcess();
        break;
    case _ETrack_Step_Mark_End:
        ThrowEdge();
        break;
    case _ETrack_Step_Throw_Edge_End:
        UnLoad();
        break;
    case _ETrack_Step_Unload_End:
        Load();
        break;
    case _ETrack_Step_Load_Err:
    case _ETrack_Step_CatchMark_Err:
    case _ETrack_Step_Throw_Edge_Err:
    case _ETrack_Step_Unload_Err:
        ErrorEnd();
        break;
    default:
        break;
    }
}

void CTrack::ErrorEnd()
{
    // A catch or cut of this track that still runs keeps the claim; its scope frees the work when
    // it ends.
    FreeGantryIfIdle();
    StopAutoRun();
}

bool CTrack::WaitLeaveStep(int step)
{
    // Returns true only when the step changed while the run goes on. For example, 3 becoming 4
    // gives true, while a stop during the wait gives false.
    while (m_Step == step) {
        if (!m_bAutoRun || g_bAppExit)
            return false;
        GetClock().SleepMs(kStepWaitMs);
    }
    return m_bAutoRun && !g_bAppExit;
}

void CTrack::MoveMotorX(int pos)
{
    const CGateTrackScope actor(m_TrackIdx);
    // Track 1 drives axis X and track 2 drives X2. The program gives the coordinate for position
    // 3, 7 or 20.
    GetLineWork().MoveAxis(m_TrackIdx == 1 ? "X" : "X2", Program().GetMotorXCoord(m_TrackIdx, pos));
}

void CTrack::SelectPlatformX() { GetLineWork().SetCurGpIdx(m_TrackIdx == 1 ? 0 : 1); }

void CTrack::Load()
{
    const CGateTrackScope actor(m_TrackIdx);
    const CLoaderStepScope loaderStep(m_LoaderAskedStep);
    CProgram_QM_ZQ& program = Program();
    SetStep(_ETrack_Step_Load);
    // Full automatic clamps the tray and loads at the load position. Otherwise X goes to the
    // unload position.
    if (program.IsFullAuto()) {
        SetTrayOpen(false);
        MoveMotorX(kPosLoad);
    } else {
        MoveMotorX(kPosUnload);
    }
    GetLog().Log(m_Name + " Load");
    // With loading shielded, nothing is asked and nothing waited for: the step becomes 4 when
    // running, else 5.
    if (program.IsShieldLoad()) {
        SetStep(m_bAutoRun ? _ETrack_Step_Load_End : _ETrack_Step_Load_Stop);
        return;
    }
    // Semi-automatic counts as asked without a request. Full automatic asks the loader, which
    // gives false once the run stopped.
    const bool bAsked = !program.IsFullAuto() || AskLoader(kLoaderLoad);
    // A stop is checked before a failed request, so a run stopped during the move or the request
    // ends in 5, never in 6.
    if (!m_bAutoRun) {
        SetStep(_ETrack_Step_Load_Stop);
        GetLog().Log(m_Name + " Load Stop");
        return;
    }
    if (!bAsked) {
        SetStep(_ETrack_Step_Load_Err);
        GetLog().Log(m_Name + " Load Err");
        return;
    }
    // From here on the manual load done ends the wait (semi-automatic), not before: X stands at its place.
    m_bLoadWaiting = true;
    // Step 3 is left when the loader's done (TakeLoaderDone) or the manual load done sets 4.
    // Clearing the flag right after ends this function's part in IsWaitingForLoad.
    const bool bLoaded = WaitLeaveStep(_ETrack_Step_Load);
    m_bLoadWaiting = false;
    // A step 22 set during the wait also ends it; no load end is logged then.
    if (bLoaded && m_Step != _ETrack_Step_Unload_Err)
        GetLog().Log(m_Name + " Load End");
}

bool CTrack::AskLoader(int kind)
{
    // The run is checked before asking, and the passed check lets the request be dropped if the
    // run stops while it waits to go out.
    return m_bAutoRun && Program().SendLoaderRequest(m_TrackIdx, kind, [this] { return m_bAutoRun.load(); });
}

void CTrack::MoveToWaitPos()
{
    const CGateTrackScope actor(m_TrackIdx);
    GetLog().Log(m_Name + " MoveToWaitPos");
    SetStep(_ETrack_Step_MoveToWaitPos);
    MoveMotorX(kPosWait);
    // A stop during the move parks the track in 1 and leaves the piece flags as they were.
    if (!m_bAutoRun) {
        SetStep(_ETrack_Step_Stop);
        return;
    }
    SetStep(_ETrack_Step_Mark_Waiting);
    GetLog().Log(m_Name + " Mark Waiting");
    // The cut flag is cleared before the piece flag is set, so a thread that sees the new piece
    // never sees it as cut.
    m_bPieceCut = false;
    m_bHasPiece = true;
}

bool CTrack::CatchProduct()
{
    CLineWork& work = GetLineWork();
    SelectPlatformX();
    Dbxy pos = work.GetProductPos(m_ProductIdx);
    // Track 2's product position is shifted by the program's track-2 offset; track 1 uses it as it
    // stands.
    if (m_TrackIdx != 1) {
        const Dbxy offset = Program().GetTrack2Offset();
        pos = Dbxy(pos.x + offset.x, pos.y + offset.y);
    }
    work.MoveObjData(pos);
    work.MoveAllAreaToTargetPt(work.CalEnabledCenter());
    bool bOk = true;
    // When the drawing has a third mark, it is caught first, and its failure ends the catch.
    if (work.HasMark3())
        bOk = work.CameraCatchMark3(m_ProductIdx);
    if (bOk) {
        work.CatchTwoMarkOfProduct(m_ProductIdx);
        bOk = work.HasRealMarkPt1(m_ProductIdx);
    }
    // The two marks are caught again only after the first pass found the first real mark. The
    // catch succeeds only if the product is then located.
    if (bOk)
        work.CatchTwoMarkOfProduct(m_ProductIdx);
    return bOk && work.IsLocated(m_ProductIdx);
}

void CTrack::CatchMark()
{
    const CGateTrackScope actor(m_TrackIdx);
    // Without the gantry nothing is done: the track stays in step 8 and its last handled step is
    // cleared to 0.
    if (!BeginGantryWork(true)) {
        m_LastStep = 0;
        return;
    }
    CGantryWorkScope scope(*this, true);
    SetStep(_ETrack_Step_CatchMark);
    GetLog().Log(m_Name + " CatchMark");
    SetVacuum(true);
    const bool bShield = Program().IsShieldMarking();
    // Shielded marking counts as a caught product. The vacuum stays on unless a real catch failed
    // or the run stopped.
    const bool bOk = bShield || CatchProduct();
    if (!bShield && (!bOk || !m_bAutoRun))
        SetVacuum(false);
    if (!m_bAutoRun)
        SetStep(_ETrack_Step_Stop);
    else
        SetStep(bOk ? _ETrack_Step_CatchMark_End : _ETrack_Step_CatchMark_Err);
    // Only a successful catch of a running track keeps the drawing on the product and the gantry
    // for the cut. Every other end moves the drawing back and frees the gantry.
    const bool bKeep = m_Step == _ETrack_Step_CatchMark_End;
    if (!bKeep)
        MoveDrawingBack();
    // The alarm goes out through track 1, whichever track caught.
    g_Track1.SetAlarm(false);
    // The gantry is handed on only once the drawing and the areas are back at (0, 0).
    if (!bKeep || !m_bAutoRun) {
        if (bKeep)
            MoveDrawingBack();
        FreeGantry();
    }
}

void CTrack::MarkProcess()
{
    const CGateTrackScope actor(m_TrackIdx);
    // A running track asks for no new claim here (its catch kept the gantry), while a stopped one
    // started by the step button asks to take it. If this fails, the track stays where it is.
    const bool bHeld = BeginGantryWork(!m_bAutoRun);
    if (!bHeld)
        return;
    CGantryWorkScope scope(*this, true);
    GetLog().Log(m_Name + " MarkProcess");
    const bool bShield = Program().IsShieldMarking();
    if (!bShield) {
        CLineWork& work = GetLineWork();
        SelectPlatformX();
        if (!work.IsLocated(m_ProductIdx)) {
            RefuseUnlocatedCut();
            return;
        }
        work.StartWorkTime();
        SetStep(_ETrack_Step_MarkProcess);
        const bool bCut = Mark();
        // Set again after the cut, so the track stands in 12 before 15 or 13 is chosen, whatever
        // the step became during the cut.
        SetStep(_ETrack_Step_MarkProcess);
        MoveDrawingBack();
        if (!bCut) {
            // A failed cut is not a produced piece: the piece stays on the track and the run ends.
            GetLog().Log(m_Name + " Mark Err");
            FreeGantry();
            SetVacuum(false);
            work.StopWorkTime();
            ErrorEnd();
            return;
        }
    }
    // Shielded marking skips the cut but still ends in 15 or 13 and counts its piece below.
    FreeGantry();
    SetVacuum(false);
    if (m_bAutoRun) {
        SetStep(_ETrack_Step_Mark_End);
        GetLog().Log(m_Name + " Mark End");
    } else {
        SetStep(_ETrack_Step_Mark_Stop);
        GetLog().Log(m_Name + " Mark Stop");
    }
    if (bShield)
        CountPiece();  // a cut piece was counted with its record (Mark)
    GetLineWork().StopWorkTime();
}

void CTrack::RefuseUnlocatedCut()
{
    GetLog().Log(m_Name + " 没有识别定位!");
    if (!m_bAutoRun) {
        FreeGantry();
        return;
    }
    // The drawing was moved since the catch (its marks cleared): the running track cannot go on with this piece.
    MoveDrawingBack();
    FreeGantry();
    SetVacuum(false);
    // The alarm goes through track 1. Step 11 gives the next step thread the error end.
    g_Track1.SetAlarm(true);
    SetStep(_ETrack_Step_CatchMark_Err);
}

bool CTrack::Mark()
{
    CProgram_QM_ZQ& program = Program();
    CLineWork& work = GetLineWork();
    work.SetOffsetWorkPt(program.GetMarkOffset(m_TrackIdx));
    program.SetCurTrack(m_TrackIdx);
    // Without selective work all components are cut. They are unselected after every cut, a failed
    // one too.
    if (!program.IsSelWork())
        work.SelectAllComponents();
    const bool bCut = work.CutProduct(m_ProductIdx);
    // The cut writes the day's record as its last act; the piece is counted right after it, nothing between.
    if (bCut)
        CountPiece();
    work.ClearWorkCmdList();
    work.UnselectAllComponents();
    return bCut;
}

void CTrack::MoveDrawingBack()
{
    CLineWork& work = GetLineWork();
    work.MoveObjData(Dbxy(0, 0));
    work.MoveAllAreaToTargetPt(Dbxy(0, 0));
}

void CTrack::ThrowEdge()
{
    const CGateTrackScope actor(m_TrackIdx);
    const CLoaderStepScope loaderStep(m_LoaderAskedStep);
    CProgram_QM_ZQ& program = Program();
    SetStep(_ETrack_Step_Throw_Edge);
    GetLog().Log(m_Name + " Throw Edge");
    // Shielded loading also skips frame removal: 17 when running, else straight to 1.
    if (program.IsShieldLoad()) {
        SetStep(m_bAutoRun ? _ETrack_Step_Throw_Edge_End : _ETrack_Step_Stop);
        return;
    }
    // Semi-automatic ends in 17 at once, without moving X or asking the loader.
    if (!program.IsFullAuto()) {
        SetStep(_ETrack_Step_Throw_Edge_End);
        GetLog().Log(m_Name + " Throw Edge End");
        return;
    }
    MoveMotorX(kPosLoad);
    const bool bAsked = AskLoader(kLoaderThrowEdge);
    // As in Load, a stop is checked before a failed request: 18 rather than 19.
    if (!m_bAutoRun) {
        SetStep(_ETrack_Step_Throw_Edge_Stop);
        GetLog().Log(m_Name + " Throw Edge Stop");
        return;
    }
    if (!bAsked) {
        SetStep(_ETrack_Step_Throw_Edge_Err);
        GetLog().Log(m_Name + " Throw Edge Err");
        return;
    }
    // The loader's done moves 16 on to 17 through TakeLoaderDone. A 22 set meanwhile also ends the
    // wait, unlogged.
    if (WaitLeaveStep(_ETrack_Step_Throw_Edge) && m_Step != _ETrack_Step_Unload_Err)
        GetLog().Log(m_Name + " Throw Edge End");
}

void CTrack::UnLoad()
{
    const CGateTrackScope actor(m_TrackIdx);
    CProgram_QM_ZQ& program = Program();
    const int other = m_TrackIdx == 1 ? 2 : 1;
    SetStep(_ETrack_Step_Unload);
    // With the unload state check on, an unsafe unloader refuses the unload (22) only while the
    // other track does not hold the unloader claim. When the other track holds it, the unload goes
    // on.
    if (program.IsCheckUnloadState() && !GetLineWork().IsUnloaderSafe() && g_CurUnloadTrack != other) {
        SetStep(_ETrack_Step_Unload_Err);
        CTipMsg().ShowMsg("下料机位置异常!");
        return;
    }
    MoveMotorX(kPosUnload);
    SetTrayOpen(true);
    GetLog().Log(m_Name + " UnLoad");
    if (program.IsShieldUnLoad()) {
        SetStep(m_bAutoRun ? _ETrack_Step_Unload_End : _ETrack_Step_Stop);
        return;
    }
    if (program.IsFullAuto()) {
        // The unload frame needs the unloader claim and Y out of the danger zone. If a wait ended,
        // a stopped track goes to 1, and a running one keeps whatever step it has.
        if (!WaitForUnloader() || !MoveYToSafeCoord()) {
            if (!m_bAutoRun)
                SetStep(_ETrack_Step_Stop);
            return;
        }
        SendMsgToPlc(kPlcMsgUnload);
    }
    if (!m_bAutoRun)
        SetStep(_ETrack_Step_Stop);
    else if (!program.IsFullAuto())
        SetStep(_ETrack_Step_Unload_End);
    // Running full-automatic: the track's reader moves on to 21 when the PLC reports the unload finished.
}

bool CTrack::IsUnloadWaitOver() const { return !m_bAutoRun || g_bAppExit || m_Step != _ETrack_Step_Unload; }

bool CTrack::WaitToTakeForUnload(const std::function<bool()>& take, int lookMs)
{
    while (!take()) {
        if (IsUnloadWaitOver())
            return false;
        GetClock().SleepMs(lookMs);
    }
    return true;
}

bool CTrack::WaitForUnloader()
{
    if (!WaitToTakeForUnload([this] { return TakeUnloader(); }, kStepWaitMs))
        return false;
    // The claim may be taken in the same pass in which the wait ended, because take is tried
    // first. It is therefore checked again and given back.
    if (!IsUnloadWaitOver())
        return true;
    FreeUnloader();
    return false;
}

bool CTrack::MoveYToSafeCoord()
{
    const CGateTrackScope actor(m_TrackIdx);
    double dangerStart = 0, dangerEnd = 0, safe = 0;
    Program().GetTrackYZone(m_TrackIdx, dangerStart, dangerEnd, safe);
    CLineWork& work = GetLineWork();
    const std::optional<double> readY = work.GetAxisCoord("Y");
    if (!readY)
        throw CExceptionMsg("MotorY 坐标读取失败!");
    const double y = *readY;
    // Both bounds count as danger. For example, with a zone of 100 to 300, Y at 300 moves, and Y
    // at 301 needs neither a move nor the gantry.
    if (y < dangerStart || y > dangerEnd) {
        GetLog().Log("MotorY At Safe Coord");
        return true;
    }
    GetLog().Log("Move MotorY To Safe Coord");
    // Y belongs to the shared XY platform, so moving it needs the gantry claim like a catch.
    if (!WaitToTakeForUnload([this] { return BeginGantryWork(true); }, kGantryWaitMs))
        return false;
    CGantryWorkScope scope(*this, true);
    try {
        work.MoveAxis("Y", safe);
    } catch (...) {
        FreeGantry();
        throw;
    }
    FreeGantry();
    return true;
}
