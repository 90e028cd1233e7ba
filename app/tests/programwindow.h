#pragma once
// The program on the simulated line with its window wired as the program wires it, for the tests that drive the
// window. Start starts the line, then shows the window; from then on the UI services are the window's (`TUi`, a
// CQtUiServices whose boxes the test answers). The end is what the program does once its event loop has returned.
#include "app/shellwiring.h"
#include "app/simulatedline.h"
#include "core/tests/tempdir.h"
#include "core/ui/mainfrm.h"
#include "core/ui/tests/qttestapp.h"
#include "platform/system/clock.h"
#include "platform/system/regsettings.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"

#include <memory>
#include <string>

template <class TUi> class CProgramWindowOf {
public:
    CProgramWindowOf()
    {
        EnsureQtApp();
        SetClock(&m_Clock);
        SetUiServices(&m_Scripted);
        WireShell(m_Ui);
        m_Line.Prepare(m_Dir.Path());
    }
    virtual ~CProgramWindowOf()
    {
        End();
        SetUiServices(nullptr);
        SetClock(nullptr);
    }
    bool Start(std::string& error)
    {
        m_pFrame = std::make_unique<CMainFrame>(m_Settings);
        if (!m_Line.Start(m_Scripted, nullptr, error))
            return false;
        m_pFrame->OnModulesStarted();
        m_pFrame->show();
        SetUiServices(&m_Ui);
        return true;
    }

    CTempDir m_Dir;
    CSharedVirtualClock m_Clock;
    CScriptedUiServices m_Scripted;
    TUi m_Ui;
    CSimulatedLine m_Line;
    CRegSettings m_Settings{m_Dir.File("DorviLaser.reg")};
    std::unique_ptr<CMainFrame> m_pFrame;

protected:
    // The line stopped and the window gone; a second call does nothing more.
    void End()
    {
        if (m_bEnded)
            return;
        m_bEnded = true;
        m_Ui.ReleaseWaiters();
        m_Line.Stop();
        m_pFrame.reset();
    }

private:
    bool m_bEnded = false;
};
