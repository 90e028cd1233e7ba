#pragma once
// The line's tests: a program folder, a kept log, scripted message boxes, the shared virtual clock, the line's
// PLC peers on pseudo-terminals (ports 1, 2, 3), a recording stand-in for the machine and the work, and the
// line's state in the motion services (for the machine gate).
#include "core/authoritymgr.h"
#include "core/exceptionmsg.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "core/workerthreads.h"
#include "motion/devicestate.h"
#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"
#include "production/linework.h"
#include "production/tests/lineglobals.h"
#include "production/tests/linemotionservices.h"
#include "production/program_qm_zq.h"
#include "production/track.h"
#include "production/tools/linepeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

// Records what the steps ask of the machine; moves take virtual time; catches and cuts check that one track
// at a time works under the gantry.
class CFakeLineWork : public CLineWork {
public:
    static constexpr int64_t kMoveLookMs = 50;  // a move's look at the exit flag

    void DriveAxisTo(const std::string& motor, double coord) override
    {
        Record("move " + motor + " " + Num(coord));
        if (motor == m_FailMotor)
            throw CExceptionMsg(motor + "电机移动失败!");
        // As the machine's move, it ends early at exit (failing when m_bMoveFailsAtExit).
        const int64_t end = GetClock().NowMs() + m_MoveMs;
        while (GetClock().NowMs() < end) {
            if (g_bAppExit) {
                if (m_bMoveFailsAtExit)
                    throw CExceptionMsg(motor + "电机移动失败!");
                return;
            }
            GetClock().SleepMs(std::min<int64_t>(end - GetClock().NowMs(), kMoveLookMs));
        }
        std::lock_guard lock(m_Mutex);
        if (motor == "Y")
            m_Y = coord;
    }
    std::optional<double> GetAxisCoord(const std::string& motor) override
    {
        std::lock_guard lock(m_Mutex);
        if (m_bReadFails)
            return std::nullopt;
        return motor == "Y" ? m_Y : 0;
    }
    void SetCurGpIdx(int idx) override { Record("gp " + std::to_string(idx)); }
    bool IsUnloaderSafe() override { return m_bUnloaderSafe; }
    bool HasTwoMarks() override { return m_bHasMarks; }
    Dbxy GetProductPos(int) override { return m_ProductPos; }
    void MoveObjData(const Dbxy& pt) override
    {
        Record("obj " + Num(pt.x) + "," + Num(pt.y) + " claim " + std::to_string(g_CurWorkTrack.load()));
    }
    Dbxy CalEnabledCenter() override { return m_ProductPos; }
    void MoveAllAreaToTargetPt(const Dbxy& pt) override
    {
        Record("areas " + Num(pt.x) + "," + Num(pt.y) + " claim " + std::to_string(g_CurWorkTrack.load()));
    }
    bool IsLocated(int) override { return m_bLocated; }
    bool HasRealMarkPt1(int) override { return m_bLocated; }
    void SelectAllComponents() override { Record("select all"); }
    void UnselectAllComponents() override { Record("unselect all"); }
    void CatchTwoMarkOfProduct(int) override { Gantry("catch", m_CatchMs); }
    bool CutProduct(int) override
    {
        Gantry("cut", m_CutMs);
        return m_bCutOk;
    }
    void SetOffsetWorkPt(const Dbxy& pt) override { Record("offset " + Num(pt.x) + "," + Num(pt.y)); }
    void ClearWorkCmdList() override { Record("clear cmds"); }
    bool InitDevice() override { Record("init"); return m_bInitOk; }
    std::string GetProgramName() override { return m_ProgramName; }
    void ClearOffsetPt() override { Record("clear offset"); }

    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Calls;
    }
    bool HasCall(const std::string& call) const
    {
        for (const std::string& c : Calls())
            if (c == call)
                return true;
        return false;
    }
    int CountCalls(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& c : Calls())
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    std::atomic<bool> m_bHasMarks{true};
    std::atomic<bool> m_bLocated{true};
    std::atomic<bool> m_bCutOk{true};
    std::atomic<bool> m_bUnloaderSafe{true};
    std::atomic<bool> m_bInitOk{true};
    std::atomic<bool> m_bReadFails{false};
    std::atomic<bool> m_bMoveFailsAtExit{false};
    // A catch or cut holds the device's working state as a run of its track, as the program's catches and cuts do.
    std::atomic<bool> m_bGantryWorkHoldsState{false};
    std::string m_FailMotor;
    std::string m_ProgramName;
    Dbxy m_ProductPos{50, 40};
    int m_MoveMs = 300;
    int m_CatchMs = 200;
    int m_CutMs = 1000;
    double m_Y = 0;
    std::atomic<int> m_Overlaps{0};   // a catch or cut began while another ran
    std::atomic<int> m_Unclaimed{0};  // a catch or cut without the gantry claim
    // Called with each recorded call once it is recorded (set before the steps run).
    std::function<void(const std::string& call)> m_OnCall;

private:
    static std::string Num(double v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    void Record(const std::string& call)
    {
        {
            std::lock_guard lock(m_Mutex);
            m_Calls.push_back(call);
        }
        if (m_OnCall)
            m_OnCall(call);
    }
    void Gantry(const std::string& what, int ms)
    {
        std::optional<CWorkRunGuard> run;
        if (m_bGantryWorkHoldsState)
            run.emplace(EMachineAction::SwitchLaser);
        Record(what + " by " + std::to_string(g_CurWorkTrack.load()));
        if (g_CurWorkTrack == 0)
            ++m_Unclaimed;
        if (++m_Busy > 1)
            ++m_Overlaps;
        GetClock().SleepMs(ms);
        --m_Busy;
    }

    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Calls;
    std::atomic<int> m_Busy{0};
};

class LineFixture : public ::testing::Test {
protected:
    LineFixture()
    {
        SetClock(&m_Clock);
        SetUiServices(&m_Ui);
        SetLineWork(&m_Work);
        SetMotionServices(&m_LineServices);
        m_Peers.WriteComPorts(m_Dir.Path());
        ResetLineGlobals();
        GetDeviceState()->SetInited(true);
        m_PrevLevel = g_pAuthorityMgr->GetCurLevel();
        g_pAuthorityMgr->SetCurLevel(3);
        Program().m_PlcCmdSendDelay = 500;
        m_Peers.Start();
    }
    ~LineFixture() override
    {
        EndThreads();
        m_Peers.Stop();
        ResetLineGlobals();
        g_pAuthorityMgr->SetCurLevel(m_PrevLevel);
        GetDeviceState()->SetInited(false);
        SetMotionServices(nullptr);
        SetLineWork(nullptr);
        SetUiServices(nullptr);
        SetClock(nullptr);
    }

    static CProgram_QM_ZQ& Program() { return *g_pProgram_QM_ZQ; }

    // Ends every thread of the line (watchers, readers, steps, loader poll).
    void EndThreads()
    {
        g_bAppExit = true;
        GetWorkerThreads().JoinAll(60000);
        g_bAppExit = false;
    }

    // Opens the tracks' ports and starts their watchers and readers, as the line program's start does.
    void StartTracks()
    {
        g_Track1.SetComm(1, 115200);
        g_Track2.SetComm(2, 115200);
        g_Track1.Start();
        g_Track2.Start();
    }

    // Sleeps on the clock in 10 ms steps until the condition holds; false after `maxMs` of virtual time.
    bool WaitFor(const std::function<bool()>& cond, int64_t maxMs = 60000)
    {
        const int64_t end = GetClock().NowMs() + maxMs;
        while (!cond()) {
            if (GetClock().NowMs() > end)
                return false;
            GetClock().SleepMs(10);
        }
        return true;
    }

    // Two peer ticks: every byte written before has been read and recorded by the peers.
    void Settle() { GetClock().SleepMs(2 * CLinePeers::kTickMs); }
    std::vector<std::string> LoaderFrames()
    {
        Settle();
        return m_Peers.FramesOf("loader");
    }
    std::vector<std::string> TrackFrames(int track)
    {
        Settle();
        return m_Peers.FramesOf(track == 1 ? "track1" : "track2");
    }
    int64_t TimeOf(const std::string& peer, const std::string& frame, int nth = 0)
    {
        Settle();
        for (const CPeerFrame& f : m_Peers.Frames())
            if (f.m_Peer == peer && f.m_Bytes == frame && nth-- == 0)
                return f.m_AtMs;
        return -1;
    }

    CTempDir m_Dir;
    CLogCapture m_Log;
    CScriptedUiServices m_Ui;
    CSharedVirtualClock m_Clock;
    CFakeLineWork m_Work;
    CLineMotionServices m_LineServices;
    CLinePeers m_Peers;
    int m_PrevLevel = 0;
};
