#pragma once
// Fixture of the main-frame tests: scripted message boxes, a settings file in a temporary program folder, and
// the user level put back afterwards.
#include "core/authoritymgr.h"
#include "core/tests/tempdir.h"
#include "core/ui/tests/qttestapp.h"
#include "platform/system/uiservices.h"

#include <string>

class MainFrameTest : public CQtTest {
protected:
    MainFrameTest()
    {
        m_SavedLevel = g_pAuthorityMgr->GetCurLevel();
        SetUiServices(&m_Ui);
    }
    ~MainFrameTest() override
    {
        SetUiServices(nullptr);
        g_pAuthorityMgr->SetCurLevel(m_SavedLevel);
    }
    std::string SettingsPath() const { return m_Dir.File("DorviLaser.reg"); }

    CTempDir m_Dir;
    CScriptedUiServices m_Ui;
    int m_SavedLevel = 0;
};
