// Big arrays filled once, fast: fewer page faults for the memory they touch.
#pragma once
#include <cstddef>

namespace platform {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with large pages
// when they are first touched, so that filling tens of megabytes takes a few faults instead of
// thousands. Memory never touched stays free; a kernel that declines leaves everything as it was.
void PreferLargePages(const void* data, size_t bytes);

}  // namespace platform
