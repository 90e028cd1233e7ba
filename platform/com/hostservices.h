#pragma once
// What an in-process server asks of its host: message boxes, the stop keys, letting the thread's pending
// window messages run, and the high-resolution counter. The host installs its implementation; without one
// boxes answer with their default button, keys are up, nothing is pumped and the counter is CLOCK_MONOTONIC.
// The installed object must be thread-safe and outlive its use.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

enum class EMsgBoxButtons { Ok, YesNo };
enum class EMsgBoxIcon { None, Critical, Question, Exclamation, Information };
enum class EMsgBoxAnswer { Ok, Yes, No };
enum class EHostKey { Shift, Space };

class CHostServices {
public:
    virtual ~CHostServices() = default;
    // Modal on the calling thread; returns the button that closed it.
    virtual EMsgBoxAnswer MessageBox(const std::string& text, const std::string& title, EMsgBoxButtons buttons,
                                     EMsgBoxIcon icon) = 0;
    // True while the key is held.
    virtual bool IsKeyDown(EHostKey key) = 0;
    // Runs the window messages that wait for the calling thread.
    virtual void PumpMessages() = 0;
    // The counter's ticks per second, and its value now (never going back).
    virtual int64_t CounterFrequency() = 0;
    virtual int64_t CounterNow() = 0;
};

class CDefaultHostServices : public CHostServices {
public:
    EMsgBoxAnswer MessageBox(const std::string& text, const std::string& title, EMsgBoxButtons buttons,
                             EMsgBoxIcon icon) override;
    bool IsKeyDown(EHostKey) override { return false; }
    void PumpMessages() override {}
    int64_t CounterFrequency() override { return 1000000000; }
    int64_t CounterNow() override;
};

// Tests: queued answers (the default button when none is queued), settable keys, a pump callback and a
// virtual counter that advances by a fixed step at every reading, so busy waits end and are reproducible.
class CScriptedHostServices : public CHostServices {
public:
    struct CBox {
        std::string text;
        std::string title;
        EMsgBoxButtons buttons;
        EMsgBoxIcon icon;
    };

    EMsgBoxAnswer MessageBox(const std::string& text, const std::string& title, EMsgBoxButtons buttons,
                             EMsgBoxIcon icon) override;
    bool IsKeyDown(EHostKey key) override;
    void PumpMessages() override;
    int64_t CounterFrequency() override { return m_Frequency; }
    int64_t CounterNow() override { return m_Counter.fetch_add(m_TicksPerRead); }

    void QueueAnswer(EMsgBoxAnswer answer);
    void SetKeyDown(EHostKey key, bool bDown);
    // Called at every pump (null: nothing).
    void SetPump(std::function<void()> pump);
    void SetFrequency(int64_t ticksPerSecond) { m_Frequency = ticksPerSecond; }
    void SetTicksPerRead(int64_t ticks) { m_TicksPerRead = ticks; }
    // The counter without advancing it.
    int64_t PeekCounter() const { return m_Counter.load(); }
    std::vector<CBox> Boxes() const;
    int PumpCount() const { return m_PumpCount.load(); }

private:
    mutable std::mutex m_Mutex;
    std::deque<EMsgBoxAnswer> m_Answers;
    std::vector<CBox> m_Boxes;
    std::atomic<bool> m_bShift{false};
    std::atomic<bool> m_bSpace{false};
    std::function<void()> m_Pump;
    std::atomic<int> m_PumpCount{0};
    std::atomic<int64_t> m_Frequency{1000000};
    std::atomic<int64_t> m_TicksPerRead{1};
    std::atomic<int64_t> m_Counter{0};
};

CHostServices& GetHostServices();
// The operator's stop (the stop keys, the stop question's Yes, or the host's exit answered as a held Shift) ended
// the server's job on the calling thread. The server notes it when it stops the job; the client that ran the job
// takes the note once the job's calls have returned, so that a stopped job is never taken for a finished one.
void NoteJobStopped();
// True when a stop was noted on the calling thread since the last take; clears the note.
bool TakeJobStopped();
// Installs the host's services (null restores the default).
void SetHostServices(CHostServices* pServices);
