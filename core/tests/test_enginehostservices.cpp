#include "core/enginehostservices.h"
#include "platform/system/keystate.h"
#include "platform/system/uiservices.h"

#include <gtest/gtest.h>

namespace {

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

    EXPECT_EQ(EMsgBoxAnswer::Ok, host.MessageBox("校准错误", "", EMsgBoxButtons::Ok, EMsgBoxIcon::None));
    ui.QueueAnswer(true);
    EXPECT_EQ(EMsgBoxAnswer::Yes,
              host.MessageBox(" yes=exit,no=continue.", "marking system", EMsgBoxButtons::YesNo, EMsgBoxIcon::None));
    ui.QueueAnswer(false);
    EXPECT_EQ(EMsgBoxAnswer::No,
              host.MessageBox(" yes=exit,no=continue.", "marking system", EMsgBoxButtons::YesNo, EMsgBoxIcon::None));
    EXPECT_EQ(std::vector<std::string>{"校准错误"}, ui.Messages());
    EXPECT_EQ(2u, ui.Questions().size());

    struct {
        bool bShift, bSpace;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        keys.m_bShift = c.bShift;
        keys.m_bSpace = c.bSpace;
        EXPECT_EQ(c.bShift, host.IsKeyDown(EHostKey::Shift));
        EXPECT_EQ(c.bSpace, host.IsKeyDown(EHostKey::Space));
    }
    int64_t first = host.CounterNow();
    EXPECT_GE(host.CounterNow(), first);
    SetKeyStateProvider(nullptr);
    SetUiServices(nullptr);
}

}  // namespace
