#pragma once
// The production panels' tests: a program folder, a kept log, scripted message boxes that keep the work
// posted to the GUI thread until the test runs it, a virtual clock, fresh line and products (the machine gate
// sees the line through its motion services), a chosen level.
#include "core/appexit.h"
#include "core/authoritymgr.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "core/workerthreads.h"
#include "motion/devicestate.h"
#include "platform/system/clock.h"
#include "platform/system/uiservices.h"
#include "production/linework.h"
#include "production/tests/lineglobals.h"
#include "production/tests/linemotionservices.h"
#include "production/productmgr.h"
#include "production/program_qm_zq.h"
#include "production/track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>

// Scripted boxes; work posted to the GUI thread waits in a queue (with the posting thread's id) until
// RunPosted.
class CQueuedUiServices : public CScriptedUiServices {
public:
    void PostToGui(std::function<void()> work) override
    {
        std::lock_guard lock(m_PostMutex);
        m_Posted.push_back(std::move(work));
    }
    int RunPosted()
    {
        std::deque<std::function<void()>> posted;
        {
            std::lock_guard lock(m_PostMutex);
            posted.swap(m_Posted);
        }
        for (auto& work : posted)
            work();
        return static_cast<int>(posted.size());
    }
    bool ShowedMsg(const std::string& text) const
    {
        const auto msgs = Messages();
        return std::find(msgs.begin(), msgs.end(), text) != msgs.end();
    }

private:
    std::mutex m_PostMutex;
    std::deque<std::function<void()>> m_Posted;
};

// A line work whose program has a name; everything else as the default.
class CPanelLineWork : public CLineWork {
public:
    std::string GetProgramName() override { return m_ProgramName; }
    bool HasTwoMarks() override { return true; }
    std::string m_ProgramName;
};

class PanelFixture : public ::testing::Test {
protected:
    PanelFixture()
    {
        SetClock(&m_Clock);
        SetUiServices(&m_Ui);
        SetLineWork(&m_Work);
        SetMotionServices(&m_LineServices);
        ResetLineGlobals();
        m_PrevLevel = g_pAuthorityMgr->GetCurLevel();
        g_pAuthorityMgr->SetCurLevel(3);
        GetDeviceState()->SetInited(true);
        g_pProductMgr->CreateProducts(2);
    }
    ~PanelFixture() override
    {
        // The line's threads (a stop's frames) end before the tracks are made anew. The join's deadline runs on
        // the real clock: the virtual one would pass it at once.
        SetClock(nullptr);
        g_bAppExit = true;
        GetWorkerThreads().JoinAll(60000);
        g_bAppExit = false;
        GetDeviceState()->SetState(0);
        GetDeviceState()->SetInited(false);
        ResetLineGlobals();
        g_pAuthorityMgr->SetCurLevel(m_PrevLevel);
        SetMotionServices(nullptr);
        SetLineWork(nullptr);
        SetUiServices(nullptr);
    }
    // A command run holds the device's working state (as while the GUI serves events during a run).
    static void HoldRun() { GetDeviceState()->SetState(1); }

    CTempDir m_Dir;
    CLogCapture m_Log;
    CVirtualClock m_Clock;
    CQueuedUiServices m_Ui;
    CPanelLineWork m_Work;
    CLineMotionServices m_LineServices;
    int m_PrevLevel = 0;
};
