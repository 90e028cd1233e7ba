#pragma once
// Time source of the program. Fixed waits (100 ms .. 5 s) go through it so that tests can run them on a
// virtual clock that advances at once.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>

class CClock {
public:
    virtual ~CClock() = default;
    // Milliseconds since an arbitrary start, never going back.
    virtual int64_t NowMs() = 0;
    virtual void SleepMs(int64_t ms) = 0;
    virtual std::tm LocalTime() = 0;
};

class CRealClock : public CClock {
public:
    int64_t NowMs() override;
    void SleepMs(int64_t ms) override;
    std::tm LocalTime() override;
};

// Sleeping advances the time at once; the local time is settable.
class CVirtualClock : public CClock {
public:
    int64_t NowMs() override { return m_NowMs.load(); }
    void SleepMs(int64_t ms) override;
    std::tm LocalTime() override;
    void AdvanceMs(int64_t ms) { m_NowMs += ms; }
    void SetLocalTime(const std::tm& tm);
    int64_t TotalSleptMs() const { return m_SleptMs.load(); }

private:
    std::atomic<int64_t> m_NowMs{0};
    std::atomic<int64_t> m_SleptMs{0};
    std::mutex m_Mutex;
    std::tm m_Local{};
};

CClock& GetClock();
// Installs a clock (tests); null restores the real clock. The clock must outlive its use.
void SetClock(CClock* pClock);
// Looks at `done` every `lookMs` of the clock until it is true (true) or `maxMs` have passed (false).
bool WaitUntil(const std::function<bool()>& done, int64_t lookMs, int64_t maxMs);
