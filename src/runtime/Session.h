// The 3D session: loading and unloading the world with its session objects, and the main loop.
#pragma once
#include <string>

namespace modWorld {

// Creates the session objects (the provisional camera, gMap, gSound, so far), then reads
// DataPath\Objects\Worlds\city.px, loads the world and puts the camera brush at (LocX, LocY, LocZ).
// Without the map file the console gets "Map not found!" and the scene stays empty.
// Errors go to the caller.
void LoadWorld();

// Stores what the end of a session stores (DownTime, now) without touching the display, so it
// also serves when the display has gone away. A failure is reported, not raised.
void StoreSessionEnd();

// Stores DownTime (StoreSessionEnd), unloads the world and releases the session objects in
// reverse order of creation. Safe without a session.
void UnloadWorld();

// Pumps messages and renders frames until QuitRequested; a quit signal (close button, SIGINT,
// SIGTERM, SIGHUP) sets it.
void RunMainLoop();

// One frame, errors silent: recovers a lost display (end the session, pump until the display is
// back, repair, new session), renders the scene from the viewport, flips with the back buffer.
void RenderFrame();

// Whether a session is running (LoadWorld done, UnloadWorld not yet).
bool SessionRunning();

// The map file of the session.
std::string MapFilePath();

}  // namespace modWorld
