// The picture box of the flat window: its inner size in twips and the dots drawn on it.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// Dots set with PSet stay drawn: the window keeps the picture's pixels and only adds the dots
// queued here since its last draw. Without a window the queue is simply there to be inspected.
class FlatPicture {
 public:
  struct Dot {
    double X, Y;  // twips
    uint32_t Color;
  };
  double ScaleWidth = 0, ScaleHeight = 0;  // inner size, twips
  uint32_t BackColor = 0xFF000000;
  uint32_t ForeColor = 0xFFFFFFFF;

  void PSet(double x, double y, uint32_t color) { pending_.push_back({x, y, color}); }
  const std::vector<Dot>& PendingDots() const { return pending_; }
  // Hands the queued dots to the caller (the window) and empties the queue.
  std::vector<Dot> TakeDots() { return std::move(pending_); }
  // Asks the window to paint the whole picture with BackColor before the next dots.
  void Cls() {
    pending_.clear();
    clearRequested_ = true;
  }
  bool ClearRequested() const { return clearRequested_; }
  bool TakeClearRequest() {
    bool r = clearRequested_;
    clearRequested_ = false;
    return r;
  }

 private:
  std::vector<Dot> pending_;
  bool clearRequested_ = false;
};

}  // namespace platform
