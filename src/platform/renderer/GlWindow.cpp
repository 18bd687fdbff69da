// SDL window with an OpenGL 3.3 core context, the game's framebuffer and the back-buffer
// compositor.
#include "platform/renderer/GlWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/renderer/DriverPin.h"
#include "platform/renderer/RenderTarget.h"
#include "platform/renderer/ScreenQuad.h"
#include "platform/renderer/ShaderProgram.h"
#include "platform/system/EventPump.h"
#include "platform/system/EventSink.h"
#include "platform/system/Signals.h"
#include "platform/system/WindowManager.h"
#include "platform/toolkit/RuntimeError.h"

namespace platform {

namespace {

[[noreturn]] void RaiseSdl(const std::string& what) {
  Raise(kErrInvalidCall, what + ": " + SDL_GetError());
}

// The back buffer is drawn as one screen-filling quad; its row 0 is the top of the picture.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 corner;
out vec2 uv;
void main() {
  uv = vec2((corner.x + 1.0) * 0.5, (1.0 - corner.y) * 0.5);
  gl_Position = vec4(corner, 0.0, 1.0);
})";
// The frame into the window: a texture of GL's own, its row 0 at the bottom.
constexpr const char* kPresentVertexShader = R"(#version 330 core
layout(location = 0) in vec2 corner;
out vec2 uv;
void main() {
  uv = (corner + 1.0) * 0.5;
  gl_Position = vec4(corner, 0.0, 1.0);
})";
constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 uv;
out vec4 colour;
uniform sampler2D picture;
void main() { colour = texture(picture, uv); })";

}  // namespace

GlWindow::GlWindow(const std::string& caption, int width, int height,
                   const std::function<void()>& videoStarted) {
  InitVideo(SDL_INIT_VIDEO, AppExeName());
  if (videoStarted) {
    try {
      videoStarted();
    } catch (...) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      throw;
    }
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The window only shows the finished frame: no depth buffer, so that a software renderer can
  // take its fast path for a plain textured quad.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(width, 1), std::max(height, 1),
                             SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window_) {
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Raise(kErrInvalidCall, "Cannot open the window: " + why);
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Raise(kErrInvalidCall, "No OpenGL 3.3 context: " + why);
  }
  SDL_GL_MakeCurrent(window_, context_);
  gl::KeepDriverLoaded();
  SDL_GL_SetSwapInterval(1);  // a flip waits for the display, as the game expects
  // Where nothing is shown nobody waits for a frame.
  const char* driver = SDL_GetCurrentVideoDriver();
  paced_ = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
  ReadRefreshRate();
  windowId_ = SDL_GetWindowID(window_);
  SDL_AddEventWatch(&GlWindow::Redraw, this);
  // The close button arrives as SDL_QUIT and SIGINT/SIGTERM as a signal: both become the quit flag.
  InstallQuitSignals();
  MakeCompositor();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window_);
}

GlWindow::~GlWindow() {
  SDL_DelEventWatch(&GlWindow::Redraw, this);
  frame_.reset();  // GL objects go before their context
  program_.reset();
  present_.reset();
  quad_.reset();
  if (backTex_) glDeleteTextures(1, &backTex_);
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlWindow::MakeCompositor() {
  program_ = std::make_unique<gl::ShaderProgram>(kVertexShader, kFragmentShader);
  // The picture always comes from texture unit 0: set once here, not at every flip.
  program_->Use();
  glUniform1i(program_->Uniform("picture"), 0);
  present_ = std::make_unique<gl::ShaderProgram>(kPresentVertexShader, kFragmentShader);
  present_->Use();
  glUniform1i(present_->Uniform("picture"), 0);
  glUseProgram(0);
  quad_ = std::make_unique<gl::ScreenQuad>();
  glGenTextures(1, &backTex_);
}

void GlWindow::SetDisplayMode(int width, int height, bool fullScreen) {
  if (width < 1 || height < 1) {
    Raise(kErrInvalidCall,
          "Invalid display mode " + std::to_string(width) + " x " + std::to_string(height));
  }
  fullScreen_ = fullScreen;
  stale_ = true;
  if (fullScreen) {
    // Cover the desktop by hand first: without a window manager nobody acts on the full-screen
    // request, and with one this is the size it gives anyway.
    SDL_Rect desk{};
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &desk) == 0) {
      SDL_SetWindowPosition(window_, desk.x, desk.y);
      SDL_SetWindowSize(window_, desk.w, desk.h);
    }
    if (SDL_SetWindowFullscreen(window_, FullScreenFlag()) != 0) RaiseSdl("Cannot go full screen");
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    PlaceWindowed(width, height);
  }
  ReadRefreshRate();
  frame_.reset();
  try {
    frame_ = std::make_unique<gl::RenderTarget>(width, height);
  } catch (const RuntimeError&) {
    Raise(kErrInvalidCall, "The driver refuses a " + std::to_string(width) + " x " +
                               std::to_string(height) + " frame");
  }
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBindTexture(GL_TEXTURE_2D, backTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  width_ = width;
  height_ = height;
  // A new mode keeps the back buffer's font and colour.
  const Font* keepFont = back_ ? back_->GetFont() : nullptr;
  uint32_t keepColour = back_ ? back_->ForeColor() : 0xFFFFFF;
  back_ = std::make_unique<Surface>(width, height);
  back_->SetFont(keepFont);
  back_->SetForeColor(keepColour);
}

void GlWindow::PlaceWindowed(int width, int height) {
  const int screen = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(screen, &usable) != 0 &&
      SDL_GetDisplayBounds(screen, &usable) != 0) {
    SDL_SetWindowSize(window_, width, height);
    return;
  }
  // A window manager's frame goes round the window and must fit as well (no manager: none). SDL
  // learns its size from an event of the manager's that came while the window was being shown.
  SDL_PumpEvents();
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0)
    top = left = bottom = right = 0;
  const int areaW = std::max(usable.w - left - right, 1);
  const int areaH = std::max(usable.h - top - bottom, 1);
  int w = width, h = height;
  if (w > areaW || h > areaH) {
    const Surface::Rect fit = FitRect(width, height, areaW, areaH);
    w = std::max(fit.Width(), 1);
    h = std::max(fit.Height(), 1);
  }
  SDL_SetWindowSize(window_, w, h);
  // SDL places the window's inside; its frame lies round it.
  SDL_SetWindowPosition(window_, usable.x + left + (areaW - w) / 2,
                        usable.y + top + (areaH - h) / 2);
}

void GlWindow::ReadRefreshRate() {
  SDL_DisplayMode mode{};
  const int screen = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  pacer_.SetRefreshRate(SDL_GetCurrentDisplayMode(screen, &mode) == 0 ? mode.refresh_rate : 0);
}

uint32_t GlWindow::FullScreenFlag() {
  // SDL asks the window manager and then waits up to 100 ms for the window to change. On an X
  // server without one nobody acts on the request: the cover by hand is all of full screen there.
  if (!managed_) managed_ = WindowManaged(window_);
  return *managed_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
}

void GlWindow::RestoreDisplayMode() {
  if (window_) SDL_SetWindowFullscreen(window_, 0);
  fullScreen_ = false;
}

void GlWindow::BeginScene() {
  if (!frame_) Raise(kErrInvalidCall, "The display has no mode set");
  frame_->Bind();
}

int GlWindow::Redraw(void* self, SDL_Event* e) {
  auto* window = static_cast<GlWindow*>(self);
  if (e->type == SDL_WINDOWEVENT && e->window.windowID == window->windowId_) {
    switch (e->window.event) {
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        window->stale_ = true;
        break;
      default:
        break;
    }
  }
  return 1;
}

bool GlWindow::Unchanged() const {
  return paced_ && !stale_ && frame_ && !shownBack_.empty() && back_->Pixels() == shownBack_;
}

void GlWindow::KeepFrame() {
  back_->Fill(0);
  if (paced_) pacer_.AfterSwap(FramePacer::Clock::now());
}

void GlWindow::Flip(bool covered) {
  if (!frame_) Raise(kErrInvalidCall, "The display has no mode set");
  // Kept only where a frame can be kept (a covered one, on a screen).
  if (covered && paced_) {
    shownBack_ = back_->Pixels();
  } else {
    shownBack_.clear();
  }
  stale_ = false;
  // The back buffer over the 3D picture: only the rectangles drawn on are sent and blended, which
  // is most of a frame's cost when a software renderer does the work.
  const std::vector<Surface::Rect>& drawn = back_->DirtyRects();
  if (!drawn.empty()) {
    frame_->Bind();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, backTex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width_);
    program_->Use();
    quad_->Bind();
    for (const Surface::Rect& r : drawn) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, r.Left, r.Top, r.Width(), r.Height(), GL_BGRA,
                      GL_UNSIGNED_INT_8_8_8_8_REV,
                      back_->Pixels().data() + static_cast<size_t>(r.Top) * width_ + r.Left);
      // GL counts rows from the bottom.
      glScissor(r.Left, height_ - r.Bottom, r.Width(), r.Height());
      gl::ScreenQuad::Draw();
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
  }

  // The frame scaled into the window, aspect kept, black around it.
  int dw = 0, dh = 0;
  GetDrawableSize(dw, dh);
  Surface::Rect fit = FitRect(width_, height_, dw, dh);
  int x = fit.Left, y = dh - fit.Bottom, w = fit.Width(),
      h = fit.Height();  // GL counts y from the bottom
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, dw, dh);
  // Black around the picture: only the bars beside it are cleared, the picture covers the rest.
  glClearColor(0, 0, 0, 1);
  glEnable(GL_SCISSOR_TEST);
  const int bars[4][4] = {
      {0, 0, dw, y}, {0, y + h, dw, dh - y - h}, {0, y, x, h}, {x + w, y, dw - x - w, h}};
  for (const auto& b : bars) {
    if (b[2] <= 0 || b[3] <= 0) continue;
    glScissor(b[0], b[1], b[2], b[3]);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  // Drawn as a plain textured quad rather than blitted: into a window without depth, from a texture
  // in the window's channel order, a software renderer copies or scales it by its fast path,
  // where its blit took a third of a frame.
  glViewport(x, y, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, frame_->ColorTexture());
  const GLint filter = (w == width_ && h == height_) ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  present_->Use();
  quad_->Bind();
  gl::ScreenQuad::Draw();
  glBindVertexArray(0);
  glUseProgram(0);
  SDL_GL_SwapWindow(window_);
  ++swaps_;
  if (paced_) pacer_.AfterSwap(FramePacer::Clock::now());
  back_->Fill(0);
}

Surface::Rect GlWindow::FitRect(int frameW, int frameH, int areaW, int areaH) {
  if (frameW < 1 || frameH < 1 || areaW < 1 || areaH < 1) return {};
  // Whole-number arithmetic: the side that limits the scale fills the area exactly.
  int w = areaW, h = static_cast<int>((static_cast<int64_t>(areaW) * frameH + frameW / 2) / frameW);
  if (h > areaH) {
    h = areaH;
    w = static_cast<int>((static_cast<int64_t>(areaH) * frameW + frameH / 2) / frameH);
  }
  int x = (areaW - w) / 2, y = (areaH - h) / 2;
  return {x, y, x + w, y + h};
}

std::vector<uint32_t> GlWindow::ReadFrame() const {
  if (!frame_) return std::vector<uint32_t>(static_cast<size_t>(width_) * height_);
  return frame_->ReadPixels();
}

void GlWindow::GetDrawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

int32_t GlWindow::TestCooperativeLevel() const {
  uint32_t flags = SDL_GetWindowFlags(window_);
  if ((flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) || !(flags & SDL_WINDOW_SHOWN))
    return kErrNoExclusiveMode;
  return 0;
}

void GlWindow::RestoreAllSurfaces() {
  Show();
  if (fullScreen_) SDL_SetWindowFullscreen(window_, FullScreenFlag());
  if (back_) back_->Fill(0);
  pacer_.Restart();
  stale_ = true;
}

void GlWindow::Show() {
  SDL_ShowWindow(window_);
  SDL_RestoreWindow(window_);
  SDL_RaiseWindow(window_);
}

void GlWindow::Hide() { SDL_HideWindow(window_); }


}  // namespace platform
