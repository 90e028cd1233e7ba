#pragma once
// The application object of DorviLaser: the start-up (single-instance lock, profile, the drawing window, the
// main frame, then the modules) and the exit (modules stopped, worker threads joined, the frame closed).
#include "core/instancelock.h"
#include "platform/system/regsettings.h"

#include <QTranslator>

#include <memory>
#include <string>
#include <vector>

class CMainFrame;

class CDorviLaserApp {
public:
    CDorviLaserApp();
    ~CDorviLaserApp();

    // `args`: the command line without the program name; a file named there is opened once the modules have
    // started (PostInit): until it is read the drawing window is untitled, so that no save can write an empty
    // drawing over it. False when the program must end at once (ExitInstance still runs).
    // Needs the Qt application object. First of all Qt's own dialogs and buttons get their Chinese texts.
    bool InitInstance(const std::vector<std::string>& args);
    // The modules' half of the start: factory level while they start, the save lists, logout, then both
    // property panes built for the current level; then the file named on the command line is opened.
    void PostInit();
    // Stops the device modules (exit flag, OnExit, 2 s wait), joins the worker threads with a deadline and
    // closes the frame. Nothing is saved. Returns exitCode.
    int ExitInstance(int exitCode);
    void OnAppAbout();

    CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
    CRegSettings* GetSettings() const { return m_pSettings.get(); }
    const CRecentFileList& GetRecentFileList() const { return m_RecentFileList; }

    static constexpr int kRecentFileCount = 10;

private:
    void OpenDocument(const std::vector<std::string>& args);
    // Installs Qt's Chinese translations (file dialogs, standard buttons); once, however often the program
    // starts. A missing catalogue leaves Qt's English texts.
    void InstallQtTranslations();

    CInstanceLock m_InstanceLock;
    std::unique_ptr<CRegSettings> m_pSettings;
    CRecentFileList m_RecentFileList{kRecentFileCount};
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::string m_CmdLineFile;  // the file named on the command line, opened by PostInit
    QTranslator m_QtTranslator;
};

extern CDorviLaserApp theApp;
