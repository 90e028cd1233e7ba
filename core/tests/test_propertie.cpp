/*
 * Tests the .var parameter files that CPropertie reads and writes, then the grid-edit and save
 * paths of CPropertieMap. Each member lives alone in Parameter/<group>/<name>.var, and the file
 * holds only the value's bytes. A load that finds the file missing, short, damaged or followed by
 * extra bytes leaves the member at its default, and logs an error for each refused file. The map
 * tests build a module's grid group with AddParam, then check how edits, the authority level and
 * collect mode decide what is loaded, shown, saved and reported.
 */
#include "platform/system/archive.h"
#include "core/authoritymgr.h"
#include "core/logmgr.h"
#include "core/module.h"
#include "core/propertie.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds an expected file image: the prefix bytes followed by the raw chars of the text, for
// example {3} + "xyz" gives four bytes.
Bytes Concat(Bytes head, const std::string& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Saves one member through a CPropertie and returns the file bytes.
template <class T>
Bytes SaveVar(const CTempDir& dir, T value)
{
    CPropertie item;
    // The property type is taken from the value through CPropValue, so one helper serves int,
    // double, bool, COLORREF and std::string; LoadSave(false) saves and must report success.
    item.SetMember(&value).SetType(GetPropType(CPropValue(value))).SetGroup("Test").SetName("m_Value");
    EXPECT_TRUE(item.LoadSave(false));
    return dir.ReadBytes("Parameter/Test/m_Value.var");
}

// Writes the given bytes as the file and then loads into a copy of defaultValue. The result equals
// the default exactly when the load refused the file, because a refused load leaves the member
// untouched.
template <class T>
T LoadVar(const CTempDir& dir, const Bytes& bytes, T defaultValue)
{
    dir.WriteBytes("Parameter/Test/m_Value.var", bytes);
    CPropertie item;
    item.SetMember(&defaultValue).SetType(GetPropType(CPropValue(defaultValue))).SetGroup("Test").SetName("m_Value");
    // The return value is ignored here; the tests judge the load by the member's value only.
    item.LoadSave(true);
    return defaultValue;
}

// Numbers are stored as fixed-width little-endian bytes (four for int and COLORREF, eight for
// double), and a bool is stored as one byte.
TEST(VarFile, GoldenBytesOfNumbersBoolAndColour)
{
    CTempDir dir;
    EXPECT_EQ(SaveVar(dir, int(-2)), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(SaveVar(dir, int(1000)), (Bytes{0xE8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(SaveVar(dir, 1.25), (Bytes{0, 0, 0, 0, 0, 0, 0xF4, 0x3F}));
    EXPECT_EQ(SaveVar(dir, true), (Bytes{0x01}));
    EXPECT_EQ(SaveVar(dir, false), (Bytes{0x00}));
    EXPECT_EQ(SaveVar(dir, COLORREF(0x00FF3F00)), (Bytes{0x00, 0x3F, 0xFF, 0x00}));
}

TEST(VarFile, GoldenBytesOfTextLengthPrefixes)
{
    CTempDir dir;
    struct Case {
        size_t length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    // Lengths up to 254 take one byte. 0xFF followed by two bytes carries 255 to 65533. 65534
    // needs 0xFF, 0xFFFF and then four bytes, because a two-byte 0xFFFE announces UTF-16 and
    // 0xFFFF announces the four-byte form.
    for (const Case& c : cases) {
        std::string text(c.length, 'a');
        EXPECT_EQ(SaveVar(dir, text), Concat(c.prefix, text)) << "length " << c.length;
        // The default "x" differs from every case's text, so a refused load cannot pass for a
        // correct one, including the empty text.
        EXPECT_EQ(LoadVar(dir, Concat(c.prefix, text), std::string("x")), text) << "length " << c.length;
    }
}

TEST(VarFile, ChineseTextIsStoredAsGbk)
{
    CTempDir dir;
    // "日志" in GBK is C8 D5 D6 BE.
    EXPECT_EQ(SaveVar(dir, std::string("日志")), (Bytes{0x04, 0xC8, 0xD5, 0xD6, 0xBE}));
    EXPECT_EQ(LoadVar(dir, Bytes{0x04, 0xC8, 0xD5, 0xD6, 0xBE}, std::string()), "日志");
}

TEST(VarFile, Utf16FormIsReadAndConverted)
{
    CTempDir dir;
    // 0xFF 0xFFFE announces UTF-16; then the length (3 characters) and the characters "A日B".
    Bytes bytes{0xFF, 0xFE, 0xFF, 0x03, 'A', 0x00, 0xE5, 0x65, 'B', 0x00};
    EXPECT_EQ(LoadVar(dir, bytes, std::string()), "A日B");
}

TEST(VarFile, NonZeroBoolByteReadsTrueAndSavesAsOne)
{
    CTempDir dir;
    // Any non-zero byte loads as true, but saving normalises it back to 0x01.
    bool value = LoadVar(dir, Bytes{0x02}, false);
    EXPECT_TRUE(value);
    EXPECT_EQ(SaveVar(dir, value), Bytes{0x01});
}

TEST(VarFile, MissingFileKeepsDefaultAndWritesNothing)
{
    CTempDir dir;
    int value = 42;
    CPropertie item;
    item.SetMember(&value).SetType(PROP_INT).SetGroup("Test").SetName("m_Missing");
    // A load without a file reports failure and must not create the file as a side effect.
    EXPECT_FALSE(item.LoadSave(true));
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(CFileMgr().IsFileExist(dir.File("Parameter/Test/m_Missing.var")));
}

TEST(VarFile, ShortOrDamagedFileKeepsDefaultAndLogsError)
{
    CTempDir dir;
    CLogCapture log;
    // An int needs exactly four bytes, so an empty file and a two-byte file are both refused.
    for (const Bytes& bytes : {Bytes{}, Bytes{0x01, 0x02}})
        EXPECT_EQ(LoadVar(dir, bytes, int(7)), 7) << bytes.size() << " bytes";
    // 0x09 announces nine chars but only two follow; 0xFF announces a two-byte length but only one
    // byte follows.
    for (const Bytes& bytes : {Bytes{}, Bytes{0x09, 'a', 'b'}, Bytes{0xFF, 0x01}})
        EXPECT_EQ(LoadVar(dir, bytes, std::string("keep")), "keep") << bytes.size() << " bytes";
    EXPECT_EQ(LoadVar(dir, Bytes{}, 2.5), 2.5);
    // Six refused loads (two int, three text and one double) give exactly one error line each.
    ASSERT_EQ(log.Lines().size(), 6u);
    EXPECT_NE(log.Lines()[0].find("[Error]参数文件损坏, 保留默认值: "), std::string::npos) << log.Lines()[0];
}

// A .var file holds the value with nothing before or after it: more bytes mean another file or a damaged one.
TEST(VarFile, BytesAfterTheValueKeepTheDefaultAndLogAnError)
{
    CTempDir dir;
    CLogCapture log;
    // Both five and eight bytes are refused for an int, even though the first four bytes would
    // read as 5.
    for (const Bytes& bytes : {Bytes{5, 0, 0, 0, 0}, Bytes{5, 0, 0, 0, 'x', 'y', 'z', 'w'}})
        EXPECT_EQ(LoadVar(dir, bytes, int(7)), 7) << bytes.size() << " bytes";
    EXPECT_EQ(LoadVar(dir, Bytes{0, 0, 0, 0, 0, 0, 0xF4, 0x3F, 0}, 2.5), 2.5);
    EXPECT_EQ(LoadVar(dir, Bytes{0x01, 0x01}, false), false);
    EXPECT_EQ(LoadVar(dir, Bytes{0x01, 'a', 'b'}, std::string("keep")), "keep");
    EXPECT_EQ(LoadVar(dir, Bytes{0x00, 0x3F, 0xFF, 0x00, 0x00}, COLORREF(0x123456)), COLORREF(0x123456));
    // Each of the six files above is refused because of its trailing bytes, and each refusal logs
    // its own line.
    ASSERT_EQ(log.Lines().size(), 6u);
    for (const std::string& line : log.Lines())
        EXPECT_NE(line.find("[Error]参数文件损坏, 保留默认值: "), std::string::npos) << line;
}

TEST(VarFile, SaveCreatesTheSectionFolderAndLeavesNoTemporaryFile)
{
    CTempDir dir;
    EXPECT_EQ(SaveVar(dir, int(5)), (Bytes{5, 0, 0, 0}));
    // Only m_Value.var may remain in the section folder after the save.
    int count = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.File("Parameter/Test"))) {
        (void)entry;
        ++count;
    }
    EXPECT_EQ(count, 1);
}

TEST(VarFile, SaveThatCannotCreateItsFolderFailsAndSaysSo)
{
    CTempDir dir;
    // A plain file named Blocked occupies the folder's path, so the save cannot create
    // Parameter/Blocked.
    dir.WriteBytes("Parameter/Blocked", {1});  // a file where the section folder should be
    CLogCapture log;
    int value = 9;
    CPropertie item;
    item.SetMember(&value).SetType(PROP_INT).SetGroup("Blocked").SetName("m_Value");
    EXPECT_FALSE(item.LoadSave(false));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("[Error]参数文件保存失败: "), std::string::npos) << log.Lines()[0];
}

// A module with one parameter of each kind, counting its change notices.
class CParamModule : public CModule {
public:
    // The last argument of AddParam is the authority level the line needs: m_Int shows from level
    // 1 and m_Text only from level 3, as the level tests show.
    CPropertyGridProperty* CreatePropertyGroup() override
    {
        auto* pGroup = new CPropertyGridProperty("测试");
        AddParam(pGroup, g_DevicePropertieMap, this, "Test", "m_Int", m_Int, "整数", "", 1);
        AddParam(pGroup, g_DevicePropertieMap, this, "Test", "m_Text", m_Text, "文字", "", 3);
        return pGroup;
    }
    // Counts each change notice, so tests can check that one edit gives one notice and a foreign
    // property gives none.
    void OnParamChanged() override { ++m_Changes; }

    int m_Int = 3;
    std::string m_Text = "abc";
    int m_Changes = 0;
};

class ParamMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_OldLevel = g_pAuthorityMgr->GetCurLevel();
        // With collect mode off, AddParam enters grid lines into the global map, which is what
        // lets OnPropertyChanged find them.
        g_DevicePropertieMap.SetCollectMode(false);
    }
    void TearDown() override
    {
        // Clears the global map so that lines made by one test never answer edits in the next; the
        // saved level is then put back.
        g_DevicePropertieMap.DeleteMapItems();
        g_pAuthorityMgr->SetCurLevel(m_OldLevel);
    }
    // The tests' saves land under this directory, as their reads of Parameter/... from it show.
    CTempDir m_Dir;
    int m_OldLevel = 0;
};

TEST_F(ParamMapTest, EditWritesTheFileAndTellsTheModule)
{
    CParamModule module;
    // Level 3 is enough for both lines, so the group holds two sub-items.
    g_pAuthorityMgr->SetCurLevel(3);
    std::unique_ptr<CPropertyGridProperty> pGroup(module.CreatePropertyGroup());
    ASSERT_EQ(pGroup->GetSubItemsCount(), 2u);
    CPropertyGridProperty* pLine = pGroup->FindByName("整数");
    pLine->SetValue(CPropValue(77));
    // Handling the change copies 77 into module.m_Int, saves only that member's file and notifies
    // the module once.
    g_DevicePropertieMap.OnPropertyChanged(pLine);
    EXPECT_EQ(module.m_Int, 77);
    EXPECT_EQ(module.m_Changes, 1);
    EXPECT_EQ(m_Dir.ReadBytes("Parameter/Test/m_Int.var"), (Bytes{77, 0, 0, 0}));
    EXPECT_FALSE(CFileMgr().IsFileExist(m_Dir.File("Parameter/Test/m_Text.var")));

    // A property that was never added to the map is ignored: no member changes and no notice is
    // sent.
    CPropertyGridProperty stranger("x", CPropValue(1), "");
    g_DevicePropertieMap.OnPropertyChanged(&stranger);
    EXPECT_EQ(module.m_Changes, 1);
}

TEST_F(ParamMapTest, LevelHidesParametersAndLeavesThemUnloaded)
{
    // These files exist before the group is built, so building it loads each visible parameter.
    m_Dir.WriteBytes("Parameter/Test/m_Text.var", Concat({3}, "xyz"));
    m_Dir.WriteBytes("Parameter/Test/m_Int.var", {9, 0, 0, 0});
    CParamModule module;
    g_pAuthorityMgr->SetCurLevel(1);
    std::unique_ptr<CPropertyGridProperty> pGroup(module.CreatePropertyGroup());
    // At level 1 only the m_Int line is made; m_Text is neither shown nor loaded and keeps "abc".
    EXPECT_EQ(pGroup->GetSubItemsCount(), 1u);
    EXPECT_EQ(module.m_Int, 9);
    EXPECT_EQ(module.m_Text, "abc");
    EXPECT_EQ(std::get<int>(pGroup->GetSubItem(0)->GetValue()), 9);
}

TEST_F(ParamMapTest, SaveAllWritesEveryCollectedItem)
{
    CParamModule module;
    g_pAuthorityMgr->SetCurLevel(3);
    CPropertieMap map;
    map.SetCollectMode(true);
    // In collect mode AddParam fills the save list and leaves the map empty. SaveAll still works
    // after the group is deleted and writes the members' current values (12 and "新"), not their
    // values at AddParam time.
    auto* pGroup = new CPropertyGridProperty("g");
    AddParam(pGroup, map, &module, "Test", "m_Int", module.m_Int, "整数", "", 3);
    AddParam(pGroup, map, &module, "Test", "m_Text", module.m_Text, "文字", "", 3);
    delete pGroup;
    EXPECT_EQ(map.GetSaveListSize(), 2u);
    EXPECT_EQ(map.GetMapSize(), 0u);
    module.m_Int = 12;
    module.m_Text = "新";
    map.SaveAll();
    EXPECT_EQ(m_Dir.ReadBytes("Parameter/Test/m_Int.var"), (Bytes{12, 0, 0, 0}));
    // "新" is stored as two GBK bytes behind a one-byte length of 2.
    EXPECT_EQ(m_Dir.ReadBytes("Parameter/Test/m_Text.var"), (Bytes{2, 0xD0, 0xC2}));
}

// A parameter file that cannot be written does not keep the others from being written; SaveAll names it, and
// names nothing once every file was written.
TEST_F(ParamMapTest, SaveAllNamesTheFileItCouldNotWrite)
{
    CParamModule module;
    g_pAuthorityMgr->SetCurLevel(3);
    CPropertieMap map;
    map.SetCollectMode(true);
    auto* pGroup = new CPropertyGridProperty("g");
    AddParam(pGroup, map, &module, "Test", "m_Int", module.m_Int, "整数", "", 3);
    AddParam(pGroup, map, &module, "Test", "m_Text", module.m_Text, "文字", "", 3);
    delete pGroup;
    module.m_Int = 12;
    module.m_Text = "新";
    // A file inside a folder named m_Int.var blocks that name, so writing m_Int fails while m_Text
    // is still written.
    m_Dir.WriteBytes("Parameter/Test/m_Int.var/keep", {1});
    // SaveAll reports the full path of the file it could not write.
    EXPECT_EQ(map.SaveAll(), m_Dir.File("Parameter/Test/m_Int.var"));
    EXPECT_EQ(m_Dir.ReadBytes("Parameter/Test/m_Text.var"), (Bytes{2, 0xD0, 0xC2}));
    std::filesystem::remove_all(m_Dir.File("Parameter/Test/m_Int.var"));
    // Once the blocking folder is removed, every file is written and SaveAll returns nullopt.
    EXPECT_EQ(map.SaveAll(), std::nullopt);
    EXPECT_EQ(m_Dir.ReadBytes("Parameter/Test/m_Int.var"), (Bytes{12, 0, 0, 0}));
}

}  // namespace
