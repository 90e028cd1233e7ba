#include "core/authoritymgr.h"
#include "core/ui/tests/qttestapp.h"
#include "motion/devicestate.h"
#include "motion/motor.h"
#include "motion/tests/motionservicesfake.h"
#include "motion/ui/dlgplatformctrlpane.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <thread>

namespace {

class CPlatformPaneTest : public CQtTest {
protected:
    CPlatformPaneTest() : m_Pane(&m_Model)
    {
        SetMotionServices(&m_Services);
        m_Pane.show();
    }
    ~CPlatformPaneTest() override
    {
        SetMotionServices(nullptr);
        g_pAuthorityMgr->SetCurLevel(0);
    }
    template <class T>
    T* Item(int id)
    {
        return qobject_cast<T*>(m_Pane.GetDlgItem(id));
    }

    CFakeMotionServices m_Services;
    DlgPlatformCtrl m_Model;
    CDlgPlatformCtrlPane m_Pane;
};

TEST_F(CPlatformPaneTest, ControlsOfTheTemplateAndTheirVisibility)
{
    for (int id : {1034, 1035, 1036, 1037, 1048, 1098, 1057, 1064, 1099, 1132, 1133, 1050, 1051, 1055, 1059})
        EXPECT_TRUE(m_Pane.GetDlgItem(id)->isVisible()) << id;
    for (int id : {1049, 1052, 1053, 1054, 1056, 1060, 1061, 1062, 1063, 1065, 1070, 1071, 1158, 1159})
        EXPECT_FALSE(m_Pane.GetDlgItem(id)->isVisible()) << id;
    EXPECT_FALSE(m_Pane.GetDlgItem(1058)->isEnabled());
    EXPECT_EQ(Item<QAbstractButton>(1057)->text(), "平台坐标归零");
    EXPECT_EQ(Item<QCheckBox>(1099)->text(), "X2 轴");
    EXPECT_EQ(Item<QLineEdit>(1132)->text(), "10");
    EXPECT_EQ(Item<QLineEdit>(1133)->text(), "1");
    m_Pane.EnableButtons(false);
    for (int id : {1049, 1053, 1054, 1057, 1058})
        EXPECT_FALSE(m_Pane.GetDlgItem(id)->isEnabled()) << id;
}

TEST_F(CPlatformPaneTest, ArrowsReadTheStepAndJogTheirDirection)
{
    std::vector<CMotorJog> jogs;
    m_Services.m_Jog = [&](const CMotorJog& jog) { jogs.push_back(jog); };
    g_pAuthorityMgr->SetCurLevel(3);
    g_DeviceState.SetInited(true);
    Item<QLineEdit>(1133)->setText("2.5");
    Item<QAbstractButton>(1098)->click();
    ASSERT_EQ(jogs.size(), 1u);
    EXPECT_EQ(jogs[0].m_Dis, -2.5);
    g_DeviceState.SetInited(false);
}

TEST_F(CPlatformPaneTest, RefreshTimerShowsThePositionsOnce)
{
    g_pMotorZ->SetCurCoord(3.5);
    std::thread other([this] { m_Model.Update(); });
    other.join();
    m_Model.Update();
    EXPECT_EQ(Item<QLabel>(1055)->text(), "0");
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(Item<QLabel>(1055)->text(), "3.5");
    g_pMotorZ->SetCurCoord(0);
}

}  // namespace
