// The 3D game's start and end, kept apart from the dispatch so it can grow on its own.
#pragma once
#include <memory>

#include "display/DisplayObjects.h"
#include "runtime/Game3D.h"
#include "store/Program.h"

namespace app {

// The 3D game's own objects: made once the warning is answered, they live until the ending
// sequence has given the display back. The game goes before the display it draws on.
struct Game3DObjects {
  explicit Game3DObjects(store::Program& program) : Display(program.Pump), Game(program, Display) {}
  display::DisplayObjects Display;
  runtime::Game3D Game;
};

// Asks for confirmation, then makes `objects`, starts the 3D game and runs it until it quits.
// Returns the exit status; errors are raised to Main, which reports them and then calls End3D.
int Run3D(store::Program& program, std::unique_ptr<Game3DObjects>& objects);

// The 3D part of the ending sequence (unload the world, give the display back). Never raises.
// `objects` is null when the game was not started.
void End3D(Game3DObjects* objects);

}  // namespace app
