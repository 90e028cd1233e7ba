/*
 * Tests CRegSettings, a settings file of key=type:value lines kept in key order, in GBK, with CRLF
 * line ends. The tests cover typed reads with defaults, the dropping of lines that cannot be read,
 * the refusal of keys and values that would break a line, and CRecentFileList reading numbered
 * entries from it.
 */
#include "platform/system/regsettings.h"
#include "core/tests/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns a string into the raw bytes expected in the file.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class RegSettingsTest : public ::testing::Test {
protected:
    std::string Path() const { return m_Dir.File("DorviLaser.reg"); }
    CTempDir m_Dir;
};

TEST_F(RegSettingsTest, FileHoldsTypedValuesInKeyOrderGbkCrLf)
{
    CRegSettings settings(Path());
    EXPECT_TRUE(settings.SetString("Recent File List\\File1", "/工作/测试.mak"));
    EXPECT_TRUE(settings.SetInt("ApplicationLook", 164));
    EXPECT_TRUE(settings.SetInt("Negative", -7));
    // "工作" and "测试" in GBK.
    const std::string gbkPath = "/\xB9\xA4\xD7\xF7/\xB2\xE2\xCA\xD4.mak";
    // The keys are sorted regardless of the order they were set, ints are written as
    // dword:<decimal> with a sign, and strings as sz:<text>.
    EXPECT_EQ(Bytes("ApplicationLook=dword:164\r\nNegative=dword:-7\r\nRecent File List\\File1=sz:" + gbkPath +
                    "\r\n"),
              m_Dir.ReadBytes("DorviLaser.reg"));
}

TEST_F(RegSettingsTest, ValuesReadBackByTypeWithDefaultsForAbsentOrOtherType)
{
    {
        CRegSettings settings(Path());
        settings.SetInt("ApplicationLook", 159);
        settings.SetString("Name", "激光 = 1");
    }
    CRegSettings settings(Path());
    EXPECT_EQ(159, settings.GetInt("ApplicationLook", 161));
    EXPECT_EQ("激光 = 1", settings.GetString("Name"));
    EXPECT_EQ(161, settings.GetInt("Missing", 161));
    // A getter of the other type returns its default: GetInt on a string value, and GetString on a
    // dword value.
    EXPECT_EQ(5, settings.GetInt("Name", 5));
    EXPECT_EQ("x", settings.GetString("ApplicationLook", "x"));
}

TEST_F(RegSettingsTest, UnreadableLinesAreDroppedAndTheRestKept)
{
    // These lines are dropped: a line without '=', an empty key, trailing letters after the
    // digits, the type qword, and a number beyond int range. D reads normally, and E is a valid
    // empty string.
    m_Dir.WriteBytes("DorviLaser.reg", Bytes("garbage\r\n=dword:1\r\nA=dword:12abc\r\nB=qword:5\r\n"
                                             "C=dword:99999999999\r\nD=dword:42\r\nE=sz:\r\n"));
    CRegSettings settings(Path());
    for (const char* key : {"A", "B", "C"})
        EXPECT_EQ(-1, settings.GetInt(key, -1)) << key;
    EXPECT_EQ(42, settings.GetInt("D", -1));
    EXPECT_EQ("", settings.GetString("E", "default"));
}

TEST_F(RegSettingsTest, LineBreaksAndEqualSignsThatWouldBreakTheFileAreRefused)
{
    CRegSettings settings(Path());
    // A newline in a value, an '=' in a key and an empty key are refused, and nothing is written
    // to the file.
    EXPECT_FALSE(settings.SetString("Name", "a\nb"));
    EXPECT_FALSE(settings.SetInt("a=b", 1));
    EXPECT_FALSE(settings.SetInt("", 1));
    EXPECT_EQ("none", settings.GetString("Name", "none"));
    EXPECT_FALSE(m_Dir.ReadBytes("DorviLaser.reg").size());
}

TEST_F(RegSettingsTest, RecentFileListTakesEntriesUpToTheFirstGapAndItsSize)
{
    CRegSettings settings(Path());
    // File4 is missing, so the list stops after File3 even though File5 exists.
    for (int i : {1, 2, 3, 5})
        settings.SetString("Recent File List\\File" + std::to_string(i), "f" + std::to_string(i));
    CRecentFileList list(10);
    list.ReadList(settings);
    EXPECT_EQ((std::vector<std::string>{"f1", "f2", "f3"}), list.GetFiles());

    // With twelve contiguous entries, a list of size 10 keeps File1 to File10, so the last entry
    // is g10.
    for (int i = 1; i <= 12; ++i)
        settings.SetString("Recent File List\\File" + std::to_string(i), "g" + std::to_string(i));
    list.ReadList(settings);
    ASSERT_EQ(10u, list.GetFiles().size());
    EXPECT_EQ("g10", list.GetFiles().back());
}

}  // namespace
