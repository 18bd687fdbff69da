// Window timers: an interval, an enabled flag and at most one pending tick each.
#pragma once
#include <cstdint>
#include <functional>

namespace platform {

class EventPump;

// The desktop's timer rate: no timer ticks more often than this many times a second.
// It sets the speed of both games (a 1 ms timer ticks 64 times a second).
inline constexpr int kTimerTicksPerSecond = 64;

// Ticks inside the pumps of the EventPump it was made with, by that pump's clock. A timer that
// outlives its pump never ticks again.
class Timer {
 public:
  explicit Timer(EventPump& pump, std::function<void()> onTick = {}, int intervalMs = 0,
                 bool enabled = false);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Switching on restarts the countdown; switching on a running timer leaves it as it is.
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }
  void SetInterval(int ms);
  int Interval() const { return interval_; }
  void SetOnTick(std::function<void()> f) { onTick_ = std::move(f); }

 private:
  friend class EventPump;
  int64_t Period() const;
  // Restarts the countdown from the pump's now (nothing to count by once the pump is gone).
  void Restart();
  EventPump* pump_;
  std::function<void()> onTick_;
  int interval_;
  bool enabled_ = false;
  int64_t due_ = 0;  // microseconds of the steady clock
};

}  // namespace platform
