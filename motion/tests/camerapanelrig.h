#pragma once
// The camera panel over a recording control: the camera module reads a fake platform, the clock is virtual,
// message boxes are scripted and the user is at level 2; the previous level, boxes and clock come back
// afterwards.
#include "core/authoritymgr.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "motion/cameralumivex.h"
#include "motion/lumivexcamerapanel.h"
#include "motion/tests/fakeplatform.h"
#include "motion/tests/recordingctrl.h"
#include "platform/system/clock.h"
#include "platform/system/uiservices.h"

class CCameraPanelRig {
protected:
    CCameraPanelRig()
    {
        SetClock(&m_Clock);
        SetUiServices(&m_Ui);
        m_Camera.SetCtrl(&m_Ctrl);
        m_Camera.SetPlatform(&m_Platform);
        g_pAuthorityMgr->SetCurLevel(2);
    }
    ~CCameraPanelRig()
    {
        g_pAuthorityMgr->SetCurLevel(m_PrevLevel);
        SetUiServices(nullptr);
        SetClock(nullptr);
    }

    int m_PrevLevel = g_pAuthorityMgr->GetCurLevel();
    CTempDir m_Dir;
    CLogCapture m_Log;
    CVirtualClock m_Clock;
    CScriptedUiServices m_Ui;
    CRecordingCtrl m_Ctrl;
    CFakePlatform m_Platform;
    CCameraLumivex m_Camera;
    CLumivexCameraPanel m_Panel{m_Ctrl, m_Camera};
};
