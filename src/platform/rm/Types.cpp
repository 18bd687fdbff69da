// Colour packing for the scene graph.
#include "platform/rm/Types.h"

#include <algorithm>
#include <cmath>

namespace rm {
namespace {
// Packs float channels into 32 bits: alpha in the top byte, then red, green and blue. Each is
// clamped to 0..1 and rounded, so 0.5 (127.5) becomes 128.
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

}  // namespace rm
