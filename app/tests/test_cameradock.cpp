// The docked camera panel "CCD 相机" on the simulated camera, through the whole program: a grab shows the
// rendered mark, a dragged rectangle teaches the template and saving keeps it; after a restart opening the
// camera reads the template again and the template test logs the mark found.
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "app/shellwiring.h"
#include "app/tests/startupscenario.h"
#include "core/authoritymgr.h"
#include "core/ui/dorvilaser.h"
#include "core/ui/mainfrm.h"
#include "core/ui/mybttom.h"
#include "core/ui/outputwnd.h"
#include "core/ui/panedialogtmp.h"
#include "core/ui/qtuiservices.h"
#include "core/ui/tests/qttestapp.h"
#include "motion/cameralumivex.h"
#include "motion/ui/dlglumivexcamera.h"
#include "platform/camera/simcameractrl.h"
#include "platform/camera/ui/cameraimageview.h"
#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"
#include "platform/system/fileio.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// Scenarios run in child processes that run this test again: they take the program folder the parent made.
constexpr const char* kFolderVar = "DORVI_CAMERA_DOCK_FOLDER";
// When set, the parent copies the dock's screenshot to this file.
constexpr const char* kShotVar = "DORVI_CAMERA_DOCK_SHOT";

class CQuietQtUi : public CQtUiServices {
protected:
    bool RunBox(EBoxKind, const std::string&) override { return false; }
};

// One start of the program with its camera panel, and its end.
class CProgramRun {
public:
    CProgramRun()
    {
        EnsureQtApp();
        SetClock(&m_Clock);
        SetUiServices(&m_Ui);
        InstallProgramServices();
        InstallModuleLists();
        WireShell(m_Ui);
        m_bStarted = m_App.InitInstance({});
        g_pAuthorityMgr->SetCurLevel(2);
    }
    ~CProgramRun()
    {
        m_Ui.ReleaseWaiters();
        m_App.ExitInstance(0);
        SetUiServices(nullptr);
        SetClock(nullptr);
    }
    bool Started() const { return m_bStarted; }
    CPaneDialogTmp* Pane() const
    {
        for (CPaneDialogTmp* p : GetMainFrame()->findChildren<CPaneDialogTmp*>())
            if (p->windowTitle() == "CCD 相机")
                return p;
        return nullptr;
    }
    DlgLumivexCamera* Dlg() const { return Pane() ? dynamic_cast<DlgLumivexCamera*>(Pane()->GetDlg()) : nullptr; }
    CCameraImageView* View() const { return Dlg() ? Dlg()->findChild<CCameraImageView*>() : nullptr; }
    void Click(const char* text) const
    {
        CMyBttom* pButton = Dlg()->Button(text);
        ASSERT_NE(pButton, nullptr) << text;
        pButton->click();
        RunEventLoopOnce();
    }
    std::optional<std::string> LogLineWith(const std::string& text) const
    {
        QListWidget* pList = GetMainFrame()->GetOutputWnd()->GetList();
        for (int i = 0; i < pList->count(); ++i)
            if (pList->item(i)->text().toStdString().find(text) != std::string::npos)
                return pList->item(i)->text().toStdString();
        return std::nullopt;
    }

private:
    CSharedVirtualClock m_Clock;
    CQuietQtUi m_Ui;
    CDorviLaserApp m_App;
    bool m_bStarted = false;
};

void Drag(CCameraImageView& view, QPointF from, QPointF to)
{
    auto send = [&view](QEvent::Type type, QPointF image, Qt::MouseButtons buttons) {
        const QPointF at = view.ImageToWidget(image);
        QMouseEvent event(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

CSimCameraCtrl* Ctrl() { return dynamic_cast<CSimCameraCtrl*>(g_pCameraLumivex->GetCtrl()); }

void GrabTeachAndSave(const std::string& folder)
{
    CProgramRun run;
    ASSERT_TRUE(run.Started());
    ASSERT_NE(run.View(), nullptr);
    ASSERT_NE(Ctrl(), nullptr) << "the module drives the panel's control";
    EXPECT_FALSE(run.View()->Display().m_pFrame);

    run.Click("打开相机");
    EXPECT_TRUE(run.LogLineWith("Lumivex : Open Cam ---->OK"));
    run.Click("单帧采集");
    EXPECT_TRUE(run.LogLineWith("Lumivex : FrameOne  --OK"));
    CCameraImageView& view = *run.View();
    ASSERT_TRUE(view.Display().m_pFrame) << "the window shows the grabbed image";
    EXPECT_TRUE(view.Display().m_bCross);
    run.Pane()->raise();  // the docks on the left share one tab group: bring the camera's forward
    RunEventLoopOnce();
    const QImage shot = run.Pane()->grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString(folder + "/camera-dock.png")));
    // The rendered mark's ring, 47 pixels left of its centre (652.4, 498.7), is bright in the window.
    const QPoint ring = view.mapTo(run.Pane(), view.ImageToWidget({605.5, 498.7}).toPoint());
    EXPECT_GT(qGray(shot.pixel(ring)), 150);

    // The template: the 129-pixel square around (652, 499), dragged corner to corner.
    QTimer::singleShot(0, [&view] { Drag(view, {588, 435}, {716, 563}); });
    run.Click("编辑模板");
    EXPECT_TRUE(Ctrl()->HasTemplate());
    run.Click("保存模板");
    EXPECT_TRUE(run.LogLineWith("Lumivex : SaveCatchTemp"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/CatchTemp.shm"));
}

void RestartOpenAndTest()
{
    CProgramRun run;
    ASSERT_TRUE(run.Started());
    ASSERT_NE(Ctrl(), nullptr);
    EXPECT_FALSE(Ctrl()->HasTemplate());
    run.Click("打开相机");
    EXPECT_TRUE(Ctrl()->HasTemplate()) << "opening read CatchTemp.shm";
    // A field of 12.8 x 10.24 mm at 0.01 mm a pixel whose top-left corner lies at (100, 50) on the platform.
    g_pCameraLumivex->m_OnePixDis = 0.01;
    g_pCameraLumivex->m_Size = {12.8, 10.24};
    g_pCameraLumivex->m_Coord = {100, 50};
    // "测试模板" catches through the common flows and hands the point to the two-point measurer.
    run.Click("测试模板");
    const std::optional<std::string> line = run.LogLineWith("MeasureMgr:[pt.x] = [");
    ASSERT_TRUE(line) << "the mark is found and logged";
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(line->substr(line->find("[pt.x]")).c_str(), "[pt.x] = [%lf] ,[pt.y] = [%lf]", &x, &y), 2);
    // Found at the template's centre (652, 499) pixels of the still platform at its origin.
    EXPECT_NEAR(x, 100 + 6.52, 0.005);
    EXPECT_NEAR(y, 50 - 4.99, 0.005);
    EXPECT_TRUE(run.View()->Display().m_bMatch);
    // A second test measures against the first point.
    run.Click("测试模板");
    EXPECT_TRUE(run.LogLineWith("MeasureMgr:[Dis] = ["));
}

TEST(CameraDock, GrabShowsTheImageTheDraggedTemplateIsSavedAndFoundAfterARestart)
{
    const char* inherited = std::getenv(kFolderVar);
    std::string folder;
    if (inherited) {
        folder = inherited;
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "dorvi-camdock-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        setenv(kFolderVar, folder.c_str(), 1);
    }
    SetProgramDir(folder);
    RunStartupScenario([&folder] { GrabTeachAndSave(folder); });
    RunStartupScenario([] { RestartOpenAndTest(); });
    if (inherited)
        return;
    if (const char* shot = std::getenv(kShotVar))
        std::filesystem::copy_file(folder + "/camera-dock.png", shot,
                                   std::filesystem::copy_options::overwrite_existing);
    unsetenv(kFolderVar);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    SetProgramDir("");
}

}  // namespace
