#pragma once
// Countdown counter on the program clock, in whole seconds, and a millisecond stopwatch on the same clock.
#include <cstdint>
#include <string>

class CWorkTime {
public:
    // Sets the countdown length and starts counting.
    void StartCountdown(double seconds);
    // True when the counter is not running, or when more whole seconds than the countdown length have
    // passed (the counter then stops).
    bool IsCountdownOver();
    // The countdown length minus the elapsed seconds as HH:MM:SS; "00:00:00" when nothing is left.
    void GetRemainText(std::string& out) const;
    // Starts the stopwatch.
    void StartPrecise();
    // Milliseconds since StartPrecise (since the clock's start when it never ran).
    int64_t GetPreciseMs() const;

private:
    int64_t ElapsedSeconds() const;

    bool m_bRunning = false;
    int64_t m_StartMs = 0;
    double m_CountdownSeconds = 0.0;
    int64_t m_PreciseStartMs = 0;
};
