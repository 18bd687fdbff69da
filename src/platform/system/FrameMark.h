// Start-up timing for measurements from outside: the moment the first picture reached the screen.
#pragma once
#include <string>

namespace platform {

// Owned by what shows the frames of one kind. When the environment variable QM_FRAME_MARK names
// a file, the first Shown() appends "<what> <seconds since the epoch, nanosecond precision>" to
// it; later calls, and every call without the variable, do nothing. The start-up measurement
// script compares that time with the moment it started the program.
class FrameMark {
 public:
  explicit FrameMark(std::string what) : what_(std::move(what)) {}
  void Shown();

 private:
  std::string what_;
  bool marked_ = false;
};

}  // namespace platform
