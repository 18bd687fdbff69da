// Where a warp lands: the rule both games use to throw the player away from home.
#pragma once
#include <cstdint>

#include "platform/system/Random.h"

namespace rules {

// A warp distance on a random side of home: a uniform draw, then two RandomBetween(low, high);
// below one half the first, negated, otherwise the second. So at least `low` away either way.
float RandomEitherSide(platform::Random& random, int32_t low, int32_t high);

}  // namespace rules
