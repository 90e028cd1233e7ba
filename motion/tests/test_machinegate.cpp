#include "motion/machinegate.h"
#include "motion/tests/motionfixture.h"

#include <array>
#include <functional>

namespace {

class CGateTest : public CMotionTest {
protected:
    // An unloader input that cannot be read counts as the unloader standing on a track.
    void UnloaderOnTrack() { m_Card->m_UnloaderPort = {5, 0, false}; }
};

// Each kind asks its guards, in the order automatic run, unloader, working state, gantry holder.
TEST_F(CGateTest, EachKindAsksItsGuards)
{
    const EMachineAction kinds[] = {EMachineAction::InitDevice, EMachineAction::MoveAxis, EMachineAction::SwitchLaser,
                                    EMachineAction::ChangeWork, EMachineAction::ChangeSettings};
    const struct {
        const char* m_Name;
        std::function<void()> m_Set;
        std::array<const char*, 5> m_Msgs;  // per kind; empty: yes
    } cases[] = {
        {"idle", [] {}, {"", "", "", "", ""}},
        {"line runs",
         [this] { m_Services.m_bAutoRun = true; },
         {"自动运行中,不能初始化设备!", "自动运行中,不能移动电机!", "自动运行中,不能开关激光!",
          "自动运行中,不能修改加工数据!", ""}},
        {"unloader on a track",
         [this] { UnloaderOnTrack(); },
         {"下料机在轨道上,不能初始化设备!", "下料机在轨道上,不能移动电机!", "下料机在轨道上,不能开关激光!", "", ""}},
        {"unloader not checked",
         [this] {
             UnloaderOnTrack();
             m_Services.m_bCheckUnloadState = false;
         },
         {"", "", "", "", ""}},
        {"a run works",
         [] { g_DeviceState.SetState(1); },
         {"error : 设备工作中", "error : 设备工作中", "error : 设备工作中", "error : 设备工作中",
          "error : 设备工作中"}},
        {"track 2 holds the gantry",
         [this] { m_Services.m_GantryHolder = 2; },
         {"轨道2占用平台,不能初始化设备!", "轨道2占用平台,不能移动电机!", "轨道2占用平台,不能开关激光!",
          "轨道2占用平台,不能修改加工数据!", ""}},
        {"line runs while its cut works",
         [this] {
             m_Services.m_bAutoRun = true;
             m_Services.m_GantryHolder = 1;
             UnloaderOnTrack();
             g_DeviceState.SetState(1);
         },
         {"自动运行中,不能初始化设备!", "自动运行中,不能移动电机!", "自动运行中,不能开关激光!",
          "自动运行中,不能修改加工数据!", "error : 设备工作中"}},
    };
    for (const auto& c : cases) {
        m_Services = CFakeMotionServices();
        m_Card->m_UnloaderPort = {};
        g_DeviceState.SetState(0);
        c.m_Set();
        for (size_t i = 0; i < std::size(kinds); ++i) {
            const CGateAnswer answer = CMachineGate::Ask(kinds[i]);
            EXPECT_EQ(answer.m_Msg, c.m_Msgs[i]) << c.m_Name << ", kind " << i;
            EXPECT_EQ(answer.IsYes(), *c.m_Msgs[i] == '\0') << c.m_Name << ", kind " << i;
        }
    }
    EXPECT_TRUE(m_Ui.Messages().empty()) << "asking shows nothing";
}

// Allow shows the refusal (the working state as an error); the quiet form says nothing about the line's
// automatic run but still shows the other refusals.
TEST_F(CGateTest, AllowShowsTheRefusalAndTheQuietFormNotTheAutomaticRun)
{
    EXPECT_TRUE(CMachineGate::Allow(EMachineAction::MoveAxis));
    m_Services.m_bAutoRun = true;
    EXPECT_FALSE(CMachineGate::AllowQuietInAutoRun(EMachineAction::MoveAxis));
    EXPECT_TRUE(m_Ui.Messages().empty());
    EXPECT_FALSE(CMachineGate::Allow(EMachineAction::MoveAxis));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"自动运行中,不能移动电机!"});
    EXPECT_TRUE(m_Log.HasLine("自动运行中,不能移动电机!"));
    m_Ui.Clear();
    m_Services.m_bAutoRun = false;
    g_DeviceState.SetState(1);
    EXPECT_FALSE(CMachineGate::AllowQuietInAutoRun(EMachineAction::ChangeWork));
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"error : 设备工作中"});
    EXPECT_TRUE(m_Log.HasLine("[Error]error : 设备工作中"));
}

}  // namespace
