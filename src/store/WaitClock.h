// The time a busy database is waited for, when the caller gives a clock of its own (tests let the
// wait's time pass at once); without one, the steady clock and real sleeps.
#pragma once
#include <chrono>

namespace store {

class WaitClock {
 public:
  virtual ~WaitClock() = default;
  virtual std::chrono::steady_clock::time_point Now() const = 0;
  virtual void Sleep(std::chrono::milliseconds step) const = 0;
};

}  // namespace store
