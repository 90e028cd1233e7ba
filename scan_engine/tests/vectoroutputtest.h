#pragma once
// The vector output's tests: a set-up card, one count per millimetre, the laser off and the trace cleared.
#include "scan_engine/scanengine.h"
#include "scan_engine/tests/enginefixture.h"
#include "scan_engine/vectoroutput.h"

class CVectorOutputTest : public CEngineTest {
protected:
    void SetUp() override
    {
        CEngineTest::SetUp();
        ASSERT_EQ(0, m_Engine.MarkingInitPci(0x80, 0, 0, 3, 0, nullptr, 1));
        m_State.m_Sys.m_DataScale = 1.0f;
        CH365Sim_ClearTrace();
    }
    double Now() const { return static_cast<double>(m_Host.PeekCounter()); }
    CVectorOutput Out() { return CVectorOutput(m_State); }
    // The pen down without the laser delays and switch (the tests look at the galvo).
    void PenDown() { m_State.m_Pen = -1; }

    CEngineState m_State;
    CScanEngine m_Engine{m_State};
};
