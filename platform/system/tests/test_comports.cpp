/*
 * Tests how a COM port number maps to a device path, with and without a ComPorts.txt table in a
 * temporary program directory.
 */
#include "platform/system/comports.h"
#include "platform/system/fileio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class ComPortsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's, so each test reads its own table and never one left from an
        // earlier run.
        std::string pattern = (std::filesystem::temp_directory_path() / "dorvi-com-XXXXXX").string();
        m_Dir = mkdtemp(pattern.data());
        SetProgramDir(m_Dir);
    }
    void TearDown() override
    {
        // The program directory is reset before its directory is removed, so no later test reads
        // from it.
        SetProgramDir("");
        std::filesystem::remove_all(m_Dir);
    }
    void WriteTable(const std::string& text) const { std::ofstream(m_Dir + "/ComPorts.txt", std::ios::binary) << text; }

    std::string m_Dir;
};

TEST_F(ComPortsTest, WithoutTableComNIsTheNthStandardPort)
{
    EXPECT_EQ(GetComDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(GetComDevicePath(11), "/dev/ttyS10");
    EXPECT_EQ(GetComDevicePath(1024), "/dev/ttyS1023");
}

TEST_F(ComPortsTest, PortsBelowOneHaveNoDevice)
{
    EXPECT_EQ(GetComDevicePath(0), "");
    EXPECT_EQ(GetComDevicePath(-3), "");
}

TEST_F(ComPortsTest, TableLinesMapTheirPortOthersKeepTheStandardDevice)
{
    // CRLF endings, spaces, lower case, a blank line, a line without '=' and a non-numeric port:
    // only COM11 and com3 map.
    WriteTable("COM11=/dev/ttyUSB0\r\n  com3 = /dev/pts/7  \r\n\r\nnonsense\r\nCOMX=/dev/null\r\n");
    struct Case {
        int port;
        const char* path;
    } cases[] = {{11, "/dev/ttyUSB0"}, {3, "/dev/pts/7"}, {1, "/dev/ttyS0"}, {12, "/dev/ttyS11"}};
    for (const Case& c : cases)
        EXPECT_EQ(GetComDevicePath(c.port), c.path) << "COM" << c.port;
}

TEST_F(ComPortsTest, ALineWithoutAnAbsolutePathGivesNoDeviceRatherThanTheStandardOne)
{
    WriteTable("COM2=ttyUSB1\nCOM4=\n");
    EXPECT_EQ(GetComDevicePath(2), "");
    EXPECT_EQ(GetComDevicePath(4), "");
}

TEST_F(ComPortsTest, TheFirstLineForAPortWins)
{
    WriteTable("COM5=/dev/ttyACM0\nCOM5=/dev/ttyACM1\n");
    EXPECT_EQ(GetComDevicePath(5), "/dev/ttyACM0");
}

}  // namespace
