// The 3D game's start and end, kept apart from the dispatch so it can grow on its own.
#pragma once
#include <string>

namespace modWorld {

// Asks for confirmation, then starts the 3D game and runs it until it quits. Returns the exit
// status; errors are raised to Main, which reports them and then calls End3D.
int Run3D(const std::string& rawCmdLine);

// The 3D part of the ending sequence (unload the world, give the display back). Never raises.
void End3D();

}  // namespace modWorld
