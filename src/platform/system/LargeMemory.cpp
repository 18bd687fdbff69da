// Large-page advice for big arrays.
#include "platform/system/LargeMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void PreferLargePages(const void* data, size_t bytes) {
  constexpr uintptr_t kLarge = 2u << 20;
  const auto from = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (from + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t end = (from + bytes) & ~(kLarge - 1);
  // Only advice: an error (no such support, memory that cannot be advised) changes nothing.
  if (data && end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace platform
