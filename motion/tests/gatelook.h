#pragma once
// A test's look at the machine gate while an operator's action waits in its question: what a track's step would
// be answered at its entry, and scripted message boxes that take that look as a question opens.
#include "motion/machinegate.h"
#include "platform/system/uiservices.h"

#include <functional>
#include <string>
#include <thread>

// The machine gate's answer to track 1's step entry, asked on a thread of its own: "yes" or the refusal.
inline std::string TrackStepAnswer()
{
    std::string msg;
    std::thread([&msg] {
        const CGateTrackScope actor(1);
        const CGateAnswer answer = CMachineGate::Ask(EMachineAction::RunTrack);
        msg = answer.IsYes() ? "yes" : answer.m_Msg;
    }).join();
    return msg;
}

// Answers every question OK once m_OnAsk has run.
class CLookingUi : public CScriptedUiServices {
public:
    bool AskOkCancel(const std::string& text) override
    {
        if (m_OnAsk)
            m_OnAsk();
        QueueAnswer(true);
        return CScriptedUiServices::AskOkCancel(text);
    }
    std::function<void()> m_OnAsk;
};
