// The frame pacer on a clock moved by hand: swaps that do not wait are held to the refresh rate,
// swaps that wait are left alone, a slow frame is not caught up on.
#include "platform/renderer/FramePacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using platform::FramePacer;
using Clock = FramePacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// A loop whose frames each take `work` (the swap included) of the pacer's own time.
class PacedLoop {
 public:
  explicit PacedLoop(int hz) : pacer_([this](Clock::time_point t) { Sleep(t); }) {
    pacer_.SetRefreshRate(hz);
  }
  // Runs one frame of `work`; answers when it was over.
  Clock::time_point Frame(Clock::duration work) {
    now_ += work;
    pacer_.AfterSwap(now_);
    return now_;
  }
  Clock::duration Slept() const { return slept_; }
  Clock::duration Period() const { return pacer_.Period(); }
  Clock::time_point Now() const { return now_; }

 private:
  void Sleep(Clock::time_point until) {
    ASSERT_GE(until, now_) << "a sleep into the past";
    slept_ += until - now_;
    now_ = until;
  }
  Clock::time_point now_{std::chrono::hours(1)};
  Clock::duration slept_{};
  FramePacer pacer_;
};

TEST(FramePacer, SwapsThatDoNotWaitAreHeldToTheRefreshRate) {
  struct Case {
    int hz;
    microseconds work;
  } cases[] = {{60, microseconds(0)},     {60, microseconds(3000)}, {60, microseconds(15500)},
               {144, microseconds(1000)}, {0, microseconds(2000)},  {-5, microseconds(100)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz, frames of " << c.work.count() << " us");
    PacedLoop loop(c.hz);
    const int hz = c.hz > 0 ? c.hz : FramePacer::kDefaultRefreshHz;
    EXPECT_EQ(loop.Period(),
              std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / hz);
    const Clock::time_point start = loop.Frame(c.work);
    const int frames = 600;
    Clock::time_point end = start;
    for (int i = 0; i < frames; ++i) end = loop.Frame(c.work);
    // No more frames than periods in the stretch (and the stretch is not stretched beyond them).
    const double periods = std::chrono::duration<double>(end - start) / loop.Period();
    EXPECT_GE(periods, frames - 1);
    EXPECT_LE(periods, frames + 1);
  }
}

TEST(FramePacer, SwapsThatWaitForTheDisplayAreLeftAlone) {
  // The display holds each swap to its period, with a little jitter either way.
  PacedLoop loop(60);
  const Clock::duration period = loop.Period();
  const microseconds jitter[] = {microseconds(300), microseconds(-400), microseconds(0),
                                 microseconds(-900), microseconds(1100)};
  Clock::time_point vsync = loop.Frame(microseconds(5000));
  for (int i = 0; i < 600; ++i) {
    vsync += period;
    const Clock::duration work = vsync + jitter[i % 5] - loop.Now();
    loop.Frame(work);
  }
  EXPECT_EQ(loop.Slept(), Clock::duration::zero());
}

TEST(FramePacer, ASlowFrameIsNotCaughtUpOn) {
  PacedLoop loop(60);
  loop.Frame(microseconds(1000));
  for (int i = 0; i < 10; ++i) loop.Frame(microseconds(1000));
  loop.Frame(milliseconds(250));  // a pause: a window moved, a world loaded
  // The frames after it keep a period apart instead of rushing through the missed ones.
  Clock::time_point last = loop.Frame(microseconds(1000));
  for (int i = 0; i < 10; ++i) {
    const Clock::time_point next = loop.Frame(microseconds(1000));
    EXPECT_GE(next - last, loop.Period() - loop.Period() / 8) << "frame " << i;
    last = next;
  }
}

}  // namespace
