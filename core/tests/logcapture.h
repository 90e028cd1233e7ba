#pragma once
// A log module installed for one test: its pane lines are kept; the log before it comes back afterwards.
// Debug.txt is written to the program folder once InitFile ran. Threads may log while the test reads.
#include "core/logmgr.h"
#include "platform/system/uiservices.h"

#include <mutex>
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
    void AddLogLine(const std::string& text, int) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.push_back(text);
    }
    // Lines carry the time in front; true when one ends with text.
    bool HasLine(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const std::string& line : m_Lines)
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
                return true;
        return false;
    }
    // True when a line holds text anywhere.
    bool Mentions(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const std::string& line : m_Lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The lines logged so far.
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }
    void ClearLines()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.clear();
    }

private:
    CLogMgr m_Log;
    CLogMgr* m_pPrev;
    mutable std::mutex m_Mutex;  // logging threads append while the test reads
    std::vector<std::string> m_Lines;
};
