/*
 * Checks the HostLink frame helpers against fixed byte strings. The FCS is recomputed here with
 * Xor and compared both with HostLinkFcs and with the FCS inside each expected frame. Request
 * frames are looked up by track and kind, and state answers are matched to their step changes even
 * when other bytes surround them. Change log texts are checked per track and target step.
 */
#include "production/loaderframes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every FCS recomputed here by hand: the XOR of the bytes from "@" through the text.
unsigned Xor(const std::string& body)
{
    // Starts at zero, so an empty body gives 0; bytes are read as unsigned char so values above
    // 0x7F are folded in without sign extension.
    unsigned x = 0;
    for (unsigned char c : body)
        x ^= c;
    return x;
}

TEST(LoaderFrames, FcsIsTheXorOfEveryByteFromTheAtSign)
{
    // Worked example: '@' 0x40 with the two '0' bytes (which cancel) stays 0x40, then 'S', 'C',
    // '0' and '2' bring it to 0x52, which HostLinkFcs writes as the two hex digits "52".
    EXPECT_EQ(HostLinkFcs("@00SC02"), "52");
    EXPECT_EQ(Xor("@00SC02"), 0x52u);
    EXPECT_EQ(HostLinkFcs("@00RD05120001"), "51");
    EXPECT_EQ(HostLinkFcs("@00RD000004"), "52");
}

TEST(LoaderFrames, FixedFramesAreTheGoldenBytes)
{
    // Each fixed frame is its body, then two FCS digits, then a closing '*'; MakeHostLinkFrame
    // builds the same layout from a command and its text.
    EXPECT_EQ(MonitorModeFrame(), "@00SC0252*");
    EXPECT_EQ(MonitorModeAnswer(), "@00SC0050*");
    EXPECT_EQ(ReadStateFrame(), "@00RD0512000151*");
    EXPECT_EQ(MakeHostLinkFrame("WD", "00"), "@00WD0053*");
}

struct CRequestCase {
    int m_Track;
    int m_Kind;
    const char* m_Set;
    const char* m_Clear;
    const char* m_Log;
};

TEST(LoaderFrames, RequestPulsesHaveTheirSetAndClearFrames)
{
    const CRequestCase cases[] = {
        {1, kLoaderLoad, "@00WD0507000150*", "@00WD0507000051*", "轨道1 上料请求"},
        {2, kLoaderLoad, "@00WD050800025C*", "@00WD050800005E*", "轨道2 上料请求"},
        {1, kLoaderThrowEdge, "@00WD050900105E*", "@00WD050900005F*", "轨道1去边框请求"},
        {2, kLoaderThrowEdge, "@00WD0510002055*", "@00WD0510000057*", "轨道2去边框请求"},
        {1, kLoaderResetAll, "@00WD0506000151*", "@00WD0506000050*", "复位上料机所有请求信号"},
        {2, kLoaderResetAll, "@00WD0506000151*", "@00WD0506000050*", "复位上料机所有请求信号"},
    };
    for (const CRequestCase& c : cases) {
        CLoaderRequestFrames frames;
        ASSERT_TRUE(GetLoaderRequestFrames(c.m_Track, c.m_Kind, frames)) << c.m_Set;
        EXPECT_EQ(frames.m_Set, c.m_Set);
        EXPECT_EQ(frames.m_Clear, c.m_Clear);
        EXPECT_EQ(frames.m_LogText, c.m_Log);
        // The golden frame's own FCS is the XOR of its body.
        const std::string set = c.m_Set;
        // Removes the two FCS digits and the '*', leaving only the span that the FCS covers.
        const std::string body = set.substr(0, set.size() - 3);
        // The two digits just before '*' are parsed as base 16 and must equal the XOR of that
        // span.
        EXPECT_EQ(std::stoul(set.substr(set.size() - 3, 2), nullptr, 16), Xor(body)) << set;
    }
    CLoaderRequestFrames frames;
    // Kinds outside the table, here 4 and 0, make the lookup return false.
    EXPECT_FALSE(GetLoaderRequestFrames(1, 4, frames));
    EXPECT_FALSE(GetLoaderRequestFrames(1, 0, frames));
}

struct CStateCase {
    const char* m_Answer;
    int m_T1From, m_T1To, m_T2From, m_T2To;
};

TEST(LoaderFrames, StateAnswersNameTheirStepChanges)
{
    const CStateCase cases[] = {
        {"@00RD00000452*", 3, 4, 0, 0},   {"@00RD0000085E*", 0, 0, 3, 4},    {"@00RD00004052*", 16, 17, 0, 0},
        {"@00RD0000805E*", 0, 0, 16, 17}, {"@00RD00000C25*", 3, 4, 3, 4},    {"@00RD0000845A*", 3, 4, 16, 17},
        {"@00RD0000485A*", 16, 17, 3, 4},
    };
    for (const CStateCase& c : cases) {
        // Extra leading bytes and a trailing carriage return are added, so the lookup has to find
        // the answer inside a longer read instead of needing an exact match.
        const CLoaderStateChange* pChange = FindLoaderStateChange(std::string("xx") + c.m_Answer + "\r");
        ASSERT_NE(pChange, nullptr) << c.m_Answer;
        EXPECT_EQ(pChange->m_Answer, c.m_Answer);
        EXPECT_EQ(pChange->m_Track1From, c.m_T1From);
        EXPECT_EQ(pChange->m_Track1To, c.m_T1To);
        EXPECT_EQ(pChange->m_Track2From, c.m_T2From);
        EXPECT_EQ(pChange->m_Track2To, c.m_T2To);
        const std::string answer = c.m_Answer;
        EXPECT_EQ(std::stoul(answer.substr(answer.size() - 3, 2), nullptr, 16), Xor(answer.substr(0, answer.size() - 3)));
    }
    // A well-formed answer whose word matches no table entry gives null, and so do a cut answer
    // and an empty reply.
    EXPECT_EQ(FindLoaderStateChange("@00RD00000050*"), nullptr);
    EXPECT_EQ(FindLoaderStateChange("@00RD000004"), nullptr);  // cut before its FCS
    EXPECT_EQ(FindLoaderStateChange(""), nullptr);
}

TEST(LoaderFrames, ChangeLogTexts)
{
    // The text depends only on the track number and the target step.
    EXPECT_EQ(LoaderChangeLogText(1, 4), "轨道1 上料完成");
    EXPECT_EQ(LoaderChangeLogText(2, 4), "轨道2 上料完成");
    EXPECT_EQ(LoaderChangeLogText(1, 17), "轨道1 去边框完成");
    EXPECT_EQ(LoaderChangeLogText(2, 17), "轨道2 去边框完成");
}

}  // namespace
