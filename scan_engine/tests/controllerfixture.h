#pragma once
// Stand-alone controllers on pseudo-terminals: each scripted controller holds a terminal's master side;
// the engine opens the other side as "COM n" through ComPorts.txt. The controllers run on the engine's
// virtual counter: every 100 µs of counter time they take what arrived and answer each expected frame
// after its delay, so silences, late answers and extra bytes are reproducible.
#include "enginefixture.h"

#include "platform/com/safearray.h"
#include "platform/system/fileio.h"
#include "scan_engine/frmcom.h"
#include "scan_engine/scanengine.h"

#include <fcntl.h>
#include <unistd.h>

#include <deque>

using Bytes = std::vector<uint8_t>;

class CScriptedController {
public:
    CScriptedController()
    {
        m_Master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_Master >= 0 && grantpt(m_Master) == 0 && unlockpt(m_Master) == 0)
            m_SlavePath = ptsname(m_Master);
    }
    ~CScriptedController()
    {
        if (m_Master >= 0)
            close(m_Master);
    }
    const std::string& SlavePath() const { return m_SlavePath; }

    // The next frame of `length` bytes is answered with `answer` (nothing when empty) after `delayUs`.
    void Expect(size_t length, Bytes answer = {}, double delayUs = 20000)
    {
        m_Script.push_back({length, std::move(answer), delayUs});
    }
    // Accepts (0xCC) `count` frames of `length` bytes, then completes (0xAA 0 0 0 0) one more.
    void ExpectTransfer(size_t pages)
    {
        Expect(5, {0xCC});
        Expect(528, {0xCC});
        Expect(528, {0xCC});
        for (size_t p = 1; p < pages; ++p)
            Expect(528, {0xCC});
        Expect(528, {0xAA, 0, 0, 0, 0});
    }

    void Serve(double nowUs)
    {
        uint8_t buf[4096];
        ssize_t n = 0;
        while ((n = read(m_Master, buf, sizeof buf)) > 0)
            m_Inbox.insert(m_Inbox.end(), buf, buf + n);
        while (!m_Script.empty() && m_Inbox.size() >= m_Script.front().length) {
            CStep step = std::move(m_Script.front());
            m_Script.pop_front();
            m_Frames.emplace_back(m_Inbox.begin(), m_Inbox.begin() + static_cast<long>(step.length));
            m_Inbox.erase(m_Inbox.begin(), m_Inbox.begin() + static_cast<long>(step.length));
            if (!step.answer.empty())
                m_Pending.push_back({nowUs + step.delayUs, std::move(step.answer)});
        }
        while (!m_Pending.empty() && m_Pending.front().dueUs <= nowUs) {
            const Bytes& answer = m_Pending.front().bytes;
            if (write(m_Master, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
                ADD_FAILURE() << "answer not written";
            m_Pending.pop_front();
            // Lets the terminal hand the bytes to the engine's side before the engine polls again.
            usleep(500);
        }
    }

    std::vector<Bytes> m_Frames;  // frames taken by the script, in order
    Bytes m_Inbox;                // bytes no step took

private:
    struct CStep {
        size_t length;
        Bytes answer;
        double delayUs;
    };
    struct CAnswer {
        double dueUs;
        Bytes bytes;
    };
    int m_Master = -1;
    std::string m_SlavePath;
    std::deque<CStep> m_Script;
    std::deque<CAnswer> m_Pending;
};

class CControllerHost : public CScriptedHostServices {
public:
    CControllerHost() { SetTicksPerRead(10); }
    int64_t CounterNow() override
    {
        int64_t now = CScriptedHostServices::CounterNow();
        if (now >= m_NextServe) {
            m_NextServe = now + 100;
            for (CScriptedController* controller : m_Controllers)
                controller->Serve(static_cast<double>(now));
        }
        return now;
    }
    std::vector<CScriptedController*> m_Controllers;

private:
    int64_t m_NextServe = 0;
};

// Four controllers on COM3, COM4, COM5, COM6 (heads 1-4 when `rs_n` names them).
class ControllerTest : public CEngineTest {
protected:
    void SetUp() override
    {
        CEngineTest::SetUp();
        SetHostServices(&m_Ctl);
        std::string map;
        for (int i = 0; i < 4; ++i) {
            ASSERT_FALSE(m_Controllers[i].SlavePath().empty());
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
            return std::to_string(e.Number()) + " " + e.what();
        }
        return "no failure";
    }

    CControllerHost m_Ctl;
    CScriptedController m_Controllers[4];
    CEngineState m_State;
    int32_t m_FileNoBegin = 7;
    CScanEngine m_Engine{m_State, m_FileNoBegin};
    std::vector<SAFEARRAY*> m_Arrays;
};
