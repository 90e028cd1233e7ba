#pragma once
// Fixture of the marking tests: a fresh program folder, a captured log, scripted message boxes, a chosen
// user level and a galvo field of 100 x 80 mm; everything comes back afterwards.
#include "core/authoritymgr.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "marking/mirror.h"
#include "platform/system/uiservices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

class MarkingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiServices(&m_Ui);
        m_PrevLevel = g_pAuthorityMgr->GetCurLevel();
        g_pAuthorityMgr->SetCurLevel(3);
        m_PrevMirror = g_pMirror->GetMirrorRange();
        g_pMirror->m_MirrorRange_w = 100.0;
        g_pMirror->m_MirrorRange_h = 80.0;
    }
    void TearDown() override
    {
        g_pMirror->m_MirrorRange_w = m_PrevMirror.w;
        g_pMirror->m_MirrorRange_h = m_PrevMirror.h;
        g_pAuthorityMgr->SetCurLevel(m_PrevLevel);
        SetUiServices(nullptr);
    }

    // "01 0A FF" -> bytes.
    static std::vector<uint8_t> Hex(const std::string& text)
    {
        std::vector<uint8_t> bytes;
        std::istringstream in(text);
        std::string byte;
        while (in >> byte)
            bytes.push_back(static_cast<uint8_t>(std::stoi(byte, nullptr, 16)));
        return bytes;
    }
    static std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t cnt)
    {
        return {bytes.begin() + from, bytes.begin() + from + cnt};
    }

    CTempDir m_Dir;
    CLogCapture m_Log;
    CScriptedUiServices m_Ui;
    int m_PrevLevel = 0;
    DbSize m_PrevMirror;
};
