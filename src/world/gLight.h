// A light of the map: type by name or code, colour and position, in its own frame.
#pragma once
#include <memory>
#include <string>

namespace scene {
class Frame;
class Light;
}  // namespace scene

namespace world {

class gLight {
 public:
  float X = 0, Y = 0, z = 0;  // world coordinates
  float Red = 0, Green = 0, Blue = 0;
  float Range = 0;  // stored only: the platform light gets range 0.8 at load
  // Exact text: "ambient"/"0", "directional"/"1", "point"/"2", "spot"/"3", "bulb"/"4" (a point
  // light keeping the platform's attenuation and range). Anything else gives no light.
  std::string LightType;

  std::shared_ptr<scene::Frame> LightFrame;
  std::shared_ptr<scene::Light> LightObject;

  void LoadObject(const std::shared_ptr<scene::Frame>& FR_Map);
  void UnloadObject(const std::shared_ptr<scene::Frame>& FR_Map);
};

}  // namespace world
