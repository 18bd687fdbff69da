// The 3D game's window: an OpenGL context, an off-screen frame of the game's size and the back
// buffer.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pictures/Surface.h"
#include "platform/renderer/FramePacer.h"

namespace gl {
class RenderTarget;
class ScreenQuad;
class ShaderProgram;
}  // namespace gl

struct SDL_Window;
union SDL_Event;

namespace platform {

// Some members keep the names the game calls them by, from DirectDraw; each says what it does
// here, in OpenGL.
class GlWindow {
 public:
  // Result of TestCooperativeLevel when the display is taken away (window minimised or hidden).
  // Plainly: the window cannot be drawn to now (the value is DirectDraw's, the game tests for it).
  static constexpr int32_t kErrNoExclusiveMode = static_cast<int32_t>(0x887600E1u);

  // Opens a shown, black window of width x height with an OpenGL 3.3 core context. Raises 5 with
  // SDL's reason when there is no display or no such context. `videoStarted` runs once SDL's video
  // is up, before the window: from there on the process's environment stays as it is, so work on
  // other threads may start (SDL's video start changes it for a moment).
  GlWindow(const std::string& caption, int width, int height,
           const std::function<void()>& videoStarted = {});
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  // Makes the game's frame: width x height pixels (an off-screen framebuffer with depth) and a back
  // buffer surface of the same size. Full screen covers the desktop and scales the frame to fit
  // with its aspect kept (black bars); otherwise the window gets that size, made smaller (aspect
  // kept) where the usable area of its screen is smaller, and is centred on that screen. Raises 5
  // for a size below 1 or a framebuffer the driver refuses.
  void SetDisplayMode(int width, int height, bool fullScreen);
  // Leaves full screen (the desktop keeps its own resolution throughout).
  void RestoreDisplayMode();
  bool HasDisplayMode() const { return frame_ != nullptr; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t WindowId() const { return windowId_; }

  // The back buffer the overlays draw on: transparent where the 3D picture shows through.
  Surface& Back() { return *back_; }

  // Plainly: begin a frame. Binds the game's frame as the target of the 3D renderer, with a
  // full-size GL viewport.
  void BeginScene();
  // Plainly: present. Lays the back buffer over the 3D picture, shows the frame scaled into the
  // window (a buffer swap), and clears the back buffer for the next frame's overlays. Where the
  // swap does not wait for the display, it waits the rest of the refresh period itself (a window
  // of a driver that shows nothing, offscreen, is never held back).
  // `covered`: the back buffer covers every pixel opaquely (nothing of the 3D picture shows), so
  // the frame shown is the back buffer alone, and Unchanged can tell the next one is the same.
  void Flip(bool covered = false);
  // Whether showing the back buffer as it stands now, covering every pixel, would show what the
  // window already shows: the last Flip was covered, drew the same pixels, and nothing has made the
  // window need drawing since (exposed, shown again, resized). Never on a driver that shows
  // nothing.
  bool Unchanged() const;
  // The frame on the screen stands: no composite and no swap; the back buffer is cleared for the
  // next frame's overlays, and the loop is paced as by a Flip.
  void KeepFrame();
  // Buffer swaps made so far.
  uint64_t Swaps() const { return swaps_; }
  // Plainly: can the window be drawn to? 0 while it is shown and not minimised, else
  // kErrNoExclusiveMode.
  int32_t TestCooperativeLevel() const;
  // Plainly: show the window again in its mode, after a loss (no surface was lost: the frame
  // lives on, and the back buffer is cleared).
  void RestoreAllSurfaces();

  void Show();
  void Hide();

  // The game's frame as it was last composited: rows top to bottom, 0xAARRGGBB.
  std::vector<uint32_t> ReadFrame() const;
  // Where a frame of frameW x frameH lands in an area of areaW x areaH: as large as fits with its
  // aspect kept, centred (the rest stays black).
  static Surface::Rect FitRect(int frameW, int frameH, int areaW, int areaH);
  // The window's drawable size in pixels.
  void GetDrawableSize(int& w, int& h) const;

 private:
  void MakeCompositor();
  // The windowed mode's size and place: width x height at most, within the usable area of the
  // screen the window is on, centred there.
  void PlaceWindowed(int width, int height);
  // The pacer's refresh rate from the screen the window is on.
  void ReadRefreshRate();
  // SDL's full-screen flag for this screen: none where no window manager would act on it.
  uint32_t FullScreenFlag();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  uint32_t windowId_ = 0;
  bool fullScreen_ = false;
  // Whether a window manager looks after the screen, asked once at the first full screen.
  std::optional<bool> managed_;
  int width_ = 0, height_ = 0;
  std::unique_ptr<gl::RenderTarget> frame_;  // the game's frame: colour and depth
  std::unique_ptr<gl::ScreenQuad> quad_;     // what both programs draw over
  unsigned backTex_ = 0;
  std::unique_ptr<gl::ShaderProgram> program_;  // the back buffer over the frame
  std::unique_ptr<gl::ShaderProgram> present_;  // the frame into the window
  std::unique_ptr<Surface> back_;
  // Frames are paced only where they are shown.
  bool paced_ = false;
  FramePacer pacer_;
  // The back buffer as the last covered Flip showed it (empty: the last one was not covered).
  std::vector<uint32_t> shownBack_;
  // The window must be drawn again (SDL's events about it, heard by Redraw).
  bool stale_ = true;
  uint64_t swaps_ = 0;
  static int Redraw(void* self, SDL_Event* e);
};

}  // namespace platform
