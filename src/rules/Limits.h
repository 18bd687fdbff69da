// Each game's distances, speeds and clock limits, and the fewest seconds a round can take with
// them: the one place both games and the score server read these numbers from.
#pragma once
#include <cstdint>

#include "platform/system/Timer.h"

namespace rules {

// The movement timer's rate: both games move once per tick, so it sets their speed.
inline constexpr int kTicksPerSecond = platform::kTimerTicksPerSecond;
// Every time is kept as a 32-bit signed number of whole seconds.
inline constexpr int64_t kMaxSeconds = 2147483647;
// No round clock started before this (2000-01-01 00:00:00 UTC): an earlier start was never
// written by the game.
inline constexpr int64_t kEarliestClockStart = 946684800;

// The flat game, in twips. The world moves by the speed once a tick; a thrust changes each axis's
// speed by at most kThrustPerTick.
namespace flat {
inline constexpr int32_t kFarEnough = 15000;    // the penalty clock ends at this distance or more
inline constexpr int32_t kHome = 700;           // this close or closer is home
inline constexpr int32_t kNearestWarp = 15000;  // a warp lands at least this far on each axis
inline constexpr int32_t kEasyField = 150000, kHardField = 2000000;
inline constexpr int32_t kOffsetLimit = 2000000;
inline constexpr int16_t kSpeedLimit = 300;
inline constexpr int kThrustPerTick = 1;
inline constexpr bool FarEnough(double distance) { return distance >= kFarEnough; }
inline constexpr bool AtHome(double distance) { return distance <= kHome; }
}  // namespace flat

// The 3D game, in world units, on rounded distances from the origin. The camera brush moves by its
// velocity once a tick: forward at most kMaxSpeed, sideways half the speed, up kJumpSteps.
namespace three_d {
inline constexpr int32_t kFarEnough = 15000;    // the penalty clock ends beyond this
inline constexpr int32_t kHome = 2000;          // below this is home
inline constexpr int32_t kNearestWarp = 15000;  // a warp lands at least this far on x and z
inline constexpr float kStartSpeed = 20;
inline constexpr float kMinSpeed = 1;
inline constexpr float kMaxSpeed = 170;
inline constexpr float kSidewaysShare = 0.5f;
inline constexpr int32_t kJumpSteps = 15;
inline constexpr bool FarEnough(int32_t roundedDistance) { return roundedDistance > kFarEnough; }
inline constexpr bool AtHome(int32_t roundedDistance) { return roundedDistance < kHome; }
}  // namespace three_d

// The fewest whole seconds each clock can show at the end of a round played to its end. A clock
// counts the second boundaries crossed, so a round of t seconds shows at least floor(t); a timer
// that falls behind takes one extra tick at most, so n ticks need at least (n - 2) / 64 seconds.
namespace floors {

constexpr double Sqrt(double x) {
  if (x <= 0) return 0;
  double r = x > 1 ? x : 1;
  for (int i = 0; i < 100; ++i) r = (r + x / r) / 2;
  return r;
}
constexpr int64_t CeilPositive(double x) {
  const auto whole = static_cast<int64_t>(x);
  return static_cast<double>(whole) < x ? whole + 1 : whole;
}
constexpr int64_t SecondsOfTicks(int64_t ticks) {
  return ticks > 2 ? (ticks - 2) / kTicksPerSecond : 0;
}

// Ticks the flat craft needs to cover `distance` along a line whose speed grows by `accel` a tick
// from rest, up to `limit` (the speed limit along that line).
constexpr int64_t FlatTicks(double distance, double accel, double limit) {
  double moved = 0;
  int64_t n = 0;
  while (moved < distance) {
    ++n;
    const double speed = static_cast<double>(n) * accel;
    moved += speed < limit ? speed : limit;
  }
  return n;
}

// Flat: the clock stops on the tick before the one that reaches the goal.
// Warp run: thrown at least kNearestWarp on each axis, home within kHome, each axis closes the gap
// alone at kThrustPerTick.
constexpr int64_t FlatWarp() {
  return SecondsOfTicks(
      FlatTicks(flat::kNearestWarp - flat::kHome, flat::kThrustPerTick, flat::kSpeedLimit) - 1);
}
// Ride-out penalty clock: from home at rest to kFarEnough, both axes together (sqrt 2 a tick).
constexpr int64_t FlatPenalty() {
  const double both = Sqrt(2) * flat::kThrustPerTick;
  return SecondsOfTicks(FlatTicks(flat::kFarEnough, both, Sqrt(2) * flat::kSpeedLimit) - 1);
}
// Ride-out pitch black clock: from kFarEnough (moving outwards, so from below rest along the line
// home) to within kHome.
constexpr int64_t FlatPitchBlack() {
  const double both = Sqrt(2) * flat::kThrustPerTick;
  return SecondsOfTicks(
      FlatTicks(flat::kFarEnough - flat::kHome, both, Sqrt(2) * flat::kSpeedLimit) - 1);
}

// 3D: the longest step of a tick, forward at the top speed with the sideways and climb steps.
constexpr double ThreeDStep() {
  const double forward = three_d::kMaxSpeed;
  const double sideways = three_d::kMaxSpeed * three_d::kSidewaysShare;
  const double climb = three_d::kJumpSteps;
  return Sqrt(forward * forward + sideways * sideways + climb * climb);
}
// Rounded distances: home is below kHome - 0.5, far enough beyond kFarEnough + 0.5.
constexpr int64_t ThreeDWarp() {
  const double thrown = Sqrt(2) * three_d::kNearestWarp;
  return SecondsOfTicks(CeilPositive((thrown - (three_d::kHome - 0.5)) / ThreeDStep()));
}
constexpr int64_t ThreeDPenalty() {
  return SecondsOfTicks(CeilPositive((three_d::kFarEnough + 0.5) / ThreeDStep()));
}
constexpr int64_t ThreeDPitchBlack() {
  const double gap = (three_d::kFarEnough + 0.5) - (three_d::kHome - 0.5);
  return SecondsOfTicks(CeilPositive(gap / ThreeDStep()));
}

}  // namespace floors

}  // namespace rules
