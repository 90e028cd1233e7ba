/*
 * Tests DlgLumivexCamera against the camera panel rig, which records the control's calls in
 * m_Ctrl.m_Calls and the messages shown in m_Ui. The tests cover exposure input typed key by key,
 * how each button is wired and coloured, refusal by authority level, and an offscreen screenshot
 * of the panel.
 */
#include "core/ui/mybttom.h"
#include "core/ui/tests/qttestapp.h"
#include "motion/tests/camerapanelrig.h"
#include "motion/ui/dlglumivexcamera.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>

namespace {

using Calls = std::vector<std::string>;

// The rig supplies m_Panel, m_Ctrl, m_Ui and m_Dir. CQtTest supplies the application the widgets
// need.
class DlgCameraTest : public CQtTest, protected CCameraPanelRig {};

// Types the text into the edit key by key, as the operator does.
void Type(QLineEdit* pEdit, const QString& text)
{
    for (QChar ch : text) {
        // Qt key codes for letters are the upper-case code points. The event's text still carries
        // the character exactly as typed.
        const int key = ch.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(pEdit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(pEdit, &release);
    }
}

// The exposure field keeps what was typed: a text that is no whole number within 0..2000000 is refused with the
// field named, never cut down to digits that are one ("1e40" is not 140, "-5" is not 5).
TEST_F(DlgCameraTest, TypedExposureIsKeptAndRefusedWhenNoWholeNumberInRange)
{
    DlgLumivexCamera dlg(m_Panel, nullptr);
    // The cases are, in order: not a whole number, below the range, a fraction, and one past the
    // upper bound of 2000000.
    for (const char* typed : {"1e40", "-5", "12.5", "2000001"}) {
        SCOPED_TRACE(typed);
        m_Ctrl.m_Calls.clear();
        m_Ui.Clear();
        dlg.ExposureEdit()->clear();
        Type(dlg.ExposureEdit(), typed);
        // This confirms the field kept every character, so what the panel refuses is the text
        // exactly as typed.
        EXPECT_EQ(dlg.ExposureEdit()->text().toStdString(), typed);
        dlg.Button("设置曝光")->click();
        EXPECT_TRUE(m_Ctrl.m_Calls.empty());
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"参数无效: 曝光值, 参数未应用"});
    }
    dlg.ExposureEdit()->clear();
    // The upper bound itself is accepted and passed on unchanged.
    Type(dlg.ExposureEdit(), "2000000");
    dlg.Button("设置曝光")->click();
    EXPECT_EQ(m_Ctrl.m_Calls, Calls{"SetExposure 2000000"});
}

TEST_F(DlgCameraTest, StartsWithTheExposureAndButtonsReachTheControl)
{
    DlgLumivexCamera dlg(m_Panel, nullptr);
    EXPECT_EQ(dlg.GetIDD(), 345);
    // Only the constructor has run so far, so this call comes from Start.
    EXPECT_EQ(m_Ctrl.m_Calls, Calls{"SetExposure 60000"});
    EXPECT_EQ(dlg.ExposureEdit()->text(), "60000");
    EXPECT_TRUE(dlg.CrossCheck()->isChecked());
    for (const char* text : {"打开相机", "关闭相机", "单帧采集", "连续采集", "读取文件", "保存文件", "设置曝光", "放大显示",
                             "缩小显示", "适合窗口", "加载模板", "编辑模板", "测试模板", "保存模板"})
        ASSERT_NE(dlg.Button(text), nullptr) << text;
    EXPECT_EQ(dlg.Button("打开相机")->GetFaceColor(), 0x00FF00u);
    EXPECT_EQ(dlg.Button("编辑模板")->GetFaceColor(), 0x87F11Du);

    m_Ctrl.m_Calls.clear();
    dlg.Button("打开相机")->click();
    dlg.Button("单帧采集")->click();
    dlg.CrossCheck()->setChecked(false);
    dlg.Button("连续采集")->click();
    dlg.ExposureEdit()->setText("1500");
    dlg.Button("设置曝光")->click();
    dlg.Button("编辑模板")->click();
    // The rig records each grab with a ShowCross call before it and a FitWindow call after it. The
    // ShowCross text is the same whether or not the cross box is checked.
    EXPECT_EQ(m_Ctrl.m_Calls, (Calls{"OpenCam", "ShowCross 1,30,30,-1,-1,0", "GrabOneFrame", "FitWindow",
                                     "ShowCross 1,30,30,-1,-1,0", "GrabContinue", "FitWindow", "SetExposure 1500",
                                     "EditTemplate 0"}));
}

TEST_F(DlgCameraTest, OperatorCannotEditTheTemplate)
{
    DlgLumivexCamera dlg(m_Panel, nullptr);
    m_Ctrl.m_Calls.clear();
    // At level 1, both template buttons are refused with one message each and the control receives
    // nothing.
    g_pAuthorityMgr->SetCurLevel(1);
    dlg.Button("编辑模板")->click();
    dlg.Button("保存模板")->click();
    EXPECT_TRUE(m_Ctrl.m_Calls.empty());
    EXPECT_EQ(m_Ui.Messages().size(), 2u);
}

TEST_F(DlgCameraTest, OffscreenScreenshot)
{
    DlgLumivexCamera dlg(m_Panel, nullptr);
    dlg.resize(420, 520);
    dlg.show();
    // One event-loop pass lets the layout and paint happen before grab() is called.
    RunEventLoopOnce();
    const QPixmap shot = dlg.grab();
    EXPECT_FALSE(shot.isNull());
    // The image is saved in the fixture's own directory, m_Dir.
    EXPECT_TRUE(shot.save(QString::fromStdString(m_Dir.File("camera_panel.png"))));
}

// Letters in the exposure field do not set an exposure of 0: the field is refused with the message.
TEST_F(DlgCameraTest, ExposureFieldWithLettersSetsNothing)
{
    DlgLumivexCamera dlg(m_Panel, nullptr);
    m_Ctrl.m_Calls.clear();
    dlg.ExposureEdit()->setText("abc");
    dlg.Button("设置曝光")->click();
    EXPECT_TRUE(m_Ctrl.m_Calls.empty());
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"参数无效: 曝光值, 参数未应用"});
}

}  // namespace
