#include "platform/ch365/emergencyoff.h"

#include "platform/ch365/ch365dll.h"
#include "platform/ch365/ch365registers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

bool g_bOffHigh = false;

bool IsOffHigh() { return g_bOffHigh; }

class EmergencyOffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CH365Sim_Reset();
        bool bFound = false;
        m_pLib = CCh365Bus::Load("libCH365DLL.so", bFound);
        ASSERT_NE(m_pLib, nullptr);
        ASSERT_NE(CCh365Bus(*m_pLib).Open(), -1);
    }
    void TearDown() override { CH365Sim_Reset(); }

    const CCh365Entries* m_pLib = nullptr;
};

// Holds the card lock in the middle of a paged access (the page register on the galvo card's parameter page)
// until released.
class CPagedAccessHolder {
public:
    explicit CPagedAccessHolder(const CCh365Entries& lib)
        : m_Thread([this, &lib] {
              CCh365Bus::Locked([&] {
                  CCh365Bus(lib).SetPage(ch365reg::kParameterPage);
                  std::unique_lock lock(m_Mutex);
                  m_bHolding = true;
                  m_Changed.notify_all();
                  m_Changed.wait(lock, [this] { return m_bReleased; });
              });
          })
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_bHolding; });
    }
    ~CPagedAccessHolder()
    {
        {
            std::lock_guard lock(m_Mutex);
            m_bReleased = true;
        }
        m_Changed.notify_all();
        m_Thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_bHolding = false;
    bool m_bReleased = false;
    std::thread m_Thread;
};

// While another thread holds the card lock with the page register moved away, the output goes to its off level
// on the resting page at once; the latch's other outputs keep their shadowed levels.
TEST_F(EmergencyOffTest, TheOutputGoesToItsOffLevelWhileAnotherThreadHoldsTheCardLock)
{
    struct {
        ECh365Latch latch;
        int bit;
        bool bOffHigh;
        uint8_t shadow;
        uint16_t bus;
        uint8_t expected;
    } cases[] = {
        {ECh365Latch::Low, 7, false, 0xFF, ch365bus::kOutputsLow, 0x7F},
        {ECh365Latch::Low, 7, false, 0x80, ch365bus::kOutputsLow, 0x00},
        {ECh365Latch::Low, 7, true, 0x00, ch365bus::kOutputsLow, 0x80},
        {ECh365Latch::Low, 7, true, 0x5A, ch365bus::kOutputsLow, 0xDA},
        {ECh365Latch::High, 3, false, 0x0F, ch365bus::kOutputsHigh, 0x07},
        {ECh365Latch::High, 3, true, 0x30, ch365bus::kOutputsHigh, 0x38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bit " << c.bit << (c.latch == ECh365Latch::Low ? " low" : " high")
                                        << " latch, off " << (c.bOffHigh ? "high" : "low") << ", shadow 0x"
                                        << std::hex << int(c.shadow));
        g_bOffHigh = c.bOffHigh;
        CCh365EmergencyOff::Arm(*m_pLib, c.latch, c.bit, IsOffHigh);
        CCh365LatchShadows::Set(c.latch, c.shadow);
        CPagedAccessHolder holder(*m_pLib);
        CCh365EmergencyOff::SwitchOff();
        EXPECT_EQ(CH365Sim_GetRegister(c.bus), c.expected);
        EXPECT_EQ(CH365Sim_GetPage(), ch365reg::kIdlePage);
    }
}

// The simulated card's clock is read inside each of its calls, under its own lock: asked for there, the switch
// off is as a signal that interrupted this thread inside a card call.
double SwitchOffInsideTheCall(void* pAsked)
{
    if (!static_cast<std::atomic<bool>*>(pAsked)->exchange(true))
        CCh365EmergencyOff::SwitchOff();
    return 0.0;
}

// A thread interrupted inside a call of the card library writes nothing more to it and goes on: the simulated
// card's own lock is held below the interrupted call. Ended by an alarm if it waits for that lock.
TEST_F(EmergencyOffTest, AThreadInterruptedInsideACardCallWritesNothingAndGoesOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(30);
            CH365Sim_Reset();
            bool bFound = false;
            const CCh365Entries* pLib = CCh365Bus::Load("libCH365DLL.so", bFound);
            const CCh365Bus bus(*pLib);
            bus.Open();
            bus.SetPage(ch365reg::kIdlePage);
            g_bOffHigh = false;
            CCh365EmergencyOff::Arm(*pLib, ECh365Latch::Low, 7, IsOffHigh);
            CCh365LatchShadows::Set(ECh365Latch::Low, 0x80);
            std::atomic<bool> bAsked{false};
            CH365Sim_SetTimeSource(SwitchOffInsideTheCall, &bAsked);
            bus.Write(ch365reg::kOutputsLow, 0x81);
            CH365Sim_SetTimeSource(nullptr, nullptr);
            std::_Exit(bAsked && CH365Sim_GetRegister(ch365bus::kOutputsLow) == 0x81 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
