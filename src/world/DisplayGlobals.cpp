// Storage of the shared display globals and the console hook.
#include "world/DisplayGlobals.h"

#include <iostream>

namespace modWorld {

std::shared_ptr<rm::Frame> FR_Scene;
std::shared_ptr<rm::Frame> FR_Cache;
std::string DataPath;
platform::Timer* nRealTime = nullptr;

namespace {
std::function<void(const std::string&)>& Sink() {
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
