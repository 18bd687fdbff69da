// A clock for the waits on a busy database whose sleeps pass at once: a test waits out the
// two-second close in no time, sees how long the program would have waited, and can let a lock go
// at a chosen moment of the wait.
#pragma once
#include <chrono>
#include <functional>
#include <utility>

#include "store/WaitClock.h"

namespace support {

class PassingWait final : public store::WaitClock {
 public:
  std::chrono::steady_clock::time_point Now() const override { return now_; }
  void Sleep(std::chrono::milliseconds step) const override {
    now_ += step;
    slept_ += step;
    if (then_ && slept_ >= at_) std::exchange(then_, nullptr)();
  }
  // All the waits' sleeps so far.
  std::chrono::milliseconds Slept() const { return slept_; }
  // Runs `what` once, as soon as the sleeps reach `at` in all.
  void After(std::chrono::milliseconds at, std::function<void()> what) {
    at_ = at;
    then_ = std::move(what);
  }

 private:
  mutable std::chrono::steady_clock::time_point now_{};
  mutable std::chrono::milliseconds slept_{0};
  std::chrono::milliseconds at_{0};
  mutable std::function<void()> then_;
};

}  // namespace support
