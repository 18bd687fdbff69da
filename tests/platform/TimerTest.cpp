// Timers: the desktop's tick rate, one pending tick, enabling and disabling, and the pump that
// owns them.
#include "platform/system/Timer.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/system/EventPump.h"

namespace {

// A pump whose clock only moves when the test moves it.
class TimerTest : public ::testing::Test {
 protected:
  int64_t nowMs = 1'000'000;
  platform::EventPump pump{[this] { return nowMs; }};
};

TEST_F(TimerTest, OneMillisecondTimerTicksAtTheDesktopRate) {
  int ticks = 0;
  platform::Timer t(
      pump, [&] { ++ticks; }, 1, true);
  const int64_t start = nowMs;
  for (int64_t ms = 0; ms <= 10'000; ++ms) pump.ServiceTimers(start + ms);
  EXPECT_EQ(ticks, 10 * platform::kTimerTicksPerSecond);
}

TEST_F(TimerTest, FallingBehindGivesOneTickAndDisabledTimersStayQuiet) {
  int ticks = 0;
  platform::Timer t(
      pump, [&] { ++ticks; }, 100, true);
  const int64_t start = nowMs;
  pump.ServiceTimers(start + 50);
  EXPECT_EQ(ticks, 0);
  pump.ServiceTimers(start + 5000);
  EXPECT_EQ(ticks, 1) << "a late timer ticks once, not once per missed period";
  EXPECT_GT(pump.MsUntilNextDue(start + 5000), 0);
  t.SetEnabled(false);
  pump.ServiceTimers(start + 20000);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(pump.MsUntilNextDue(start + 20000), -1);
}

TEST_F(TimerTest, ATickMayDestroyAnotherTimer) {
  int second = 0;
  auto victim = std::make_unique<platform::Timer>(
      pump, [&] { ++second; }, 1, true);
  platform::Timer killer(
      pump, [&] { victim.reset(); }, 1, true);
  pump.ServiceTimers(nowMs + 100);
  pump.ServiceTimers(nowMs + 200);
  EXPECT_FALSE(victim);
  EXPECT_LE(second, 1);
}

TEST_F(TimerTest, SwitchingOnARunningTimerKeepsItsCountdownAndOffThenOnRestartsIt) {
  int ticks = 0;
  platform::Timer t(
      pump, [&] { ++ticks; }, 5000, true);
  // Far ahead of the pump's clock, so a countdown restarted from now would be due long before.
  const int64_t far = nowMs + 1'000'000;
  pump.ServiceTimers(far);
  ASSERT_EQ(ticks, 1);  // next due at far + 5000 (whole desktop ticks: 5000 ms is 320 of them)
  t.SetEnabled(true);
  pump.ServiceTimers(far + 4999);
  EXPECT_EQ(ticks, 1) << "switching on a running timer restarted its countdown";
  pump.ServiceTimers(far + 5000);
  EXPECT_EQ(ticks, 2);

  t.SetEnabled(false);
  t.SetEnabled(true);  // off and on again: counts from now, so it is due well before `far`
  pump.ServiceTimers(far + 5001);
  EXPECT_EQ(ticks, 3);
}

TEST_F(TimerTest, CountdownsRunByTheClockTheirPumpWasGiven) {
  int ticks = 0;
  platform::Timer t(
      pump, [&] { ++ticks; }, 100, true);  // 7 desktop ticks: 109.375 ms
  EXPECT_EQ(pump.SteadyNowMs(), nowMs);
  EXPECT_EQ(pump.MsUntilNextDue(nowMs), 110);
  nowMs += 109;
  pump.PumpEvents();
  EXPECT_EQ(ticks, 0);
  nowMs += 1;
  pump.PumpEvents();
  EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, APumpRunsOnlyItsOwnTimers) {
  int64_t otherNow = nowMs;
  platform::EventPump other{[&] { return otherNow; }};
  int mine = 0, theirs = 0;
  platform::Timer a(
      pump, [&] { ++mine; }, 1, true);
  platform::Timer b(
      other, [&] { ++theirs; }, 1, true);
  pump.ServiceTimers(nowMs + 1000);
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(theirs, 0);
  EXPECT_EQ(other.MsUntilNextDue(otherNow), 16);  // still its first countdown
  other.ServiceTimers(otherNow + 1000);
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(theirs, 1);
  b.SetEnabled(false);
  EXPECT_EQ(other.MsUntilNextDue(otherNow), -1);
  EXPECT_EQ(pump.MsUntilNextDue(nowMs + 1000), 16) << "another pump's timer counted here";
}

TEST(TimerPump, ATimerThatOutlivesItsPumpIsLetGo) {
  int ticks = 0;
  auto pump = std::make_unique<platform::EventPump>();
  auto t = std::make_unique<platform::Timer>(
      *pump, [&] { ++ticks; }, 1, true);
  pump.reset();
  // Nothing left to count by or to run it: it can still be switched and destroyed.
  t->SetEnabled(false);
  t->SetInterval(10);
  t->SetEnabled(true);
  EXPECT_TRUE(t->Enabled());
  t.reset();
  EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, ATimerDestroyedBeforeItsPumpIsForgotten) {
  int ticks = 0;
  {
    platform::Timer gone(
        pump, [&] { ++ticks; }, 1, true);
  }
  EXPECT_EQ(pump.MsUntilNextDue(nowMs), -1);
  pump.ServiceTimers(nowMs + 1000);
  EXPECT_EQ(ticks, 0);
}

}  // namespace
