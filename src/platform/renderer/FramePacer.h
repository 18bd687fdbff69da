// Keeps a window's frames to the display's refresh rate where the buffer swap does not wait for it.
#pragma once
#include <chrono>
#include <functional>

namespace platform {

// Where the swap interval does not hold a frame back (no vertical sync: software drivers, many
// virtual machines and remote desktops), a loop that swaps as fast as it can draws frames nobody
// sees and burns a core. After each swap the pacer sleeps the rest of the frame on the steady
// clock, by a schedule of one frame per refresh period: over any stretch the frames stay within
// the refresh rate. Where the swap does wait, it returns on that schedule already and the pacer
// hardly ever sleeps (only when a swap comes back more than a few milliseconds early).
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  // The refresh rate assumed where the display does not say.
  static constexpr int kDefaultRefreshHz = 60;

  // `sleepUntil` waits until a time of the steady clock; empty: the thread sleeps. Tests hand one
  // that moves their own time.
  explicit FramePacer(std::function<void(Clock::time_point)> sleepUntil = {});

  // The display's refresh rate in hertz; 0 or less (unknown): kDefaultRefreshHz.
  void SetRefreshRate(int hz);
  Clock::duration Period() const { return period_; }

  // Called right after a swap returned at `now`: sleeps until the frame's time on the schedule
  // when the swap came back early.
  void AfterSwap(Clock::time_point now);
  // Starts the schedule afresh at the next swap (after a pause: a window shown again).
  void Restart() { started_ = false; }

 private:
  std::function<void(Clock::time_point)> sleepUntil_;
  Clock::duration period_;
  // How early a swap may come back and still count as on time: the display's own jitter.
  Clock::duration slack_;
  Clock::time_point due_{};  // when the next swap is due to be over
  bool started_ = false;
};

}  // namespace platform
