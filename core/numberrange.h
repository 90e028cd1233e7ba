#pragma once
// Whether a number read from a file fits the member it goes to: a double beyond a float's range becomes inf
// when narrowed, and one beyond an int's range has no int at all (the cast is undefined).
#include <cmath>
#include <limits>

// Finite and within the float range (NaN and inf do not fit).
inline bool FitsFloat(double v) { return std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()); }

// Its whole part (the cast truncates toward zero) is a 32-bit int; NaN does not fit.
inline bool FitsInt(double v) { return v > -2147483649.0 && v < 2147483648.0; }
