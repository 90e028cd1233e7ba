#pragma once
// The main window: an MDI frame with menus, the standard toolbar, the status bar (cursor position and the
// mouse tool's message), the docking panes and the frame's commands. Every command with a level asks the
// rights module first. Panes of later subsystems are added with AddDialogPane. Closing it, or opening another
// file, with a drawing changed since it was last opened or saved asks first (save, discard or cancel).
#include "core/geometry.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>

class CChildFrame;
class CDlgPane;
class CDorviLaserDoc;
class COutputWnd;
class CPaneDevicePar;
class CPaneDialogTmp;
class CPaneDrawPar;
class CRegSettings;
class QActionGroup;
class QCloseEvent;
class QLabel;
class QMdiArea;
class QToolBar;

// Command ids of the frame.
enum {
    ID_OPEN_MARK_FILE = 32854,
    ID_SAVE_MARK_FILE = 32856,
    ID_SAVE_MARK_FILE_AS = 32855,
    ID_SAVE_SRC_MAK = 32868,
    ID_SETTINGS_REPORT = 32830,
    ID_USER_MGR = 32863,
    ID_DEVICE_PAR_SET = 32864,
    ID_VIEW_STATUS_BAR = 59393,
    ID_APP_ABOUT = 57664,
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Applies the look stored in the settings (161 when none) and writes it back.
    explicit CMainFrame(CRegSettings& settings, QWidget* pParent = nullptr);
    ~CMainFrame() override;

    // The user level a frame command needs; 0 for commands without a check.
    static int GetCommandLevel(int id);
    // Runs a frame command as its menu entry does: the rights check (with its message), then the action.
    void OnCommand(int id);
    // Gives a command its action and enables its menu entry, shortcut and button (the mark-file commands get
    // theirs from the mark files; until then they are disabled).
    void SetCommandHandler(int id, std::function<void()> handler);
    QAction* GetAction(int id) const;

    void OnApplicationLook(int id);
    int GetApplicationLook() const { return m_AppLook; }

    // The modules have started: both property panes are built for the current level, and from now on they are
    // built again whenever the level changes (checked each time the event loop goes idle).
    void OnModulesStarted();
    void CheckRightsChanged();

    // Tells whether the drawing changed since it was last opened or saved; installed by the program (none: the
    // frame closes without asking).
    void SetDrawingChangedQuery(std::function<bool()> isChanged) { m_IsDrawingChanged = std::move(isChanged); }
    // Opens a file named on the command line as the drawing (the mark-file load, installed by the program).
    // False when none is installed or the file was not read; the drawing window then stays untitled.
    void SetDocumentFileOpener(std::function<bool(const std::string&)> open) { m_OpenDocumentFile = std::move(open); }
    bool OpenDocumentFile(const std::string& path);
    // True when the frame may close, or another file may replace the drawing: the drawing is unchanged, or the
    // operator discards the changes, or saves them through the mark-file save command and the save left the
    // drawing unchanged.
    bool ConfirmClose();

    // Creates the MDI child for the document, maximised.
    CChildFrame* CreateChildFrame(std::unique_ptr<CDorviLaserDoc> pDoc);
    // Docks a panel on the left as a pane with the title; the pane's id is the panel's.
    CPaneDialogTmp* AddDialogPane(const QString& title, CDlgPane* pDlg);

    // Status bar and command line. `pt` in mm; the message follows the position after 94 blanks. A change of
    // the message shows at once, behind the position last shown (unless a value has replaced the position).
    void ShowCursorPos(const Dbxy& pt);
    void ShowValue(double value);
    void SetCmdPrompt(const std::string& text) { m_CmdPrompt = text + ">"; }
    void SetCmdInput(const std::string& text) { m_CmdInput = text; }
    // text, then " :  " when a or b is given, then "<a>" and "<b>" for those given.
    void SetCmdMsg(const std::string& text, const std::string& a = "", const std::string& b = "");
    void ClearCmdMsg();
    void ClearCmdLine();
    // Hooks of the mouse tools and the object container; nothing is shown for them.
    void UpdateCmdLine() {}
    void UpdateObjList() {}
    const std::string& GetCmdPrompt() const { return m_CmdPrompt; }
    const std::string& GetCmdInput() const { return m_CmdInput; }
    const std::string& GetCmdMsg() const { return m_CmdMsg; }
    QString GetStatusText() const;

    COutputWnd* GetOutputWnd() const { return m_pOutputWnd; }
    CPaneDevicePar* GetDeviceParPane() const { return m_pDevicePar; }
    CPaneDrawPar* GetDrawParPane() const { return m_pDrawPar; }
    CChildFrame* GetChildFrame() const { return m_pChildFrame; }
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    QToolBar* GetToolBar() const { return m_pToolBar; }

    // The question asked before closing a changed drawing.
    enum ECloseAnswer { CLOSE_SAVE, CLOSE_DISCARD, CLOSE_CANCEL };
    static constexpr const char* kCloseQuestion = "当前图形已修改,是否保存?";

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    ECloseAnswer AskSaveChanges();
    void ShowCmdMsgBehindCursorPos();
    QAction* AddCommand(QMenu* pMenu, int id, const QString& text);
    void CreateMenus();
    void CreateLookMenu(QMenu* pViewMenu);
    void CreateToolBar();
    void CreateStatusBar();
    void CreateDockingWindows();
    void OnSettingsReport();
    void OnUserMgr();

    CRegSettings& m_Settings;
    QMdiArea* m_pMdiArea = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pStatusText = nullptr;
    COutputWnd* m_pOutputWnd = nullptr;
    CPaneDrawPar* m_pDrawPar = nullptr;
    CPaneDevicePar* m_pDevicePar = nullptr;
    CChildFrame* m_pChildFrame = nullptr;
    QActionGroup* m_pLookGroup = nullptr;
    std::map<int, QAction*> m_Actions;
    std::map<int, std::function<void()>> m_Handlers;
    std::function<bool()> m_IsDrawingChanged;
    std::function<bool(const std::string&)> m_OpenDocumentFile;
    Dbxy m_CursorPos;               // mm, the position last shown
    bool m_bCursorPosShown = false;  // the status text shows the position (not a value)
    int m_AppLook = 0;
    int m_PaneLevel = -1;  // level the property panes were last built for; -1 before the modules started
    std::string m_CmdPrompt;
    std::string m_CmdInput;
    std::string m_CmdMsg;
};

// The application's main frame, or null when there is none. GUI thread only.
CMainFrame* GetMainFrame();

// What the higher layers add to every main frame once it is built: command handlers, panes. The program
// installs it before the frame is made; GUI thread.
void SetMainFrameBuilder(std::function<void(CMainFrame&)> builder);
