// Whether a window manager looks after the window's screen.
#pragma once

struct SDL_Window;
struct _XDisplay;

namespace platform {

// False only when the window is on an X server that has no window manager (none has announced
// itself on the root window): no one there acts on a full-screen request. True otherwise,
// including on every other video driver, where asking costs no wait.
bool WindowManaged(SDL_Window* window);
// The same for an X display connection: whether a window manager has announced itself on its
// default screen's root window (EWMH: the root names a window that names itself).
bool DisplayManaged(_XDisplay* display);

}  // namespace platform
