/*
 * Checks that the engine host sends its message boxes through the UI services installed with
 * SetUiServices and reads keys from the provider installed with SetKeyStateProvider. It also
 * checks that CounterNow never goes backwards between two calls. Both fakes are cleared to null at
 * the end so later tests do not see them.
 */
#include "core/appexit.h"
#include "core/enginehostservices.h"
#include "platform/system/keystate.h"
#include "platform/system/uiservices.h"

#include <gtest/gtest.h>

namespace {

// Fake key state that reports whatever the test writes into its two flags.
class CHeldKeys : public CKeyStateProvider {
public:
    bool IsShiftDown() override { return m_bShift; }
    bool IsSpaceDown() override { return m_bSpace; }
    bool m_bShift = false;
    bool m_bSpace = false;
};

TEST(EngineHostServicesTest, BoxesGoThroughTheProgramsUiServicesAndKeysThroughItsKeyState)
{
    CScriptedUiServices ui;
    SetUiServices(&ui);
    CHeldKeys keys;
    SetKeyStateProvider(&keys);
    CEngineHostServices host;

    // An Ok box needs no queued answer and is recorded as a message. Each YesNo box uses up one
    // queued answer, where true gives Yes and false gives No, and is recorded as a question.
    EXPECT_EQ(EMsgBoxAnswer::Ok, host.MessageBox("校准错误", "", EMsgBoxButtons::Ok, EMsgBoxIcon::None));
    ui.QueueAnswer(true);
    EXPECT_EQ(EMsgBoxAnswer::Yes,
              host.MessageBox(" yes=exit,no=continue.", "marking system", EMsgBoxButtons::YesNo, EMsgBoxIcon::None));
    ui.QueueAnswer(false);
    EXPECT_EQ(EMsgBoxAnswer::No,
              host.MessageBox(" yes=exit,no=continue.", "marking system", EMsgBoxButtons::YesNo, EMsgBoxIcon::None));
    EXPECT_EQ(std::vector<std::string>{"校准错误"}, ui.Messages());
    EXPECT_EQ(2u, ui.Questions().size());

    // Once the exit has begun the engine sees the Shift held, whatever the keyboard says.
    struct {
        bool bShift, bSpace, bExit;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, false},
                 {false, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        keys.m_bShift = c.bShift;
        keys.m_bSpace = c.bSpace;
        g_bAppExit = c.bExit;
        EXPECT_EQ(c.bShift || c.bExit, host.IsKeyDown(EHostKey::Shift)) << c.bShift << c.bSpace << c.bExit;
        EXPECT_EQ(c.bSpace, host.IsKeyDown(EHostKey::Space)) << c.bShift << c.bSpace << c.bExit;
    }
    // The exit flag is global, so it is reset here so it does not leak into later tests.
    g_bAppExit = false;
    int64_t first = host.CounterNow();
    EXPECT_GE(host.CounterNow(), first);
    SetKeyStateProvider(nullptr);
    SetUiServices(nullptr);
}

}  // namespace
