// Numeric helpers shared inside the library.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

namespace lvx {

// The library's value of pi and its multiples.
constexpr double kPi = 3.1415926;
constexpr double kHalfPi = 1.5707963;
constexpr double kTwoPi = 6.2831852;
constexpr double kQuarterPi = 0.78539815;

// Truncation toward zero that saturates at the int range; NaN gives 0.
inline int TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

inline int16_t ClampToInt16(int64_t v)
{
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : (v > INT16_MAX ? INT16_MAX : v));
}

}  // namespace lvx
