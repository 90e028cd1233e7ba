#pragma once
// A local date and time as the virtual clock takes it (CVirtualClock::SetLocalTime).
#include <ctime>

inline std::tm LocalAt(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}
