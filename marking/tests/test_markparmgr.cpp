#include "marking/markparmgr.h"
#include "marking/tests/markingtest.h"
#include "objects/taggedfile.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

class MarkParMgrTest : public MarkingTest {
protected:
    static constexpr const char* kFile = "Parameter/MarkPar/MarkPar.par";
    static constexpr const char* kDefaultPen0 =
        "00 00 FF 00 00 00 C8 42 00 00 FA 43 14 00 00 00 46 00 00 00 64 00 00 00 "
        "50 00 00 00 1E 00 00 00 00 00 20 41 00 00 20 42 00 00 16 43";

    // The bytes of a saved pen file whose pen 0 has the speed 999.
    std::vector<uint8_t> SavedPenFile()
    {
        CMarkParMgr source;
        CMarkPar par = source.GetMarkPar(0);
        par.m_Speed = 999.0f;
        EXPECT_TRUE(source.SetMarkPar(0, par));
        return m_Dir.ReadBytes(kFile);
    }
};

TEST_F(MarkParMgrTest, FreshPensHoldTheDefaultsAndPresetColours)
{
    CMarkParMgr mgr;
    EXPECT_EQ(mgr.GetPenColor(0), 0xFF0000u);
    EXPECT_EQ(mgr.GetPenColor(1), 0x0000FFu);
    EXPECT_EQ(mgr.GetPenColor(2), 0x00FF00u);
    EXPECT_EQ(mgr.GetPenColor(20), 0xFFFFFFu);
    for (int i = 21; i < 100; ++i)
        EXPECT_EQ(mgr.GetPenColor(i), 0xF0F0F0u) << i;
    const CMarkPar par = mgr.GetMarkPar(57);
    EXPECT_EQ(par.m_Speed, 100.0f);
    EXPECT_EQ(par.m_MoveSpeed, 500.0f);
    EXPECT_EQ(std::vector<int>({par.m_Tcf, par.m_Tch, par.m_Tof, par.m_Toh, par.m_DrTime}),
              std::vector<int>({20, 70, 100, 80, 30}));
    EXPECT_EQ(par.m_LaserFre, 10.0f);
    EXPECT_EQ(par.m_LaserPower, 40.0f);
    EXPECT_EQ(par.m_MaxLaserPower, 150.0f);
    EXPECT_EQ(mgr.GetCurIdx(), 0);
}

TEST_F(MarkParMgrTest, PenFileGoldenBytes)
{
    CMarkParMgr mgr;
    ASSERT_TRUE(mgr.SaveLoadFile(true));
    const std::vector<uint8_t> bytes = m_Dir.ReadBytes(kFile);
    ASSERT_EQ(bytes.size(), 4400u);
    EXPECT_EQ(Slice(bytes, 0, 44), Hex(kDefaultPen0));
    for (int pen = 21; pen < 100; ++pen)
        EXPECT_EQ(Slice(bytes, pen * 44, 4), Hex("F0 F0 F0 00")) << pen;
}

TEST_F(MarkParMgrTest, ApplyWritesTheWholeTableAndKeepsColourAndMaxPower)
{
    CMarkParMgr mgr;
    CMarkPar par = mgr.GetMarkPar(5);
    par.m_Speed = 250.0f;
    par.m_Tof = 123;
    ASSERT_TRUE(mgr.SetMarkPar(5, par));
    const std::vector<uint8_t> bytes = m_Dir.ReadBytes(kFile);
    ASSERT_EQ(bytes.size(), 4400u);
    EXPECT_EQ(Slice(bytes, 5 * 44, 4), Hex("FF 7D 7D 00"));
    EXPECT_EQ(Slice(bytes, 5 * 44 + 4, 4), Hex("00 00 7A 43"));   // 250.0f
    EXPECT_EQ(Slice(bytes, 5 * 44 + 20, 4), Hex("7B 00 00 00"));  // m_Tof
    EXPECT_EQ(Slice(bytes, 5 * 44 + 40, 4), Hex("00 00 16 43"));  // 150.0f

    CMarkParMgr reread;
    ASSERT_TRUE(reread.SaveLoadFile(false));
    EXPECT_EQ(reread.GetMarkPar(5), par);
}

TEST_F(MarkParMgrTest, MissingFileKeepsThePens)
{
    CMarkParMgr mgr;
    EXPECT_FALSE(mgr.SaveLoadFile(false));
    EXPECT_EQ(mgr.GetMarkPar(3), CMarkParMgr().GetMarkPar(3));
    EXPECT_FALSE(m_Log.HasLine("[Error]"));
}

TEST_F(MarkParMgrTest, ShortOrDamagedFileChangesNothingAndIsLogged)
{
    const std::vector<uint8_t> good = SavedPenFile();

    const std::vector<std::vector<uint8_t>> damaged = {
        Slice(good, 0, 4399), Slice(good, 0, 44), {},
    };
    for (const std::vector<uint8_t>& bytes : damaged) {
        m_Dir.WriteBytes(kFile, bytes);
        CMarkParMgr mgr;
        EXPECT_FALSE(mgr.SaveLoadFile(false)) << bytes.size();
        EXPECT_EQ(mgr.GetMarkPar(0).m_Speed, 100.0f) << bytes.size();
    }
    EXPECT_TRUE(m_Log.HasLine("[Error]笔参数文件已损坏,未读取: " + CMarkParMgr::GetFilePath()));
}

// A pen whose record holds a value that is no number (NaN, inf) keeps the values it had; the other 99 pens
// are read.
TEST_F(MarkParMgrTest, ADamagedPenInThePenFileCostsOnlyThatPen)
{
    const std::vector<uint8_t> good = SavedPenFile();
    struct Case {
        size_t offset;  // in pen 7's record
        float value;
    } cases[] = {
        {4, std::numeric_limits<float>::infinity()},   // speed
        {8, -std::numeric_limits<float>::infinity()},  // jump speed
        {32, std::numeric_limits<float>::quiet_NaN()}, // frequency
        {36, std::numeric_limits<float>::quiet_NaN()}, // power
        {40, std::numeric_limits<float>::infinity()},  // maximum power
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[7 * 44 + c.offset], &c.value, 4);
        m_Dir.WriteBytes(kFile, bytes);
        m_Log.ClearLines();
        CMarkParMgr mgr;
        EXPECT_TRUE(mgr.SaveLoadFile(false)) << c.offset;
        EXPECT_EQ(mgr.GetMarkPar(0).m_Speed, 999.0f) << c.offset;
        EXPECT_EQ(mgr.GetMarkPar(7), CMarkParMgr().GetMarkPar(7)) << c.offset;
        EXPECT_TRUE(m_Log.HasLine("[Error]笔参数已损坏,未读取: 7")) << c.offset;
    }
}

TEST_F(MarkParMgrTest, FailedWriteIsReportedAndKeepsTheOldFile)
{
    CMarkParMgr mgr;
    ASSERT_TRUE(mgr.SaveLoadFile(true));
    // A folder in place of the file: the rename over it fails.
    std::filesystem::remove(m_Dir.File(kFile));
    std::filesystem::create_directories(m_Dir.File(std::string(kFile) + "/blocked"));
    CMarkPar par = mgr.GetMarkPar(1);
    par.m_Speed = 1.0f;
    EXPECT_FALSE(mgr.SetMarkPar(1, par));
    EXPECT_EQ(mgr.GetMarkPar(1).m_Speed, 1.0f);  // memory keeps the new values
    EXPECT_TRUE(m_Log.HasLine("[Error]文件保存失败: " + CMarkParMgr::GetFilePath()));
}

TEST_F(MarkParMgrTest, PenNumbersOutsideTheTableNeverIndexIt)
{
    CMarkParMgr mgr;
    for (int idx : {-1, 100, 1 << 30, std::numeric_limits<int>::min()}) {
        EXPECT_EQ(mgr.GetPenColor(idx), 0u) << idx;
        EXPECT_FALSE(mgr.SetCurIdx(idx)) << idx;
        EXPECT_FALSE(mgr.SetMarkPar(idx, CMarkPar())) << idx;
        EXPECT_EQ(mgr.GetMarkPar(idx), CMarkPar()) << idx;
    }
    EXPECT_EQ(mgr.GetCurIdx(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File(kFile)));
}

TEST_F(MarkParMgrTest, SetCurMarkParStoresTheCurrentPenAndSaves)
{
    CMarkParMgr mgr;
    ASSERT_TRUE(mgr.SetCurIdx(9));
    CMarkPar par = mgr.GetCurMarkPar();
    par.m_Speed = 42.0f;
    ASSERT_TRUE(mgr.SetCurMarkPar(par));
    EXPECT_EQ(mgr.GetMarkPar(9).m_Speed, 42.0f);
    EXPECT_EQ(m_Dir.ReadBytes(kFile).size(), 4400u);
}

TEST_F(MarkParMgrTest, Pen0PowerIsSetOnlyStrictlyBetween1And100)
{
    CMarkParMgr mgr;
    for (double power : {1.0, 100.0, 0.5, 150.0, std::nan("")})
        mgr.SetPen0LaserPower(power);
    EXPECT_EQ(mgr.GetPen0LaserPower(), 40.0f);
    mgr.SetPen0LaserPower(55.5);
    EXPECT_EQ(mgr.GetPen0LaserPower(), 55.5f);
}

TEST_F(MarkParMgrTest, DocumentBlockGoldenBytesAndSize)
{
    CMarkParMgr mgr;
    std::vector<TaggedValue> values;
    WriteModuleBlock(&mgr, values);
    EXPECT_EQ(values.size(), 1103u);
    const std::vector<uint8_t> bytes = WriteTaggedValues(values);
    ASSERT_EQ(bytes.size(), 4u + 14028u);
    // After the count, the module marker (8 bytes) and the id record (12 bytes): the first pen block.
    const std::vector<uint8_t> pen0 = Slice(bytes, 4 + 20, 140);
    const std::string expected =
        "00 00 00 00 11 00 00 00 "                                  // marker 17
        "02 00 00 00 00 00 00 00 00 00 00 00 00 00 59 40 "          // 100.0
        "02 00 00 00 00 00 00 00 00 00 00 00 00 40 7F 40 "          // 500.0
        "01 00 00 00 00 00 00 00 14 00 00 00 01 00 00 00 00 00 00 00 46 00 00 00 "
        "01 00 00 00 00 00 00 00 64 00 00 00 01 00 00 00 00 00 00 00 50 00 00 00 "
        "01 00 00 00 00 00 00 00 1E 00 00 00 "
        "02 00 00 00 00 00 00 00 00 00 00 00 00 00 24 40 "          // 10.0
        "02 00 00 00 00 00 00 00 00 00 00 00 00 00 44 40 "          // 40.0
        "00 00 00 00 12 00 00 00";                                  // marker 18
    EXPECT_EQ(pen0, Hex(expected));
}

TEST_F(MarkParMgrTest, DocumentRoundTripKeepsColourAndMaxPower)
{
    CMarkParMgr saved;
    for (int i = 0; i < 100; ++i) {
        CMarkPar par = saved.GetMarkPar(i);
        par.m_Speed = 10.0f + i;
        par.m_DrTime = i;
        par.m_LaserPower = 0.5f * i;
        par.m_Color = 0x123456;
        par.m_MaxLaserPower = 77.0f;
        saved.SetMarkPar(i, par);
    }
    std::vector<TaggedValue> values;
    WriteModuleBlock(&saved, values);
    CMarkParMgr loaded;
    TaggedValueBlock block(&values, 1, static_cast<int>(values.size()) - 2);
    loaded.LoadFromDocument(block);
    for (int i = 0; i < 100; ++i) {
        CMarkPar expected = saved.GetMarkPar(i);
        expected.m_Color = CMarkParMgr().GetPenColor(i);
        expected.m_MaxLaserPower = 150.0f;
        EXPECT_EQ(loaded.GetMarkPar(i), expected) << i;
    }
}

TEST_F(MarkParMgrTest, ShortPenBlocksAreSkippedAndExtraBlocksIgnored)
{
    CMarkParMgr saved;
    CMarkPar par = saved.GetMarkPar(0);
    par.m_Speed = 321.0f;
    saved.SetMarkPar(0, par);
    saved.SetMarkPar(2, par);
    std::vector<TaggedValue> values;
    saved.SaveToDocument(values);
    // Pen 1's block loses its last four values; a 101st block follows.
    values.erase(values.begin() + 11 + 6, values.begin() + 11 + 10);
    values.emplace_back(CMarkParMgr::kPenBegin);
    values.emplace_back(0, 1.0);
    values.emplace_back(CMarkParMgr::kPenEnd);

    CMarkParMgr loaded;
    CMarkPar pen1 = loaded.GetMarkPar(1);
    TaggedValueBlock block(&values, 0, static_cast<int>(values.size()) - 1);
    loaded.LoadFromDocument(block);
    EXPECT_EQ(loaded.GetMarkPar(0).m_Speed, 321.0f);
    EXPECT_EQ(loaded.GetMarkPar(1), pen1);
    EXPECT_EQ(loaded.GetMarkPar(2).m_Speed, 321.0f);
    EXPECT_TRUE(m_Log.HasLine("[Error]笔参数块不完整,已跳过: 1"));
}

// A mark file's pen value that its pen field cannot hold (a speed beyond the float range would become inf, a
// delay beyond the int range is no number at all) skips that pen's block; the other pens are read.
TEST_F(MarkParMgrTest, APenBlockValueBeyondItsFieldsRangeSkipsOnlyThatPen)
{
    struct Case {
        int value;  // index in the pen block
        double stored;
    } cases[] = {
        {0, 4e250}, {1, -4e250}, {7, 1e39}, {8, -3.5e38}, {2, 1e10}, {6, -2147483649.0},
    };
    for (const Case& c : cases) {
        CMarkParMgr saved;
        std::vector<TaggedValue> values;
        saved.SaveToDocument(values);
        for (TaggedValue& v : values)
            if (v.m_Kind == TaggedValue::KIND_DOUBLE)
                v.m_Double += 1.0;
        // Pen 3's block starts at record 3 * 11; its values follow the marker.
        values[3 * 11 + 1 + c.value] = TaggedValue(0, c.stored);
        m_Log.ClearLines();
        CMarkParMgr loaded;
        TaggedValueBlock block(&values, 0, static_cast<int>(values.size()) - 1);
        loaded.LoadFromDocument(block);
        EXPECT_EQ(loaded.GetMarkPar(3), CMarkParMgr().GetMarkPar(3)) << c.value << " " << c.stored;
        EXPECT_EQ(loaded.GetMarkPar(2).m_Speed, 101.0f) << c.value;
        EXPECT_EQ(loaded.GetMarkPar(4).m_LaserPower, 41.0f) << c.value;
        EXPECT_TRUE(m_Log.HasLine("[Error]笔参数块不完整,已跳过: 3")) << c.value << " " << c.stored;
    }
}

// A pen frequency outside 1..4000 kHz is not read, neither from MarkPar.par nor from a mark file's pen block;
// only that pen keeps its values.
TEST_F(MarkParMgrTest, PenFrequencyOutOfRangeIsNotRead)
{
    CMarkParMgr source;
    std::vector<uint8_t> bytes = source.EncodeTable();
    const float fre = -5.0f;
    std::memcpy(&bytes[3 * 44 + 32], &fre, sizeof fre);
    m_Dir.WriteBytes(kFile, bytes);
    CMarkParMgr mgr;
    EXPECT_TRUE(mgr.SaveLoadFile(false));
    EXPECT_EQ(mgr.GetMarkPar(3).m_LaserFre, 10.0f);
    EXPECT_EQ(mgr.GetMarkPar(2), source.GetMarkPar(2));
    EXPECT_TRUE(m_Log.HasLine("[Error]笔参数已损坏,未读取: 3"));

    std::vector<TaggedValue> values;
    source.SaveToDocument(values);
    values[3 * 11 + 1 + 7] = TaggedValue(0, -5.0);
    CMarkParMgr loaded;
    TaggedValueBlock block(&values, 0, static_cast<int>(values.size()) - 1);
    loaded.LoadFromDocument(block);
    EXPECT_EQ(loaded.GetMarkPar(3).m_LaserFre, 10.0f);
    EXPECT_TRUE(m_Log.HasLine("[Error]笔参数块不完整,已跳过: 3"));
}

// The table takes only pens that read back: a pen with a field outside its range (from the device pane or a
// work-parameter file) is not stored, the refusal names the field, and MarkPar.par is not written.
TEST_F(MarkParMgrTest, APenOutsideItsRangesIsNotStored)
{
    CMarkParMgr mgr;
    CMarkPar par = mgr.GetMarkPar(4);
    par.m_Speed = 20000.0f;
    EXPECT_FALSE(mgr.SetMarkPar(4, par));
    EXPECT_TRUE(m_Log.HasLine("[Error]笔参数超出范围,未保存: 加工速度(mm/s)"));
    ASSERT_TRUE(mgr.SetCurIdx(4));
    par = mgr.GetMarkPar(4);
    par.m_LaserPower = 150.0f;
    EXPECT_FALSE(mgr.SetCurMarkPar(par));
    EXPECT_TRUE(m_Log.HasLine("[Error]笔参数超出范围,未保存: 激光功率(%)"));
    EXPECT_EQ(mgr.GetMarkPar(4), CMarkParMgr().GetMarkPar(4));
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File(kFile)));
}

// A pen stored with a value outside its field's range (speeds 1..15000 mm/s, delays 0..65535 µs, power
// 0..100 %) is read as a damaged pen, from MarkPar.par and from a mark file's pen block alike: it keeps the values
// it had, the other pens are read.
TEST_F(MarkParMgrTest, PenValuesOutsideTheirRangesAreNotRead)
{
    const std::vector<uint8_t> good = SavedPenFile();
    struct Case {
        size_t offset;     // in pen 7's record
        double value;      // stored as a float, or as an int for the delays (offsets 12 to 28)
        int blockValue;    // its index in a mark file's pen block
    } cases[] = {
        {8, -500, 1},    {36, 1e30, 8},   {36, 100.5, 8}, {36, -0.5, 8}, {4, 0, 0},
        {4, 15001, 0},   {8, 0, 1},       {12, -1, 2},    {28, 65536, 6}, {20, -100, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.value));
        std::vector<uint8_t> bytes = good;
        const bool bInt = c.offset >= 12 && c.offset <= 28;
        const float f = static_cast<float>(c.value);
        const int32_t i = bInt ? static_cast<int32_t>(c.value) : 0;
        std::memcpy(&bytes[7 * 44 + c.offset], bInt ? static_cast<const void*>(&i) : &f, 4);
        m_Dir.WriteBytes(kFile, bytes);
        m_Log.ClearLines();
        CMarkParMgr mgr;
        EXPECT_TRUE(mgr.SaveLoadFile(false));
        EXPECT_EQ(mgr.GetMarkPar(0).m_Speed, 999.0f);
        EXPECT_EQ(mgr.GetMarkPar(7), CMarkParMgr().GetMarkPar(7));
        EXPECT_TRUE(m_Log.HasLine("[Error]笔参数已损坏,未读取: 7"));

        CMarkParMgr saved;
        std::vector<TaggedValue> values;
        saved.SaveToDocument(values);
        values[7 * 11 + 1 + c.blockValue] = bInt ? TaggedValue(0, i) : TaggedValue(0, c.value);
        CMarkParMgr loaded;
        TaggedValueBlock block(&values, 0, static_cast<int>(values.size()) - 1);
        loaded.LoadFromDocument(block);
        EXPECT_EQ(loaded.GetMarkPar(7), CMarkParMgr().GetMarkPar(7));
        EXPECT_TRUE(m_Log.HasLine("[Error]笔参数块不完整,已跳过: 7"));
    }
}

TEST_F(MarkParMgrTest, DocumentLoadTellsThePaneAndNotTheFile)
{
    CMarkParMgr mgr;
    int calls = 0;
    mgr.SetPensChangedFunc([&] { ++calls; });
    std::vector<TaggedValue> values;
    mgr.SaveToDocument(values);
    TaggedValueBlock block(&values, 0, static_cast<int>(values.size()) - 1);
    mgr.LoadFromDocument(block);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File(kFile)));
}

}  // namespace
