// Keeps the OpenGL driver loaded until the process ends, in builds with AddressSanitizer.
#pragma once

namespace gl {

// Mesa's driver keeps memory hanging from its own globals when it is unloaded with its last
// context; the leak checker then reports it against no module at all, where no suppression can
// name it. Pinning the driver keeps that memory reachable. Does nothing in other builds. Call it
// with a context current.
void KeepDriverLoaded();

}  // namespace gl
