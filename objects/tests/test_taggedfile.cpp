/*
 * These tests cover the tagged-value file format and the mark and object file commands built on
 * it. A file is a record count followed by records, and each record holds a kind, a tag and,
 * depending on the kind, a value. Hex helpers assemble the expected bytes, so a saved file can be
 * compared byte for byte and hand-made files can be opened. The stand-alone tests cover the record
 * stream, the splitting of records into blocks between an open and a close tag, the routing of
 * module blocks, and the object factory. The fixture tests drive open and save through paths
 * queued on m_Ui, where each dialog takes one path and an empty path cancels. They then check the
 * drawing, the current path, the messages and the log.
 */
#include "platform/system/archive.h"
#include "objects/objcircle.h"
#include "objects/objcomposite.h"
#include "objects/objpline.h"
#include "objects/objpoint.h"
#include "objects/tests/drawingtest.h"
#include "objects/tests/objectsservicesscope.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

// ---- Hex pieces of the stored records (little-endian kind, tag, value).
std::string Marker(const std::string& tag) { return "00000000 " + tag + "000000 "; }

// This builds 200 empty template blocks, 400 marker records in all, which stand ahead of the
// template that holds the objects.
const std::string kEmptyTemplates = [] {
    std::string s;
    for (int i = 0; i < 200; ++i)
        s += Marker("04") + Marker("05");
    return s;
}();

// Polyline, pen 0: nodes (0, 0) and (1, 0), cut offsets 0.5 and 0.
const std::string kPlineRecord =
    "00000000 06000000  01000000 08000000 01000000  01000000 09000000 00000000  04000000 40000000 00"
    "  00000000 0A000000  02000000 0C000000 0000000000000000  02000000 0D000000 0000000000000000"
    "  04000000 0E000000 01  00000000 0B000000"
    "  00000000 0A000000  02000000 0C000000 000000000000F03F  02000000 0D000000 0000000000000000"
    "  04000000 0E000000 01  00000000 0B000000"
    "  02000000 3E000000 000000000000E03F  02000000 3F000000 0000000000000000"
    "  00000000 07000000 ";

// Point object at (0, 0): its position only, no point records.
const std::string kPointRecord =
    "00000000 06000000  01000000 08000000 02000000  01000000 09000000 00000000  04000000 40000000 00"
    "  02000000 0C000000 0000000000000000  02000000 0D000000 0000000000000000  00000000 07000000 ";

// Circle: outline (2, 0) node, (0, 2), (2, 0); radius 2, diameter 4, edge count 4.
const std::string kCircleRecord =
    "00000000 06000000  01000000 08000000 03000000  01000000 09000000 00000000  04000000 40000000 00"
    "  00000000 0A000000  02000000 0C000000 0000000000000040  02000000 0D000000 0000000000000000"
    "  04000000 0E000000 01  00000000 0B000000"
    "  00000000 0A000000  02000000 0C000000 0000000000000000  02000000 0D000000 0000000000000040"
    "  04000000 0E000000 00  00000000 0B000000"
    "  00000000 0A000000  02000000 0C000000 0000000000000040  02000000 0D000000 0000000000000000"
    "  04000000 0E000000 00  00000000 0B000000"
    "  02000000 18000000 0000000000000040  02000000 19000000 0000000000001040  01000000 1A000000 04000000"
    "  00000000 07000000 ";

// Composite with pen 1 and the rectangle flag, holding one point object.
const std::string kCompositeRecord =
    "00000000 06000000  01000000 08000000 04000000  01000000 09000000 01000000  04000000 40000000 01  " +
    kPointRecord + "00000000 07000000 ";

// A mark file: the template block with the objects in the default template. `count` is the record count.
Bytes MarkFile(const std::string& count, const std::string& objects)
{
    // The record count is 405 before any objects: 1 module open, 1 id record, 400 empty-template
    // markers, 2 for the object template, and 1 module close. Callers pass that total plus their
    // objects' records as little-endian hex.
    return Hex(count + Marker("01") + "01000000 03000000 14000000 " + kEmptyTemplates + Marker("04") + objects +
               Marker("05") + Marker("02"));
}

// Record count of the four-object drawing: 405 + 17 + 7 + 23 + 12 = 464 (0x1D0).
Bytes FourObjectFile()
{
    return MarkFile("D0010000 ", kPlineRecord + kPointRecord + kCircleRecord + kCompositeRecord);
}

class CTaggedFileTest : public CDrawingTest {
protected:
    // Saved saves to the temp directory and returns the bytes. A failed save is reported, but the
    // test still compares whatever was read back.
    Bytes Saved(const std::string& name)
    {
        EXPECT_TRUE(CTaggedFile().SaveTemplateFile(m_Dir.File(name)));
        return m_Dir.ReadBytes(name);
    }
    void OpenMark(const std::string& name)
    {
        m_Ui.QueueFilePath(m_Dir.File(name));
        CTaggedFile().OpenMarkFile();
    }
};

// A module that keeps the blocks it was given.
class CBlockSink : public CModule {
public:
    CBlockSink(int id, std::vector<std::string>* pLog, std::string name) : m_Id(id), m_pLog(pLog), m_Name(name) {}
    int GetModuleId() override { return m_Id; }
    // This logs the module name together with the integer in the block's second record. Split
    // blocks exclude their open and close tags, so in the load test this is the record that
    // follows the module id.
    void LoadFromDocument(TaggedValueBlock& block) override
    {
        m_pLog->push_back(m_Name + ":" + std::to_string(block.GetValue(block.GetBeginIdx() + 1).m_Int));
    }

private:
    int m_Id;
    std::vector<std::string>* m_pLog;
    std::string m_Name;
};

}  // namespace

TEST(TaggedValueStream, RecordsOfEveryKindHaveTheirStoredBytes)
{
    std::vector<TaggedValue> values = {TaggedValue(1), TaggedValue(3, 20), TaggedValue(12, 1.5),
                                       TaggedValue(14, true)};
    TaggedValue text;
    text.m_Kind = TaggedValue::KIND_TEXT;
    text.m_Tag = 99;
    text.m_Text = "AB";
    values.push_back(text);
    TaggedValue odd;
    odd.m_Kind = 9;
    odd.m_Tag = 5;
    values.push_back(odd);

    CTempDir dir;
    ASSERT_TRUE(CTaggedFile().WriteFile(dir.File("v.mak"), values));
    // The unknown kind 9 is written as kind and tag only, with no value bytes.
    EXPECT_EQ(dir.ReadBytes("v.mak"), Hex("06000000  00000000 01000000  01000000 03000000 14000000"
                                          "  02000000 0C000000 000000000000F83F  04000000 0E000000 01"
                                          "  03000000 63000000 02 4142  09000000 05000000"));

    std::vector<TaggedValue> read = {TaggedValue(77)};
    // ReadFile appends to the list rather than replacing its contents, so this list ends with 1
    // old value and 6 read ones.
    ASSERT_TRUE(CTaggedFile().ReadFile(dir.File("v.mak"), read));
    ASSERT_EQ(read.size(), 7u);
    EXPECT_EQ(read[0].m_Tag, 77);  // appended behind what the list held
    EXPECT_EQ(read[2].m_Int, 20);
    EXPECT_EQ(read[3].m_Double, 1.5);
    EXPECT_TRUE(read[4].m_bFlag);
    EXPECT_EQ(read[5].m_Text, "AB");
    EXPECT_EQ(read[6].m_Kind, 9);
    EXPECT_EQ(read[6].m_Tag, 5);
}

TEST(TaggedValueStream, FilesLargerThanOneWritePartHoldTheWholeList)
{
    // About 3 MB: the file is written in several parts, a text record among them.
    std::vector<TaggedValue> values;
    // Each double record takes 16 bytes, so 200000 of them make about 3.2 MB.
    for (int i = 0; i < 200000; ++i) {
        values.emplace_back(TAG_PT_X, i * 0.5);
        if (i == 123456) {
            TaggedValue text;
            text.m_Kind = TaggedValue::KIND_TEXT;
            text.m_Tag = 99;
            text.m_Text = "中文";
            values.push_back(text);
        }
    }
    CTempDir dir;
    ASSERT_TRUE(CTaggedFile().WriteFile(dir.File("big.mak"), values));
    EXPECT_EQ(dir.ReadBytes("big.mak"), WriteTaggedValues(values));
    std::vector<TaggedValue> read;
    ASSERT_TRUE(CTaggedFile().ReadFile(dir.File("big.mak"), read));
    ASSERT_EQ(read.size(), values.size());
    // The text was pushed right after value 123456, so its index is 123457, and the list holds
    // 200001 records.
    EXPECT_EQ(read[123457].m_Text, "中文");
    EXPECT_EQ(read.back().m_Double, 199999 * 0.5);
}

TEST(TaggedFileRecordList, RoomIsTakenOnceAndTheRecordsStay)
{
    std::vector<TaggedValue> values{TaggedValue(TAG_PT_X, 1.5)};
    ReserveRecordList(values, 1000000);
    EXPECT_GE(values.capacity(), 1000000u);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].m_Double, 1.5);
    const TaggedValue* pRoom = values.data();
    // A later, smaller request must not reallocate the list, which the unchanged data pointer
    // shows.
    ReserveRecordList(values, 10);
    EXPECT_EQ(values.data(), pRoom);
    EXPECT_GE(values.capacity(), 1000000u);
}

TEST(TaggedValueStream, ValuesOfAnotherKindReadAsZero)
{
    const TaggedValue number(12, 2.5);
    const TaggedValue count(12, 7);
    const TaggedValue flag(12, true);
    // Each getter returns zero or false unless the record was built with that kind of value. The
    // int and flag constructors make distinct kinds even though they share tag 12.
    EXPECT_EQ(number.GetInt(), 0);
    EXPECT_FALSE(number.GetFlag());
    EXPECT_EQ(count.GetDouble(), 0.0);
    EXPECT_EQ(flag.GetInt(), 0);
    EXPECT_EQ(number.GetDouble(), 2.5);
    EXPECT_EQ(count.GetInt(), 7);
    EXPECT_TRUE(flag.GetFlag());
    EXPECT_EQ(count.m_Text, "");
}

TEST(TaggedValueStream, EmptyListIsFourZeroBytes)
{
    CTempDir dir;
    ASSERT_TRUE(CTaggedFile().WriteFile(dir.File("e.mak"), {}));
    EXPECT_EQ(dir.ReadBytes("e.mak"), Hex("00000000"));
    std::vector<TaggedValue> read;
    EXPECT_TRUE(CTaggedFile().ReadFile(dir.File("e.mak"), read));
    EXPECT_TRUE(read.empty());
}

TEST(TaggedValueStream, TextOf255CharactersTakesTheThreeBytePrefix)
{
    TaggedValue text;
    text.m_Kind = TaggedValue::KIND_TEXT;
    text.m_Tag = 1;
    text.m_Text = std::string(255, 'x');
    Bytes bytes;
    text.Write(bytes);
    // The expected bytes hold the FF prefix byte, the length in two bytes, and then the 255
    // characters with no terminator.
    Bytes expected = Hex("03000000 01000000 FF FF00");
    expected.insert(expected.end(), 255, 'x');
    EXPECT_EQ(bytes, expected);
}

TEST(TaggedValueStream, SixteenBitTextIsReadAsText)
{
    CArchive ar(Hex("03000000 01000000 FF FEFF 02 4100 4200"));
    TaggedValue v;
    v.Read(ar);
    EXPECT_TRUE(ar.IsOk());
    // The stored characters take two bytes each and come back as the narrow text "AB".
    EXPECT_EQ(v.m_Text, "AB");
}

TEST(TaggedValueStream, ShortOrDamagedFilesFailAndKeepTheList)
{
    struct Case {
        const char* name;
        const char* hex;
    };
    const Case cases[] = {
        {"count beyond the file", "FFFFFFFF 00000000 01000000"},
        {"cut inside a record", "02000000 00000000 01000000 01000000 03000000 14"},
        {"cut inside a double", "01000000 02000000 0C000000 00000000"},
        {"text longer than the file", "01000000 03000000 01000000 FF FFFF FFFFFF7F 41"},
        {"cut count", "0100"},
    };
    // Each case reads into a list holding one record. That list must still hold exactly that
    // record after the failure, and an error line must be logged.
    for (const Case& c : cases) {
        CTempDir dir;
        CLogCapture log;
        dir.WriteBytes("bad.mak", Hex(c.hex));
        std::vector<TaggedValue> values = {TaggedValue(42)};
        EXPECT_FALSE(CTaggedFile().ReadFile(dir.File("bad.mak"), values)) << c.name;
        ASSERT_EQ(values.size(), 1u) << c.name;
        EXPECT_FALSE(log.Lines().empty()) << c.name;
    }
}

TEST(TaggedValueStream, MissingFileLogsReadFailure)
{
    CTempDir dir;
    CLogCapture log;
    std::vector<TaggedValue> values;
    EXPECT_FALSE(CTaggedFile().ReadFile(dir.File("none.mak"), values));
    // The expected log line includes the file's full path.
    EXPECT_TRUE(log.HasLine("[Error]文件读取失败: " + dir.File("none.mak")));
}

TEST(TaggedFileSplit, OutermostBlocksBetweenTheTags)
{
    // Tags only; kinds do not matter to the split.
    struct Case {
        std::vector<int> tags;
        std::vector<std::pair<int, int>> blocks;
    };
    // Trace of the stray-close case: the close at index 0 drops the depth to -1, the open at 1
    // only brings it back to 0, and the open at 2 starts the block at 3, which the close at 4
    // ends. That gives the block (3, 3).
    const Case cases[] = {
        {{4, 5}, {{1, 0}}},                               // empty block
        {{4, 6, 4, 9, 5, 7, 5, 4, 5}, {{1, 5}, {8, 7}}},  // inner pair counted, stays inside
        {{9, 4, 12, 5, 9}, {{2, 2}}},
        {{5, 4, 4, 12, 5}, {{3, 3}}},                     // stray close: depth below zero
        {{4, 12}, {}},                                    // never closed
    };
    for (const Case& c : cases) {
        std::vector<TaggedValue> values;
        for (int tag : c.tags)
            values.emplace_back(tag);
        std::vector<TaggedValueBlock> out;
        CTaggedFile().SplitBlock(TaggedValueBlock(&values, 0, static_cast<int>(values.size()) - 1), out, 4, 5);
        ASSERT_EQ(out.size(), c.blocks.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].GetBeginIdx(), c.blocks[i].first);
            EXPECT_EQ(out[i].GetEndIdx(), c.blocks[i].second);
        }
    }
}

// The loader steps over nested blocks through the block-end index; it must find what the plain count finds,
// damaged tag orders included.
TEST(TaggedFileSplit, IndexedSplitFindsWhatThePlainCountFinds)
{
    const std::vector<std::vector<int>> cases = {
        {4, 5},
        {4, 6, 4, 9, 5, 7, 5, 4, 5},
        {9, 4, 12, 5, 9},
        {5, 4, 4, 12, 5},
        {4, 12},
        {6, 6, 7, 6, 6, 7, 7, 7, 6, 7},
        {6, 7, 7, 6, 6, 7, 6, 7},
        {6, 10, 11, 6, 10, 7, 11, 7, 6},
        {1, 3, 4, 6, 10, 11, 7, 5, 2, 1, 2, 2, 1},
        {7, 6, 6, 7, 7, 6, 7},
    };
    for (const std::vector<int>& tags : cases) {
        std::vector<TaggedValue> values;
        for (int tag : tags)
            values.emplace_back(tag);
        // IndexBlockEnds is computed once per tag list and lets the indexed split jump over nested
        // blocks. Every start offset and four open tags are tried, each with begin + 1 as its
        // close tag, so damaged orders are also met partway through.
        const std::vector<int> ends = IndexBlockEnds(values);
        const int last = static_cast<int>(values.size()) - 1;
        for (int from = 0; from <= last; ++from) {
            for (int begin : {1, 4, 6, 10}) {
                std::vector<TaggedValueBlock> plain;
                std::vector<TaggedValueBlock> indexed;
                CTaggedFile().SplitBlock(TaggedValueBlock(&values, from, last), plain, begin, begin + 1);
                CTaggedFile().SplitBlock(TaggedValueBlock(&values, from, last, &ends), indexed, begin, begin + 1);
                ASSERT_EQ(indexed.size(), plain.size()) << testing::PrintToString(tags) << " from " << from;
                for (size_t i = 0; i < plain.size(); ++i) {
                    EXPECT_EQ(indexed[i].GetBeginIdx(), plain[i].GetBeginIdx());
                    EXPECT_EQ(indexed[i].GetEndIdx(), plain[i].GetEndIdx());
                    // Blocks made from the indexed split keep the index, so the loader can split
                    // them again without recounting.
                    EXPECT_TRUE(indexed[i].HasBlockEnds());
                }
            }
        }
    }
}

TEST(TaggedFileSplit, FindTagGivesTheFirstRecordOrAbsent)
{
    std::vector<TaggedValue> values = {TaggedValue(3, 7), TaggedValue(12, 1.0), TaggedValue(12, 2.0)};
    TaggedValueBlock block(&values, 0, 2);
    // Only the first of the two tag-12 records is returned.
    EXPECT_EQ(CTaggedFile().FindTag(block, 12).m_Double, 1.0);
    EXPECT_EQ(CTaggedFile().FindTag(block, 13).m_Kind, TaggedValue::KIND_MARKER);
    // Both a missing tag and an empty block, whose end comes before its begin, return a
    // marker-kind record rather than failing.
    EXPECT_EQ(CTaggedFile().FindTag(TaggedValueBlock(&values, 1, 0), 3).m_Kind, TaggedValue::KIND_MARKER);
}

TEST(TaggedFileLoad, BlocksGoToTheDrawingManagerFirstAndUnknownIdsAreIgnored)
{
    std::vector<std::string> log;
    {
        CModuleMgr draw;
        CModuleMgr device;
        draw.AddModule(new CBlockSink(20, &log, "draw20"));
        device.AddModule(new CBlockSink(20, &log, "device20"));
        device.AddModule(new CBlockSink(43, &log, "device43"));
        std::vector<TaggedValue> values = {
            TaggedValue(1), TaggedValue(3, 43), TaggedValue(58, 1), TaggedValue(2),   // device only
            TaggedValue(1), TaggedValue(3, 99), TaggedValue(58, 2), TaggedValue(2),   // nobody
            TaggedValue(1), TaggedValue(58, 3), TaggedValue(2),                       // no id
            TaggedValue(1), TaggedValue(3, 20), TaggedValue(58, 4), TaggedValue(2),   // both: drawing wins
        };
        // Each block goes to the drawing manager if one of its modules has the block's id, and
        // otherwise to the device manager. Blocks with an unknown id or no id at all reach
        // neither.
        CTaggedFile().LoadValues(values, draw, device);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"device43:1", "draw20:4"}));
}

TEST(TaggedFileFactory, TypeCodes)
{
    struct Case {
        int type;
        int made;  // type code of the object made, -1 for none
    };
    // Codes 1 to 4 make their own type, while 5, 7 and 8 make a composite (4). The codes 0, 6, 9
    // and -1 make nothing.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {7, 4}, {8, 4}, {0, -1}, {6, -1}, {9, -1}, {-1, -1}};
    for (const Case& c : cases) {
        CObjBase* pObj = CreateObjByType(c.type);
        EXPECT_EQ(pObj ? pObj->GetType() : -1, c.made) << c.type;
        // The caller owns the object that CreateObjByType returns.
        delete pObj;
    }
}

TEST_F(CTaggedFileTest, EmptyDrawingIsTheTemplateBlockOf405Records)
{
    Bytes bytes = Saved("empty.mak");
    // The 3248 bytes are 4 for the count, 404 markers of 8 bytes, and the 12-byte id record.
    EXPECT_EQ(bytes.size(), 3248u);
    EXPECT_EQ(bytes, MarkFile("95010000 ", ""));
}

TEST_F(CTaggedFileTest, EveryObjectKindRoundTripsByteForByte)
{
    m_Dir.WriteBytes("four.mak", FourObjectFile());
    OpenMark("four.mak");

    const auto& objs = Drawing().GetObjVec();
    ASSERT_EQ(objs.size(), 4u);
    EXPECT_EQ(objs[0]->GetType(), 1);
    EXPECT_EQ(objs[0]->GetPtCnt(), 2);
    EXPECT_EQ(objs[0]->GetCutOffset_x(), 0.5);
    EXPECT_EQ(objs[1]->GetType(), 2);
    EXPECT_EQ(objs[2]->GetType(), 3);
    EXPECT_EQ(objs[2]->GetPtCnt(), 3);
    EXPECT_EQ(objs[3]->GetType(), 4);
    EXPECT_EQ(objs[3]->GetPenIdx(), 1);
    EXPECT_TRUE(objs[3]->IsRectObj());

    // Opening and saving must give back the very bytes that were opened.
    EXPECT_EQ(Saved("again.mak"), FourObjectFile());
}

TEST_F(CTaggedFileTest, DrawingsOfManyWritePartsSaveTheBytesOfTheWholeRecordList)
{
    // More records than one write part holds, in a template slot and in the drawing.
    auto addRects = [](CObjList& list, int cnt) {
        for (int i = 0; i < cnt; ++i) {
            auto* pRect = new CObjPline;
            pRect->CreatRectBySize(i * 3.0, 1.5, 2, 1);
            list.AddNewObj(pRect);
        }
    };
    // Rectangles go both into template slot 3 and into the drawing, so both parts of the module
    // block span many write parts.
    addRects(g_pTemplateMgr->GetTemplates()[3].m_ObjList, 1000);
    addRects(Drawing(), 2500);
    std::vector<TaggedValue> values;
    // The record list built by WriteModuleBlock is what the save has to reproduce exactly.
    WriteModuleBlock(g_pTemplateMgr, values);
    ASSERT_GT(values.size(), 100000u);
    EXPECT_EQ(Saved("many.mak"), WriteTaggedValues(values));
}

TEST_F(CTaggedFileTest, SavedObjectsHaveTheirStoredBytes)
{
    auto* pPline = new CObjPline;
    pPline->CreatLine(0, 0, 1, 0);
    pPline->SetCutOffset(0.5, 0);
    GetObjContainer().AddNewObj(pPline);
    auto* pPoint = new CObjPoint;
    pPoint->SetPt(0, 0);
    GetObjContainer().AddNewObj(pPoint);
    // The count 0x1AD is 429, that is 405 + 17 for the polyline + 7 for the point.
    EXPECT_EQ(Saved("two.mak"), MarkFile("AD010000 ", kPlineRecord + kPointRecord));
}

TEST_F(CTaggedFileTest, TextObjectsComeBackAsCompositesOfTheirOutlines)
{
    // A text (5), a string (7) and a character (8), each holding one polyline, then a polyline.
    std::string objects;
    for (const char* type : {"05", "07", "08"})
        objects += "00000000 06000000  01000000 08000000 " + std::string(type) +
                   "000000  01000000 09000000 00000000  04000000 40000000 00  " + kPlineRecord +
                   "00000000 07000000 ";
    objects += kPlineRecord;
    // 405 + 3 * (5 + 17) + 17 = 488 (0x1E8)
    m_Dir.WriteBytes("text.mak", MarkFile("E8010000 ", objects));
    OpenMark("text.mak");

    const auto& objs = Drawing().GetObjVec();
    ASSERT_EQ(objs.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(objs[i]->GetType(), 4);
        auto* pComposite = dynamic_cast<CObjComposite*>(objs[i].GetPtr());
        ASSERT_NE(pComposite, nullptr);
        std::vector<std::vector<Dbxy>> data;
        // Each of the three composites holds one outline of two points, the polyline it was stored
        // with.
        pComposite->CollectPtData(data);
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].size(), 2u);
    }
    EXPECT_EQ(objs[3]->GetType(), 1);
}

TEST_F(CTaggedFileTest, UnknownTypeCodesAreSkippedWithWhatTheyHold)
{
    // Type codes 6 and 0, each holding a polyline, then a point object.
    std::string objects;
    for (const char* type : {"06", "00"})
        objects += "00000000 06000000  01000000 08000000 " + std::string(type) + "000000  " + kPlineRecord +
                   "00000000 07000000 ";
    objects += kPointRecord;
    // 405 + 2 * (2 + 17 + 1) + 7 = 452 (0x1C4)
    m_Dir.WriteBytes("odd.mak", MarkFile("C4010000 ", objects));
    OpenMark("odd.mak");
    // Of the records under the two unknown type codes, nothing loads, not even the polylines
    // inside them. Only the point after them remains.
    ASSERT_EQ(Drawing().GetCount(), 1);
    EXPECT_EQ(Drawing().GetObjVec()[0]->GetType(), 2);
}

TEST_F(CTaggedFileTest, OpenReplacesTheDrawingAndMakesTheFileCurrent)
{
    GetObjContainer().AddNewObj(new CObjPline);
    m_Dir.WriteBytes("four.mak", FourObjectFile());
    OpenMark("four.mak");
    // The polyline added before the open is gone, so opening replaces the drawing rather than
    // adding to it.
    EXPECT_EQ(Drawing().GetCount(), 4);
    EXPECT_EQ(g_CurMarkFilePath, m_Dir.File("four.mak"));
    EXPECT_EQ(m_Ui.m_Title, m_Dir.File("four.mak"));
}

TEST_F(CTaggedFileTest, FailedOpenKeepsTheCurrentPathAndTheDrawing)
{
    g_CurMarkFilePath = "/keep/current.mak";
    GetObjContainer().AddNewObj(new CObjPline);
    Bytes cut = FourObjectFile();
    // The file is cut 3 bytes short, so the last record is incomplete and the read fails.
    cut.resize(cut.size() - 3);
    m_Dir.WriteBytes("cut.mak", cut);
    for (const char* name : {"missing.mak", "cut.mak"}) {
        m_Ui.QueueFilePath(m_Dir.File(name));
        EXPECT_FALSE(CTaggedFile().OpenMarkFile()) << name;
        EXPECT_EQ(g_CurMarkFilePath, "/keep/current.mak") << name;
        EXPECT_EQ(Drawing().GetCount(), 1) << name;
    }
    EXPECT_TRUE(m_Log.HasLine("[Error]文件读取失败: " + m_Dir.File("missing.mak")));
}

namespace {

// A mark file whose default template holds one chain of `depth` nested object records: composites down to a
// point object.
Bytes NestedFile(int depth)
{
    // This builds the records directly from tags. Each level adds an open tag and a type record,
    // and all the close tags follow together at the end. The innermost level is a point (2) and
    // every outer level is a composite (4).
    std::vector<TaggedValue> values{TaggedValue(TAG_MODULE_BEGIN), TaggedValue(TAG_MODULE_ID, 20)};
    for (int i = 0; i < 200; ++i)
        values.insert(values.end(), {TaggedValue(TAG_TEMPLATE_BEGIN), TaggedValue(TAG_TEMPLATE_END)});
    values.emplace_back(TAG_TEMPLATE_BEGIN);
    for (int level = 1; level <= depth; ++level) {
        values.emplace_back(TAG_OBJ_BEGIN);
        values.emplace_back(TAG_OBJ_TYPE, level == depth ? 2 : 4);
    }
    for (int level = 1; level <= depth; ++level)
        values.emplace_back(TAG_OBJ_END);
    values.insert(values.end(), {TaggedValue(TAG_TEMPLATE_END), TaggedValue(TAG_MODULE_END)});
    return WriteTaggedValues(values);
}

}  // namespace

TEST_F(CTaggedFileTest, ObjectsNestedUpTo64LevelsLoad)
{
    m_Dir.WriteBytes("deep.mak", NestedFile(kMaxObjNesting));
    OpenMark("deep.mak");
    ASSERT_EQ(Drawing().GetCount(), 1);
    const CObjBase* pObj = Drawing().GetObjVec()[0].GetPtr();
    // The loop walks down kMaxObjNesting - 1 composites, each holding exactly one object, and ends
    // on the point.
    for (int level = 1; level < kMaxObjNesting; ++level) {
        ASSERT_EQ(pObj->GetType(), CObjBase::OBJ_COMPOSITE) << level;
        const auto* pComposite = static_cast<const CObjComposite*>(pObj);
        ASSERT_EQ(pComposite->GetObjList().GetCount(), 1) << level;
        pObj = pComposite->GetObjList().GetObjVec()[0].GetPtr();
    }
    EXPECT_EQ(pObj->GetType(), CObjBase::OBJ_POINT);
}

TEST_F(CTaggedFileTest, ObjectsNestedDeeperThan64LevelsAreRefusedAndTheDrawingStays)
{
    // Both depths are refused, one level over the limit and a very deep chain alike. Each round
    // starts from a single polyline, so a partial load would show up as a changed count or type.
    for (int depth : {kMaxObjNesting + 1, 100000}) {
        g_CurMarkFilePath = "/keep/current.mak";
        GetObjContainer().DelAllObj();
        GetObjContainer().AddNewObj(new CObjPline);
        const std::string name = "deep" + std::to_string(depth) + ".mak";
        m_Dir.WriteBytes(name, NestedFile(depth));
        m_Ui.QueueFilePath(m_Dir.File(name));
        EXPECT_FALSE(CTaggedFile().OpenMarkFile()) << depth;
        EXPECT_EQ(Drawing().GetCount(), 1) << depth;
        EXPECT_EQ(Drawing().GetObjVec()[0]->GetType(), CObjBase::OBJ_PLINE) << depth;
        EXPECT_EQ(g_CurMarkFilePath, "/keep/current.mak") << depth;
        EXPECT_TRUE(m_Log.HasLine("[Error]文件读取失败: 对象嵌套超过64层 " + m_Dir.File(name))) << depth;
    }
}

TEST_F(CTaggedFileTest, CancelledOpenChangesNothing)
{
    m_Ui.QueueFilePath("");
    EXPECT_FALSE(CTaggedFile().OpenMarkFile());
    // After a cancelled open the current path stays empty, as it was in the fresh fixture.
    EXPECT_TRUE(g_CurMarkFilePath.empty());
}

TEST_F(CTaggedFileTest, TooManyTemplateBlocksAndStrayCloseTagsLoadSafely)
{
    // 250 template blocks, the last with a point object: it goes to the default template.
    std::string blocks;
    for (int i = 0; i < 249; ++i)
        blocks += Marker("04") + Marker("05");
    std::string big = "01000000 00000000 01000000  01000000 03000000 14000000 " + blocks + Marker("04") +
                      kPointRecord + Marker("05") + Marker("02");
    Bytes bytes = Hex(big);
    // The count is 3 module records (open, id, close) + 500 markers for 250 template blocks + 7
    // for the point. Only the low two bytes of the leading count are overwritten.
    uint32_t count = 3 + 500 + 7;
    bytes[0] = count & 0xFF;
    bytes[1] = (count >> 8) & 0xFF;
    m_Dir.WriteBytes("big.mak", bytes);
    OpenMark("big.mak");
    EXPECT_EQ(Drawing().GetCount(), 1);
    // The 50 extra blocks do not add templates, and there are still 200.
    EXPECT_EQ(g_pTemplateMgr->GetTemplates().size(), 200u);

    // A close tag before any open tag: no template block is found and the drawing ends empty.
    m_Dir.WriteBytes("stray.mak", Hex("04000000 " + Marker("01") + "01000000 03000000 14000000 " + Marker("05") +
                                      Marker("02")));
    OpenMark("stray.mak");
    EXPECT_EQ(Drawing().GetCount(), 0);
    // Even though no objects loaded, the open counts as a success and the file becomes current.
    EXPECT_EQ(g_CurMarkFilePath, m_Dir.File("stray.mak"));
}

TEST_F(CTaggedFileTest, SaveAsWritesAndMakesCurrentThenSaveReportsSuccess)
{
    GetObjContainer().AddNewObj(new CObjPoint);
    m_Ui.QueueFilePath(m_Dir.File("out.mak"));
    CTaggedFile().SaveMarkFile();  // no current path: asks for one
    EXPECT_EQ(g_CurMarkFilePath, m_Dir.File("out.mak"));
    EXPECT_TRUE(m_Ui.Messages().empty());
    // A point object takes 81 bytes: 3 markers of 8 bytes, 2 int records of 12, a 9-byte flag
    // record, and 2 double records of 16.
    EXPECT_EQ(m_Dir.ReadBytes("out.mak").size(), 3248u + 81u);  // a point object takes 81 bytes

    // With a current path now set, the save goes there without asking. Unlike Save As, it reports
    // success both as a message and in the log.
    CTaggedFile().SaveMarkFile();
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{m_Dir.File("out.mak") + "   保存成功!"}));
    EXPECT_TRUE(m_Log.HasLine(m_Dir.File("out.mak") + "   保存成功!"));
}

TEST_F(CTaggedFileTest, FailedSaveKeepsTheCurrentPathAndShowsNoSuccess)
{
    m_Dir.WriteBytes("blocker", Hex("00"));
    // The current path lies under a plain file, so the save fails and shows one message.
    g_CurMarkFilePath = m_Dir.File("blocker/sub.mak");
    CTaggedFile().SaveMarkFile();
    ASSERT_EQ(m_Ui.Messages().size(), 1u);
    EXPECT_THAT(m_Ui.Messages()[0], ::testing::StartsWith("文件保存失败"));

    m_Ui.QueueFilePath(m_Dir.File("blocker/other.mak"));
    CTaggedFile().SaveMarkFileAs();
    // The failed Save As leaves the earlier current path in place.
    EXPECT_EQ(g_CurMarkFilePath, m_Dir.File("blocker/sub.mak"));
}

TEST_F(CTaggedFileTest, SaveReplacesTheOldFileWhole)
{
    m_Dir.WriteBytes("old.mak", Bytes(10000, 0xAB));
    EXPECT_EQ(Saved("old.mak").size(), 3248u);
    auto entries = std::filesystem::directory_iterator(m_Dir.Path());
    // The directory holds only the replaced file afterwards.
    EXPECT_EQ(std::distance(begin(entries), end(entries)), 1);  // no temporary file left beside it
}

TEST_F(CTaggedFileTest, ObjectFilesAddToTheDrawingAndKeepThePath)
{
    m_Dir.WriteBytes("four.obj", FourObjectFile());
    g_CurMarkFilePath = "/keep/current.mak";
    for (int i = 0; i < 2; ++i) {
        m_Ui.QueueFilePath(m_Dir.File("four.obj"));
        // Each object-file open adds the file's four objects and refreshes once, and neither open
        // touches the current mark path.
        CTaggedFile().OpenObjFile();
    }
    EXPECT_EQ(Drawing().GetCount(), 8);
    EXPECT_EQ(g_CurMarkFilePath, "/keep/current.mak");
    EXPECT_TRUE(g_pGlobalDrawMgr->IsClearBeforeLoad());
    EXPECT_EQ(m_Ui.m_RefreshCnt, 2);

    m_Ui.QueueFilePath(m_Dir.File("eight.obj"));
    CTaggedFile().SaveObjFile();
    EXPECT_EQ(g_CurMarkFilePath, "/keep/current.mak");
    m_Ui.QueueFilePath(m_Dir.File("eight.obj"));
    // The object file saved here opens as a mark file with all eight objects, so both kinds of
    // file share one layout.
    CTaggedFile().OpenMarkFile();
    EXPECT_EQ(Drawing().GetCount(), 8);
}

TEST_F(CTaggedFileTest, OpenCommandNeedsLevelOneAndSavesTheParameterMaps)
{
    g_pAuthorityMgr->SetCurLevel(0);
    m_Ui.QueueFilePath(m_Dir.File("four.mak"));
    // At level 0 the command only shows the rights message. The queued path stays unused, so it is
    // what the next open takes, after the file has been written.
    OnMarkFileOpenCmd();
    EXPECT_EQ(m_Ui.Messages().size(), 1u);  // the rights message
    EXPECT_EQ(m_Ui.m_RefreshCnt, 0);

    g_pAuthorityMgr->SetCurLevel(1);
    m_Dir.WriteBytes("four.mak", FourObjectFile());
    OnMarkFileOpenCmd();
    EXPECT_EQ(Drawing().GetCount(), 4);
    EXPECT_EQ(m_Ui.m_RefreshCnt, 1);

    m_Ui.QueueFilePath(m_Dir.File("saved.mak"));
    // At level 1 this is refused and the queued path stays unused. The level-2 call then consumes
    // it.
    OnMarkFileSaveAsCmd();  // level 2 needed
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("saved.mak")));
    g_pAuthorityMgr->SetCurLevel(2);
    OnMarkFileSaveAsCmd();
    EXPECT_TRUE(std::filesystem::exists(m_Dir.File("saved.mak")));
}

namespace {

// Keeps the names of the opened drawing files.
class COpenedMarkFiles : public CObjectsServicesScope {
public:
    void OnDrawingFileOpened(const std::string& name, bool bDxf) override
    {
        // Each name gets ":dxf" or ":mak" appended according to the flag.
        m_Names.push_back(name + (bDxf ? ":dxf" : ":mak"));
    }
    std::vector<std::string> m_Names;
};

}  // namespace

TEST_F(CTaggedFileTest, AnOpenedMarkFileIsAnnouncedByItsName)
{
    COpenedMarkFiles opened;
    m_Dir.WriteBytes("four.mak", FourObjectFile());
    OpenMark("four.mak");
    OpenMark("missing.mak");
    m_Ui.QueueFilePath("");
    CTaggedFile().OpenMarkFile();
    // Only the successful open is announced, and by its bare name without directory or extension.
    // The missing file and the cancelled dialog add nothing.
    EXPECT_EQ(opened.m_Names, std::vector<std::string>{"four:mak"});
}
