// What went wrong in the 3D frames: each distinct error said once, its repeats counted.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "platform/system/Log.h"

namespace runtime {

// A frame that fails costs only itself, and a fault that repeats fails every frame: saying each
// failure would flood standard error, saying none leaves a black screen without a trace. The
// first time an error is seen it is reported ("Quillmere: a 3D frame failed: <error>"); its
// repeats are counted and said in one line ("... (repeated 57 times)") when the frames stop
// failing that way (another error, a frame that works) and at Finish.
class FrameErrors {
 public:
  explicit FrameErrors(platform::Log log) : log_(std::move(log)) {}
  // Says the repeats not yet said.
  ~FrameErrors() { Finish(); }
  FrameErrors(const FrameErrors&) = delete;
  FrameErrors& operator=(const FrameErrors&) = delete;

  // A frame failed with `error` (the text that tells errors apart).
  void Failed(const std::string& error);
  // A frame went through.
  void Succeeded();
  // Says every count of repeats not yet said (the end of the game).
  void Finish();

  // The most distinct errors remembered; the ones after are said once together, then counted.
  static constexpr size_t kMaxKinds = 32;

 private:
  void SayRepeats(const std::string& error);
  platform::Log log_;
  // Each error seen, with its repeats not yet said.
  std::map<std::string, int64_t> untold_;
  // The error of the last frame, empty after a frame that worked.
  std::string last_;
};

}  // namespace runtime
