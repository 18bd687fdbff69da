// A hidden window with an OpenGL 3.3 core context.
#include "GlContext.h"

#include <SDL.h>

#include "platform/renderer/DriverPin.h"

namespace support {

// Starts SDL video, then creates the window, then the context, stopping at the first failure with
// SDL's message kept in error_. The destructor undoes these steps in reverse order.
GlContext::GlContext() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = SDL_GetError();
    return;
  }
  // SDL applies these attributes when it creates the window and context, so they must be set
  // beforehand.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  window_ = SDL_CreateWindow("render", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window_) {
    error_ = SDL_GetError();
    return;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_)
    error_ = SDL_GetError();
  else
    gl::KeepDriverLoaded();
}

GlContext::~GlContext() {
  // Construction may have stopped early, leaving either handle null.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace support
