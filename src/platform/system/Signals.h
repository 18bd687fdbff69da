// The quit signals, and all the state their handler reaches: a handler gets no context, so what
// it touches lives here, at namespace scope, and nowhere else.
#pragma once
#include <functional>

namespace platform {

// Installs SIGINT/SIGTERM/SIGHUP handlers that turn into an orderly quit, and the handler of a
// lost display connection (see SetDisplayLostHandler). Idempotent.
void InstallQuitSignals();

// True once the program was told from outside to end: a quit signal (SIGINT, SIGTERM, SIGHUP),
// or the desktop's quit (a window's close button) as the pump heard it. The game's own quit (the
// console's quit, the menu's Exit) belongs to the game's loop and is not kept here.
bool QuitRequested();
// Forgets a quit that was asked (the box shown after the game ended, tests).
void ClearQuit();

// The pump heard the desktop's quit.
void NoteDesktopQuit();
// True when a quit signal arrived that the windows have not heard of yet.
bool QuitSignalUntold();
// True once for such a signal: from then on it counts as told (the pump tells the windows).
bool TakeUntoldQuitSignal();

// From Begin to End, a message box is up in a child process the program forked (SDL shows its
// box that way and waits for it in waitpid, which a signal does not interrupt): a quit signal
// kills the children made since Begin, and such a child ignores the quit signals and dies with
// the program. `whileShown`, when it holds work, is run (and emptied) in the program right after
// the child is forked, so that the child has none of the threads it starts; it stays untouched
// when no child is forked. It must outlive EndBoxChild.
void BeginBoxChild(std::function<void()>* whileShown = nullptr);
void EndBoxChild();

}  // namespace platform
