// Console lines of the world: to the session's console, or standard error without one.
#include "world/WorldContext.h"

#include <iostream>

namespace world {

void WorldContext::ConsoleAddLine(const std::string& line) const {
  if (ConsoleLine) {
    ConsoleLine(line);
  } else {
    std::cerr << line << '\n';
  }
}

}  // namespace world
