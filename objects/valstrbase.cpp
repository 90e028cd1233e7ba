/*
 * Produces the texts of the variable-text items and their display names. Serial numbers are padded
 * with zeros to the digit count of their maximum. Date and time parts are read from the local time
 * the program clock gives at the moment of the call. PadOneChar turns one-digit clock fields into
 * two characters.
 */
#include "objects/valstrbase.h"

#include "platform/system/clock.h"

#include <climits>
#include <cstdio>
#include <ctime>

std::string CValStrBase::GetTypeDisplayName(int type)
{
    switch (type) {
    case TYPE_FIXED: return "固定文本";
    case TYPE_SN: return "序列号";
    case TYPE_DATE: return "日期";
    case TYPE_TIME: return "时间";
    default: return "";
    }
}

// Only a text of exactly one character is padded, so "7" becomes "07" while "12" and an empty text
// pass unchanged.
std::string CValStrBase::PadOneChar(const std::string& text) { return text.size() == 1 ? "0" + text : text; }

namespace {
// Decimal digits of n without its sign, at least 1.
int DigitCnt(long long n)
{
    // Counts by dividing a copy until it reaches zero, so no negation is needed: -305 gives -30,
    // -3, 0 and so 3, and 0 gives 1.
    int cnt = 1;
    for (long long v = n / 10; v != 0; v /= 10)
        ++cnt;
    return cnt;
}
}  // namespace

void CValStrSN::Increase()
{
    // The sum is taken in long long, so two ints cannot overflow it: m_Cur INT_MAX-1 with step 5
    // gives INT_MAX. m_Min and m_Max play no part here.
    const long long next = static_cast<long long>(m_Cur) + m_Step;
    m_Cur = next > INT_MAX ? INT_MAX : next < INT_MIN ? INT_MIN : static_cast<int>(next);
}

std::string CValStrSN::GetStr()
{
    // The zeros go between a minus sign and the digits.
    const long long cur = m_Cur;
    // With m_Max 9999 and m_Cur -42 there are 4-2=2 zeros, giving "-0042". A value wider than the
    // maximum gets no zeros. Widening to long long lets -cur hold INT_MIN.
    const int zeros = DigitCnt(m_Max) - DigitCnt(cur);
    return (cur < 0 ? "-" : "") + std::string(zeros > 0 ? zeros : 0, '0') + std::to_string(cur < 0 ? -cur : cur);
}

namespace {
std::string FormatTime(const char* format)
{
    const std::tm now = GetClock().LocalTime();
    // Every format used here yields at most four characters, well inside 32 bytes.
    char buf[32] = {};
    std::strftime(buf, sizeof buf, format, &now);
    return buf;
}
}  // namespace

std::string CValStrDate::GetStr()
{
    // Kind 0 puts "20" before the two-digit year of %y. %w gives one digit, which PadOneChar pads,
    // so Sunday reads "00".
    static const char* const kFormats[KIND_CNT] = {"20%y", "%y", "%m", "%d", nullptr, "%w", nullptr};
    // The range is checked before indexing, and a null format marks a kind that has no text.
    if (m_DateType < 0 || m_DateType >= KIND_CNT || kFormats[m_DateType] == nullptr)
        return "";
    return PadOneChar(FormatTime(kFormats[m_DateType]));
}

std::string CValStrDate::GetKindDisplayName(int kind)
{
    static const char* const kNames[KIND_CNT] = {"年", "年", "月", "日", "天", "星期", "周"};
    return kind >= 0 && kind < KIND_CNT ? kNames[kind] : "";
}

std::string CValStrTime::GetStr()
{
    // All cases read this one snapshot, so there is a single clock read per call.
    const std::tm now = GetClock().LocalTime();
    switch (m_TimeType) {
    case 0: return PadOneChar(std::to_string(now.tm_hour));
    // Hour modulo 12 gives 0 at noon and at midnight, so those hours read "00".
    case 1: return PadOneChar(std::to_string(now.tm_hour % 12));
    case 2: return PadOneChar(std::to_string(now.tm_min));
    case 3: return PadOneChar(std::to_string(now.tm_sec));
    case 4: return now.tm_hour < 12 ? "AM" : "PM";
    case 5: return now.tm_hour < 12 ? "am" : "pm";
    default: return "";
    }
}

std::string CValStrTime::GetKindDisplayName(int kind)
{
    static const char* const kNames[KIND_CNT] = {"小时- 24", "小时- 12", "分钟", "秒", "时间段(AM,PM)",
                                                 "时间段(am,pm)"};
    return kind >= 0 && kind < KIND_CNT ? kNames[kind] : "";
}
