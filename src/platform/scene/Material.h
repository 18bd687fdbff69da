// Surface properties of a face beyond its colour: emissive glow and specular highlight.
#pragma once
#include <memory>

#include "platform/scene/Types.h"

namespace scene {

class Material {
 public:
  static std::shared_ptr<Material> Create() { return std::shared_ptr<Material>(new Material()); }

  // Power 0 turns the specular highlight off.
  void SetPower(float power) { power_ = power; }
  float GetPower() const { return power_; }
  void SetSpecular(float r, float g, float b) { specular_ = {r, g, b}; }
  Vector GetSpecular() const { return specular_; }
  // Added to the lit colour whatever the lights are.
  void SetEmissive(float r, float g, float b) { emissive_ = {r, g, b}; }
  Vector GetEmissive() const { return emissive_; }

 private:
  Material() = default;
  float power_ = 0;
  Vector specular_{0, 0, 0};
  Vector emissive_{0, 0, 0};
};

}  // namespace scene
