/*
 * Tests the track PLC framing helpers. GetTrackPlcMsg maps a track and a message to a
 * one-character code and a log line. MakeTrackPlcFrame wraps a code in the outgoing frame.
 * ClassifyTrackPlcFrame sorts received frames into unload end, unload error or none.
 * CTrackFrameReader keeps bytes between Append calls, so a frame split over several reads comes
 * out once it is complete, while the bytes it holds stay within kMaxHeld.
 */
#include "production/trackframes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One expected mapping: the track and message passed in, and the code and log text GetTrackPlcMsg
// must give back.
struct CMsgCase {
    int m_Track;
    int m_Msg;
    char m_Code;
    const char* m_Log;
};

TEST(TrackFrames, EachMessageHasItsCodeAndLogText)
{
    // The tray, vacuum, unload and cancel messages name their track in the log text and use a
    // different code per track.
    const CMsgCase cases[] = {
        {1, kPlcMsgAutoStart, '5', "SendPlcMsg: 自动开始"},
        {1, kPlcMsgAutoEnd, '6', "SendPlcMsg: 自动结束"},
        {1, kPlcMsgUnload, '3', "SendPlcMsg: Track_1 下料"},
        {2, kPlcMsgUnload, '4', "SendPlcMsg: Track_2 下料"},
        {1, kPlcMsgTrayOpen, 'G', "SendPlcMsg: Track_1 打开载盘"},
        {2, kPlcMsgTrayOpen, 'I', "SendPlcMsg: Track_2 打开载盘"},
        {1, kPlcMsgTrayClamp, 'F', "SendPlcMsg: Track_1 夹紧载盘"},
        {2, kPlcMsgTrayClamp, 'H', "SendPlcMsg: Track_2 夹紧载盘"},
        {1, kPlcMsgCancelUnload, 'D', "SendPlcMsg: Track_1 取消请求下料"},
        {2, kPlcMsgCancelUnload, 'E', "SendPlcMsg: Track_2 取消请求下料"},
        {1, kPlcMsgVacuumOn, '9', "SendPlcMsg: Track_1 真空吸附开"},
        {2, kPlcMsgVacuumOn, 'B', "SendPlcMsg: Track_2 真空吸附开"},
        {1, kPlcMsgVacuumOff, 'A', "SendPlcMsg: Track_1 真空吸附关"},
        {2, kPlcMsgVacuumOff, 'C', "SendPlcMsg: Track_2 真空吸附关"},
        {1, kPlcMsgAlarmOn, '1', "SendPlcMsg: 红灯蜂鸣器开"},
        {2, kPlcMsgAlarmOff, '2', "SendPlcMsg: 红灯蜂鸣器关"},
    };
    for (const CMsgCase& c : cases) {
        char code = 0;
        std::string log;
        // ASSERT ends the test at the first refused message, so later checks never read a stale
        // code.
        ASSERT_TRUE(GetTrackPlcMsg(c.m_Track, c.m_Msg, code, log)) << c.m_Msg;
        EXPECT_EQ(code, c.m_Code) << c.m_Log;
        EXPECT_EQ(log, c.m_Log);
    }
    char code = 0;
    std::string log;
    // Message values with no entry in the table are refused with false.
    EXPECT_FALSE(GetTrackPlcMsg(1, 2, code, log));
    EXPECT_FALSE(GetTrackPlcMsg(1, 11, code, log));
}

TEST(TrackFrames, FrameBytesAreGolden)
{
    // Compared as unsigned bytes, so every byte of the frame is checked against the fixed table,
    // printable or not.
    const std::string frame = MakeTrackPlcFrame('3');
    const std::vector<uint8_t> bytes(frame.begin(), frame.end());
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x24, 0x28, 0x4B, 0x51, 0x33, 0x29, 0x23, 0x0D, 0x0A}));
}

TEST(TrackFrames, ReceivedFramesAreClassified)
{
    // An unload end needs the D1 after the track digit, and either track digit counts.
    EXPECT_EQ(ClassifyTrackPlcFrame("$(KQ3D1)#"), ETrackPlcReport::UnloadEnd);
    EXPECT_EQ(ClassifyTrackPlcFrame("$(KQ4D1)#"), ETrackPlcReport::UnloadEnd);
    EXPECT_EQ(ClassifyTrackPlcFrame("$(KQ3E)#"), ETrackPlcReport::UnloadErr);
    EXPECT_EQ(ClassifyTrackPlcFrame("$(KQ4E)#"), ETrackPlcReport::UnloadErr);
    EXPECT_EQ(ClassifyTrackPlcFrame("$(KQ5)#"), ETrackPlcReport::None);
    // A D without its 1 is no unload end.
    EXPECT_EQ(ClassifyTrackPlcFrame("$(KQ3D)#"), ETrackPlcReport::None);
}

struct CReadCase {
    std::vector<std::string> m_Reads;
    std::vector<std::string> m_Frames;
};

TEST(TrackFrameReader, WholeFramesInOrderSplitOnesJoined)
{
    // A frame ends at '#'. A split frame is joined, line endings between frames are dropped, text
    // without '#' gives nothing, and text before '#' comes back whole.
    const CReadCase cases[] = {
        {{"$(KQ3D1)#"}, {"$(KQ3D1)#"}},
        {{"$(KQ3", "D1)#"}, {"$(KQ3D1)#"}},
        {{"$(KQ3D1)#$(KQ4", "E)#"}, {"$(KQ3D1)#", "$(KQ4E)#"}},
        {{"$(KQ3D1)#\r\n$(KQ3E)#\r\n"}, {"$(KQ3D1)#", "$(KQ3E)#"}},
        {{"$", "(", "K", "Q", "3", "E", ")", "#"}, {"$(KQ3E)#"}},
        {{"no frame at all"}, {}},
        {{"12345678901#"}, {"12345678901#"}},
    };
    for (const CReadCase& c : cases) {
        // Each case gets a fresh reader, so no held bytes carry over from the case before.
        CTrackFrameReader reader;
        std::vector<std::string> frames;
        for (const std::string& read : c.m_Reads)
            for (std::string& frame : reader.Append(read.data(), read.size()))
                frames.push_back(frame);
        EXPECT_EQ(frames, c.m_Frames) << c.m_Reads.front();
    }
}

TEST(TrackFrameReader, HeldBytesAreBoundedAndABegunFrameSurvives)
{
    CTrackFrameReader reader;
    const std::string noise(1000, 'x');
    // 10,000 bytes with no frame in them: the reader must drop bytes rather than hold them all.
    for (int i = 0; i < 10; ++i)
        reader.Append(noise.data(), noise.size());
    EXPECT_LE(reader.GetHeldSize(), CTrackFrameReader::kMaxHeld);
    // The frame begun at the end of more noise must be kept while the noise before it is dropped.
    const std::string tail = noise + "$(KQ3";
    reader.Append(tail.data(), tail.size());
    EXPECT_LE(reader.GetHeldSize(), CTrackFrameReader::kMaxHeld);
    // The rest of the frame completes it on the next call.
    const std::vector<std::string> frames = reader.Append("D1)#", 4);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], "$(KQ3D1)#");
}

}  // namespace
