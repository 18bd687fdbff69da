// Number conversions: every rounding of the game rounds halves to even; narrowing can overflow.
#pragma once
#include <cstdint>

namespace platform {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double v);

// Rounded, then narrowed; out of range (or NaN) raises error 6 "Overflow".
int16_t CInt(double v);
int32_t CLng(double v);

}  // namespace platform
