// The program's window loop: window events and timer ticks are handled only inside these calls.
#pragma once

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

}  // namespace platform
