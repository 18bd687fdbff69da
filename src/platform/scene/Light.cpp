// Light creation.
#include "platform/scene/Light.h"

namespace scene {

// Makes lights with new because the private constructor shuts out std::make_shared.
std::shared_ptr<Light> Light::Create(LightType type, float r, float g, float b) {
  return std::shared_ptr<Light>(new Light(type, Vector{r, g, b}));
}

}  // namespace scene
