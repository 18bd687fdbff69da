// The session objects the world calls into (camera, craft, console, frame loop), seen from here.
#pragma once
#include <memory>

#include "world/PlayerBody.h"

namespace scene {
class Frame;
}

namespace world {

// The world sits below the runtime and overlays, so it reaches the camera, the craft, the
// console and the frame loop through this. Every call does nothing by default: a world without
// a session (tests, tools) loads and moves as if the camera were disabled and absent.
class SessionLinks {
 public:
  virtual ~SessionLinks() = default;

  // gCamera.Enabled, read by MoveBrush and set by the world's LoadObject/UnloadObject.
  virtual bool CameraEnabled() { return false; }
  virtual void SetCameraEnabled(bool) {}
  // gCamera.AddRotation: the camera brush hands its pitch to the camera's mount.
  virtual void CameraAddRotation(int /*combine*/, float /*x*/, float /*y*/, float /*z*/,
                                 float /*angle*/) {}
  // gCamera.LoadObject / UnloadObject with the camera brush's frame.
  virtual void CameraLoad(const std::shared_ptr<scene::Frame>& /*brushFrame*/) {}
  virtual void CameraUnload(const std::shared_ptr<scene::Frame>& /*brushFrame*/) {}
  // A new gPlayer for the camera brush (none: the brush carries no craft).
  virtual std::shared_ptr<PlayerBody> NewPlayer() { return nullptr; }
  // The console: closed after the world loads if it was open.
  virtual bool ConsoleVisible() { return false; }
  virtual void ToggleConsole() {}
  // One frame of the main loop, so "Loading Map..." is on screen while the map loads.
  virtual void RenderFrame() {}
};

}  // namespace world
