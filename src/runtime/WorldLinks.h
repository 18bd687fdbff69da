// The session's side of the world's links: what exists of the camera, console and frame loop.
#pragma once
#include "world/SessionLinks.h"

namespace runtime {

// Until the camera, craft and console join the session, the world gets an enabled flag for the
// camera and the main loop's frame; everything else keeps the world's defaults (absent).
class WorldLinks : public world::SessionLinks {
 public:
  bool CameraEnabled() override { return cameraEnabled_; }
  void SetCameraEnabled(bool on) override { cameraEnabled_ = on; }
  void RenderFrame() override;

 private:
  bool cameraEnabled_ = false;
};

}  // namespace runtime
