/*
 * Tests CTaggedRecordStream over files made by WriteTaggedValues, whose first byte holds the
 * record count. The stream reads the file in parts of kPartBytes, and Next yields records in order
 * until the count is reached, a text record comes, or a record is cut short. IsAtEnd is true only
 * when the whole count was read, and the stream does not open a file too small to hold its count.
 */
#include "core/taggedstream.h"
#include "core/tests/tempdir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Makes a text record by setting its kind and text after construction; the tests write and read no
// other text records.
TaggedValue TextRecord(int tag, const std::string& text)
{
    TaggedValue value(tag);
    value.m_Kind = TaggedValue::KIND_TEXT;
    value.m_Text = text;
    return value;
}

// Reads records until the stream stops; each as "tag:kind".
std::vector<std::string> ReadAll(CTaggedRecordStream& stream)
{
    std::vector<std::string> out;
    TaggedValue value;
    // Next returning false ends the loop, whatever the reason it stopped.
    while (stream.Next(value))
        out.push_back(std::to_string(value.m_Tag) + ":" + std::to_string(value.m_Kind));
    return out;
}

}  // namespace

TEST(TaggedRecordStream, RecordsAcrossManyPartsComeBackInOrderWithTheirValues)
{
    // About three parts of records of every fixed kind.
    std::vector<TaggedValue> values;
    // Adds four records per pass, one of each fixed kind made by the constructors, so the stream
    // must cross part boundaries; tags repeat modulo 1000.
    for (int i = 0; values.size() < 3 * CTaggedRecordStream::kPartBytes / 11; ++i) {
        values.emplace_back(i % 1000);
        values.emplace_back(i % 1000 + 1, i);
        values.emplace_back(i % 1000 + 2, i * 0.5);
        values.emplace_back(i % 1000 + 3, i % 2 == 0);
    }
    CTempDir dir;
    dir.WriteBytes("many.mak", WriteTaggedValues(values));
    CTaggedRecordStream stream(dir.File("many.mak"));
    ASSERT_TRUE(stream.IsOpen());
    TaggedValue value;
    for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_TRUE(stream.Next(value)) << i;
        ASSERT_EQ(value.m_Kind, values[i].m_Kind) << i;
        ASSERT_EQ(value.m_Tag, values[i].m_Tag) << i;
        ASSERT_EQ(value.GetInt(), values[i].GetInt()) << i;
        ASSERT_EQ(value.GetDouble(), values[i].GetDouble()) << i;
        ASSERT_EQ(value.GetFlag(), values[i].GetFlag()) << i;
    }
    // After the last counted record the stream is at its end, and a further Next fails.
    EXPECT_TRUE(stream.IsAtEnd());
    EXPECT_FALSE(stream.Next(value));
}

TEST(TaggedRecordStream, StopsAtTextRecordsCutRecordsAndTheEndOfTheCount)
{
    const std::vector<TaggedValue> values{TaggedValue(1), TaggedValue(2, 7), TextRecord(3, "abc"), TaggedValue(4)};
    const std::vector<uint8_t> bytes = WriteTaggedValues(values);
    std::vector<uint8_t> counted = WriteTaggedValues({TaggedValue(1), TaggedValue(2, 7)});
    // Cutting two bytes off the int record leaves only the first record whole.
    const std::vector<uint8_t> cut(counted.begin(), counted.end() - 2);  // the int record short of 2 bytes
    // Setting the count byte to 1 makes the stream stop after one record although a second
    // follows.
    counted[0] = 1;  // one record of the two counted
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> read;
        bool bAtEnd;
    };
    // A text record stops the stream before it, and so does a cut record; neither is at the end. A
    // count reached early ends the stream with IsAtEnd true.
    const Case cases[] = {
        {"a text record", bytes, {"1:0", "2:1"}, false},
        {"a record cut short", cut, {"1:0"}, false},
        {"a count below the records", counted, {"1:0"}, true},
    };
    CTempDir dir;
    for (const Case& c : cases) {
        dir.WriteBytes("file.mak", c.bytes);
        CTaggedRecordStream stream(dir.File("file.mak"));
        ASSERT_TRUE(stream.IsOpen()) << c.what;
        EXPECT_EQ(ReadAll(stream), c.read) << c.what;
        EXPECT_EQ(stream.IsAtEnd(), c.bAtEnd) << c.what;
    }
}

TEST(TaggedRecordStream, FilesThatCannotHoldTheirCountDoNotOpen)
{
    CTempDir dir;
    std::vector<uint8_t> bigCount = WriteTaggedValues({TaggedValue(1)});
    // The file claims two records but has bytes for one, so the stream refuses to open it, like a
    // two-byte file, a missing file or an empty name.
    bigCount[0] = 2;  // two records in 8 bytes
    dir.WriteBytes("big.mak", bigCount);
    dir.WriteBytes("short.mak", {1, 0});
    for (const char* name : {"big.mak", "short.mak", "missing.mak", ""})
        EXPECT_FALSE(CTaggedRecordStream(dir.File(name)).IsOpen()) << name;
    // A list with no records opens and is at its end at once.
    dir.WriteBytes("empty.mak", WriteTaggedValues({}));
    CTaggedRecordStream empty(dir.File("empty.mak"));
    EXPECT_TRUE(empty.IsOpen());
    EXPECT_TRUE(empty.IsAtEnd());
}
