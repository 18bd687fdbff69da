// The game's one random generator, seeded once at start; tests seed it to repeat a run.
#pragma once
#include <cstdint>

namespace platform {

void SeedRandom(uint32_t seed);
// A uniform number r with 0 <= r < 1.
float RandomUnit();

// A number r * (high - low + 1) + low with 0 <= r < 1: from low up to, not including, high + 1.
// high - low + 1 beyond 32 bits raises error 6.
float RandomBetween(const int32_t& low, const int32_t& high);

// A warp distance on a random side of home: a uniform draw, then two RandomBetween(low, high);
// below one half the first, negated, otherwise the second. So at least `low` away either way.
float RandomEitherSide(int32_t low, int32_t high);

}  // namespace platform
