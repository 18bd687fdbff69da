// Where a warp lands (rules/Warp.h), the rule the flat game and the 3D game share.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/system/Random.h"
#include "rules/Warp.h"

namespace {

TEST(WarpRule, LandsAtLeastLowAwayOnEitherSide) {
  platform::Random random(7);
  int below = 0, above = 0;
  for (int i = 0; i < 400; ++i) {
    const float v = rules::RandomEitherSide(random, 500, 2000);
    EXPECT_GE(std::fabs(v), 500.0f) << v;
    EXPECT_LT(std::fabs(v), 2001.0f) << v;
    (v < 0 ? below : above)++;
  }
  // Both sides, about evenly.
  EXPECT_GT(below, 150);
  EXPECT_GT(above, 150);
}

TEST(WarpRule, TakesThreeDrawsSoARunRepeatsFromItsSeed) {
  platform::Random random(11), twin(11);
  const float v = rules::RandomEitherSide(random, 10, 20);
  EXPECT_EQ(rules::RandomEitherSide(twin, 10, 20), v);
  // The chance of what comes next does not depend on which side the warp took.
  platform::Random counted(11);
  for (int i = 0; i < 3; ++i) platform::RandomUnit(counted);
  EXPECT_EQ(platform::RandomUnit(random), platform::RandomUnit(counted));
}

}  // namespace
