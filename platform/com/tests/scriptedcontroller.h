#pragma once
// Stand-alone marking controllers on pseudo-terminals: each scripted controller holds a terminal's master
// side; the engine opens the other side as "COM n" through ComPorts.txt. The controllers run on the engine's
// virtual counter: every 100 µs of counter time they take what arrived and answer each expected frame
// after its delay, so silences, late answers and extra bytes are reproducible.
#include "platform/com/hostservices.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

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
