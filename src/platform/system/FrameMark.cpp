// Writes the first-frame time for the start-up measurement.
#include "platform/system/FrameMark.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform {

// Appends a wall-clock line to the file the environment names; the flag is set before the other
// checks, so a missing variable or failed open is not retried.
void FrameMark::Shown() {
  if (marked_) return;
  marked_ = true;
  const char* path = std::getenv("QM_FRAME_MARK");
  if (!path || !*path) return;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %lld.%09ld\n", what_.c_str(), static_cast<long long>(ts.tv_sec),
                 ts.tv_nsec);
    std::fclose(f);
  }
}

}  // namespace platform
