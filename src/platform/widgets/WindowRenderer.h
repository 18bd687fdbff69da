// SDL's software renderer for a window, shown through whatever the video driver offers.
#pragma once
#include <string>

struct SDL_Renderer;
struct SDL_Window;

namespace platform {

// A renderer that draws `window`'s picture in memory, so every desktop shows the same pixels.
// Where the video driver has a framebuffer of its own (X11's shared memory, the offscreen and
// dummy drivers) the picture goes there; elsewhere (Wayland has none) SDL shows it through an
// accelerated texture. Set SDL_FRAMEBUFFER_ACCELERATION in the environment to choose otherwise.
// When no software renderer can be made, any renderer SDL has for the window is taken. nullptr
// (and `error` says why) when there is none.
SDL_Renderer* CreateWindowRenderer(SDL_Window* window, std::string& error);

}  // namespace platform
