// Writes the first-frame time for the start-up measurement, once per kind of frame.
#include "platform/FrameMark.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

namespace platform {

void MarkFrameShown(const char* what) {
  static const char* const path = std::getenv("QM_FRAME_MARK");
  if (!path || !*path) return;
  // Process-wide: one mark per kind of frame for the whole run.
  static std::set<std::string> marked;
  if (!marked.insert(what).second) return;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %lld.%09ld\n", what, static_cast<long long>(ts.tv_sec), ts.tv_nsec);
    std::fclose(f);
  }
}

}  // namespace platform
