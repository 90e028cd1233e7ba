#include "platform/camera/markimage.h"
#include "platform/camera/simcameractrl.h"
#include "platform/camera/ui/cameraimageview.h"
#include "vision/lumivex.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

void EnsureApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char arg0[] = "platform_camera_ui_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
}

void ProcessEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void SendMouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, w.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

// The application object exists before the fixture's widgets are made.
struct CQtAppFirst {
    CQtAppFirst() { EnsureApp(); }
};

class CameraImageViewTest : public ::testing::Test, private CQtAppFirst {
protected:
    CameraImageViewTest()
    {
        m_Ctrl.OpenCam();
        m_View.resize(640, 512);
        m_View.show();
        EXPECT_TRUE(m_Ctrl.GrabOneFrame());
        ProcessEvents();
    }

    std::shared_ptr<CImg> m_Scene = RenderMarkImage(CMarkScene{});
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
    EXPECT_NEAR(m_View.ImageToWidget({1279.5, 1023.5}).x(), 320 + 320 * 1.25, 1e-9);
    // The window shows the frame: the bright ring left of the centre at (590, 512) image pixels.
    const QImage shot = m_View.grab().toImage();
    const QPointF ring = m_View.ImageToWidget({592.5, 512});
    EXPECT_GT(qGray(shot.pixel(ring.toPoint())), 150);
    EXPECT_LT(qGray(shot.pixel(m_View.ImageToWidget({100, 100}).toPoint())), 80);
}

TEST_F(CameraImageViewTest, DraggedRectangleTeachesTheTemplate)
{
    // The drag runs inside the control's EditTemplate, in the window's own loop.
    QTimer::singleShot(0, [this] {
        ASSERT_TRUE(m_View.IsChoosing());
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
    const std::function<void()> cancels[] = {
        [this] {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&m_View, &key);
        },
        [this] { SendMouse(m_View, QEvent::MouseButtonPress, {10, 10}, Qt::RightButton); },
        [this] { m_View.hide(); },
    };
    for (const auto& cancel : cancels) {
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
    std::optional<CImageRect> chosen = CImageRect{};
    std::thread worker([&] {
        chosen = m_View.ChooseTemplateRect(m_Ctrl.GetDisplay());
        m_Ctrl.ShowCross(1, 30, 30, -1, -1, 0);
    });
    worker.join();
    EXPECT_FALSE(chosen);
    EXPECT_FALSE(m_View.Display().m_bCross) << "not before the window's loop ran";
    ProcessEvents();
    EXPECT_TRUE(m_View.Display().m_bCross);
}

TEST_F(CameraImageViewTest, AWindowThatIsGoneIsNoLongerTold)
{
    {
        CCameraImageView second(m_Ctrl);
        m_Ctrl.ShowCross(1, 30, 30, -1, -1, 0);
    }
    m_Ctrl.ShowCross(1, 30, 30, -1, -1, 0);
    ProcessEvents();
    EXPECT_FALSE(m_View.Display().m_bCross) << "the second window took the control over";
}

}  // namespace
