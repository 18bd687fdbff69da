// The session's side of the world's links: what exists of the camera, console and frame loop.
#pragma once
#include "world/SessionLinks.h"

namespace runtime {

// Until the camera, craft and console join the session, the world gets an enabled flag for the
// camera, the main loop's frame and a viewport that rides on the camera brush while the world is
// loaded; everything else keeps the world's defaults (absent).
class WorldLinks : public world::SessionLinks {
 public:
  bool CameraEnabled() override { return cameraEnabled_; }
  void SetCameraEnabled(bool on) override { cameraEnabled_ = on; }
  // The session's viewport looks from the camera brush, so the map shows from the saved place.
  void CameraLoad(const std::shared_ptr<rm::Frame>& brushFrame) override;
  // Back to the frame the viewport had before, so it never looks from a frame outside the scene.
  void CameraUnload(const std::shared_ptr<rm::Frame>& brushFrame) override;
  void RenderFrame() override;

 private:
  bool cameraEnabled_ = false;
  std::shared_ptr<rm::Frame> before_;
};

}  // namespace runtime
