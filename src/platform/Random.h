// The game's one random generator, seeded once at start; tests seed it to repeat a run.
#pragma once
#include <cstdint>

namespace platform {

void SeedRandom(uint32_t seed);
// A uniform number r with 0 <= r < 1.
float RandomUnit();

}  // namespace platform
