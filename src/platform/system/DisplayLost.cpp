// A display connection that breaks ends the program as a close of its window does.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

#include "platform/system/EventPump.h"
#include "platform/system/EventSink.h"

namespace platform {

namespace {

// Process-wide: Xlib's IO error handler is one per process and takes no context.
std::function<void()>& DisplayLostHandler() {
  static std::function<void()> handler;
  return handler;
}

// Xlib calls this when the connection breaks and ends the process when it returns, so the
// game's store runs here and the program ends right after it.
int OnDisplayConnectionLost(::Display*) {
  static bool running = false;  // storing must not recurse into a second loss
  auto& store = DisplayLostHandler();
  if (!store || running) return 0;  // Xlib's own ending
  running = true;
  try {
    store();
  } catch (...) {
  }
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace

void InstallDisplayLostHandler() { XSetIOErrorHandler(OnDisplayConnectionLost); }

void SetDisplayLostHandler(std::function<void()> store) { DisplayLostHandler() = std::move(store); }

}  // namespace platform
