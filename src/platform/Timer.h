// Window timers: an interval, an enabled flag and at most one pending tick each.
#pragma once
#include <cstdint>
#include <functional>

namespace platform {

// The desktop's timer rate: no timer ticks more often than this many times a second.
// It sets the speed of both games (a 1 ms timer ticks 64 times a second).
inline constexpr int kTimerTicksPerSecond = 64;

class Timer {
 public:
  explicit Timer(std::function<void()> onTick = {}, int intervalMs = 0, bool enabled = false);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Switching on restarts the countdown; switching on a running timer leaves it as it is.
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }
  void SetInterval(int ms);
  int Interval() const { return interval_; }
  void SetOnTick(std::function<void()> f) { onTick_ = std::move(f); }

  // Runs the tick of every enabled timer that is due at `nowMs` (milliseconds of a steady clock);
  // a timer that fell behind ticks once, not once per missed period. Called by the event pump.
  static void ServiceAll(int64_t nowMs);
  // Milliseconds until the next timer is due (-1: none enabled). Lets a window loop sleep.
  static int64_t MsUntilNextDue(int64_t nowMs);
  // Milliseconds of the steady clock every timer counts by; tests install a clock of their own
  // (nullptr restores the real one) so that they move time by hand instead of sleeping.
  static int64_t SteadyNowMs();
  static void SetSteadyClock(int64_t (*nowMs)());

 private:
  int64_t Period() const;
  std::function<void()> onTick_;
  int interval_;
  bool enabled_ = false;
  int64_t due_ = 0;  // microseconds of the steady clock
};

}  // namespace platform
