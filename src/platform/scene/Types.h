// Small value types of the scene graph: vectors, packed colours, combine modes, boxes.
#pragma once
#include <cstdint>

namespace scene {

// x right, y up, z forward (left-handed), in world units.
struct Vector {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vector&) const = default;
};

// Distance of two points, each difference taken in single precision.
float Distance3(float x1, float y1, float z1, float x2, float y2, float z2);

// Packed colour 0xAARRGGBB.
using Color = uint32_t;

// Packs red, green and blue from 0..1 (clamped) into an opaque colour.
Color CreateColorRGB(float red, float green, float blue);
// The same with an alpha channel (0 = fully transparent).
Color CreateColorRGBA(float red, float green, float blue, float alpha);
inline float ColorRed(Color c) { return ((c >> 16) & 0xFF) / 255.0f; }
inline float ColorGreen(Color c) { return ((c >> 8) & 0xFF) / 255.0f; }
inline float ColorBlue(Color c) { return (c & 0xFF) / 255.0f; }
inline float ColorAlpha(Color c) { return ((c >> 24) & 0xFF) / 255.0f; }

// How a new rotation or scale combines with a frame's transform.
enum class Combine : int {
  Replace = 0,  // the new transform replaces the frame's whole transform (position too)
  Before = 1,   // applied before the current transform: about the frame's own axes and origin
  After = 2,    // applied after it: about the parent's axes and origin
};

// Axis-aligned box; empty when min > max.
struct Box {
  Vector min{1, 1, 1};
  Vector max{-1, -1, -1};
  bool Empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
};

}  // namespace scene
