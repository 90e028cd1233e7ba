/*
 * Builds the Host Link frames of the loader PLC and matches its state answers. Every frame goes
 * through MakeHostLinkFrame, which appends the FCS from HostLinkFcs; the request, state and write
 * frames differ only in header code and text. A fixed table of state answers is searched in
 * received text to find which track steps to advance.
 */
#include "production/loaderframes.h"

#include <array>
#include <cstdio>

std::string HostLinkFcs(const std::string& body)
{
    // XOR of each byte; for example, the body "AB" gives 0x41 ^ 0x42 = 0x03, written "03". The
    // result never exceeds 0xFF, and the three-byte buffer holds the two digits and the
    // terminator.
    unsigned fcs = 0;
    for (unsigned char c : body)
        fcs ^= c;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", fcs & 0xFF);
    return digits;
}

std::string MakeHostLinkFrame(const std::string& code, const std::string& text)
{
    const std::string body = "@00" + code + text;
    return body + HostLinkFcs(body) + "*";
}

std::string MonitorModeFrame() { return MakeHostLinkFrame("SC", "02"); }

std::string MonitorModeAnswer() { return MakeHostLinkFrame("SC", "00"); }

std::string ReadStateFrame() { return MakeHostLinkFrame("RD", "05120001"); }

std::string StateAnswer(const std::string& word) { return MakeHostLinkFrame("RD", "00" + word); }

std::string WriteWordFrame(const std::string& word, const std::string& value)
{
    return MakeHostLinkFrame("WD", word + value);
}

bool GetLoaderRequestFrames(int track, int kind, CLoaderRequestFrames& frames)
{
    // Any track other than 1 gets track 2's word and value.
    const bool bTrack1 = track == 1;
    std::string word, value;
    switch (kind) {
    case kLoaderLoad:
        word = bTrack1 ? "0507" : "0508";
        value = bTrack1 ? "0001" : "0002";
        frames.m_LogText = bTrack1 ? "轨道1 上料请求" : "轨道2 上料请求";
        break;
    case kLoaderThrowEdge:
        word = bTrack1 ? "0509" : "0510";
        value = bTrack1 ? "0010" : "0020";
        frames.m_LogText = bTrack1 ? "轨道1去边框请求" : "轨道2去边框请求";
        break;
    case kLoaderResetAll:
        word = "0506";
        value = "0001";
        frames.m_LogText = "复位上料机所有请求信号";
        break;
    default:
        // An unknown kind returns before frames is touched.
        return false;
    }
    frames.m_Set = WriteWordFrame(word, value);
    // The clear frame writes "0000" to the same word the set frame wrote.
    frames.m_Clear = WriteWordFrame(word, "0000");
    return true;
}

namespace {

// Steps of the loader exchanges: 3 load requested, 4 loaded, 16 frame removal requested, 17 frame removed.
const std::array<CLoaderStateChange, 7>& StateChanges()
{
    // Built once on first use. The answers are whole frames with their FCS, so a match needs the
    // complete answer frame in the text.
    static const std::array<CLoaderStateChange, 7> s_Changes = {{
        {StateAnswer("0004"), 3, 4, 0, 0},
        {StateAnswer("0008"), 0, 0, 3, 4},
        {StateAnswer("0040"), 16, 17, 0, 0},
        {StateAnswer("0080"), 0, 0, 16, 17},
        {StateAnswer("000C"), 3, 4, 3, 4},
        {StateAnswer("0084"), 3, 4, 16, 17},
        {StateAnswer("0048"), 16, 17, 3, 4},
    }};
    return s_Changes;
}

}  // namespace

const CLoaderStateChange* FindLoaderStateChange(const std::string& text)
{
    for (const CLoaderStateChange& change : StateChanges())
        if (text.find(change.m_Answer) != std::string::npos)
            return &change;
    return nullptr;
}

std::string LoaderChangeLogText(int track, int toStep)
{
    const std::string name = track == 1 ? "轨道1" : "轨道2";
    // Any step other than 4 gets the frame-removal text.
    return name + (toStep == 4 ? " 上料完成" : " 去边框完成");
}
