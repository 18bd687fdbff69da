// What draws for a device: implemented by the GL renderer; a device without one draws nothing.
#pragma once

namespace scene {

class Frame;
class Viewport;

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  // Clears the viewport's rectangle: flag 1 the picture (to the background), 2 the depth.
  virtual void Clear(const Viewport& viewport, const Frame* scene, int flags) = 0;
  // Draws `scene` (a root frame) as seen from the viewport's camera.
  virtual void Render(const Viewport& viewport, const Frame& scene) = 0;
};

}  // namespace scene
