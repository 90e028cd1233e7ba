/*
 * Tests the line-flow model's login-button colour and the pane that shows it, with the login
 * dialog replaced by a callback that sets the authority level. The fixture's SetAutoRun drives
 * track 1 into or out of automatic run. Its destructor stops the run and sets the level back to 0,
 * so a case that ends while running or logged in does not carry that into the next test.
 */
#include "core/authoritymgr.h"
#include "core/ui/mybttom.h"
#include "core/ui/tests/qttestapp.h"
#include "motion/devicestate.h"
#include "production/linework.h"
#include "production/track.h"
#include "production/ui/dlgkt_zq_flowpane.h"

namespace {

class CFlowPaneTest : public CQtTest {
protected:
    ~CFlowPaneTest() override
    {
        SetAutoRun(false);
        g_pAuthorityMgr->SetCurLevel(0);
    }
    // Track 1 starts or stops its automatic run (a drawing with two marks, an initialised machine).
    static void SetAutoRun(bool bRun)
    {
        // One static work object serves every call; its HasTwoMarks answers true so that the run
        // may start.
        static class CMarks : public CLineWork {
            bool HasTwoMarks() override { return true; }
        } s_Work;
        // StartAutoRun is reached only when the current state differs from the one asked for, so
        // the same call both starts and stops the run here.
        if (g_Track1.IsAutoRun() == bRun)
            return;
        SetLineWork(&s_Work);
        // The machine counts as initialised only around the call, and the line work is detached
        // afterwards, so neither outlasts the switch.
        GetDeviceState()->SetInited(true);
        g_Track1.StartAutoRun();
        GetDeviceState()->SetInited(false);
        SetLineWork(nullptr);
    }
};

// "用户登陆": red until a login through it; green after a login, red when the dialog left nobody logged in;
// nothing at all while the line runs automatically.
TEST_F(CFlowPaneTest, LoginButtonTable)
{
    struct {
        bool bAutoRun;
        int levelAfterDialog;
        bool bDialogOpened;
        COLORREF color;
    } cases[] = {
        {false, 3, true, CDlgKT_ZQ_Flow::kGreen},
        {false, 0, true, CDlgKT_ZQ_Flow::kRed},
        {true, 3, false, CDlgKT_ZQ_Flow::kRed},
    };
    for (const auto& c : cases) {
        CDlgKT_ZQ_Flow model;
        // A fresh model starts red before any login.
        EXPECT_EQ(model.GetLoginColor(), CDlgKT_ZQ_Flow::kRed);
        bool bOpened = false;
        model.SetLoginDialog([&] {
            bOpened = true;
            g_pAuthorityMgr->SetCurLevel(c.levelAfterDialog);
        });
        // In the third case the run is on, so the dialog is never opened and level 3 is never set:
        // the button stays red.
        SetAutoRun(c.bAutoRun);
        model.OnUserLogin();
        EXPECT_EQ(bOpened, c.bDialogOpened);
        EXPECT_EQ(model.GetLoginColor(), c.color);
        // Set back to 0 so the next case starts logged out.
        g_pAuthorityMgr->SetCurLevel(0);
    }
}

TEST_F(CFlowPaneTest, ThePaneShowsTheRedLoginButtonAndFollowsTheModel)
{
    CDlgKT_ZQ_FlowPane pane;
    EXPECT_EQ(pane.GetIDD(), 348);
    EXPECT_EQ(pane.windowTitle(), QString("流程控制"));
    ASSERT_TRUE(pane.GetLoginButton());
    EXPECT_EQ(pane.GetLoginButton()->text(), QString("用户登陆"));
    EXPECT_EQ(pane.GetLoginButton()->GetFaceColor(), CDlgKT_ZQ_Flow::kRed);
    // Clicking the pane's button goes through the model's login; the stub leaves level 2, which
    // turns the face green.
    pane.GetModel().SetLoginDialog([] { g_pAuthorityMgr->SetCurLevel(2); });
    pane.GetLoginButton()->click();
    EXPECT_EQ(pane.GetLoginButton()->GetFaceColor(), CDlgKT_ZQ_Flow::kGreen);
}

}  // namespace
