// A light source: type, colour, attenuation, range, spot cone and the subtree it lights.
#pragma once
#include <limits>
#include <memory>

#include "platform/scene/Types.h"

namespace scene {

class Frame;

// The platform's type numbers.
enum class LightType : int { Ambient = 0, Point = 1, Spot = 2, Directional = 3, ParallelPoint = 4 };

// A light hangs on a frame: point and spot lights sit at the frame's origin; directional,
// parallel-point and spot lights shine along the frame's +z. Intensity at distance d is
// colour / (constant + linear*d + quadratic*d*d) and zero beyond the range; ambient and
// directional lights ignore distance.
class Light {
 public:
  static std::shared_ptr<Light> Create(LightType type, float r, float g, float b);

  LightType GetType() const { return type_; }
  void SetType(LightType type) { type_ = type; }
  void SetColorRGB(float r, float g, float b) { color_ = {r, g, b}; }
  Vector GetColor() const { return color_; }  // intensities, 1 = full

  void SetConstantAttenuation(float a) { constant_ = a; }
  float GetConstantAttenuation() const { return constant_; }
  void SetLinearAttenuation(float a) { linear_ = a; }
  float GetLinearAttenuation() const { return linear_; }
  void SetQuadraticAttenuation(float a) { quadratic_ = a; }
  float GetQuadraticAttenuation() const { return quadratic_; }
  void SetRange(float range) { range_ = range; }
  float GetRange() const { return range_; }
  // Spot cones as full apex angles in radians: full light inside the umbra cone, fading to
  // none at the edge of the penumbra cone.
  void SetUmbra(float angle) { umbra_ = angle; }
  float GetUmbra() const { return umbra_; }
  void SetPenumbra(float angle) { penumbra_ = angle; }
  float GetPenumbra() const { return penumbra_; }

  // Restricts the light to `frame` and everything under it; null = the whole scene.
  // A light whose enable frame has gone lights nothing.
  void SetEnableFrame(const std::shared_ptr<Frame>& frame) {
    enableFrame_ = frame;
    restricted_ = frame != nullptr;
  }
  std::shared_ptr<Frame> GetEnableFrame() const { return enableFrame_.lock(); }
  bool IsRestricted() const { return restricted_; }

 private:
  Light(LightType type, Vector color) : type_(type), color_(color) {}
  LightType type_;
  Vector color_;
  float constant_ = 1;
  float linear_ = 0;
  float quadratic_ = 0;
  float range_ = std::numeric_limits<float>::infinity();
  float umbra_ = 0.4f;
  float penumbra_ = 0.5f;
  std::weak_ptr<Frame> enableFrame_;
  bool restricted_ = false;
};

}  // namespace scene
