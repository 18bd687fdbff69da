// Console lines of the world, through its log.
#include "world/WorldContext.h"

namespace world {

void WorldContext::ConsoleAddLine(const std::string& line) const { Log.Console(line); }

}  // namespace world
