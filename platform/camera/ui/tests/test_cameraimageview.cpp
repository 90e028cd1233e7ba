/*
 * Tests the camera image view against a simulated camera control inside one QApplication.
 * CameraImageViewTest grabs one rendered mark scene into a 640 x 512 window and checks fitting,
 * zoom, painted pixels, the template drag and its cancels, calls from other threads, and deleted
 * windows. CameraStreamTest writes three tagged frames into the control's image folder and checks
 * continuous grabbing: the order files are served in, how a single grab or closing the camera or
 * window ends it, searches from other threads while it runs, and that a template drag freezes the
 * shown frame. Interaction during a choice is sent from zero-delay single-shot timers, because
 * EditTemplate blocks in the view's local loop until the choice ends.
 */
#include "platform/camera/markimage.h"
#include "platform/camera/simcameractrl.h"
#include "platform/camera/tests/cameratestdir.h"
#include "platform/camera/ui/cameraimageview.h"
#include "vision/lumivex.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

void EnsureApp()
{
    // The application is made once and never deleted, so every test in the process shares it; argc
    // and argv are static because QApplication keeps references to them for its whole life.
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char arg0[] = "platform_camera_ui_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
}

void ProcessEvents()
{
    // Several passes let events posted while earlier ones ran, such as repaints after a queued
    // state, run as well.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Runs the window's events until the condition holds; false when it did not within a bound far beyond any
// wait of the tests (a guard against hanging, not a timing check).
bool ProcessEventsUntil(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        QCoreApplication::processEvents();
        // The sleep keeps the wait from spinning while the timer or another thread works.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void SendMouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button)
{
    // A release carries no pressed buttons any more; a press carries its button, and a plain move
    // passes NoButton.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, w.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

// The application object exists before the fixture's widgets are made.
struct CQtAppFirst {
    CQtAppFirst() { EnsureApp(); }
};

// Base classes are built before members, so inheriting CQtAppFirst makes the application exist
// before m_Ctrl and m_View are constructed.
class CameraImageViewTest : public ::testing::Test, private CQtAppFirst {
protected:
    CameraImageViewTest()
    {
        m_Ctrl.OpenCam();
        m_View.resize(640, 512);
        m_View.show();
        EXPECT_TRUE(m_Ctrl.GrabOneFrame());
        // The grabbed state reaches the view queued, so the events must run before a test reads
        // it.
        ProcessEvents();
    }

    std::shared_ptr<CImg> m_Scene = RenderMarkImage(CMarkScene{});
    // The source answers the same scene pointer each time, which lets the first test compare the
    // shown frame by address.
    CSimCameraCtrl m_Ctrl{[this] { return m_Scene; }};
    CCameraImageView m_View{m_Ctrl};
};

TEST_F(CameraImageViewTest, ShowsTheGrabbedFrameFittedIntoTheWindow)
{
    ASSERT_EQ(m_View.Display().m_pFrame.get(), m_Scene.get());
    // 1280 x 1024 into 640 x 512: half size, no border.
    EXPECT_EQ(m_View.ImageToWidget({-0.5, -0.5}), QPointF(0, 0));
    EXPECT_EQ(m_View.ImageToWidget({1279.5, 1023.5}), QPointF(640, 512));
    EXPECT_EQ(m_View.WidgetToImage({320, 256}), QPointF(639.5, 511.5));
    m_Ctrl.ZoomIn();
    ProcessEvents();
    EXPECT_EQ(m_View.WidgetToImage({320, 256}), QPointF(639.5, 511.5)) << "zoom keeps the centre";
    // After zooming the scale is 0.5 * 1.25 = 0.625, so the image spans 800 widget pixels from
    // -80, putting its right edge at 720 = 320 + 320 * 1.25.
    EXPECT_NEAR(m_View.ImageToWidget({1279.5, 1023.5}).x(), 320 + 320 * 1.25, 1e-9);
    // The window shows the frame: the bright ring left of the centre at (590, 512) image pixels.
    const QImage shot = m_View.grab().toImage();
    const QPointF ring = m_View.ImageToWidget({592.5, 512});
    EXPECT_GT(qGray(shot.pixel(ring.toPoint())), 150);
    // A point far from the ring must be dark.
    EXPECT_LT(qGray(shot.pixel(m_View.ImageToWidget({100, 100}).toPoint())), 80);
}

TEST_F(CameraImageViewTest, DraggedRectangleTeachesTheTemplate)
{
    // The drag runs inside the control's EditTemplate, in the window's own loop.
    QTimer::singleShot(0, [this] {
        // The timer fires only once EditTemplate's local loop runs, so the view is already
        // choosing here.
        ASSERT_TRUE(m_View.IsChoosing());
        // The drag spans 576..704 by 448..576, a 128-pixel square centred on (640, 512), where the
        // search then finds one match.
        SendMouse(m_View, QEvent::MouseButtonPress, m_View.ImageToWidget({576, 448}), Qt::LeftButton);
        SendMouse(m_View, QEvent::MouseMove, m_View.ImageToWidget({650, 500}), Qt::NoButton);
        SendMouse(m_View, QEvent::MouseButtonRelease, m_View.ImageToWidget({704, 576}), Qt::LeftButton);
    });
    ASSERT_TRUE(m_Ctrl.EditTemplate(0));
    EXPECT_FALSE(m_View.IsChoosing());
    CShapeMatches matches;
    long count = 0;
    ASSERT_TRUE(m_Ctrl.FindShapeModel(0, matches, count));
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(matches.m_Columns[0], 640, 0.3);
    EXPECT_NEAR(matches.m_Rows[0], 512, 0.3);
}

TEST_F(CameraImageViewTest, EscapeRightButtonOrHidingCancelsTheDrag)
{
    // Each cancel comes after a left press, so a drag in progress is dropped rather than taken.
    const std::function<void()> cancels[] = {
        [this] {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&m_View, &key);
        },
        [this] { SendMouse(m_View, QEvent::MouseButtonPress, {10, 10}, Qt::RightButton); },
        [this] { m_View.hide(); },
    };
    for (const auto& cancel : cancels) {
        // Shown again each round because the third cancel hides the window.
        m_View.show();
        QTimer::singleShot(0, [this, cancel] {
            SendMouse(m_View, QEvent::MouseButtonPress, m_View.ImageToWidget({576, 448}), Qt::LeftButton);
            cancel();
        });
        EXPECT_FALSE(m_Ctrl.EditTemplate(0));
        EXPECT_FALSE(m_Ctrl.HasTemplate());
    }
    m_View.hide();
    EXPECT_FALSE(m_Ctrl.EditTemplate(0)) << "a hidden window refuses without waiting";
    EXPECT_FALSE(m_View.IsChoosing());
}

TEST_F(CameraImageViewTest, OtherThreadsNeitherChooseNorPaintButTheirStatesArriveQueued)
{
    // Started non-empty so the expectation proves the call from another thread returned nothing
    // rather than leaving the value alone.
    std::optional<CImageRect> chosen = CImageRect{};
    std::thread worker([&] {
        chosen = m_View.ChooseTemplateRect(m_Ctrl.GetDisplay());
        // The state this produces can only reach the window through its event loop, as the next
        // two expectations check.
        m_Ctrl.ShowCross(1, 30, 30, -1, -1, 0);
    });
    worker.join();
    EXPECT_FALSE(chosen);
    EXPECT_FALSE(m_View.Display().m_bCross) << "not before the window's loop ran";
    ProcessEvents();
    EXPECT_TRUE(m_View.Display().m_bCross);
}

TEST_F(CameraImageViewTest, AWindowDeletedWhileTheDragRunsEndsTheChoiceUntouched)
{
    // A second view on the same control: the singleShot below checks that EditTemplate chooses on
    // this one.
    auto* pWindow = new CCameraImageView(m_Ctrl);
    pWindow->resize(640, 512);
    pWindow->show();
    ProcessEvents();
    QTimer::singleShot(0, [pWindow] {
        ASSERT_TRUE(pWindow->IsChoosing());
        // Deleting inside the loop: the destructor quits it and the choice comes back empty.
        delete pWindow;
    });
    EXPECT_FALSE(m_Ctrl.EditTemplate(0));
    EXPECT_FALSE(m_Ctrl.HasTemplate());
}

TEST_F(CameraImageViewTest, AWindowThatIsGoneIsNoLongerTold)
{
    {
        // While it lives the second view takes the control over; once its destructor detaches it,
        // the later cross reaches no view, so m_View keeps the cross off.
        CCameraImageView second(m_Ctrl);
        m_Ctrl.ShowCross(1, 30, 30, -1, -1, 0);
    }
    m_Ctrl.ShowCross(1, 30, 30, -1, -1, 0);
    ProcessEvents();
    EXPECT_FALSE(m_View.Display().m_bCross) << "the second window took the control over";
}

// Streams of the folder CameraSim: marks at three columns, each frame tagged in its top left pixel.
class CameraStreamTest : public ::testing::Test, private CQtAppFirst {
protected:
    struct CFrameFile {
        const char* m_Name;
        unsigned char m_Tag;
        double m_Col;
    };
    // Written out of name order; served as a, b, c.
    static constexpr CFrameFile kFiles[] = {{"c.bmp", 3, 360}, {"a.bmp", 1, 280}, {"b.bmp", 2, 320}};
    static constexpr double kRow = 240;

    CameraStreamTest()
    {
        const std::string folder = m_Dir.File(CSimCameraCtrl::kImageFolder);
        std::filesystem::create_directories(folder);
        for (const CFrameFile& file : kFiles) {
            CMarkScene scene;
            scene.m_Width = 640;
            scene.m_Height = 480;
            scene.m_Col = file.m_Col;
            scene.m_Row = kRow;
            std::unique_ptr<CImg> image = RenderMarkImage(scene);
            // The tag in pixel (0, 0) tells which file a served frame came from, read back by Tag
            // and ColOfTag.
            image->GetRowPtr(0)[0] = file.m_Tag;
            EXPECT_TRUE(image->WriteBmp((folder + "/" + file.m_Name).c_str()));
        }
        m_Ctrl.OpenCam();
        m_View.resize(640, 480);
        m_View.show();
    }

    static int Tag(const CImg& frame) { return frame.GetRowPtr(0)[0]; }
    static double ColOfTag(int tag)
    {
        for (const CFrameFile& file : kFiles)
            if (file.m_Tag == tag)
                return file.m_Col;
        // -1 answers a tag of no file, such as the -1 recorded for a null frame.
        return -1;
    }
    std::vector<int> Served() const
    {
        // Locked because the frame source is called from the runner thread while the test reads
        // the list.
        std::lock_guard lock(m_ServedMutex);
        return m_Served;
    }
    // The window shows the control's newest state.
    bool ViewIsCurrent() const { return m_View.Display().m_Serial == m_Ctrl.GetDisplay().m_Serial; }
    void TeachOnFrameA()
    {
        ASSERT_TRUE(m_Ctrl.GrabOneFrame());
        ASSERT_EQ(Served().back(), 1);
        // Waiting for the grabbed state makes ImageToWidget map through this frame's size.
        ASSERT_TRUE(ProcessEventsUntil([this] { return ViewIsCurrent(); }));
        QTimer::singleShot(0, [this] {
            // A 128-pixel square around frame a's mark at column 280, row 240.
            SendMouse(m_View, QEvent::MouseButtonPress, m_View.ImageToWidget({280 - 64, kRow - 64}), Qt::LeftButton);
            SendMouse(m_View, QEvent::MouseButtonRelease, m_View.ImageToWidget({280 + 64, kRow + 64}), Qt::LeftButton);
        });
        ASSERT_TRUE(m_Ctrl.EditTemplate(0));
    }

    CCameraTestDir m_Dir;
    mutable std::mutex m_ServedMutex;
    std::vector<int> m_Served;  // tag of each frame the source served
    // The source wraps the folder source and records the tag of each served frame, -1 for a null
    // one, under the mutex because grabs also come from other threads.
    CSimCameraCtrl m_Ctrl{[this, source = MakeFolderFrameSource([this] {
                               return m_Dir.File(CSimCameraCtrl::kImageFolder);
                           })]() {
        std::shared_ptr<CImg> frame = source();
        std::lock_guard lock(m_ServedMutex);
        m_Served.push_back(frame ? Tag(*frame) : -1);
        return frame;
    }};
    CCameraImageView m_View{m_Ctrl};
};

TEST_F(CameraStreamTest, StreamShowsTheFolderInNameOrderUntilASingleGrab)
{
    ASSERT_TRUE(m_Ctrl.GrabContinue());
    // Five serves are enough to see the wrap from c back to a.
    ASSERT_TRUE(ProcessEventsUntil([this] { return Served().size() >= 5; }));
    EXPECT_TRUE(m_View.IsStreaming());
    std::vector<int> served = Served();
    EXPECT_EQ(std::vector<int>(served.begin(), served.begin() + 5), (std::vector<int>{1, 2, 3, 1, 2}))
        << "after the last file the first again";
    ASSERT_TRUE(ProcessEventsUntil([this] { return ViewIsCurrent(); }));
    EXPECT_EQ(Tag(*m_View.Display().m_pFrame), Served().back()) << "the window shows the newest frame";

    ASSERT_TRUE(m_Ctrl.GrabOneFrame());
    ASSERT_TRUE(ProcessEventsUntil([this] { return !m_View.IsStreaming(); }));
    EXPECT_FALSE(m_Ctrl.IsStreaming());
    served = Served();
    // A tag t is followed by t % 3 + 1: after 3 comes 1, after 1 comes 2.
    EXPECT_EQ(served.back(), served[served.size() - 2] % 3 + 1) << "the single grab takes the next file";
    // With the stream ended the control refuses a stream frame and serves nothing.
    EXPECT_FALSE(m_Ctrl.GrabStreamFrame(&m_View));
    EXPECT_EQ(Served(), served) << "nothing grabs after the single grab";
    ASSERT_TRUE(ProcessEventsUntil([this] { return ViewIsCurrent(); }));
    EXPECT_EQ(Tag(*m_View.Display().m_pFrame), served.back());
}

TEST_F(CameraStreamTest, ClosingTheCameraOrTheWindowEndsTheStream)
{
    const std::function<void()> enders[] = {
        [this] { m_Ctrl.CloseCam(); },
        [this] { m_View.close(); },
    };
    for (const auto& end : enders) {
        // Reopened and shown again each round because each ender closes the camera or hides the
        // window.
        m_Ctrl.OpenCam();
        m_View.show();
        ASSERT_TRUE(m_Ctrl.GrabContinue());
        const size_t started = Served().size();
        // Two more serves prove the timer drives the stream before it is ended.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Served().size() >= started + 2; })) << "the stream runs";
        end();
        ASSERT_TRUE(ProcessEventsUntil([this] { return !m_View.IsStreaming(); }));
        EXPECT_FALSE(m_Ctrl.IsStreaming());
        const std::vector<int> served = Served();
        EXPECT_FALSE(m_Ctrl.GrabStreamFrame(&m_View));
        EXPECT_EQ(Served(), served);
    }
}

TEST_F(CameraStreamTest, TheRunnerThreadSearchesAndCatchesWhileTheWindowStreams)
{
    TeachOnFrameA();
    ASSERT_TRUE(m_Ctrl.GrabContinue());

    // Searches of the runner thread see a whole frame of the stream each and leave the stream running.
    struct CFound {
        bool m_bOk;
        long m_Count;
        double m_Col, m_Row;
    };
    std::vector<CFound> found;
    std::atomic<bool> stop = false;
    std::thread searcher([&] {
        while (!stop) {
            CShapeMatches matches;
            long count = 0;
            const bool ok = m_Ctrl.FindShapeModel(0, matches, count);
            // found is written only by the searcher and read after the join, so it takes no lock.
            found.push_back({ok, count, count ? matches.m_Columns[0] : -1, count ? matches.m_Rows[0] : -1});
        }
    });
    const size_t started = Served().size();
    const bool streamed = ProcessEventsUntil([&] { return Served().size() >= started + 3; });
    stop = true;
    searcher.join();
    ASSERT_TRUE(streamed);
    ASSERT_FALSE(found.empty());
    for (const CFound& f : found) {
        ASSERT_TRUE(f.m_bOk);
        ASSERT_EQ(f.m_Count, 1);
        // The marks stand at 280, 320 and 360, 40 apart; rounding snaps a column onto that grid,
        // so 319.8 gives round(39.8 / 40) = 1 and 320, and each search must lie within 0.5 of one
        // mark.
        const double nearest = std::round((f.m_Col - 280) / 40) * 40 + 280;
        EXPECT_NEAR(f.m_Col, nearest, 0.5);
        EXPECT_TRUE(nearest >= 280 && nearest <= 360) << f.m_Col;
        EXPECT_NEAR(f.m_Row, kRow, 0.5);
    }
    EXPECT_TRUE(m_Ctrl.IsStreaming());

    // A catch: its grab ends the stream, and the search finds the mark of the frame it grabbed.
    std::atomic<bool> done = false;
    bool grabbed = false, searched = false;
    CShapeMatches matches;
    long count = 0;
    std::thread runner([&] {
        m_Ctrl.PrepareGrab();
        grabbed = m_Ctrl.GrabOneFrame();
        searched = m_Ctrl.FindShapeModel(0, matches, count);
        done = true;
    });
    // Events keep running during the catch so the states from the runner reach the view.
    const bool caught = ProcessEventsUntil([&] { return done.load(); });
    runner.join();
    ASSERT_TRUE(caught);
    ASSERT_TRUE(grabbed);
    ASSERT_TRUE(searched);
    ASSERT_EQ(count, 1);
    // The match column must belong to the last served frame, the one the catch grabbed.
    EXPECT_NEAR(matches.m_Columns[0], ColOfTag(Served().back()), 0.5);
    EXPECT_NEAR(matches.m_Rows[0], kRow, 0.5);
    ASSERT_TRUE(ProcessEventsUntil([this] { return !m_View.IsStreaming() && ViewIsCurrent(); }));
    EXPECT_FALSE(m_Ctrl.IsStreaming());
    EXPECT_TRUE(m_View.Display().m_bMatch) << "the found mark stays on the frame it was found on";
}

TEST_F(CameraStreamTest, TheFrameOfATemplateDragStaysWhileTheStreamRuns)
{
    ASSERT_TRUE(m_Ctrl.GrabContinue());
    ASSERT_TRUE(ProcessEventsUntil([this] { return ViewIsCurrent(); }));
    const size_t atDrag = Served().size();
    const int shownTag = Tag(*m_View.Display().m_pFrame);
    bool laterTicksGrabbedNothing = false;
    // The drag ends only after more than one frame interval of the running stream.
    QTimer::singleShot(3 * CSimCameraCtrl::kStreamIntervalMs, [&] {
        laterTicksGrabbedNothing = Served().size() == atDrag && m_View.IsStreaming();
        SendMouse(m_View, QEvent::MouseButtonPress, m_View.ImageToWidget({280 - 64, kRow - 64}), Qt::LeftButton);
        SendMouse(m_View, QEvent::MouseButtonRelease, m_View.ImageToWidget({280 + 64, kRow + 64}), Qt::LeftButton);
    });
    // The result is not checked: the test is about the frame staying shown.
    m_Ctrl.EditTemplate(0);
    EXPECT_TRUE(laterTicksGrabbedNothing);
    EXPECT_EQ(Tag(*m_View.Display().m_pFrame), shownTag);
    const size_t afterDrag = Served().size();
    // The stream resumes once the drag has ended.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Served().size() > afterDrag; })) << "the stream goes on";
}

}  // namespace
