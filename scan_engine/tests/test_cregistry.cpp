/*
 * Checks the registry emulation that keeps values as text lines in a file in the test folder, the
 * recent-files list stored through it, the host form's skin choice and laser sleep timer, and the
 * leading-number parser VbVal. cRegistry is set up through its public fields before each call, and
 * reading a value rewrites ValueType with the stored kind. Failures are thrown as CVbError number
 * 26001, whose message names the root key by number, the section, and where one is involved, the
 * value.
 */
#include "enginefixture.h"

#include "scan_engine/cmrufilelist.h"
#include "scan_engine/cregistry.h"
#include "scan_engine/frmcom.h"
#include "platform/system/regsettings.h"

#include <fstream>
#include <sstream>

namespace {

class RegistryTest : public CEngineTest {
protected:
    static cRegistry Skin()
    {
        cRegistry reg;
        reg.ClassKey = HKEY_CURRENT_USER;
        reg.SectionKey = "Software\\vorkel\\用户注册";
        reg.ValueKey = "Skin";
        reg.ValueType = REG_SZ;
        return reg;
    }
    // Reads the file raw, so tests compare exact bytes, CRLF line ends included.
    std::string FileText() const
    {
        std::ifstream in(m_Dir + "/vorkel.reg", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Every registry error must carry number 26001 and the class source; "(none)" marks a call
    // that threw nothing.
    std::string ErrorTextOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const CVbError& e) {
            EXPECT_EQ(26001, e.Number());
            EXPECT_EQ("vorkel.cRegistry", e.Source());
            return e.what();
        }
        return "(none)";
    }
};

TEST_F(RegistryTest, SkinValueIsStoredInGbkAsText)
{
    cRegistry reg = Skin();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(reg.GetValue()));
    EXPECT_FALSE(reg.KeyExists());
    reg.SetValue(std::string("2"));
    // One line per value: root and section path, a backslash, the value name, '=', the kind, ':',
    // the data, then CRLF.
    EXPECT_EQ("HKEY_CURRENT_USER\\Software\\vorkel\\\xD3\xC3\xBB\xA7\xD7\xA2\xB2\xE1\\Skin=sz:2\r\n", FileText());
    EXPECT_TRUE(reg.KeyExists());
    // GetValue reads back the stored text, and LastWritten keeps the value of the latest SetValue.
    EXPECT_EQ("2", RegValueText(reg.GetValue()));
    EXPECT_EQ("2", RegValueText(reg.LastWritten()));
}

TEST_F(RegistryTest, ReadTakesTheStoredType)
{
    cRegistry reg = Skin();
    reg.ValueType = REG_DWORD;
    reg.SetValue(int32_t(4));
    reg.ValueType = REG_SZ;
    // Reading replaces ValueType with the type stored in the file, here REG_DWORD.
    CRegValue value = reg.GetValue();
    ASSERT_TRUE(std::holds_alternative<int32_t>(value));
    EXPECT_EQ(4, std::get<int32_t>(value));
    EXPECT_EQ(REG_DWORD, reg.ValueType);
}

TEST_F(RegistryTest, TextWithTwoSeparatedPercentSignsIsExpandable)
{
    setenv("VORKEL_TEST_DIR", "/tmp/x", 1);
    struct {
        const char* text;
        int32_t storedType;
    } cases[] = {{"%VORKEL_TEST_DIR%\\x", REG_EXPAND_SZ}, {"50%", REG_SZ}, {"a%%b", REG_SZ}, {"%%x%", REG_EXPAND_SZ}};
    // Text is stored as REG_EXPAND_SZ only when it holds two '%' that are not next to each other:
    // '50%' has one and 'a%%b' only an adjacent pair, while '%%x%' qualifies through its first and
    // last.
    for (const auto& c : cases) {
        cRegistry reg = Skin();
        reg.SetValue(std::string(c.text));
        CRegValue value = reg.GetValue();
        EXPECT_EQ(c.storedType, reg.ValueType) << c.text;
    }
    cRegistry reg = Skin();
    reg.SetValue(std::string("%VORKEL_TEST_DIR%\\x"));
    // Reading an expandable value replaces %name% with the environment variable set above and
    // leaves the backslash alone.
    EXPECT_EQ("/tmp/x\\x", RegValueText(reg.GetValue()));
}

TEST_F(RegistryTest, BinaryAndNumberWrites)
{
    cRegistry reg = Skin();
    reg.ValueType = REG_BINARY;
    reg.SetValue(std::vector<uint8_t>{0x01, 0xAB});
    EXPECT_EQ((std::vector<uint8_t>{0x01, 0xAB}), std::get<std::vector<uint8_t>>(reg.GetValue()));
    EXPECT_EQ(REG_BINARY, reg.ValueType);
    reg.ValueType = REG_BINARY;
    // A text written as REG_BINARY is refused; the message names the root key by its number,
    // 2147483649 for HKEY_CURRENT_USER.
    EXPECT_EQ("Failed to set registry value Key: '2147483649',Section: 'Software\\vorkel\\用户注册',Key: 'Skin' to "
              "value: 'x'",
              ErrorTextOf([&] { reg.SetValue(std::string("x")); }));
    reg.ValueType = REG_DWORD_BIG_ENDIAN;
    // REG_DWORD_BIG_ENDIAN takes a 16-bit number, widens it to -3, and stores it as a plain
    // REG_DWORD.
    reg.SetValue(int16_t(-3));
    EXPECT_EQ(-3, std::get<int32_t>(reg.GetValue()));
    EXPECT_EQ(REG_DWORD, reg.ValueType);
    reg.ValueType = REG_DWORD;
    reg.SetValue(2.5);  // another kind writes nothing
    EXPECT_EQ(-3, std::get<int32_t>(reg.GetValue()));
    reg.ValueType = REG_MULTI_SZ;
    // REG_MULTI_SZ does not take a single text.
    EXPECT_NE("(none)", ErrorTextOf([&] { reg.SetValue(std::string("a")); }));
}

TEST_F(RegistryTest, EveryStoredFormHasItsLine)
{
    cRegistry reg = Skin();
    reg.SetValue(std::string("%A%b"));
    reg.ValueKey = "Data";
    reg.ValueType = REG_BINARY;
    reg.SetValue(std::vector<uint8_t>{0x00, 0x7F, 0xFF});
    reg.ValueKey = "Count";
    reg.ValueType = REG_DWORD;
    reg.SetValue(int32_t(-7));
    reg.ValueKey = "Empty";
    reg.ValueType = REG_BINARY;
    reg.SetValue(std::vector<uint8_t>{});
    const std::string key = "HKEY_CURRENT_USER\\Software\\vorkel\\\xD3\xC3\xBB\xA7\xD7\xA2\xB2\xE1\\";
    // Lines come out ordered by value name, not by write order; dwords are signed decimal, binary
    // is lowercase hex pairs joined by commas, and empty binary is 'hex:' alone.
    EXPECT_EQ(key + "Count=dword:-7\r\n" + key + "Data=hex:00,7f,ff\r\n" + key + "Empty=hex:\r\n" + key +
                  "Skin=expand_sz:%A%b\r\n",
              FileText());
}

TEST_F(RegistryTest, DeleteFailuresCarryTheirTexts)
{
    cRegistry reg = Skin();
    // Without a stored key, each delete fails; the value delete fails while opening the key.
    EXPECT_EQ("Failed to open key '2147483649',Section: 'Software\\vorkel\\用户注册' for delete access",
              ErrorTextOf([&] { reg.DeleteValue(); }));
    EXPECT_EQ("Failed to delete registry Key: '2147483649',Section: 'Software\\vorkel\\用户注册",
              ErrorTextOf([&] { reg.DeleteKey(); }));
    reg.SetValue(std::string("1"));
    reg.ValueKey = "Other";
    // With the key present but no value 'Other', the message names the value too.
    EXPECT_EQ("Failed to delete registry Key: '2147483649',Section: 'Software\\vorkel\\用户注册',Key: 'Other",
              ErrorTextOf([&] { reg.DeleteValue(); }));
    reg.ValueKey = "Skin";
    EXPECT_TRUE(reg.DeleteValue());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(reg.GetValue()));
    cRegistry bad;
    // An object with its default class key cannot create a key, and the message names the section.
    EXPECT_EQ("Failed to create registry Key: 'x", ErrorTextOf([&] {
                  bad.SectionKey = "x";
                  bad.CreateKey();
              }));
}

TEST_F(RegistryTest, EnumeratesValuesAndSections)
{
    cRegistry reg;
    reg.ClassKey = HKEY_CURRENT_USER;
    reg.SectionKey = "Software\\vorkel";
    reg.ValueType = REG_SZ;
    reg.ValueKey = "A";
    reg.SetValue(std::string("1"));
    reg.ValueKey = "B";
    reg.SetValue(std::string("2"));
    cRegistry sub = Skin();
    sub.SetValue(std::string("3"));
    std::vector<std::string> names;
    int32_t count = -1;
    EXPECT_TRUE(reg.EnumerateValues(names, count));
    EXPECT_EQ(2, count);
    // Name lists start with an empty element, so names are 1-based, and count gives only the real
    // names: 2 for A and B.
    EXPECT_EQ((std::vector<std::string>{"", "A", "B"}), names);
    EXPECT_TRUE(reg.EnumerateSections(names, count));
    // Enumerating sections lists the child section under the key.
    EXPECT_EQ((std::vector<std::string>{"", "用户注册"}), names);
    reg.SectionKey = "Software\\none";
    reg.EnumerateValues(names, count);
    // A missing section gives count 0.
    EXPECT_EQ(0, count);
}

TEST_F(RegistryTest, ExeAssociationWritesTheClassKeys)
{
    cRegistry reg;
    reg.CreateEXEAssociation("/opt/dorvi/DorviLaser", "DorviLaser.Mark", "Mark file", "mak", 0);
    std::string text = FileText();
    // The association writes the extension's class name, an open command made of the program path
    // and a quoted %1, and an icon entry made of path, comma and index.
    EXPECT_NE(std::string::npos, text.find("HKEY_CLASSES_ROOT\\.mak=sz:DorviLaser.Mark\r\n"));
    EXPECT_NE(std::string::npos,
              text.find("HKEY_CLASSES_ROOT\\DorviLaser.Mark\\shell\\open\\command=sz:/opt/dorvi/DorviLaser \"%1\"\r\n"));
    EXPECT_NE(std::string::npos, text.find("HKEY_CLASSES_ROOT\\DorviLaser.Mark\\DefaultIcon=sz:/opt/dorvi/DorviLaser,0"));
}

class MruListTest : public RegistryTest {
protected:
    std::string MakeFile(const std::string& name)
    {
        std::string path = m_Dir + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }
    static cRegistry ListKey()
    {
        cRegistry reg;
        reg.ClassKey = HKEY_CURRENT_USER;
        reg.SectionKey = "Software\\vorkel\\Recent";
        return reg;
    }
};

TEST_F(MruListTest, AddFilePutsExistingFilesFirst)
{
    cMRUFileList list;
    list.SetMaxFileCount(3);
    std::string a = MakeFile("a.mc1"), b = MakeFile("b.mc1"), c = MakeFile("C.mc1"), d = MakeFile("d.mc1");
    // A file that does not exist is not added.
    list.AddFile(m_Dir + "/missing.mc1");
    EXPECT_EQ(0, list.FileCount());
    for (const std::string& f : {c, b, a})
        list.AddFile(f);
    std::string otherCase = MakeFile("c.MC1");
    list.AddFile(otherCase);
    // Newest first, at most three: adding c.MC1 leaves c.MC1, a and b, and adding d then pushes b
    // off.
    EXPECT_EQ(3, list.FileCount());
    EXPECT_EQ(otherCase, list.file(1));
    EXPECT_EQ(a, list.file(2));
    EXPECT_EQ(b, list.file(3));
    list.AddFile(d);
    EXPECT_EQ(3, list.FileCount());
    EXPECT_EQ(d, list.file(1));
    EXPECT_EQ(a, list.file(3));
    // An index past the count gives error 9.
    EXPECT_EQ(9, ErrorNumberOf([&] { list.file(4); }));
    EXPECT_TRUE(list.FileExists(1));
}

TEST_F(MruListTest, LowerMaximumLowersTheCount)
{
    cMRUFileList list;
    list.SetMaxFileCount(3);
    list.AddFile(MakeFile("a"));
    list.AddFile(MakeFile("b"));
    // Lowering the maximum drops the oldest entries at once, keeping only b.
    list.SetMaxFileCount(1);
    EXPECT_EQ(1, list.FileCount());
    EXPECT_EQ(m_Dir + "/b", list.file(1));
    EXPECT_EQ(9, ErrorNumberOf([&] { list.file(2); }));
}

TEST_F(MruListTest, MenuCaptionShortensLongNames)
{
    cMRUFileList list;
    list.SetMaxFileCount(3);
    cRegistry reg = ListKey();
    reg.ValueType = REG_DWORD;
    reg.ValueKey = "MaxCount";
    reg.SetValue(int32_t(3));
    reg.ValueKey = "Count";
    reg.SetValue(int32_t(3));
    reg.ValueType = REG_SZ;
    const std::string forty(40, 'n');
    const std::string longPath = "C:\\aaaaaaaaaa\\bbbbbbbbbbbbbbbbbbbb\\cccccccccccccccccccc.mak";
    const std::string oneLongFolder = "\\" + std::string(40, 'x');
    const std::string entries[] = {forty, longPath, oneLongFolder};
    for (int i = 0; i < 3; ++i) {
        reg.ValueKey = "File" + std::to_string(i + 1);
        reg.SetValue(entries[i]);
    }
    // Load takes the stored entries as they stand. A caption is '&n)  ' and the path; the long
    // path is cut to '...\\' and its last component, the single long folder likewise, and the
    // 40-character name with no backslash stays whole.
    ASSERT_TRUE(list.Load(reg));
    EXPECT_EQ("&1)  " + forty, list.MenuCaption(1));
    EXPECT_EQ("&2)  ...\\cccccccccccccccccccc.mak", list.MenuCaption(2));
    EXPECT_EQ("&3)  ...\\" + std::string(40, 'x'), list.MenuCaption(3));
}

TEST_F(MruListTest, SaveAndLoadKeepTheNonEmptyEntries)
{
    cMRUFileList list;
    cRegistry reg = ListKey();
    // Without the key, Load succeeds, reads nothing and leaves the maximum at 0.
    EXPECT_TRUE(list.Load(reg));  // no key: nothing read
    EXPECT_EQ(0, list.GetMaxFileCount());
    list.SetMaxFileCount(4);
    list.AddFile(MakeFile("a"));
    list.AddFile(MakeFile("b"));
    ASSERT_TRUE(list.Save(reg));
    reg.ValueType = REG_SZ;
    reg.ValueKey = "File1";
    // Save wrote b as File1 and a as File2; File1 is now blanked, and Load skips the empty entry.
    reg.SetValue(std::string(""));
    cMRUFileList loaded;
    ASSERT_TRUE(loaded.Load(reg));
    EXPECT_EQ(4, loaded.GetMaxFileCount());
    EXPECT_EQ(1, loaded.FileCount());
    EXPECT_EQ(m_Dir + "/a", loaded.file(1));
    reg.ValueType = REG_DWORD;
    reg.ValueKey = "Count";
    reg.SetValue(int32_t(9));
    // A stored count of 9, above the maximum of 4, makes Load fail.
    EXPECT_FALSE(loaded.Load(reg));
}

TEST_F(RegistryTest, HostFormChoosesTheSkinScheme)
{
    struct {
        const char* skin;
        const char* scheme;
    } cases[] = {{nullptr, "NormalBlue.ini"}, {"0", "NormalBlue.ini"}, {"1", "LightBlue.ini"},
                 {"2", "NormalAqua.ini"}, {"3", "NormalSilver.ini"}, {"4", "NormalBlack.ini"},
                 {"7", "NormalBlue.ini"}, {"-1", "NormalBlue.ini"}, {"abc", "NormalBlue.ini"},
                 {"3xyz", "NormalSilver.ini"}, {"2.5", "NormalBlue.ini"}};
    // The skin value is read as a leading number: 0 to 4 pick their schemes and '3xyz' counts as
    // 3, while 7, -1, text, a fraction or no value fall back to the first scheme.
    for (const auto& c : cases) {
        cRegistry reg = Skin();
        if (c.skin)
            reg.SetValue(std::string(c.skin));
        else
            CRegSettings(cRegistry::RegistryFilePath()).RemoveKey("HKEY_CURRENT_USER");
        CFrmCom form("/opt/vorkel");
        EXPECT_EQ(c.scheme, form.SchemeFile()) << (c.skin ? c.skin : "(none)");
        EXPECT_EQ("/opt/vorkel/Office2007.cjstyles", form.SkinFile());
    }
    // The skin file is the folder joined with a fixed name, even when the folder is empty.
    EXPECT_EQ("/Office2007.cjstyles", CFrmCom("").SkinFile());
}

TEST_F(RegistryTest, LaserSleepTimerWakesOnceWhenDue)
{
    CFrmCom form("");
    int wakes = 0;
    form.ServeTimers(100000, [&] { ++wakes; });
    EXPECT_EQ(0, wakes);  // off unless enabled
    // With these arguments the wake falls due at 61000: 60999 does nothing, 61000 wakes once, and
    // the timer then turns itself off, so 200000 adds no second wake.
    form.EnableLaserSleepTimer(true, 1000);
    form.ServeTimers(60999, [&] { ++wakes; });
    EXPECT_EQ(0, wakes);
    form.ServeTimers(61000, [&] { ++wakes; });
    form.ServeTimers(200000, [&] { ++wakes; });
    EXPECT_EQ(1, wakes);
    EXPECT_FALSE(form.IsLaserSleepTimerEnabled());
}

TEST(VbValTest, LeadingNumber)
{
    struct {
        const char* text;
        double value;
    } cases[] = {{"", 0}, {"12ab", 12}, {" 3", 3}, {"-2", -2}, {"1 2", 12}, {"2.5.1", 2.5}, {"x1", 0},
                 {"1\n5", 15}, {"1.5E2x", 150}, {"2D-1", 0.2}, {"3E", 3}, {"&H1F", 31}, {"&O17", 15}, {"&HG", 0}};
    // Spaces and line breaks between digits are skipped, and reading stops at a second dot or
    // other text. D works as an exponent mark like E, and a bare E is ignored. &H and &O read hex
    // and octal, and an invalid hex digit gives 0.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.value, VbVal(c.text)) << c.text;
}

}  // namespace
