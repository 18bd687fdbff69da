// Process and thread identifiers from the kernel; the module base from the dynamic loader.
#include "platform/system/Process.h"

#include <link.h>
#include <unistd.h>

namespace platform {

int32_t ProcessId() { return static_cast<int32_t>(::getpid()); }

int32_t ThreadId() { return static_cast<int32_t>(::gettid()); }

uintptr_t ModuleBase() {
  // The first object the loader lists is the executable itself, whichever library asks.
  uintptr_t base = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        uintptr_t lowest = UINTPTR_MAX;
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type == PT_LOAD && ph.p_vaddr < lowest) lowest = ph.p_vaddr;
        }
        *static_cast<uintptr_t*>(out) = info->dlpi_addr + (lowest == UINTPTR_MAX ? 0 : lowest);
        return 1;
      },
      &base);
  return base;
}

}  // namespace platform
