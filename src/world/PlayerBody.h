// What the world asks of the player's craft that rides on the camera brush.
#pragma once
#include <memory>

namespace scene {
class Frame;
}

namespace world {

// The runtime's craft implements this; the world only loads and unloads it on the brush frame.
class PlayerBody {
 public:
  virtual ~PlayerBody() = default;
  virtual void LoadObject(const std::shared_ptr<scene::Frame>& brushFrame) = 0;
  virtual void UnloadObject(const std::shared_ptr<scene::Frame>& brushFrame) = 0;
};

}  // namespace world
