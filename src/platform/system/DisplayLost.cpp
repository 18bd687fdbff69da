// A display connection that breaks ends the program as a close of its window does; an X
// protocol error nobody expected ends it in order, through the games' loops.
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <string>

#include "platform/system/DisplayError.h"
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

// The first unexpected protocol error, kept by Xlib's error handler (which gets no context and
// must neither end the process nor call back into Xlib): plain numbers the loops read later.
// Its code goes last and tells the error is complete.
std::atomic<int> gErrorCode{0};
std::atomic<int> gErrorRequest{0};
std::atomic<unsigned long> gErrorResource{0};
std::atomic<bool> gErrorTaken{false};

int OnProtocolError(::Display*, XErrorEvent* e) {
  if (!gErrorTaken.exchange(true)) {
    gErrorRequest = e->request_code;
    gErrorResource = e->resourceid;
    gErrorCode = e->error_code ? e->error_code : -1;
  }
  return 0;
}

// The core protocol's error names (X.h); others by number.
std::string ErrorName(int code) {
  static constexpr const char* kNames[] = {
      nullptr,     "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
      "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
      "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};
  if (code > 0 && code < static_cast<int>(std::size(kNames))) return kNames[code];
  return "X error " + std::to_string(code);
}

}  // namespace

void InstallDisplayLostHandler() {
  XSetIOErrorHandler(OnDisplayConnectionLost);
  // Before SDL's video starts: SDL's own handler passes what it does not handle on to this one.
  XSetErrorHandler(OnProtocolError);
}

bool DisplayErrorSeen() { return gErrorCode.load() != 0; }

std::string DisplayErrorText() {
  const int code = gErrorCode.load();
  if (code == 0) return {};
  char resource[32];
  std::snprintf(resource, sizeof resource, "0x%lx", gErrorResource.load());
  return ErrorName(code) + " (request " + std::to_string(gErrorRequest.load()) + ", resource " +
         resource + ")";
}

void ClearDisplayError() {
  gErrorCode = 0;
  gErrorTaken = false;
}

void SetDisplayLostHandler(std::function<void()> store) { DisplayLostHandler() = std::move(store); }

}  // namespace platform
