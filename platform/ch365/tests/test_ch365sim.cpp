/*
 * Drives the simulated card through its exported C calls and checks its state and trace: bus
 * addressing, DAC loads, index/value pairs in the parameter register, input reads, an absent card,
 * bad arguments, and the text trace both on request and at exit. SetUp installs a counting clock,
 * so traced times run 100, 101, and so on.
 */
#include "platform/ch365/ch365dll.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns the current value and then adds one, giving each traced access a new time.
double CountingClock(void* pContext) { return (*static_cast<double*>(pContext))++; }

class CH365SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CH365Sim_Reset();
        CH365Sim_SetAbsent(0);
        CH365Sim_SetTimeSource(CountingClock, &m_Now);
        ASSERT_NE(-1, CH365mOpenDevice(0, 1, 1));
    }
    void TearDown() override { CH365Sim_SetTimeSource(nullptr, nullptr); }

    std::vector<CH365SimTraceEntry> Trace() const
    {
        std::vector<CH365SimTraceEntry> entries(CH365Sim_GetTraceCount());
        for (size_t i = 0; i < entries.size(); ++i)
            CH365Sim_GetTraceEntry(i, &entries[i]);
        return entries;
    }

    double m_Now = 100.0;
};

TEST_F(CH365SimTest, BusAddressIsPageAndIoAddress)
{
    CH365mSetA15_A8(0, 0x7B);
    CH365WriteIoByte(0xDF, 0x05);
    CH365mSetA15_A8(0, 0xFF);
    CH365mWriteIoByte(0, 0xDE, 0x80);
    EXPECT_EQ(0x05, CH365Sim_GetRegister(0x7BDF));
    EXPECT_EQ(0x80, CH365Sim_GetRegister(0xFFDE));
    // The same I/O address on page 0x7B was never written, so it still holds the reset value -1.
    EXPECT_EQ(-1, CH365Sim_GetRegister(0x7BDE));
    EXPECT_EQ(0xFF, CH365Sim_GetPage());

    auto trace = Trace();
    ASSERT_EQ(4u, trace.size());
    EXPECT_EQ('P', trace[0].op);
    EXPECT_EQ(0x7B, trace[0].value);
    EXPECT_EQ('W', trace[1].op);
    EXPECT_EQ(0x7BDF, trace[1].busAddress);
    // The page entry took time 100, so this write has 101.
    EXPECT_DOUBLE_EQ(101.0, trace[1].timeUs);
    EXPECT_EQ(0xFFDE, trace[3].busAddress);
}

TEST_F(CH365SimTest, DacLoadsTheDataBytesOnItsControlValue)
{
    CH365mSetA15_A8(0, 0xFF);
    struct {
        uint8_t low, high, load;
        int channel, code;
    } cases[] = {{0xFF, 0x7F, 0xC8, 0, 0x7FFF}, {0x01, 0x80, 0x8C, 1, 0x8001}};
    for (const auto& c : cases) {
        CH365WriteIoByte(0xDB, c.low);
        CH365WriteIoByte(0xD7, c.high);
        EXPECT_EQ(-1, CH365Sim_GetDac(c.channel));
        CH365WriteIoByte(0xCF, c.load);
        CH365WriteIoByte(0xCF, 0xCC);
        EXPECT_EQ(c.code, CH365Sim_GetDac(c.channel));
    }
}

TEST_F(CH365SimTest, ParameterRegisterTakesIndexThenValueFromEachPageChange)
{
    CH365mSetA15_A8(0, 0x7B);
    // The pairs (0, 3) and (2, 0xDE) set parameters 0 and 2. The lone 1 is an index whose value is
    // dropped by the page change below. Then (6, 0xDF) sets parameter 6.
    for (uint8_t b : {0, 3, 2, 0xDE, 1})
        CH365WriteIoByte(0xDF, b);
    CH365mSetA15_A8(0, 0xFF);
    CH365mSetA15_A8(0, 0x7B);
    CH365WriteIoByte(0xDF, 6);
    CH365WriteIoByte(0xDF, 0xDF);
    EXPECT_EQ(3, CH365Sim_GetParameter(0));
    EXPECT_EQ(0xDE, CH365Sim_GetParameter(2));
    EXPECT_EQ(-1, CH365Sim_GetParameter(1));  // its value never came: the page changed
    EXPECT_EQ(0xDF, CH365Sim_GetParameter(6));
}

TEST_F(CH365SimTest, InputsAnswerAtTheirBusAddresses)
{
    CH365Sim_SetInputs(0xFD42);
    struct {
        uint8_t page, address, expected;
    } cases[] = {{0xFF, 0x1F, 0x42}, {0x77, 0xDF, 0xFD}, {0xFF, 0xDF, 0xFD}, {0xFF, 0x20, 0xFF}, {0x12, 0x1F, 0xFF}};
    for (const auto& c : cases) {
        CH365mSetA15_A8(0, c.page);
        uint8_t value = 0;
        EXPECT_TRUE(CH365mReadIoByte(0, c.address, &value));
        EXPECT_EQ(c.expected, value) << std::hex << int(c.page) << " " << int(c.address);
    }
}

TEST_F(CH365SimTest, AbsentCardOpensAsMinusOneAndTakesNoAccess)
{
    // SetUp opened the card; the reset closes it so that the absent flag can make the next open
    // fail, and failed calls leave no trace entry.
    CH365Sim_Reset();
    CH365Sim_SetAbsent(1);
    EXPECT_EQ(-1, CH365mOpenDevice(0, 1, 1));
    EXPECT_EQ(0, CH365mSetA15_A8(0, 0xFF));
    EXPECT_EQ(0, CH365WriteIoByte(0xDE, 1));
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
    CH365Sim_SetAbsent(0);
}

TEST_F(CH365SimTest, BadDeviceOrAddressFails)
{
    uint8_t value = 0;
    EXPECT_EQ(-1, CH365mOpenDevice(1, 1, 1));
    EXPECT_EQ(0, CH365mWriteIoByte(1, 0xDE, 1));
    EXPECT_EQ(0, CH365WriteIoByte(0x100, 1));
    EXPECT_EQ(0, CH365ReadIoByte(0x1F, nullptr));
    EXPECT_EQ(0, CH365mReadIoByte(0, 0x1FF, &value));
}

TEST_F(CH365SimTest, TraceCanBeSwitchedOffAndWrittenAsText)
{
    // The untraced page write does not advance the clock either, so the first traced line has time
    // 100.
    CH365Sim_SetTraceEnabled(0);
    CH365mSetA15_A8(0, 0xFF);
    CH365Sim_SetTraceEnabled(1);
    CH365WriteIoByte(0xDE, 0x7F);
    uint8_t value = 0;
    CH365ReadIoByte(0x1F, &value);
    std::string path = ::testing::TempDir() + "ch365trace.txt";
    ASSERT_TRUE(CH365Sim_WriteTrace(path.c_str()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ("100.000 W FFDE 7F\n101.000 R FF1F FF\n", text.str());
    std::remove(path.c_str());
}

TEST_F(CH365SimTest, TraceFileIsWrittenAtExitWhenAsked)
{
    std::string path = ::testing::TempDir() + "ch365exit.txt";
    std::remove(path.c_str());
    // The child exits with the trace variable set, so the card's destructor writes the file; the
    // parent reads the first line, whose third field is the page for a page entry.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("CH365SIM_TRACE", path.c_str(), 1);
        CH365Sim_SetTimeSource(nullptr, nullptr);
        CH365mSetA15_A8(0, 0x7B);
        std::exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    std::ifstream in(path);
    std::string time, op, page;
    in >> time >> op >> page;
    EXPECT_EQ("P", op);
    EXPECT_EQ("7B", page);
    std::remove(path.c_str());
}

}  // namespace
