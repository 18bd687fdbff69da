// The refresh-rate schedule of a window's frames.
#include "platform/renderer/FramePacer.h"

#include <thread>

namespace platform {

FramePacer::FramePacer(std::function<void(Clock::time_point)> sleepUntil)
    : sleepUntil_(std::move(sleepUntil)) {
  if (!sleepUntil_) sleepUntil_ = [](Clock::time_point t) { std::this_thread::sleep_until(t); };
  SetRefreshRate(kDefaultRefreshHz);
}

void FramePacer::SetRefreshRate(int hz) {
  if (hz <= 0) hz = kDefaultRefreshHz;
  period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / hz;
  // An eighth of a frame (2 ms at 60 Hz): far above a synchronised swap's jitter, far below a
  // frame that did not wait at all.
  slack_ = period_ / 8;
  started_ = false;
}

void FramePacer::AfterSwap(Clock::time_point now) {
  if (!started_) {
    started_ = true;
    due_ = now + period_;
    return;
  }
  if (now + slack_ < due_) {
    sleepUntil_(due_);
    now = due_;
  }
  // The schedule only ever moves on by whole periods, so the frames never outrun it; a frame
  // later than a whole period (a slow frame, a pause) starts it again from there instead of
  // letting the next ones catch up.
  due_ = now > due_ + period_ ? now + period_ : due_ + period_;
}

}  // namespace platform
