/*
 * Turns a track's message number into its one code character and log text, wraps a code into a
 * frame, and reads the PLC's replies. Sending goes through GetTrackPlcMsg, then MakeTrackPlcFrame.
 * Receiving feeds the read bytes to CTrackFrameReader::Append and hands each frame it returns to
 * ClassifyTrackPlcFrame. The reader holds an unfinished frame between calls, so one reader serves
 * one byte stream.
 */
#include "production/trackframes.h"

bool GetTrackPlcMsg(int track, int msg, char& code, std::string& logText)
{
    const bool bTrack1 = track == 1;
    const std::string prefix = bTrack1 ? "SendPlcMsg: Track_1 " : "SendPlcMsg: Track_2 ";
    // Any track number but 1 gets track 2's codes. Auto start, auto end and the alarm use one code
    // for both tracks.
    switch (msg) {
    case kPlcMsgAutoStart:
        code = '5';
        logText = "SendPlcMsg: 自动开始";
        return true;
    case kPlcMsgAutoEnd:
        code = '6';
        logText = "SendPlcMsg: 自动结束";
        return true;
    case kPlcMsgUnload:
        code = bTrack1 ? '3' : '4';
        logText = prefix + "下料";
        return true;
    case kPlcMsgTrayOpen:
        code = bTrack1 ? 'G' : 'I';
        logText = prefix + "打开载盘";
        return true;
    case kPlcMsgTrayClamp:
        code = bTrack1 ? 'F' : 'H';
        logText = prefix + "夹紧载盘";
        return true;
    case kPlcMsgCancelUnload:
        code = bTrack1 ? 'D' : 'E';
        logText = prefix + "取消请求下料";
        return true;
    case kPlcMsgVacuumOn:
        code = bTrack1 ? '9' : 'B';
        logText = prefix + "真空吸附开";
        return true;
    case kPlcMsgVacuumOff:
        code = bTrack1 ? 'A' : 'C';
        logText = prefix + "真空吸附关";
        return true;
    case kPlcMsgAlarmOn:
        code = '1';
        logText = "SendPlcMsg: 红灯蜂鸣器开";
        return true;
    case kPlcMsgAlarmOff:
        code = '2';
        logText = "SendPlcMsg: 红灯蜂鸣器关";
        return true;
    default:
        return false;
    }
}

std::string MakeTrackPlcFrame(char code) { return std::string("$(KQ") + code + ")#\r\n"; }

ETrackPlcReport ClassifyTrackPlcFrame(const std::string& frame)
{
    // The patterns are searched anywhere in the frame, so stray bytes before the '$' do not hide a
    // report.
    if (frame.find("$(KQ3D1)#") != std::string::npos || frame.find("$(KQ4D1)#") != std::string::npos)
        return ETrackPlcReport::UnloadEnd;
    if (frame.find("$(KQ3E)#") != std::string::npos || frame.find("$(KQ4E)#") != std::string::npos)
        return ETrackPlcReport::UnloadErr;
    return ETrackPlcReport::None;
}

std::vector<std::string> CTrackFrameReader::Append(const char* pBytes, size_t len)
{
    std::vector<std::string> frames;
    for (size_t i = 0; i < len; ++i) {
        // The line end behind a frame is not part of the next one.
        if (m_Held.empty() && (pBytes[i] == '\r' || pBytes[i] == '\n'))
            continue;
        m_Held.push_back(pBytes[i]);
        // For example, "$(KQ3E)#\r\n$(KQ" gives one frame, skips the CR LF and holds "$(KQ" for
        // the next call.
        if (pBytes[i] == '#') {
            frames.push_back(m_Held);
            m_Held.clear();
        }
    }
    Bound();
    return frames;
}

void CTrackFrameReader::Bound()
{
    if (m_Held.size() <= kMaxHeld)
        return;
    // For example, 70 held bytes with the last '$' at index 60 keep those 10 bytes; with no '$',
    // only the last 64 stay.
    const size_t begun = m_Held.rfind('$');
    if (begun != std::string::npos && m_Held.size() - begun <= kMaxHeld)
        m_Held.erase(0, begun);
    else
        m_Held.erase(0, m_Held.size() - kMaxHeld);
}
