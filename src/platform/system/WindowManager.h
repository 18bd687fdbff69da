// Whether a window manager looks after the window's screen.
#pragma once

struct SDL_Window;

namespace platform {

// False only when the window is on an X server that has no window manager (none has announced
// itself on the root window): no one there acts on a full-screen request. True otherwise,
// including on every other video driver, where asking costs no wait.
bool WindowManaged(SDL_Window* window);

}  // namespace platform
