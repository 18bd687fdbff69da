// The program's window loop: window events and timer ticks are handled only inside these calls.
#pragma once
#include <functional>

namespace platform {

// Takes every waiting window event and dispatches it to its window, runs the timers due, then
// answers the requests waiting for published bus objects (BusObject.h).
void PumpEvents();

// Sleeps until an event arrives or the next timer is due (at most `maxWaitMs`), then pumps.
// The flat game's window loop is this call in a loop.
void WaitAndPump(int maxWaitMs = 100);

// Handles every waiting window event and due timer tick of the program, then returns (the
// game's name for PumpEvents).
void PumpMessages();

// The program's one quit state. True once a quit was asked: RequestQuit (the console's quit, the
// menu's Exit), SIGINT, SIGTERM, SIGHUP, or the desktop's quit (a window's close button).
bool QuitRequested();
void RequestQuit();
// Forgets a quit that was asked (a new game in the same process, tests).
void ClearQuit();

// Installs SIGINT/SIGTERM/SIGHUP handlers that turn into an orderly quit, and the handler of a
// lost display connection (see SetDisplayLostHandler). Idempotent.
void InstallQuitSignals();

// What to do when the display connection goes away (the X server ended, the link broke): the
// window can no longer be closed the usual way, so `store` runs in its place and the program
// then ends at once with status 0. `store` must not touch the display; it stores what a close
// of the window stores. An empty function removes it.
void SetDisplayLostHandler(std::function<void()> store);

}  // namespace platform
