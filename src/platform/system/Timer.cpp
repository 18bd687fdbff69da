// Timers counted by their event pump's clock and run from its pumps.
#include "platform/system/Timer.h"

#include <algorithm>
#include <vector>

#include "platform/system/EventPump.h"

namespace platform {

Timer::Timer(EventPump& pump, std::function<void()> onTick, int intervalMs, bool enabled)
    : pump_(&pump), onTick_(std::move(onTick)), interval_(intervalMs) {
  pump.timers_.push_back(this);
  SetEnabled(enabled);
}

Timer::~Timer() {
  if (pump_) std::erase(pump_->timers_, this);
}

int64_t Timer::Period() const {
  // Intervals are rounded up to whole ticks of the desktop timer (1000/64 ms). Kept in
  // microseconds: a tick of 15.625 ms truncated to 15 ms would run the games 4% fast.
  int64_t us = static_cast<int64_t>(std::max(interval_, 1)) * 1000;
  int64_t tickUs = 1'000'000 / kTimerTicksPerSecond;
  return ((us + tickUs - 1) / tickUs) * tickUs;
}

void Timer::Restart() {
  if (pump_) due_ = pump_->SteadyNowMs() * 1000 + Period();
}

void Timer::SetEnabled(bool on) {
  if (on && !enabled_) Restart();
  enabled_ = on;
}

void Timer::SetInterval(int ms) {
  interval_ = ms;
  if (enabled_) Restart();
}

void EventPump::LetTimersGo() {
  for (Timer* t : timers_) t->pump_ = nullptr;
}

void EventPump::ServiceTimers(int64_t nowMs) {
  const int64_t nowUs = nowMs * 1000;
  ForEachListed(timers_, [nowUs](Timer& t) {
    if (!t.enabled_ || t.interval_ <= 0 || nowUs < t.due_) return;
    t.due_ += t.Period();
    if (t.due_ <= nowUs) t.due_ = nowUs + t.Period();  // at most one pending tick
    if (t.onTick_) t.onTick_();
  });
}

int64_t EventPump::MsUntilNextDue(int64_t nowMs) const {
  int64_t best = -1;
  for (const Timer* t : timers_) {
    if (!t->enabled_ || t->interval_ <= 0) continue;
    int64_t d = std::max<int64_t>(0, (t->due_ - nowMs * 1000 + 999) / 1000);
    if (best < 0 || d < best) best = d;
  }
  return best;
}

}  // namespace platform
