// The fewest seconds each clock can show, worked out from the games' distances and speeds: a
// change of a speed or a distance changes these, and must be looked at here.
#include "rules/Limits.h"

#include <gtest/gtest.h>

namespace {

namespace floors = rules::floors;

TEST(Floors, WorkedOutFromTheSpeedsAndDistances) {
  // The hand-worked figures: the ticks to cover each round's shortest way at full speed.
  EXPECT_EQ(floors::FlatTicks(14300, 1, 300), 169);  // 169 * 170 / 2 = 14365
  EXPECT_EQ(floors::FlatTicks(14300, 1, 50), 311);   // a speed limit makes it longer
  EXPECT_NEAR(floors::ThreeDStep(), 190.66, 0.01);   // sqrt(170^2 + 85^2 + 15^2)
  struct Case {
    const char* clock;
    int64_t floor;
    int64_t shipped;
  } cases[] = {
      {"flat warp run", floors::FlatWarp(), 2},
      {"flat ride-out penalty", floors::FlatPenalty(), 2},
      {"flat ride-out pitch black", floors::FlatPitchBlack(), 2},
      {"3D warp run", floors::ThreeDWarp(), 1},
      {"3D ride-out penalty", floors::ThreeDPenalty(), 1},
      {"3D ride-out pitch black", floors::ThreeDPitchBlack(), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.floor, c.shipped) << c.clock;
}

TEST(Floors, TicksBecomeSecondsWithOneTickOfSlackEachSide) {
  EXPECT_EQ(floors::SecondsOfTicks(0), 0);
  EXPECT_EQ(floors::SecondsOfTicks(65), 0);
  EXPECT_EQ(floors::SecondsOfTicks(66), 1);
  EXPECT_EQ(floors::SecondsOfTicks(2 + 3 * rules::kTicksPerSecond), 3);
}

TEST(Floors, TheDistancesCountAsTheGamesCountThem) {
  // Flat: both thresholds inclusive, on the exact distance; 3D: strict, on the rounded one.
  EXPECT_TRUE(rules::flat::FarEnough(15000));
  EXPECT_FALSE(rules::flat::FarEnough(14999.9));
  EXPECT_TRUE(rules::flat::AtHome(700));
  EXPECT_FALSE(rules::flat::AtHome(700.1));
  EXPECT_FALSE(rules::three_d::FarEnough(15000));
  EXPECT_TRUE(rules::three_d::FarEnough(15001));
  EXPECT_TRUE(rules::three_d::AtHome(1999));
  EXPECT_FALSE(rules::three_d::AtHome(2000));
}

}  // namespace
