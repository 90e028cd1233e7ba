#pragma once
// A log module installed for one test: its pane lines are kept; the log before it comes back afterwards.
// Debug.txt is written to the program folder once InitFile ran.
#include "core/logmgr.h"
#include "platform/system/uiservices.h"

#include <string>
#include <vector>

// Installs a log module whose pane lines are kept.
class CLogCapture : public CLogListSink {
public:
    CLogCapture() : m_pPrev(g_pLogMgr)
    {
        m_Log.SetLogList(this);
        g_pLogMgr = &m_Log;
    }
    ~CLogCapture() override { g_pLogMgr = m_pPrev; }
    // Opens Debug.txt (and Result.txt) in the program folder, as the module's start does.
    void InitFile()
    {
        m_Log.Init();
        m_Log.SetLogList(this);
    }
    void AddLogLine(const std::string& text, int) override { m_Lines.push_back(text); }
    // Lines carry the time in front; true when one ends with text.
    bool HasLine(const std::string& text) const
    {
        for (const std::string& line : m_Lines)
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
                return true;
        return false;
    }
    // True when a line holds text anywhere.
    bool Mentions(const std::string& text) const
    {
        for (const std::string& line : m_Lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    const std::vector<std::string>& Lines() const { return m_Lines; }
    void ClearLines() { m_Lines.clear(); }

private:
    CLogMgr m_Log;
    CLogMgr* m_pPrev;
    std::vector<std::string> m_Lines;
};

