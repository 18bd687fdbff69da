// A line control of the flat window: two end points in twips and a colour, drawn over the picture.
#pragma once
#include <cstdint>

namespace platform {

struct FlatLine {
  // End points in twips inside the picture box; stored in single precision like the control's own.
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  uint32_t BorderColor = 0xFF000000;  // 0xAARRGGBB
  bool Visible = true;
  bool operator==(const FlatLine&) const = default;
};

}  // namespace platform
