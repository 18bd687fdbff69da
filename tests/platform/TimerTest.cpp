// Timers: the desktop's tick rate, one pending tick, enabling and disabling.
#include <gtest/gtest.h>

#include "platform/Timer.h"

TEST(Timer, OneMillisecondTimerTicksAtTheDesktopRate) {
  int ticks = 0;
  platform::Timer t([&] { ++ticks; }, 1, true);
  int64_t start = platform::Timer::SteadyNowMs();
  for (int64_t ms = 0; ms <= 10'000; ++ms) platform::Timer::ServiceAll(start + ms);
  EXPECT_GE(ticks, 10 * platform::kTimerTicksPerSecond - 1);
  EXPECT_LE(ticks, 10 * platform::kTimerTicksPerSecond);
}

TEST(Timer, FallingBehindGivesOneTickAndDisabledTimersStayQuiet) {
  int ticks = 0;
  platform::Timer t([&] { ++ticks; }, 100, true);
  int64_t start = platform::Timer::SteadyNowMs();
  platform::Timer::ServiceAll(start + 50);
  EXPECT_EQ(ticks, 0);
  platform::Timer::ServiceAll(start + 5000);
  EXPECT_EQ(ticks, 1) << "a late timer ticks once, not once per missed period";
  EXPECT_GT(platform::Timer::MsUntilNextDue(start + 5000), 0);
  t.SetEnabled(false);
  platform::Timer::ServiceAll(start + 20000);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(platform::Timer::MsUntilNextDue(start + 20000), -1);
}

TEST(Timer, ATickMayDestroyAnotherTimer) {
  int second = 0;
  auto victim = std::make_unique<platform::Timer>([&] { ++second; }, 1, true);
  platform::Timer killer([&] { victim.reset(); }, 1, true);
  int64_t start = platform::Timer::SteadyNowMs();
  platform::Timer::ServiceAll(start + 100);
  platform::Timer::ServiceAll(start + 200);
  EXPECT_FALSE(victim);
  EXPECT_LE(second, 1);
}

TEST(Timer, SwitchingOnARunningTimerKeepsItsCountdownAndOffThenOnRestartsIt) {
  int ticks = 0;
  platform::Timer t([&] { ++ticks; }, 5000, true);
  // Far ahead of the real clock, so a countdown restarted from now would be due long before.
  const int64_t far = platform::Timer::SteadyNowMs() + 1'000'000;
  platform::Timer::ServiceAll(far);
  ASSERT_EQ(ticks, 1);  // next due at far + 5000 (whole desktop ticks: 5000 ms is 320 of them)
  t.SetEnabled(true);
  platform::Timer::ServiceAll(far + 4999);
  EXPECT_EQ(ticks, 1) << "switching on a running timer restarted its countdown";
  platform::Timer::ServiceAll(far + 5000);
  EXPECT_EQ(ticks, 2);

  t.SetEnabled(false);
  t.SetEnabled(true);  // off and on again: counts from now, so it is due well before `far`
  platform::Timer::ServiceAll(far + 5001);
  EXPECT_EQ(ticks, 3);
}
