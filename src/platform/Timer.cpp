// Timer registry serviced from the event pump.
#include "platform/Timer.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace platform {

namespace {
// Process-wide: the one event pump of the process runs every timer that is due.
std::vector<Timer*>& Registry() {
  static std::vector<Timer*> timers;
  return timers;
}
}  // namespace

Timer::Timer(std::function<void()> onTick, int intervalMs, bool enabled)
    : onTick_(std::move(onTick)), interval_(intervalMs) {
  Registry().push_back(this);
  SetEnabled(enabled);
}

Timer::~Timer() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

namespace {
// Process-wide: the one steady clock the timers read (benchmarks set their own).
int64_t (*gSteadyClock)() = nullptr;
}  // namespace

int64_t Timer::SteadyNowMs() {
  if (gSteadyClock) return gSteadyClock();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Timer::SetSteadyClock(int64_t (*nowMs)()) { gSteadyClock = nowMs; }

int64_t Timer::Period() const {
  // Intervals are rounded up to whole ticks of the desktop timer (1000/64 ms). Kept in
  // microseconds: a tick of 15.625 ms truncated to 15 ms would run the games 4% fast.
  int64_t us = static_cast<int64_t>(std::max(interval_, 1)) * 1000;
  int64_t tickUs = 1'000'000 / kTimerTicksPerSecond;
  return ((us + tickUs - 1) / tickUs) * tickUs;
}

void Timer::SetEnabled(bool on) {
  if (on && !enabled_) due_ = SteadyNowMs() * 1000 + Period();
  enabled_ = on;
}

void Timer::SetInterval(int ms) {
  interval_ = ms;
  if (enabled_) due_ = SteadyNowMs() * 1000 + Period();
}

void Timer::ServiceAll(int64_t nowMs) {
  // Copy: a tick may create, destroy or switch timers.
  std::vector<Timer*> snapshot = Registry();
  for (Timer* t : snapshot) {
    auto& r = Registry();
    if (std::find(r.begin(), r.end(), t) == r.end()) continue;
    int64_t nowUs = nowMs * 1000;
    if (!t->enabled_ || t->interval_ <= 0 || nowUs < t->due_) continue;
    t->due_ += t->Period();
    if (t->due_ <= nowUs) t->due_ = nowUs + t->Period();  // at most one pending tick
    if (t->onTick_) t->onTick_();
  }
}

int64_t Timer::MsUntilNextDue(int64_t nowMs) {
  int64_t best = -1;
  for (Timer* t : Registry()) {
    if (!t->enabled_ || t->interval_ <= 0) continue;
    int64_t d = std::max<int64_t>(0, (t->due_ - nowMs * 1000 + 999) / 1000);
    if (best < 0 || d < best) best = d;
  }
  return best;
}

}  // namespace platform
