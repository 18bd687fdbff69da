// One Mersenne Twister for the whole program, seeded from the system's entropy on first use.
#include "platform/Random.h"

#include <random>

namespace platform {

namespace {
std::mt19937& Generator() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}
}  // namespace

void SeedRandom(uint32_t seed) { Generator().seed(seed); }

float RandomUnit() {
  std::uniform_real_distribution<float> dist(0.0f, 1.0f);
  float r = dist(Generator());
  return r < 1.0f ? r : 0.0f;  // guard against float rounding up to 1
}

}  // namespace platform
