// Colour packing for the scene graph.
#include "platform/scene/Types.h"

#include <algorithm>
#include <cmath>

namespace scene {
namespace {
// Packs float colours into 32 bits and measures distances. Each channel is clamped before scaling
// so it cannot spill into its neighbour's eight bits; 0.5 gives 127.5, which rounds to 128.
uint32_t Channel(float v) {
  return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

Color CreateColorRGB(float red, float green, float blue) {
  return CreateColorRGBA(red, green, blue, 1.0f);
}

Color CreateColorRGBA(float red, float green, float blue, float alpha) {
  return (Channel(alpha) << 24) | (Channel(red) << 16) | (Channel(green) << 8) | Channel(blue);
}

}  // namespace scene

namespace scene {

float Distance3(float x1, float y1, float z1, float x2, float y2, float z2) {
  float dx = x1 - x2, dy = y1 - y2, dz = z1 - z2;
  // Squared in double, since a difference of 1e20 would overflow a float.
  return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy +
                                      static_cast<double>(dz) * dz));
}

}  // namespace scene
