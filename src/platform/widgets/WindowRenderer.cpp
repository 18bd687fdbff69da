// The software renderer on the window system's own framebuffer where it has one.
#include "platform/widgets/WindowRenderer.h"

#include <SDL.h>

#include <cstring>

namespace platform {

namespace {

// Video drivers whose windows have a framebuffer of their own.
bool OwnFramebuffer(const char* driver) {
  if (!driver) return false;
  for (const char* name : {"x11", "offscreen", "dummy"})
    if (std::strcmp(driver, name) == 0) return true;
  return false;
}

}  // namespace

SDL_Renderer* CreateWindowRenderer(SDL_Window* window, std::string& error) {
  if (!window) {
    error = SDL_GetError();
    return nullptr;
  }
  // By default SDL shows a software window's surface through an OpenGL texture, which on a
  // desktop without a GPU means a software GL rasteriser busy on every frame and ~90 MB more
  // memory; X11's shared memory shows the same pixels for a fraction of that. SDL reads the hint
  // once per video start, when the first window surface is made; the environment still wins.
  if (OwnFramebuffer(SDL_GetCurrentVideoDriver()))
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  else
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) return r;
  error = SDL_GetError();
  // No surface for the window (the environment asked for a framebuffer the driver lacks): a
  // renderer straight on the window still shows the picture.
  if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, 0)) return r;
  return nullptr;
}

}  // namespace platform
