// The game's random generator: one per program, seeded once at start; tests seed their own to
// repeat a run.
#pragma once
#include <cstdint>
#include <random>

namespace platform {

class Random {
 public:
  // Seeded from the system's entropy and the time.
  Random();
  explicit Random(uint32_t seed) : gen_(seed) {}
  Random(const Random&) = delete;
  Random& operator=(const Random&) = delete;

  void Seed(uint32_t seed) { gen_.seed(seed); }
  std::mt19937& Generator() { return gen_; }

 private:
  std::mt19937 gen_;
};

// A uniform number r with 0 <= r < 1.
float RandomUnit(Random& random);

// A number r * (high - low + 1) + low with 0 <= r < 1: from low up to, not including, high + 1.
// high - low + 1 beyond 32 bits raises error 6.
float RandomBetween(Random& random, const int32_t& low, const int32_t& high);

}  // namespace platform
