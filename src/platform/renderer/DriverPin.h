// The OpenGL driver: kept loaded until the process ends, and loaded ahead of the window.
#pragma once
#include <memory>

namespace gl {

// Mesa's driver keeps memory hanging from its own globals when it is unloaded with its last
// context; the leak checker then reports it against no module at all, where no suppression can
// name it. Pinning the driver keeps that memory reachable. Does nothing in other builds. Call it
// with a context current.
void KeepDriverLoaded();

// The OpenGL driver of the X display DISPLAY names, loaded ahead of the game's window on a
// connection of its own: relocating Mesa's driver and its LLVM, and the shader compiler's first
// start, are most of a GL window's start and need no window. Load runs on a worker thread while
// the program waits for something else; the window's own start then finds the driver loaded
// (pinned, so it stays after this connection) and the compiler's built-in functions made (they
// live while any context does: this one's is kept until Release).
class DriverAhead {
 public:
  DriverAhead();
  ~DriverAhead();
  DriverAhead(const DriverAhead&) = delete;
  DriverAhead& operator=(const DriverAhead&) = delete;

  // Does what it can and nothing more: no X display, no GLX or no core context leaves the rest
  // to the window. Once.
  void Load();
  // Ends the context and the connection; on any thread, once Load has returned. Call it when the
  // window's own context has compiled its programs.
  void Release();

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

}  // namespace gl
