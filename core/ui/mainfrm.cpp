/*
 * Builds the main window and routes its commands. AddCommand stores each menu action in m_Actions
 * by id and sends its trigger to OnCommand. OnCommand looks up the handler in m_Handlers, applies
 * the level from kCommandRights, and then runs the handler. Actions without a handler stay
 * disabled until SetCommandHandler supplies one. The status text joins the cursor position and
 * m_CmdMsg. Once the modules have started, CheckRightsChanged runs whenever the event loop goes
 * idle and rebuilds the property panes after a level change. Closing goes through ConfirmClose.
 */
#include "core/ui/mainfrm.h"
#include "core/numbertext.h"

#include "core/authoritymgr.h"
#include "core/filemgr.h"
#include "platform/system/gbkcodec.h"
#include "core/modulemgr.h"
#include "platform/system/regsettings.h"
#include "core/tipmsg.h"
#include "platform/system/uiservices.h"
#include "core/ui/applook.h"
#include "core/ui/childfrm.h"
#include "core/ui/dlgpane.h"
#include "core/ui/dlgusermgr.h"
#include "core/ui/dorvilaser.h"
#include "core/ui/dorvilaserdoc.h"
#include "core/ui/outputwnd.h"
#include "core/ui/panedialogtmp.h"
#include "core/ui/propertieswnd.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <cstdio>
#include <sstream>

namespace {

// Set by the constructor, and cleared by the destructor only when it still points at that frame.
CMainFrame* g_pMainFrame = nullptr;
// Run at the end of every frame constructor, after the built-in handlers, so it can replace them
// and add panes.
std::function<void(CMainFrame&)> g_MainFrameBuilder;

const char* const kLookKey = "ApplicationLook";

struct CCommandRight {
    int m_Id;
    int m_Level;
};

// The user level each listed command needs. Commands not listed get 0 and no check; opening a mark
// file needs only level 1.
const CCommandRight kCommandRights[] = {
    {ID_OPEN_MARK_FILE, 1}, {ID_SAVE_MARK_FILE, 2}, {ID_SAVE_MARK_FILE_AS, 2}, {ID_SAVE_SRC_MAK, 2},
    {ID_SETTINGS_REPORT, 2}, {ID_USER_MGR, 2},     {ID_DEVICE_PAR_SET, 2},
};

}  // namespace

CMainFrame* GetMainFrame() { return g_pMainFrame; }

CMainFrame::CMainFrame(CRegSettings& settings, QWidget* pParent) : QMainWindow(pParent), m_Settings(settings)
{
    g_pMainFrame = this;
    setObjectName("mainFrame");
    setWindowTitle("DorviLaser");
    // An unknown stored look falls back to the default, and OnApplicationLook writes the result
    // back.
    int look = m_Settings.GetInt(kLookKey, kAppLookDefault);
    // The menus come first: OnApplicationLook checks entries in m_pLookGroup, and CreateToolBar
    // reuses the open and save actions.
    CreateMenus();
    OnApplicationLook(IsAppLookId(look) ? look : kAppLookDefault);
    CreateToolBar();
    CreateStatusBar();

    m_pMdiArea = new QMdiArea;
    m_pMdiArea->setObjectName("mdiArea");
    setCentralWidget(m_pMdiArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    // Creates the property panes that CheckRightsChanged later rebuilds.
    CreateDockingWindows();

    m_Handlers[ID_SETTINGS_REPORT] = [this] { OnSettingsReport(); };
    m_Handlers[ID_USER_MGR] = [this] { OnUserMgr(); };
    m_Handlers[ID_DEVICE_PAR_SET] = [] {};
    // Each action is enabled only if it already has a handler; the mark-file commands have none
    // here.
    for (auto& [id, pAction] : m_Actions)
        pAction->setEnabled(m_Handlers.count(id) > 0);
    if (g_MainFrameBuilder)
        g_MainFrameBuilder(*this);
}

void SetMainFrameBuilder(std::function<void(CMainFrame&)> builder) { g_MainFrameBuilder = std::move(builder); }

CMainFrame::~CMainFrame()
{
    // A frame destroyed after a newer one was built does not clear the newer one's pointer.
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
}

QAction* CMainFrame::AddCommand(QMenu* pMenu, int id, const QString& text)
{
    QAction* pAction = pMenu->addAction(text);
    pAction->setObjectName(QString("cmd_%1").arg(id));
    // Menu entry, shortcut and toolbar button all trigger this one action, so each goes through
    // the same rights check.
    connect(pAction, &QAction::triggered, this, [this, id] { OnCommand(id); });
    // A repeated id replaces the stored action.
    m_Actions[id] = pAction;
    return pAction;
}

void CMainFrame::CreateMenus()
{
    QMenuBar* pBar = menuBar();
    QMenu* pFile = pBar->addMenu("文件(&F)");
    AddCommand(pFile, ID_OPEN_MARK_FILE, "打开(&O)...")->setShortcut(QKeySequence("Ctrl+O"));
    AddCommand(pFile, ID_SAVE_MARK_FILE, "保存(&S)")->setShortcut(QKeySequence("Ctrl+S"));
    AddCommand(pFile, ID_SAVE_MARK_FILE_AS, "另存为(&A)...");
    pFile->addSeparator();
    AddCommand(pFile, ID_SAVE_SRC_MAK, "原图保存为mak");

    QMenu* pView = pBar->addMenu("视图(&V)");
    // The status-bar toggle and About are not stored in m_Actions: they bypass OnCommand, its
    // rights check and the constructor's enabling loop.
    QAction* pStatus = pView->addAction("状态栏(&S)");
    pStatus->setObjectName(QString("cmd_%1").arg(ID_VIEW_STATUS_BAR));
    pStatus->setCheckable(true);
    pStatus->setChecked(true);
    connect(pStatus, &QAction::toggled, this, [this](bool bOn) { statusBar()->setVisible(bOn); });
    CreateLookMenu(pView);

    QMenu* pTools = pBar->addMenu("工具(&T)");
    pTools->addMenu("可选工具栏(&T)")->setObjectName("toolBarMenu");
    AddCommand(pTools, ID_SETTINGS_REPORT, "自动检测报告");

    QMenu* pSettings = pBar->addMenu("设置(S)");
    AddCommand(pSettings, ID_USER_MGR, "用户管理");
    AddCommand(pSettings, ID_DEVICE_PAR_SET, "设备参数设置");

    QMenu* pHelp = pBar->addMenu("帮助(&H)");
    QAction* pAbout = pHelp->addAction("关于 DorviLaser(&A)...");
    pAbout->setObjectName(QString("cmd_%1").arg(ID_APP_ABOUT));
    connect(pAbout, &QAction::triggered, this, [] { theApp.OnAppAbout(); });
}

void CMainFrame::CreateLookMenu(QMenu* pViewMenu)
{
    QMenu* pLooks = pViewMenu->addMenu("应用程序外观(&A)");
    QMenu* pOffice2007 = nullptr;
    m_pLookGroup = new QActionGroup(this);
    m_pLookGroup->setExclusive(true);
    for (const CAppLook& look : GetAppLooks()) {
        // A look without text gets the label "Windows 7" and joins the group for exclusive
        // checking, but is put in no menu.
        QAction* pAction = new QAction(look.m_Text ? QString(look.m_Text) : QString("Windows 7"), this);
        pAction->setObjectName(QString("look_%1").arg(look.m_Id));
        pAction->setData(look.m_Id);
        pAction->setCheckable(true);
        m_pLookGroup->addAction(pAction);
        connect(pAction, &QAction::triggered, this, [this, id = look.m_Id] { OnApplicationLook(id); });
        if (!look.m_Text)
            continue;
        // Looks 162 to 165 share one "Office 2007" submenu, created when the first of them is met.
        if (look.m_Id >= 162 && look.m_Id <= 165) {
            if (!pOffice2007)
                pOffice2007 = pLooks->addMenu("Office 2007(&7)");
            pOffice2007->addAction(pAction);
        } else {
            pLooks->addAction(pAction);
        }
    }
}

void CMainFrame::CreateToolBar()
{
    m_pToolBar = addToolBar("标准");
    m_pToolBar->setObjectName("standardToolBar");
    m_pToolBar->setIconSize(QSize(17, 16));
    // The same QAction objects as the menu entries, so enabling a command also enables its button.
    QAction* pOpen = m_Actions[ID_OPEN_MARK_FILE];
    QAction* pSave = m_Actions[ID_SAVE_MARK_FILE];
    pOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    pSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_pToolBar->addAction(pOpen);
    m_pToolBar->addAction(pSave);
    // The toolbar's show/hide toggle goes into the Tools submenu, found by its object name.
    if (QMenu* pMenu = menuBar()->findChild<QMenu*>("toolBarMenu"))
        pMenu->addAction(m_pToolBar->toggleViewAction());
}

void CMainFrame::CreateStatusBar()
{
    m_pStatusText = new QLabel("就绪");
    m_pStatusText->setObjectName("statusText");
    statusBar()->addWidget(m_pStatusText, 1);
    // The lock-key states are not read on this platform; the indicators always show them off.
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* pLabel = new QLabel(indicator);
        pLabel->setEnabled(false);
        statusBar()->addPermanentWidget(pLabel);
    }
}

void CMainFrame::CreateDockingWindows()
{
    m_pOutputWnd = new COutputWnd(this);
    m_pDrawPar = new CPaneDrawPar(this);
    m_pDevicePar = new CPaneDevicePar(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_pOutputWnd);
    addDockWidget(Qt::RightDockWidgetArea, m_pDevicePar);
    addDockWidget(Qt::RightDockWidgetArea, m_pDrawPar);
    // The right-hand panes get a width of 340 and the output pane a height of 200.
    resizeDocks({m_pDevicePar}, {340}, Qt::Horizontal);
    resizeDocks({m_pOutputWnd}, {200}, Qt::Vertical);
}

CPaneDialogTmp* CMainFrame::AddDialogPane(const QString& title, CDlgPane* pDlg)
{
    auto* pPane = new CPaneDialogTmp(title, pDlg, this);
    // The panels share the left side as tabs: stacked, their heights would add up beyond a laptop's screen.
    CPaneDialogTmp* pFirst = nullptr;
    // Looks for another pane already on the left. The new pane is a child already and is skipped,
    // so the first pane stays alone and later panes become its tabs.
    for (CPaneDialogTmp* pOther : findChildren<CPaneDialogTmp*>())
        if (pOther != pPane && !pFirst && dockWidgetArea(pOther) == Qt::LeftDockWidgetArea)
            pFirst = pOther;
    addDockWidget(Qt::LeftDockWidgetArea, pPane);
    if (pFirst)
        tabifyDockWidget(pFirst, pPane);
    return pPane;
}

CChildFrame* CMainFrame::CreateChildFrame(std::unique_ptr<CDorviLaserDoc> pDoc)
{
    m_pChildFrame = new CChildFrame(std::move(pDoc));
    m_pMdiArea->addSubWindow(m_pChildFrame);
    m_pChildFrame->showMaximized();
    return m_pChildFrame;
}

int CMainFrame::GetCommandLevel(int id)
{
    // A linear search of the small table; an unlisted id gives 0.
    for (const CCommandRight& right : kCommandRights) {
        if (right.m_Id == id)
            return right.m_Level;
    }
    return 0;
}

void CMainFrame::OnCommand(int id)
{
    auto it = m_Handlers.find(id);
    // A command without a handler does nothing and shows nothing.
    if (it == m_Handlers.end())
        return;
    int level = GetCommandLevel(id);
    // Only commands with a positive level are checked; a refusal stops the command before its
    // handler runs.
    if (level > 0 && !g_pAuthorityMgr->HasRight(level, true))
        return;
    it->second();
}

void CMainFrame::SetCommandHandler(int id, std::function<void()> handler)
{
    // Replaces any earlier handler. An id without a menu entry still gets a handler that OnCommand
    // can reach.
    m_Handlers[id] = std::move(handler);
    if (QAction* pAction = GetAction(id))
        pAction->setEnabled(true);
}

QAction* CMainFrame::GetAction(int id) const
{
    auto it = m_Actions.find(id);
    return it == m_Actions.end() ? nullptr : it->second;
}

void CMainFrame::OnApplicationLook(int id)
{
    if (!IsAppLookId(id))
        return;
    // Shows the wait cursor while the look is applied; it is restored before returning.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_AppLook = id;
    ApplyAppLook(id);
    // Checks only the entry whose data equals the id, including the entries that have no menu.
    for (QAction* pAction : m_pLookGroup->actions())
        pAction->setChecked(pAction->data().toInt() == id);
    // Every switch, including the one in the constructor, stores the look in the settings.
    m_Settings.SetInt(kLookKey, id);
    QApplication::restoreOverrideCursor();
}

bool CMainFrame::OpenDocumentFile(const std::string& path)
{
    // False when no opener is installed.
    return m_OpenDocumentFile && m_OpenDocumentFile(path);
}

void CMainFrame::OnModulesStarted()
{
    // The check that follows compares the current level with -1, so the panes are built now for
    // the level found.
    m_PaneLevel = -1;
    CheckRightsChanged();
    if (QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance())
        connect(pDispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CMainFrame::CheckRightsChanged,
                Qt::UniqueConnection);
}

void CMainFrame::CheckRightsChanged()
{
    int level = g_pAuthorityMgr->GetCurLevel();
    // An unchanged level costs only this comparison, which matters because the check runs on every
    // idle.
    if (level == m_PaneLevel)
        return;
    m_PaneLevel = level;
    m_pDevicePar->UpdatePropertyPage();
    m_pDrawPar->UpdatePropertyPage();
}

void CMainFrame::ShowCursorPos(const Dbxy& pt)
{
    m_CursorPos = pt;
    m_bCursorPosShown = true;
    // The position's x and y go in brackets, followed by 94 blanks and the current tool message.
    std::string text = "当前坐标(单位mm ):x = [" + FormatLf(pt.x) + "]" + " y = [" + FormatLf(pt.y) + "]" +
                       std::string(94, ' ') + m_CmdMsg;
    m_pStatusText->setText(QString::fromStdString(text));
}

void CMainFrame::ShowValue(double value)
{
    // Clearing the flag keeps later message changes from overwriting the value.
    m_bCursorPosShown = false;
    m_pStatusText->setText(QString::fromStdString(FormatLf(value)));
}

// A tool sets its readout after the view has shown the cursor position of the same mouse move, and clears it
// when it ends: the bar follows both at once instead of at the next move.
void CMainFrame::ShowCmdMsgBehindCursorPos()
{
    if (m_bCursorPosShown)
        ShowCursorPos(m_CursorPos);
}

void CMainFrame::SetCmdMsg(const std::string& text, const std::string& a, const std::string& b)
{
    std::string msg = text;
    // For ("Move", "", "x") the message is "Move :  <x>"; for ("A", "1", "2") it is "A :  <1><2>";
    // for ("A") it is just "A".
    if (!a.empty() || !b.empty())
        msg += " :  ";
    if (!a.empty())
        msg += "<" + a + ">";
    if (!b.empty())
        msg += "<" + b + ">";
    m_CmdMsg = msg;
    ShowCmdMsgBehindCursorPos();
}

void CMainFrame::ClearCmdMsg()
{
    m_CmdMsg.clear();
    ShowCmdMsgBehindCursorPos();
}

void CMainFrame::ClearCmdLine()
{
    m_CmdPrompt.clear();
    m_CmdInput.clear();
    UpdateCmdLine();
    // Clearing the message also redraws the status text when it shows the position.
    ClearCmdMsg();
}

QString CMainFrame::GetStatusText() const { return m_pStatusText->text(); }

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    if (ConfirmClose())
        pEvent->accept();
    else
        pEvent->ignore();
}

bool CMainFrame::ConfirmClose()
{
    // With no query installed, or an unchanged drawing, the frame closes without asking.
    if (!m_IsDrawingChanged || !m_IsDrawingChanged())
        return true;
    switch (AskSaveChanges()) {
    case CLOSE_DISCARD: return true;
    case CLOSE_CANCEL: return false;
    case CLOSE_SAVE: break;
    }
    // A refused, cancelled or failed save leaves the drawing changed, and the program open.
    OnCommand(ID_SAVE_MARK_FILE);
    // Closing is allowed only if the save left the drawing unchanged.
    return !m_IsDrawingChanged();
}

CMainFrame::ECloseAnswer CMainFrame::AskSaveChanges()
{
    QMessageBox box(QMessageBox::Question, "DorviLaser", kCloseQuestion,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.button(QMessageBox::Save)->setText("保存");
    box.button(QMessageBox::Discard)->setText("不保存");
    box.button(QMessageBox::Cancel)->setText("取消");
    box.setDefaultButton(QMessageBox::Save);
    // Esc, or closing the box, counts as Cancel; any other result also maps to CLOSE_CANCEL.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save: return CLOSE_SAVE;
    case QMessageBox::Discard: return CLOSE_DISCARD;
    default: return CLOSE_CANCEL;
    }
}

void CMainFrame::OnSettingsReport()
{
    std::string path = "DeviceParFile";
    // Starts from the name DeviceParFile; a cancelled file dialog writes nothing.
    if (!GetUiServices().GetSaveFilePath("参数 文件(*.txt)", "txt", path))
        return;
    std::ostringstream os;
    // The device report comes first and the drawing report second, in one stream.
    g_ModuleDeviceMgr.WriteSettingsReport(&os);
    g_ModuleDrawMgr.WriteSettingsReport(&os);
    // The text is written as GBK bytes, converted from the UTF-8 stream.
    std::string bytes = Utf8ToGbk(os.str());
    // The file is written atomically; on failure a tip names the path.
    if (!CFileMgr().WriteFileAtomic(path, std::vector<uint8_t>(bytes.begin(), bytes.end())))
        CTipMsg().ShowMsg("自动检测报告保存失败: " + path, true);
}

void CMainFrame::OnUserMgr()
{
    CDlgUserMgr dlg(this);
    dlg.exec();
}
