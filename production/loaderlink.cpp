// The loader PLC link of the line program: monitor mode at start, the loader thread that polls the loader's
// state while a track waits for it, and the request pulses of the tracks.
#include "core/appexit.h"
#include "core/escapebytes.h"
#include "core/logmgr.h"
#include "core/tipmsg.h"
#include "core/workerthreads.h"
#include "platform/system/clock.h"
#include "production/loaderframes.h"
#include "production/program_qm_zq.h"
#include "production/track.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

const char* const kLoaderSetting = "115200,e,7,2";
constexpr int kAnswerBufSize = 100;
constexpr size_t kStateAnswerLen = 14;
constexpr int kPulseLeadMs = 400;   // before the first frame of a pulse
constexpr int kRepeatMs = 100;      // between a frame and its repetition
constexpr int kPollAnswerMs = 100;  // longest wait for the answer to a read frame
constexpr int kHalfGapMs = 500;     // between the two tracks' halves of a combined answer

std::string PortText(const char* format, int port)
{
    char text[96];
    std::snprintf(text, sizeof text, format, port);
    return text;
}

// An answer up to its frame's end, the "*": what follows it (the line end, other input) is not the answer's.
std::string_view AnswerFrame(const std::string& answer)
{
    const size_t end = answer.find('*');
    return std::string_view(answer).substr(0, end == std::string::npos ? end : end + 1);
}

// The steps that wait for the loader; a request kind is the step that sends it.
bool IsLoaderStep(int step) { return step == kLoaderLoad || step == kLoaderThrowEdge; }

}  // namespace

void CProgram_QM_ZQ::OpenLoaderComm()
{
    if (!m_LoadComm.OpenBySetting(m_LoadComPort, kLoaderSetting)) {
        GetLog().Log(PortText("上料机通信串口 %d 打开失败", m_LoadComPort));
        return;
    }
    GetLog().Log(PortText("上料机通信串口 %d 打开成功", m_LoadComPort));
    if (!OpenPlcCtrl())
        return;
    m_bLinkUp = true;
    GetWorkerThreads().Start("loader poll", [this] { PollLoaderLoop(); });
}

bool CProgram_QM_ZQ::OpenPlcCtrl()
{
    if (!TakeRequestClaim())
        return false;
    DrainLoaderInput();
    const std::string answer = WriteLoaderFrame(MonitorModeFrame()) ? WaitLoaderAnswer(m_LoadCmdRevDelay) : "";
    FreeRequestClaim();
    if (ReplyStartsWith(answer.c_str(), MonitorModeAnswer())) {
        GetLog().Log("OpenPlcCtrl Suc Rev = " + EscapeBytes(AnswerFrame(answer)));
        return true;
    }
    GetLog().Log("OpenPlcCtrl Err 失败");
    return false;
}

bool CProgram_QM_ZQ::SendLoaderRequest(int track, int kind, const std::function<bool()>& isWanted)
{
    if (IsExitSilenced())
        return false;
    if (!m_bLinkUp) {
        CTipMsg().ShowMsg("上料机通信 失败");
        return false;
    }
    if (!TakeRequestClaim())
        return false;
    m_bPollPause = true;
    GetClock().SleepMs(kPulseLeadMs);
    std::string setFrame, clearFrame;
    const bool bSent = (!isWanted || isWanted()) && GetRequestFrames(track, kind, setFrame, clearFrame) &&
                       WriteRequestPulse(setFrame, clearFrame);
    // Marked under the claim, before any poll can read the loader's answer to it.
    if (bSent && IsLoaderStep(kind))
        GetTrack(track).OnLoaderRequestSent(kind);
    FreeRequestClaim();
    m_bPollPause = false;
    return bSent;
}

bool CProgram_QM_ZQ::WriteRequestPulse(const std::string& setFrame, const std::string& clearFrame)
{
    // NOTE: a pulse cut short by the exit may leave its request word set; the exit's reset clears every word.
    if (!WriteLoaderFrame(setFrame))
        return false;
    GetClock().SleepMs(kRepeatMs);
    if (!WriteLoaderFrame(setFrame))
        return false;
    GetClock().SleepMs(m_LoadCmdDelay);
    if (!WriteLoaderFrame(clearFrame))
        return false;
    GetClock().SleepMs(kRepeatMs);
    return WriteLoaderFrame(clearFrame);
}

bool CProgram_QM_ZQ::GetRequestFrames(int track, int kind, std::string& setFrame, std::string& clearFrame)
{
    CLoaderRequestFrames frames;
    if (!GetLoaderRequestFrames(track, kind, frames))
        return false;
    setFrame = frames.m_Set;
    clearFrame = frames.m_Clear;
    GetLog().Log("Str1 = " + setFrame);
    GetLog().Log("Str2 = " + clearFrame);
    GetLog().Log(frames.m_LogText);
    return true;
}

int CProgram_QM_ZQ::MakeLoaderFrame(char* pBuf, const std::string& frame)
{
    std::memcpy(pBuf, frame.data(), frame.size());
    pBuf[frame.size()] = '\r';
    pBuf[frame.size() + 1] = '\n';
    return int(frame.size()) + 2;
}

bool CProgram_QM_ZQ::ReplyStartsWith(const char* pBuf, const std::string& text)
{
    return std::strncmp(pBuf, text.c_str(), text.size()) == 0;
}

void CProgram_QM_ZQ::PollLoaderLoop()
{
    while (!g_bAppExit)
        PollOnce();
}

void CProgram_QM_ZQ::PollOnce()
{
    const bool bWaiting = IsLoaderStep(g_Track1.GetStep()) || IsLoaderStep(g_Track2.GetStep());
    if (m_bPollPause) {
        GetClock().SleepMs(kPollPauseMs);
        return;
    }
    GetClock().SleepMs(kPollMs);
    if (bWaiting && !g_bAppExit)
        ReadLoaderState();
}

void CProgram_QM_ZQ::ReadLoaderState()
{
    if (!TryTakeRequestClaim())
        return;
    DrainLoaderInput();
    std::string answer;
    if (WriteLoaderFrame(ReadStateFrame()))
        answer = WaitLoaderAnswer(kPollAnswerMs).substr(0, kStateAnswerLen);
    FreeRequestClaim();
    ParseLoaderState(answer);
}

void CProgram_QM_ZQ::ParseLoaderState(const std::string& answer)
{
    const CLoaderStateChange* pChange = FindLoaderStateChange(answer);
    if (!pChange)
        return;
    const bool bTrack1 =
        pChange->m_Track1From != 0 && g_Track1.TakeLoaderDone(pChange->m_Track1From, pChange->m_Track1To);
    bool bTrack2 = false;
    if (pChange->m_Track2From != 0) {
        if (bTrack1)
            GetClock().SleepMs(kHalfGapMs);
        bTrack2 = g_Track2.TakeLoaderDone(pChange->m_Track2From, pChange->m_Track2To);
    }
    GetLog().Log(pChange->m_Answer);
    if (bTrack1)
        GetLog().Log(LoaderChangeLogText(1, pChange->m_Track1To));
    if (bTrack2)
        GetLog().Log(LoaderChangeLogText(2, pChange->m_Track2To));
}

bool CProgram_QM_ZQ::TakeRequestClaim()
{
    while (!TryTakeRequestClaim()) {
        if (IsExitSilenced())
            return false;
        GetClock().SleepMs(kRequestWaitMs);
    }
    return true;
}

bool CProgram_QM_ZQ::TryTakeRequestClaim()
{
    if (m_bRequestBusy.exchange(true))
        return false;
    // Looked at once more under the claim: the exit's reset, which holds it while it runs, is the last pulse.
    if (!IsExitSilenced())
        return true;
    FreeRequestClaim();
    return false;
}

bool CProgram_QM_ZQ::WriteLoaderFrame(const std::string& frame)
{
    if (IsExitSilenced())
        return false;
    char buf[64];
    const int len = MakeLoaderFrame(buf, frame);
    m_LoadComm.Write(buf, len);
    return true;
}

void CProgram_QM_ZQ::DrainLoaderInput()
{
    char buf[kAnswerBufSize];
    while (m_LoadComm.Read(buf, sizeof buf) > 0) {
    }
}

std::string CProgram_QM_ZQ::WaitLoaderAnswer(int maxMs)
{
    const int64_t end = GetClock().NowMs() + maxMs;
    std::string answer;
    for (;;) {
        ReadMoreOfAnswer(answer);
        const int64_t left = end - GetClock().NowMs();
        if (answer.find('*') != std::string::npos || answer.size() >= kAnswerBufSize - 1 || left <= 0)
            break;
        GetClock().SleepMs(std::min<int64_t>(kAnswerLookMs, left));
    }
    return answer.substr(0, answer.find('\0'));
}

void CProgram_QM_ZQ::ReadMoreOfAnswer(std::string& answer)
{
    char buf[kAnswerBufSize];
    const int room = kAnswerBufSize - 1 - int(answer.size());
    const int n = room > 0 ? m_LoadComm.Read(buf, room) : 0;
    if (n > 0)
        answer.append(buf, size_t(n));
}
