// The debug pane's "PCI Mark" in the program's window on the sample machine, with the program's key state (kept by
// Qt's events), the program's UI services and the scan engine registered in the program folder: the operator's
// Shift and the window's close reach the galvo job while it marks, as they reach a track's cut.
#include "app/shellwiring.h"
#include "app/simulatedline.h"
#include "app/tests/programwindow.h"
#include "app/tests/startupscenario.h"
#include "core/appexit.h"
#include "core/enginehostservices.h"
#include "core/tests/tempdir.h"
#include "core/ui/mainfrm.h"
#include "core/ui/qtkeystate.h"
#include "core/ui/qtuiservices.h"
#include "core/ui/tests/qttestapp.h"
#include "motion/devicestate.h"
#include "platform/ch365/ch365dll.h"
#include "platform/system/keystate.h"
#include "platform/system/regsettings.h"
#include "platform/system/sharedclock.h"
#include "platform/system/uiservices.h"
#include "production/objcomponentmgr.h"
#include "production/ui/dlgtestpane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// Engine time (µs) from the operator's act to the end of the marking.
constexpr int64_t kStopBoundUs = 50000;
// Wall time the operator's act is given to reach the program; the window's thread takes it at once unless it is
// the one marking.
constexpr auto kTakeLimit = std::chrono::seconds(2);

// The program's host of the scan engine (the Shift from the program's key state, the exit answered as a held
// Shift) with a counter of its own, one microsecond a reading, that only the engine reads. At the reading set it
// does what the operator does and lets the engine go on once the program has taken it, or after kTakeLimit.
class COperatorAtMomentHost : public CEngineHostServices {
public:
    int64_t CounterFrequency() override { return 1000000; }
    int64_t CounterNow() override
    {
        const int64_t us = ++m_Us;
        if (us == m_ActAtUs)
            Act();
        return us;
    }
    // The act at the engine's reading `afterUs` from now; `taken` tells when the program has taken it.
    void ActAfter(int64_t afterUs, std::function<void()> act, std::function<bool()> taken)
    {
        m_Act = std::move(act);
        m_Taken = std::move(taken);
        m_bTaken = false;
        m_ActedUs = 0;
        m_ActAtUs = m_Us + afterUs;
    }
    int64_t CountedUs() const { return m_Us; }
    // The engine's reading when the program had taken the act; 0 while it has not come.
    int64_t ActedUs() const { return m_ActedUs; }
    bool WasTaken() const { return m_bTaken; }

private:
    void Act()
    {
        m_Act();
        const auto limit = std::chrono::steady_clock::now() + kTakeLimit;
        while (!(m_bTaken = m_Taken()) && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        m_ActedUs = m_Us.load();
    }

    std::atomic<int64_t> m_Us{0};
    std::atomic<int64_t> m_ActAtUs{-1};
    std::atomic<int64_t> m_ActedUs{0};
    std::atomic<bool> m_bTaken{false};
    std::function<void()> m_Act;
    std::function<bool()> m_Taken;
};

// The program's UI services with every box answered OK by script.
class COkBoxesQtUi : public CQtUiServices {
protected:
    bool RunBox(EBoxKind, const std::string&) override { return true; }
};

// The program on the sample machine with its window wired as the program wires it, its key state and the engine's
// host above; the debug pane's marking counts set to `copies` and `loops`, "Selected" ticked and every workpiece
// selected.
class CProgramWithDebugPane : public CProgramWindowOf<COkBoxesQtUi> {
public:
    CProgramWithDebugPane()
    {
        SetHostServices(&m_Host);
        m_pKeys = std::make_unique<CQtKeyState>();
        SetKeyStateProvider(m_pKeys.get());
    }
    ~CProgramWithDebugPane() override
    {
        End();
        SetKeyStateProvider(nullptr);
        SetHostServices(nullptr);
    }
    bool Start(int copies, int loops, std::string& error)
    {
        if (!CProgramWindowOf::Start(error))
            return false;
        auto* pPane = m_pFrame->findChild<CDlgTestPane*>();
        if (!pPane) {
            error = "no debug pane";
            return false;
        }
        qobject_cast<QLineEdit*>(pPane->GetDlgItem(1158))->setText(QString::number(copies));
        qobject_cast<QLineEdit*>(pPane->GetDlgItem(1159))->setText(QString::number(loops));
        // "Selected": the workpieces the operator selected, here all of them.
        qobject_cast<QCheckBox*>(pPane->GetDlgItem(1099))->setChecked(true);
        g_pObjComponentMgr->SelectAll();
        m_pPciMark = qobject_cast<QAbstractButton*>(pPane->GetDlgItem(1101));
        return true;
    }
    // "PCI Mark", pressed as the operator does; returns when its action has.
    void ClickPciMark() { m_pPciMark->click(); }
    // The key event reaches the window as the window system's do: on the window's thread, when it serves its events.
    void PressShift() const
    {
        QMetaObject::invokeMethod(
            m_pFrame.get(),
            [pFrame = m_pFrame.get()] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
                QApplication::sendEvent(pFrame, &press);
            },
            Qt::QueuedConnection);
    }
    void ReleaseShift() const
    {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(m_pFrame.get(), &release);
    }
    void CloseWindow() const { QMetaObject::invokeMethod(m_pFrame.get(), &QWidget::close, Qt::QueuedConnection); }

    COperatorAtMomentHost m_Host;
    std::unique_ptr<CQtKeyState> m_pKeys;  // made once the application object exists
    QAbstractButton* m_pPciMark = nullptr;
};

// Runs `scenario` on the window's thread inside the program's event loop, which ends with it.
void RunInEventLoop(const std::function<void()>& scenario)
{
    QMetaObject::invokeMethod(
        qApp,
        [&scenario] {
            scenario();
            QApplication::quit();
        },
        Qt::QueuedConnection);
    QApplication::exec();
}

// "PCI Mark" of 100 copies in 2 loops (about 4.3 s of engine time a loop): the operator presses Shift at a moment of
// the marking, in the first loop or in the second, one program a moment. Each time the program sees the Shift while
// the job marks, and the marking ends within 50 ms of engine time, its loops with it, the card's laser output off.
TEST(DebugPanePciMark, ShiftHeldDuringTheMarkEndsItWithin50msOfEngineTime)
{
    for (const int64_t pressAtUs : {300000, 1100000, 2700000, 6000000}) {
        SCOPED_TRACE(pressAtUs);
        RunStartupScenario([pressAtUs] {
            CProgramWithDebugPane program;
            std::string error;
            ASSERT_TRUE(program.Start(100, 2, error)) << error;
            RunInEventLoop([&program, pressAtUs] {
                program.m_Host.ActAfter(pressAtUs, [&program] { program.PressShift(); }, [] { return IsShiftDown(); });
                program.ClickPciMark();
                program.ReleaseShift();
                ASSERT_GT(program.m_Host.ActedUs(), 0) << "the marking ended before the press";
                EXPECT_TRUE(program.m_Host.WasTaken()) << "the program did not see the Shift while the job marked";
                EXPECT_LE(program.m_Host.CountedUs() - program.m_Host.ActedUs(), kStopBoundUs)
                    << "µs of marking after the press";
                EXPECT_EQ(CH365Sim_GetRegister(0xFFDE) & 0x80, 0) << "the card's laser output is on";
                EXPECT_EQ(GetDeviceState()->GetState(), 0);
            });
        });
    }
}

// The window is closed while "PCI Mark" marks, in its first loop or its second: the program's exit ends the marking
// within 50 ms of engine time, no further loop is marked, and the program's event loop returns.
TEST(DebugPanePciMark, ClosingTheWindowDuringTheMarkEndsIt)
{
    for (const int64_t closeAtUs : {1100000, 6000000}) {
        SCOPED_TRACE(closeAtUs);
        RunStartupScenario([closeAtUs] {
            CProgramWithDebugPane program;
            std::string error;
            ASSERT_TRUE(program.Start(100, 2, error)) << error;
            RunInEventLoop([&program, closeAtUs] {
                program.m_Host.ActAfter(closeAtUs, [&program] { program.CloseWindow(); },
                                        [] { return g_bAppExit.load(); });
                program.ClickPciMark();
                ASSERT_GT(program.m_Host.ActedUs(), 0) << "the marking ended before the close";
                EXPECT_TRUE(program.m_Host.WasTaken()) << "the program did not take the close while the job marked";
                EXPECT_LE(program.m_Host.CountedUs() - program.m_Host.ActedUs(), kStopBoundUs)
                    << "µs of marking after the close";
            });
            EXPECT_FALSE(program.m_pFrame->isVisible());
            EXPECT_EQ(CH365Sim_GetRegister(0xFFDE) & 0x80, 0) << "the card's laser output is on";
            EXPECT_EQ(GetDeviceState()->GetState(), 0);
        });
    }
}

}  // namespace
