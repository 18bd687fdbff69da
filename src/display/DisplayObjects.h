// What the 3D display is made of, from the host window to the scene roots.
#pragma once
#include <cstdint>
#include <memory>

#include "display/frmMain.h"

namespace platform {
class Display;
class Surface;
}  // namespace platform
namespace scene {
class Device;
class Frame;
class Viewport;
}  // namespace scene

namespace display {

// Lives from the 3D game's start to the end of its ending sequence; the sessions are handed it.
// Members are declared so that destruction drops the scene roots and the device before the
// window whose context the renderer needs.
struct DisplayObjects {
  // The host window's timers tick in `pump`.
  explicit DisplayObjects(platform::EventPump& pump);
  ~DisplayObjects();
  DisplayObjects(const DisplayObjects&) = delete;
  DisplayObjects& operator=(const DisplayObjects&) = delete;

  // The host window: its font, timers and (once shown) the display. Named like its type, as the
  // rules name the window.
  display::frmMain frmMain;
  // The display (the host window's) and its back buffer; not owned, null before InitDisplay.
  // DDraw is the game's name for its display: an OpenGL window here, nothing of DirectDraw.
  platform::GlWindow* DDraw = nullptr;
  platform::Surface* DS_Back = nullptr;
  // Height of "A" in the host window's font, and the extra gap the overlays add between lines.
  int16_t LineHeight = 0;
  int16_t LineGap = 0;
  // The rendering device, and the viewport of the running session (its camera's or, without a
  // map, a bare frame's).
  std::shared_ptr<scene::Device> RMDevice;
  std::shared_ptr<scene::Viewport> RMViewport;
  // A root that is never rendered: the visual cache hangs loaded textures and meshes on it.
  std::shared_ptr<scene::Frame> FR_Cache;
  // Root of the rendered scene: carries background and fog; the world's frame hangs under it.
  std::shared_ptr<scene::Frame> FR_Scene;
};

}  // namespace display
