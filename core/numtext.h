#pragma once
// Numbers as the program's texts show them.
#include <string>

// Decimal ("%ld").
std::string IntToStr(long value);
// "%lf" with trailing zeros after the point removed, then the point when nothing follows it: 2.500000 gives
// 2.5, 3.000000 gives 3; an empty result gives "0".
std::string DoubleToStr(double value);
