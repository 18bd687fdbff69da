// An X protocol error nobody expected: the game's window taken away by another client, or by the
// X server of a compositor that shuts down. The game ends in order, and the program fails.
#pragma once
#include <string>

namespace platform {

// True once such an error reached the program (Xlib's default would have ended the process on
// the spot, without the closing save). Errors the program expects and survives (the window
// manager check) never count. The games' loops read it each turn and end as after a quit.
bool DisplayErrorSeen();
// The first such error, for the report: "BadWindow (request 4, resource 0x400007)"; empty when
// none came.
std::string DisplayErrorText();
// Forgets it (tests).
void ClearDisplayError();

}  // namespace platform
