#pragma once
// A fresh machine for one test: motors X, X2, Y, Z, the named ports, the platform and the motion card are
// new objects installed in their globals (the previous ones come back afterwards), the simulated motion card
// is reset and reads its time from the program clock, which is a shared virtual clock (the polling thread
// and the test's own waits run in no wall time), COM 1 is a pseudo-terminal, the log and the message boxes
// are captured and the user is at factory level.
#include "core/authoritymgr.h"
#include "core/propertie.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "motion/devicestate.h"
#include "motion/dlgplatformctrl.h"
#include "motion/motioncard_pci1245.h"
#include "motion/tests/motionservicesfake.h"
#include "motion/motor.h"
#include "motion/pciportmgr.h"
#include "motion/platformxy.h"
#include "platform/advmot/advmot.h"
#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"
#include "platform/system/tests/ptypair.h"
#include "platform/system/uiservices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CMotionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pClock = std::make_unique<CSharedVirtualClock>();
        SetClock(m_pClock.get());
        m_PrevLevel = g_pAuthorityMgr->GetCurLevel();
        g_pAuthorityMgr->SetCurLevel(3);
        SetUiServices(&m_Ui);
        AcmSim_Reset();
        AcmSim_SetTimeSource([](void*) { return double(GetClock().NowMs()); }, nullptr);
        m_Saved = {g_pMotorX, g_pMotorX2, g_pMotorY, g_pMotorZ};
        m_pSavedPorts = g_pPciPortMgr;
        m_pSavedPlatform = g_pPlatformXY;
        m_pSavedCard = g_pMotionCard;
        m_X = std::make_unique<CMotor>("X");
        m_X2 = std::make_unique<CMotor>("X2");
        m_Y = std::make_unique<CMotor>("Y");
        m_Z = std::make_unique<CMotor>("Z");
        g_pMotorX = m_X.get();
        g_pMotorX2 = m_X2.get();
        g_pMotorY = m_Y.get();
        g_pMotorZ = m_Z.get();
        m_Ports = std::make_unique<CPciPortMgr>();
        g_pPciPortMgr = m_Ports.get();
        m_Platform = std::make_unique<CPlatformXY>(m_X.get(), m_Y.get());
        g_pPlatformXY = m_Platform.get();
        m_Card = std::make_unique<MotionCard_PCI1245>();
        g_pMotionCard = m_Card.get();
        SetMotionServices(&m_Services);
        MapCom1(m_Com1.SlavePath());
        g_DeviceState.SetState(0);
        g_DeviceState.SetInited(false);
        // Groups built by a test go to the page map and are dropped afterwards: no parameter item may
        // outlive the test's objects in the program's save list.
        m_bPrevCollect = g_DevicePropertieMap.IsCollectMode();
        g_DevicePropertieMap.SetCollectMode(false);
    }

    void TearDown() override
    {
        g_DevicePropertieMap.DeleteMapItems();
        g_DevicePropertieMap.SetCollectMode(m_bPrevCollect);
        m_Card.reset();  // joins the polling thread while the clock still runs
        g_pMotionCard = m_pSavedCard;
        g_pPlatformXY = m_pSavedPlatform;
        g_pPciPortMgr = m_pSavedPorts;
        g_pMotorX = m_Saved[0];
        g_pMotorX2 = m_Saved[1];
        g_pMotorY = m_Saved[2];
        g_pMotorZ = m_Saved[3];
        SetMotionServices(nullptr);
        AcmSim_Reset();
        SetUiServices(nullptr);
        SetClock(nullptr);
        g_pAuthorityMgr->SetCurLevel(m_PrevLevel);
        g_DeviceState.SetState(0);
        g_DeviceState.SetInited(false);
    }

    // Starts the card in use with its defaults (axes X 1, X2 3, Y 0, Z 2).
    void StartCard()
    {
        m_Card->m_bUsed = true;
        m_Card->Init();
        ASSERT_TRUE(m_Card->IsStarted());
    }

    // COM 1, which the motion card opens and closes again before it starts, names `device`.
    void MapCom1(const std::string& device) const
    {
        const std::string line = "COM1=" + device + "\n";
        m_Dir.WriteBytes("ComPorts.txt", std::vector<uint8_t>(line.begin(), line.end()));
    }

    // The simulated library's calls since the last ClearTrace.
    static std::vector<std::string> Trace()
    {
        std::vector<std::string> out;
        char buf[256];
        for (size_t i = 0; i < AcmSim_GetTraceCount(); ++i)
            if (AcmSim_GetTraceEntry(i, buf, sizeof buf))
                out.push_back(buf);
        return out;
    }
    // The traced calls that begin with `entry`.
    static std::vector<std::string> TraceOf(const std::string& entry)
    {
        std::vector<std::string> out;
        for (const std::string& t : Trace())
            if (t.compare(0, entry.size(), entry) == 0)
                out.push_back(t);
        return out;
    }

    std::unique_ptr<CSharedVirtualClock> m_pClock;
    CTempDir m_Dir;
    CPtyPair m_Com1;
    CLogCapture m_Log;
    CScriptedUiServices m_Ui;
    std::unique_ptr<CMotor> m_X, m_X2, m_Y, m_Z;
    std::unique_ptr<CPciPortMgr> m_Ports;
    std::unique_ptr<CPlatformXY> m_Platform;
    std::unique_ptr<MotionCard_PCI1245> m_Card;
    CFakeMotionServices m_Services;

private:
    int m_PrevLevel = 0;
    bool m_bPrevCollect = true;
    std::vector<CMotor*> m_Saved;
    CPciPortMgr* m_pSavedPorts = nullptr;
    CPlatformXY* m_pSavedPlatform = nullptr;
    MotionCard_PCI1245* m_pSavedCard = nullptr;
};

