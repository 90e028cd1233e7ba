// DorviLaser: headless start of the modules (the desktop window comes with the shell).
#include "core/appstart.h"
#include "core/logmgr.h"
#include "core/uiservices.h"

#include <cstdio>

namespace {

// Prints log lines and messages on the console.
class CConsoleUi : public CScriptedUiServices, public CLogListSink {
public:
    void ShowMsg(const std::string& text) override { std::printf("[message] %s\n", text.c_str()); }
    CLogListSink* GetLogList() override { return this; }
    void AddLogLine(const std::string& text, int) override
    {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }
};

}  // namespace

int main()
{
    CConsoleUi ui;
    SetUiServices(&ui);
    StartModules();
    GetLog().Log("DorviLaser started", 0);
    StopModules();
    SetUiServices(nullptr);
    return 0;
}
