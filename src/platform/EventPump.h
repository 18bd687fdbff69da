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

// True once a quit was asked of the whole program: SIGINT, SIGTERM or the desktop's quit.
bool QuitSignalled();
void ClearQuitSignal();

// What to do when the display connection goes away (the X server ended, the link broke): the
// window can no longer be closed the usual way, so `store` runs in its place and the program
// then ends at once with status 0. `store` must not touch the display; it stores what a close
// of the window stores. An empty function removes it.
void SetDisplayLostHandler(std::function<void()> store);

}  // namespace platform
