// Who is running: the process, the calling thread and where the program's module is loaded.
#pragma once
#include <cstdint>

namespace platform {

// The process identifier.
int32_t ProcessId();
// The kernel's identifier of the calling thread (equal to ProcessId() on the main thread).
int32_t ThreadId();
// The address the program's own executable is loaded at (its first mapped byte).
uintptr_t ModuleBase();

}  // namespace platform
