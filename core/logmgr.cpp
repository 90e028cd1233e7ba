/*
 * Formats log text and sends each line, under one recursive mutex, to the pane sink and to
 * Debug.txt. The pane line gets a time prefix and the file line is bare, and atomic flags switch
 * each output. Init attaches the main window's pane and opens the files. Before Init, lines reach
 * no file, and reach the pane only if SetLogList was called. GetLog falls back to an inert
 * instance whose null file and pane turn every write into a no-op.
 */
#include "core/logmgr.h"
#include "core/numbertext.h"

#include "platform/system/clock.h"
#include "core/filemgr.h"
#include "platform/system/gbkcodec.h"
#include "core/paramdecl.h"
#include "platform/system/uiservices.h"

#include <cstdio>

CLogMgr* g_pLogMgr = nullptr;

CLogMgr& GetLog()
{
    static CLogMgr s_Inert;
    return g_pLogMgr ? *g_pLogMgr : s_Inert;
}

CLogMgr::CLogMgr() = default;

CLogMgr::~CLogMgr()
{
    if (m_pDebugFile)
        std::fclose(m_pDebugFile);
    if (m_pResultFile)
        std::fclose(m_pResultFile);
}

void CLogMgr::Init()
{
    SetLogList(GetUiServices().GetLogList());
    CFileMgr fm;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Both files open in wb mode, so each start truncates the last run's content; a failed open
    // leaves the pointer null and file writes are skipped.
    m_pDebugFile = std::fopen(fm.GetFullFilePath("\\Debug.txt").c_str(), "wb");
    m_pResultFile = std::fopen(fm.GetFullFilePath("\\Result.txt").c_str(), "wb");
}

void CLogMgr::SetLogList(CLogListSink* pList)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_pLogList = pList;
}

void CLogMgr::DeclareParams(CParamDecls& decls)
{
    decls.Section("LogMgr");
    decls.Add("bWriteDebugLog", m_bWriteDebugLog, "日志文件", "是否输出调试日志文件", 3)
        .Report("输出调试日志", "m_bWriteDebugLog");
    decls.Add("m_bWriteToLogList", m_bWriteToLogList, "日志列表", "是否输出日志列表", 3);
    decls.Add("m_LogListMaxLine", m_LogListMaxLine, "最大行数", "日志列表最大的行数,超过时清空日志列表", 3);
    decls.Add("m_bDebug", m_bDebug, "是否调试", "是否正在调试状态", 3);
    decls.Add("m_DebugCmdDelay", m_DebugCmdDelay, "调试延时", "调试指令延时时间(ms)", 3);
}

CPropertyGridProperty* CLogMgr::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "日志", g_DevicePropertieMap);
}

void CLogMgr::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "CLogMgr", DeclaredParams(*this));
}

void CLogMgr::Log(const std::string& text, int level)
{
    // Returns before formatting when both outputs are off; a level other than 1 or 2 gets no
    // prefix.
    if (IsExitSilenced() || (!m_bWriteDebugLog && !m_bWriteToLogList))
        return;
    const char* prefix = level == 1 ? "[Error]" : level == 2 ? "[Function]" : "";
    WriteLine(CLogLine(prefix + text));
}

void CLogMgr::LogDetail(const std::string& text, const std::string& a, const std::string& b)
{
    if (IsExitSilenced())
        return;
    // Example: text "Move", a "X" and b "" give "Move :  <X>". The line is marked file-only, so it
    // never reaches the pane.
    std::string line = text;
    if (!a.empty() || !b.empty())
        line += " :  ";
    if (!a.empty())
        line += "<" + a + ">";
    if (!b.empty())
        line += "<" + b + ">";
    CLogLine logLine(line);
    logLine.SetFileOnly();
    WriteLine(logLine);
}

void CLogMgr::LogValue(const std::string& prefix, const std::string& name, double value)
{
    Log(prefix + "[" + name + "] = " + FormatLf(value), 0);
}

void CLogMgr::LogValues(const std::string& prefix, const std::string& name1, const std::string& name2, double value1,
                        double value2)
{
    Log(prefix + "[" + name1 + "] = " + FormatLf(value1) + "   [" + name2 + "] = " + FormatLf(value2), 0);
}

void CLogMgr::LogBits(unsigned char bits)
{
    std::string text;
    // Bit 0 comes first: 0x05 gives "10100000".
    for (int i = 0; i < 8; ++i)
        text += (bits >> i) & 1 ? '1' : '0';
    Log(text, 0);
}

void CLogMgr::WriteDebugFile(const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (IsExitSilenced() || !m_bWriteDebugLog)
        return;
    WriteFileLine(text);
}

std::string CLogMgr::TimePrefix()
{
    std::tm tm = GetClock().LocalTime();
    char buf[64];
    // tm_mon counts from 0, hence the +1.
    std::snprintf(buf, sizeof buf, "[%02d月%02d日 %02d:%02d:%02d]       ", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return buf;
}

void CLogMgr::WriteFileLine(const std::string& text)
{
    if (!m_pDebugFile)
        return;
    // Each line is flushed at once, so the file holds every line written so far.
    std::string bytes = Utf8ToGbk(text) + "\r\n";
    std::fwrite(bytes.data(), 1, bytes.size(), m_pDebugFile);
    std::fflush(m_pDebugFile);
}

void CLogMgr::WriteLine(const CLogLine& line)
{
    // Checked under the lock: a thread that waited for it while exit was requested writes nothing.
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (IsExitSilenced())
        return;
    // A file-only line skips the pane but still goes to the file when debug logging is on.
    if (m_bWriteToLogList && !line.IsFileOnly() && m_pLogList)
        m_pLogList->AddLogLine(TimePrefix() + line.GetText(), m_LogListMaxLine);
    if (m_bWriteDebugLog)
        WriteFileLine(line.GetText());
}
