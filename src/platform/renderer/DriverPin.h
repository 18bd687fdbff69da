// Keeps the OpenGL driver loaded until the process ends, and loads it ahead of the window.
#pragma once

namespace gl {

// Mesa's driver keeps memory hanging from its own globals when it is unloaded with its last
// context; the leak checker then reports it against no module at all, where no suppression can
// name it. Pinning the driver keeps that memory reachable. Does nothing in other builds. Call it
// with a context current.
void KeepDriverLoaded();

// Loads the OpenGL driver of the X display named by DISPLAY, and keeps it loaded, on a connection
// of its own: relocating Mesa's driver and its LLVM is most of a GL window's start, and needs no
// window. Run on a worker thread, it lets that happen while the program waits for something else;
// the window's own start then finds the driver there. Does nothing without an X display or GLX.
void LoadDriverAhead();

}  // namespace gl
