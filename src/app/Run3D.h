// The 3D game's start and end, kept apart from the dispatch so it can grow on its own.
#pragma once
#include <memory>

namespace runtime {
class Game3D;
}
namespace store {
struct Program;
}

namespace modWorld {

// Asks for confirmation, then starts the 3D game in `game` and runs it until it quits. Returns
// the exit status; errors are raised to Main, which reports them and then calls End3D.
int Run3D(store::Program& program, std::unique_ptr<runtime::Game3D>& game);

// The 3D part of the ending sequence (unload the world, give the display back). Never raises.
// `game` is null when the game was not started.
void End3D(runtime::Game3D* game);

}  // namespace modWorld
