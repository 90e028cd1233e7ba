/*
 * Extends the engine fixture with a controller host holding four scripted controllers, and writes
 * a ComPorts.txt map into the temporary program folder that maps COM3 to COM6 onto the
 * controllers' pseudo-terminal paths. Ports and Md pack values into one-dimension SAFEARRAYs,
 * which the fixture keeps and destroys in TearDown. TearDown releases the state's form first, then
 * destroys the arrays, and puts the base host back before the base teardown. SetUpHeads passes
 * such a port list to MarkingInitPci. FailureOf turns a thrown CVbError into its number and
 * message.
 */
#pragma once
// Four scripted controllers on pseudo-terminals (platform/com/tests/scriptedcontroller.h) beside a fresh engine.
#include "enginefixture.h"

#include "platform/com/safearray.h"
#include "platform/com/tests/scriptedcontroller.h"
#include "platform/system/fileio.h"
#include "scan_engine/frmcom.h"
#include "scan_engine/scanengine.h"

// Four controllers on COM3, COM4, COM5, COM6 (heads 1-4 when `rs_n` names them).
class ControllerTest : public CEngineTest {
protected:
    void SetUp() override
    {
        CEngineTest::SetUp();
        // Replaces the base host as the host services. The card's time source set by the base
        // still reads m_Host's counter.
        SetHostServices(&m_Ctl);
        std::string map;
        for (int i = 0; i < 4; ++i) {
            ASSERT_FALSE(m_Controllers[i].SlavePath().empty());
            // Controller 0 gives the line COM3=<its slave path> followed by CR LF.
            map += "COM" + std::to_string(3 + i) + "=" + m_Controllers[i].SlavePath() + "\r\n";
            m_Ctl.m_Controllers.push_back(&m_Controllers[i]);
        }
        ASSERT_TRUE(WriteFileAtomic(m_Dir + "/ComPorts.txt", Bytes(map.begin(), map.end())));
    }
    void TearDown() override
    {
        m_State.m_pForm.reset();
        for (SAFEARRAY* psa : m_Arrays)
            SafeArrayDestroy(psa);
        SetHostServices(&m_Host);
        CEngineTest::TearDown();
    }
    SAFEARRAY* Ports(std::initializer_list<uint8_t> values)
    {
        SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(values.size()));
        std::copy(values.begin(), values.end(), static_cast<uint8_t*>(psa->pvData));
        m_Arrays.push_back(psa);
        return psa;
    }
    SAFEARRAY* Md(std::initializer_list<double> values)
    {
        SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
        std::copy(values.begin(), values.end(), static_cast<double*>(psa->pvData));
        m_Arrays.push_back(psa);
        return psa;
    }
    // Set-up of the controller path with heads on the given ports (0x80 + port number, or 0).
    int16_t SetUpHeads(std::initializer_list<uint8_t> rs_n)
    {
        return m_Engine.MarkingInitPci(0, 0, 1, 2, 0, Ports(rs_n), 1);
    }
    static std::string Text(const std::string& what) { return what; }
    std::string FailureOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const CVbError& e) {
            // Gives the text "<number> <message>", so a test can check the error number and the
            // wording together.
            return std::to_string(e.Number()) + " " + e.what();
        }
        return "no failure";
    }

    CControllerHost m_Ctl;
    CScriptedController m_Controllers[4];
    CEngineState m_State;
    int32_t m_FileNoBegin = 7;
    // Declared after m_State and m_FileNoBegin, so both already exist when the engine is built
    // with them.
    CScanEngine m_Engine{m_State, m_FileNoBegin};
    std::vector<SAFEARRAY*> m_Arrays;
};
