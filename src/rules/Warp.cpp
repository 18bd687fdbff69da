// The warp rule of both games.
#include "rules/Warp.h"

namespace rules {

float RandomEitherSide(platform::Random& random, int32_t low, int32_t high) {
  const float r = platform::RandomUnit(random);
  const float first = platform::RandomBetween(random, low, high);
  const float second = platform::RandomBetween(random, low, high);
  return r < 0.5f ? -first : second;
}

}  // namespace rules
