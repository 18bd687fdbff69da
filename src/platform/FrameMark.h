// Start-up timing for measurements from outside: the moment the first picture reached the screen.
#pragma once

namespace platform {

// When the environment variable QM_FRAME_MARK names a file, the first call per `what` appends
// "<what> <seconds since the epoch, nanosecond precision>" to it; otherwise it does nothing.
// The start-up measurement script compares that time with the moment it started the program.
void MarkFrameShown(const char* what);

}  // namespace platform
