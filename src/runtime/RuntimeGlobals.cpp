// Storage of the 3D game's runtime globals and the console hook.
#include "runtime/RuntimeGlobals.h"

#include <iostream>

#include "platform/rm/Device.h"
#include "platform/rm/Frame.h"
#include "platform/rm/Viewport.h"

namespace modWorld {

// Holds the display objects the 3D game shares and routes its console lines. The pointers start
// out null, and a console line goes to the installed sink or, while there is none, to standard
// error.
std::shared_ptr<rm::Frame> FR_Scene;
std::shared_ptr<rm::Frame> FR_Cache;
int16_t LineHeight = 0;
int16_t LineGap = 0;
platform::Display* DDraw = nullptr;
platform::Surface* DS_Back = nullptr;
std::shared_ptr<rm::Device> RMDevice;
std::shared_ptr<rm::Viewport> RMViewport;

namespace {
std::function<void(const std::string&)>& Sink() {
  // Built on first use, so even a line added during static initialisation finds it ready.
  static std::function<void(const std::string&)> sink;
  return sink;
}
}  // namespace

void ConsoleAddLine(const std::string& line) {
  if (Sink()) {
    Sink()(line);
  } else {
    std::cerr << line << '\n';
  }
}

void SetConsoleSink(std::function<void(const std::string&)> sink) { Sink() = std::move(sink); }

}  // namespace modWorld
