#pragma once
// Omron Host Link (C-mode) frames of the loader PLC, unit 00: "@00", header code, text, FCS, "*" (CR LF follows
// on the wire). The FCS is the exclusive OR of every character from the "@" through the last character of the
// text, as two upper-case hexadecimal digits.
#include <string>

// Loader request kinds; the numbers are the track steps that send them.
enum ELoaderRequest { kLoaderResetAll = 2, kLoaderLoad = 3, kLoaderThrowEdge = 16 };

// The two hexadecimal digits of the FCS of `body` ("@00" + code + text).
std::string HostLinkFcs(const std::string& body);
// "@00" + code + text + FCS + "*" (without CR LF).
std::string MakeHostLinkFrame(const std::string& code, const std::string& text);

// "@00SC0252*": switch to monitor mode; its answer begins with "@00SC0050*".
std::string MonitorModeFrame();
std::string MonitorModeAnswer();
// "@00RD0512000151*": read the loader state word DM0512.
std::string ReadStateFrame();
// The answer that carries the state word (four hexadecimal digits): "@00RD00" + word + FCS + "*".
std::string StateAnswer(const std::string& word);
// Write frame of one data-memory word: "@00WD" + word + value + FCS + "*".
std::string WriteWordFrame(const std::string& word, const std::string& value);

// The set and clear frames and the log text of one request pulse; false for a kind other than 2, 3 and 16
// (the track is ignored for the reset of all requests).
struct CLoaderRequestFrames {
    std::string m_Set;
    std::string m_Clear;
    std::string m_LogText;
};
bool GetLoaderRequestFrames(int track, int kind, CLoaderRequestFrames& frames);

// One state answer of the loader and the step changes it asks for: a track moves from `from` to `to` only
// when it stands exactly in `from` (0: no change for that track).
struct CLoaderStateChange {
    std::string m_Answer;
    int m_Track1From = 0, m_Track1To = 0;
    int m_Track2From = 0, m_Track2To = 0;
};
// The first of the seven state answers that occurs in `text`, in the fixed order; null when none does.
const CLoaderStateChange* FindLoaderStateChange(const std::string& text);
// The log text of a track's change ("轨道1 上料完成", "轨道2 去边框完成", ...).
std::string LoaderChangeLogText(int track, int toStep);
