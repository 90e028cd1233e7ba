// DorviLaser: the desktop program. With --headless the modules start and stop without a window and the log
// lines are printed (for checks without a display).
#include "app/exitrequest.h"
#include "app/fatalexit.h"
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "app/shellwiring.h"
#include "core/appstart.h"
#include "platform/system/keystate.h"
#include "core/logmgr.h"
#include "platform/system/uiservices.h"
#include "core/ui/dorvilaser.h"
#include "core/ui/qtkeystate.h"
#include "core/ui/qtuiservices.h"
#include "marking/markparmgr.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Prints log lines and messages on the console; questions and file dialogs answer Cancel.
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

int RunHeadless()
{
    CConsoleUi ui;
    SetUiServices(&ui);
    // Without the pen pane the pen table is read here, before the modules start.
    g_pMarkParMgr->SaveLoadFile(false);
    StartModules();
    GetLog().Log("DorviLaser started", 0);
    StopModules();
    SetUiServices(nullptr);
    return 0;
}

bool HasArg(int argc, char** argv, const char* arg)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], arg) == 0)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    InstallExitRequest();
    InstallFatalExitHandlers();
    // Under a file-size limit (ulimit -f) a write past it then fails as on a full disk, which every save reports,
    // instead of ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    InstallProgramServices();
    InstallModuleLists();
    if (HasArg(argc, argv, "--headless"))
        return RunHeadless();

    QApplication app(argc, argv);
    CQtUiServices ui;
    SetUiServices(&ui);
    WireShell(ui);
    CQtKeyState keyState;
    SetKeyStateProvider(&keyState);

    std::vector<std::string> args;
    for (const QString& arg : app.arguments().mid(1))
        args.push_back(arg.toStdString());
    CExitRequestWatch exitRequests(ui);
    int code = 0;
    if (theApp.InitInstance(args) && !exitRequests.IsTaken())
        code = app.exec();
    ui.ReleaseWaiters();
    code = theApp.ExitInstance(code);

    SetKeyStateProvider(nullptr);
    SetUiServices(nullptr);
    return code;
}
