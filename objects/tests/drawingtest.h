#pragma once
// Test fixture for the mark-file tests: a fresh program folder, scripted dialogs, a captured log, and the
// drawing bound to an empty default template that the drawing manager hands mark-file blocks to.
#include "core/authoritymgr.h"
#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "platform/system/uiservices.h"
#include "objects/commandstack.h"
#include "objects/globaldrawmgr.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/taggedfile.h"
#include "objects/templatemgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Bytes from hex text; blanks and line breaks are ignored.
inline Bytes Hex(const std::string& text)
{
    Bytes out;
    std::string digits;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Scripted dialogs that also remember what the view and the frame were asked to do.
class CTestUi : public CScriptedUiServices {
public:
    void RefreshView() override { ++m_RefreshCnt; }
    void SetDocTitle(const std::string& title) override { m_Title = title; }
    void UpdateDrawParPageIfCur(int page) override { m_RefreshedPages.push_back(page); }

    int m_RefreshCnt = 0;
    std::string m_Title;
    std::vector<int> m_RefreshedPages;
};

// Hands mark-file blocks of id 20 to the template module (the drawing manager owns and deletes it).
class CTemplateBlockProxy : public CModule {
public:
    int GetModuleId() override { return 20; }
    void SaveToDocument(std::vector<TaggedValue>& values) override { g_pTemplateMgr->SaveToDocument(values); }
    void LoadFromDocument(TaggedValueBlock& block) override { g_pTemplateMgr->LoadFromDocument(block); }
};

class CDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool bRegistered = false;
        if (!bRegistered) {
            g_ModuleDrawMgr.AddModule(new CTemplateBlockProxy);
            bRegistered = true;
        }
        SetUiServices(&m_Ui);
        g_pGlobalDrawMgr->SetClearBeforeLoad(true);
        g_pTemplateMgr->Init();
        g_CurMarkFilePath.clear();
        m_Ui.m_RefreshedPages.clear();  // the new drawing's own rebuild of the page
    }
    void TearDown() override
    {
        g_pTemplateMgr->Init();
        g_pAuthorityMgr->SetCurLevel(1);
        SetUiServices(nullptr);
    }

    CObjList& Drawing() { return GetObjContainer().GetObjVec(); }

    CTempDir m_Dir;
    CTestUi m_Ui;
    CLogCapture m_Log;
};
