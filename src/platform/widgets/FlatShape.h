// A circle shape control: a box in twips, an outline colour, transparent inside.
#pragma once
#include <cstdint>

namespace platform {

// Drawn as a circle whose diameter is the smaller side of the box, centred in the box.
struct FlatShape {
  double Left = 0, Top = 0, Width = 0, Height = 0;  // twips inside the picture box
  uint32_t BorderColor = 0xFF000000;                // 0xAARRGGBB
  bool Visible = true;
  bool operator==(const FlatShape&) const = default;
};

}  // namespace platform
