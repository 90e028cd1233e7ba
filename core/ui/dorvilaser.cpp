/*
 * Runs the program's start and exit. InitInstance takes the single-instance lock, loads the
 * profile and the recent-file list, builds the main frame with an untitled drawing window, shows
 * it maximised, and then starts the modules in PostInit. ExitInstance stops the modules before
 * destroying the frame. theApp is the one global instance.
 */
#include "core/ui/dorvilaser.h"

#include "core/appstart.h"
#include "core/filemgr.h"
#include "platform/system/uiservices.h"
#include "core/ui/aboutdlg.h"
#include "core/ui/dorvilaserdoc.h"
#include "core/ui/mainfrm.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>

#include <algorithm>

CDorviLaserApp theApp;

CDorviLaserApp::CDorviLaserApp() = default;

CDorviLaserApp::~CDorviLaserApp() = default;

bool CDorviLaserApp::InitInstance(const std::vector<std::string>& args)
{
    InstallQtTranslations();
    // A second running copy cannot get the lock; it reports this and ends before any settings or
    // windows are made.
    if (!m_InstanceLock.Acquire()) {
        GetUiServices().ShowErrorMsg("程序不能重复运行,请在任务管理器中查看Dorvi进程！");
        return false;
    }
    // The recent-file list and the frame both read the settings, so they are created first.
    m_pSettings = std::make_unique<CRegSettings>(CFileMgr().GetFullFilePath("\\DorviLaser.reg"));
    m_RecentFileList.ReadList(*m_pSettings);
    m_pMainFrame = std::make_unique<CMainFrame>(*m_pSettings);
    OpenDocument(args);
    // Also without a window manager that maximises it, the frame covers the screen.
    if (QScreen* pScreen = QGuiApplication::primaryScreen())
        m_pMainFrame->setGeometry(pScreen->availableGeometry());
    m_pMainFrame->showMaximized();
    PostInit();
    return true;
}

void CDorviLaserApp::InstallQtTranslations()
{
    // A catalogue is already loaded, so it is not installed a second time.
    if (!m_QtTranslator.isEmpty())
        return;
    // qt_zh_CN is the catalogue of every Qt module; it loads qtbase_zh_CN with it.
    if (m_QtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), "qt", "_",
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_QtTranslator);
}

void CDorviLaserApp::OpenDocument(const std::vector<std::string>& args)
{
    auto pDoc = std::make_unique<CDorviLaserDoc>();
    // The first argument that is not empty and does not start with '-' names the file: {"-x", "",
    // "a.mak"} gives "a.mak".
    auto it = std::find_if(args.begin(), args.end(), [](const std::string& a) { return !a.empty() && a[0] != '-'; });
    m_CmdLineFile = it != args.end() ? *it : std::string();
    // The window starts untitled whatever was named; the named file is opened only in PostInit.
    pDoc->OnNewDocument();
    m_pMainFrame->CreateChildFrame(std::move(pDoc));
}

void CDorviLaserApp::PostInit()
{
    StartModules();
    m_pMainFrame->OnModulesStarted();
    if (!m_CmdLineFile.empty())
        m_pMainFrame->OpenDocumentFile(m_CmdLineFile);
}

int CDorviLaserApp::ExitInstance(int exitCode)
{
    // The modules stop while the frame still exists; only then is the frame destroyed.
    StopModules();
    m_pMainFrame.reset();
    return exitCode;
}

void CDorviLaserApp::OnAppAbout()
{
    CAboutDlg dlg(::GetMainFrame());
    dlg.exec();
}
