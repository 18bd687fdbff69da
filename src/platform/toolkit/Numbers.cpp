// Rounding and narrowing with overflow checks.
#include "platform/toolkit/Numbers.h"

#include <cmath>

#include "platform/toolkit/RuntimeError.h"

namespace platform {

double RoundHalfEven(double v) {
  double r = std::round(v);  // halves away from zero
  // An exact half is the case that std::round sends away from zero: 2.5 is halved to 1.25, rounded
  // to 1 and doubled to 2, while 3.5 goes through 1.75 and 2 to 4.
  if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
  return r;
}

int16_t CInt(double v) {
  double r = RoundHalfEven(v);
  // The range test is negated so that NaN, which fails both comparisons, raises too.
  if (!(r >= INT16_MIN && r <= INT16_MAX)) Raise(kErrOverflow);
  return static_cast<int16_t>(r);
}

int32_t CLng(double v) {
  double r = RoundHalfEven(v);
  if (!(r >= INT32_MIN && r <= INT32_MAX)) Raise(kErrOverflow);
  return static_cast<int32_t>(r);
}

}  // namespace platform
