#pragma once
// Work-time counter on the program clock: a stop-watch with its elapsed text, the date and time texts, a kept
// last-time text, a millisecond timer and a countdown. The global g_WorkTime times the cutting cycle.
// NOTE: g_WorkTime is started and stopped by the thread that cuts and read by the panels' timers; the running
// flag and the start are atomics and the last-time text is guarded, so any thread may call any member.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class CWorkTime {
public:
    CWorkTime() = default;
    CWorkTime(const CWorkTime& other);
    CWorkTime& operator=(const CWorkTime& other);

    // ---- Stop-watch on the wall clock (local time, whole seconds).
    void Start();
    // Running stops; the start stays.
    void Stop();
    bool IsRunning() const { return m_bRunning.load(); }
    // HH:MM:SS since the start while running, otherwise "00:00:00".
    void GetElapsedText(std::string& out) const;
    std::string GetElapsedText() const;
    // Hours within a day (whole days are dropped), minutes, seconds, each through IntToTwoDigitStr.
    static std::string SpanToText(int64_t seconds);
    // The current date: year, separator, month, separator, day ("2024_05_09" with "_").
    static std::string GetDateText(const std::string& separator);
    // The current time: hour, separator, minute, separator, second ("08:01:05" with ":").
    static std::string GetTimeText(const std::string& separator);
    // Last-time text := "上次时间:" + the elapsed text.
    void SaveLastTime();
    std::string GetLastTimeText() const;

    // ---- Millisecond timer on the program clock's monotonic time.
    void StartPrecise();
    int64_t GetPreciseMs() const;  // ms since StartPrecise, truncated

    // ---- Countdown on the program clock, in whole seconds.
    // Sets the countdown length and starts counting.
    void StartCountdown(double seconds);
    // True when the counter is not running, or when more whole seconds than the countdown length have
    // passed (the counter then stops).
    bool IsCountdownOver();
    // The countdown length minus the elapsed seconds as HH:MM:SS; "00:00:00" when nothing is left.
    void GetRemainText(std::string& out) const;

private:
    int64_t ElapsedSeconds() const;

    std::atomic<bool> m_bRunning{false};
    std::atomic<int64_t> m_StartSec{0};  // wall clock, seconds
    std::atomic<int64_t> m_PreciseStartMs{0};
    int64_t m_StartMs = 0;  // countdown start, monotonic ms
    bool m_bCountdown = false;
    double m_CountdownSeconds = 0.0;
    mutable std::mutex m_TextMutex;
    std::string m_LastTimeText = "上次时间:";
};

// Times the cutting cycle of the device panel and of the line's tracks.
extern CWorkTime g_WorkTime;
