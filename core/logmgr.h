#pragma once
// The log module: every line goes to the log pane (with the local time in front) and to Debug.txt in the
// program folder (bare, GBK, CR LF). Safe from any thread: each call writes whole lines. Once the exit began
// only the thread that runs the modules' exit still writes (core/appexit.h).
#include "core/appexit.h"
#include "core/module.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

class CLogListSink;

class CLogLine {
public:
    explicit CLogLine(std::string text) : m_Text(std::move(text)) {}
    void SetFileOnly() { m_bFileOnly = true; }
    bool IsFileOnly() const { return m_bFileOnly; }
    const std::string& GetText() const { return m_Text; }

private:
    std::string m_Text;
    bool m_bFileOnly = false;
};

class CLogMgr : public CModule {
public:
    CLogMgr();
    ~CLogMgr() override;

    void Init() override;
    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 2; }
    void WriteSettingsReport(std::ostream& os) override;

    // level 1 "[Error]", 2 "[Function]", otherwise no prefix.
    void Log(const std::string& text, int level = 0);
    void LogDetail(const std::string& text, const std::string& a = "", const std::string& b = "");
    void LogValue(const std::string& prefix, const std::string& name, double value);
    void LogValues(const std::string& prefix, const std::string& name1, const std::string& name2, double value1,
                   double value2);
    void LogBits(unsigned char bits);
    void WriteDebugFile(const std::string& text);
    void WriteLine(const CLogLine& line);
    bool IsDebug() const { return m_bDebug; }
    int GetDebugCmdDelay() const { return m_DebugCmdDelay; }

    // The pane the lines go to (Init takes the main window's); null for none.
    void SetLogList(CLogListSink* pList);

    CLogListSink* m_pLogList = nullptr;
    // Read by every logging thread without the lock while the pane sets them.
    std::atomic<bool> m_bWriteDebugLog{true};
    std::atomic<bool> m_bWriteToLogList{true};
    int m_LogListMaxLine = 1000;
    std::atomic<bool> m_bDebug{false};
    int m_DebugCmdDelay = 100;  // ms

private:
    void WriteFileLine(const std::string& text);
    std::string TimePrefix();

    std::recursive_mutex m_Mutex;
    FILE* m_pDebugFile = nullptr;
    FILE* m_pResultFile = nullptr;
};

extern CLogMgr* g_pLogMgr;

// The log module, or an inert one that writes nowhere while the log module does not exist yet
// (the drawing modules start before it).
CLogMgr& GetLog();
