// A Mersenne Twister behind the game's random numbers.
#include "platform/system/Random.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "platform/toolkit/RuntimeError.h"

namespace platform {

Random::Random() : gen_(std::random_device{}() ^ static_cast<uint32_t>(std::time(nullptr))) {}

float RandomUnit(Random& random) {
  std::uniform_real_distribution<float> dist(0.0f, 1.0f);
  float r = dist(random.Generator());
  return r < 1.0f ? r : 0.0f;  // guard against float rounding up to 1
}

float RandomBetween(Random& random, const int32_t& low, const int32_t& high) {
  int64_t span = static_cast<int64_t>(high) - low + 1;
  if (span > INT32_MAX || span < INT32_MIN) Raise(kErrOverflow);
  float r = RandomUnit(random);
  float v = static_cast<float>(static_cast<double>(r) * static_cast<double>(span) + low);
  // Rounding to single precision can land on high + 1 itself when r is just below 1 (with low and
  // high both 1, r = 1 - 2^-24 gives exactly 2): step back so the range stays half-open.
  if (span > 0 && static_cast<double>(v) >= static_cast<double>(high) + 1.0)
    v = std::nextafter(v, -std::numeric_limits<float>::infinity());
  return v;
}

}  // namespace platform
