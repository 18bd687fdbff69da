// The session's side of the world's links.
#include "runtime/WorldLinks.h"

#include "platform/rm/Viewport.h"
#include "runtime/RuntimeGlobals.h"
#include "runtime/Session.h"

namespace runtime {

// Lends the viewport the camera brush's frame while a world is loaded; before_ carries the earlier
// frame from CameraLoad to CameraUnload.
void WorldLinks::CameraLoad(const std::shared_ptr<rm::Frame>& brushFrame) {
  if (!modWorld::RMViewport || !brushFrame) return;
  // Saved only when empty, so a second load keeps the original frame.
  if (!before_) before_ = modWorld::RMViewport->GetCamera();
  modWorld::RMViewport->SetCamera(brushFrame);
}

void WorldLinks::CameraUnload(const std::shared_ptr<rm::Frame>&) {
  if (modWorld::RMViewport && before_) modWorld::RMViewport->SetCamera(before_);
  before_.reset();
}

void WorldLinks::RenderFrame() { modWorld::RenderFrame(); }

}  // namespace runtime
